/*
 * Checks how atoms are selected by name, residue, chain or element, how a selection is combined
 * with the mask stored in a molecule, and how selected elements are copied out. Small helpers
 * build a molecule from a list of names and read its mask back. Ownership differs by function: a
 * selection made from a string belongs to the caller and must be freed, while filtered arrays are
 * entered in the molecule's memory table. Where a test ends by counting tracked memory, it expects
 * no working selection to be left behind.
 */
#include "toolkit/molecules/atoms/atom_masks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/molecules/molecule_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"

namespace {

// A clean state per test, as for every molecule test.
class AtomMasks : public molecule_testing::MoleculeTest {};

// Joins the names with a zero byte after each one, so {"N", "CA"} becomes 5 bytes. The text holds
// no count of its own.
std::string packed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + '\0';
  return text;
}

int molecule_named(const std::vector<std::string>& atoms) {
  const int h = vq_make_molecule();
  // The atom number comes first because the setter for packed names is given only a pointer and
  // must learn from the molecule how many names to read.
  vq_set_molecule_atom_number(static_cast<int>(atoms.size()), h);
  vq_set_molecule_atom_names(packed(atoms).c_str(), h);
  return h;
}

std::vector<int> mask_of(int n, int handle) {
  // Filled with -7, which no mask here uses, so an entry the call failed to write shows up in the
  // comparison.
  std::vector<int> mask(static_cast<std::size_t>(n), -7);
  EXPECT_EQ(vq_get_molecule_atom_mask(mask.data(), handle), 1);
  return mask;
}

// Messages share one buffer and last is the offset where the newest begins. An empty queue has no
// newest message and gives an empty string.
std::string last_warning() {
  const auto& queue = vlt::toolkit::message_queues().warnings;
  return queue.count == 0 ? "" : std::string(queue.buffer.data() + queue.last);
}

TEST_F(AtomMasks, APatternSelectsItsFirstOccurrenceWhenItEndsTheNameOrMeetsABlank) {
  // CA2 and CACA: the first occurrence is followed by another character.
  const int h = molecule_named({"N", "CA", "OG", "NCA", "CB", "CA2", " CA ", "CACA"});
  // "CA" takes NCA, where it ends the name, and " CA ", where a blank follows, but not CA2. "N"
  // skips NCA because a C follows it. Matching is case-sensitive, so "ca" finds nothing, and that
  // still counts as success with an all-zero selection.
  struct Case {
    const char* pattern;
    std::vector<int> selected;
  } cases[] = {
      {"CA", {0, 1, 0, 1, 0, 0, 1, 0}},
      {"G", {0, 0, 1, 0, 0, 0, 0, 0}},
      {"ca", {0, 0, 0, 0, 0, 0, 0, 0}},
      {"N", {1, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    int* selection = nullptr;
    ASSERT_EQ(vq_get_atom_mask_from_string("name", c.pattern, &selection, h), 1) << c.pattern;
    EXPECT_EQ(std::vector<int>(selection, selection + 8), c.selected) << c.pattern;
    // The caller's block, from the tracked allocator.
    EXPECT_EQ(vq_memory_allocated_to_pointer(selection), 8 * sizeof(int));
    // Each successful call hands over a new block, so it must be freed before the pointer is used
    // again; the count after the loop would show a leak.
    vq_memory_free(selection);
  }
  EXPECT_EQ(vq_memory_count(), 0);
}

TEST_F(AtomMasks, ResidueAndChainWordsSelectByThoseNames) {
  const int h = molecule_named({"N", "CA", "CA"});
  vq_set_molecule_residue_names(packed({"ALA", "ALA", "CA"}).c_str(), h);
  vq_set_molecule_chain_names(packed({"A", "B", "A"}).c_str(), h);
  int* selection = nullptr;
  ASSERT_EQ(vq_get_atom_mask_from_string("residue", "CA", &selection, h), 1);
  // Atoms 1 and 2 are both named CA, yet only atom 2 is selected: the word chooses the residue
  // names, and atom names play no part.
  EXPECT_EQ(std::vector<int>(selection, selection + 3), (std::vector<int>{0, 0, 1}));
  vq_memory_free(selection);
  ASSERT_EQ(vq_get_atom_mask_from_string("chain", "A", &selection, h), 1);
  EXPECT_EQ(std::vector<int>(selection, selection + 3), (std::vector<int>{1, 0, 1}));
  vq_memory_free(selection);
}

TEST_F(AtomMasks, ASelectionThatCannotBeMadeWarnsAndLeavesTheOutPointer) {
  // Has atom names but no residue names, so "residue" is a known word that still cannot be used on
  // it.
  const int named = molecule_named({"N", "CA"});
  const int empty = vq_make_molecule();
  struct Case {
    const char* field;
    int handle;
    std::string warning;
  } cases[] = {
      {"atom", named, "can not discern based upon atom in molecule object in vq_get_atom_mask_from_string\n"},
      {"Name", named, "can not discern based upon Name in molecule object in vq_get_atom_mask_from_string\n"},
      {"residue", named, "can not discern based upon residue in molecule object in vq_get_atom_mask_from_string\n"},
      {"name", empty, "problem reading molecule (no atoms) in vq_get_atom_mask_from_string\n"},
      {"name", 9999, "problem reading molecule (no atoms) in vq_get_atom_mask_from_string\n"},
  };
  for (const Case& c : cases) {
    int sentinel = 0;
    // Pointing at a local variable shows that the out pointer is not even set to null on failure.
    // A caller must check the return value before reading or freeing the selection.
    int* selection = &sentinel;
    const int warnings = warning_count();
    EXPECT_EQ(vq_get_atom_mask_from_string(c.field, "CA", &selection, c.handle), 0) << c.field;
    EXPECT_EQ(selection, &sentinel);
    EXPECT_EQ(warning_count(), warnings + 1);
    EXPECT_EQ(last_warning(), c.warning);
  }
  EXPECT_EQ(vq_memory_count(), 0);
}

TEST_F(AtomMasks, AndingASelectionStartsFromAllAtomsAndSparesTheMaskOnRefusal) {
  const int h = molecule_named({"N", "CA", "CB"});
  vq_set_molecule_chain_names(packed({"A", "A", "B"}).c_str(), h);
  // Without a mask the result is the selection itself.
  EXPECT_EQ(and_mask_by_chain_name("A", h), 1);
  EXPECT_EQ(mask_of(3, h), (std::vector<int>{1, 1, 0}));
  // The stored mask {1, 1, 0} combined with the selection {0, 1, 0} gives {0, 1, 0}.
  EXPECT_EQ(and_mask_by_atom_name("CA", h), 1);
  EXPECT_EQ(mask_of(3, h), (std::vector<int>{0, 1, 0}));
  // A refused selection leaves the mask as it was.
  EXPECT_EQ(and_mask_by_residue_name("ALA", h), 0);
  // No residue names were stored, so the residue selection above fails. Treating that as an empty
  // selection would have wiped the mask.
  EXPECT_EQ(mask_of(3, h), (std::vector<int>{0, 1, 0}));
  // A selection of nothing clears every entry.
  EXPECT_EQ(and_mask_by_chain_name("Z", h), 1);
  EXPECT_EQ(mask_of(3, h), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(vq_memory_count(), 0);
}

TEST_F(AtomMasks, AlphaCarbonsReplaceTheMaskAndLeaveCalciumOut) {
  const int h = molecule_named({"N", "CA", "CB", "CA", "CA"});
  vq_set_molecule_residue_names(packed({"GLY", "GLY", "GLY", "CA", "SER"}).c_str(), h);
  // Neither alpha carbon is in this mask, so combining with it would give only zeros. The expected
  // result is therefore possible only if the old mask is replaced.
  const int old_mask[5] = {1, 0, 1, 0, 0};
  vq_set_molecule_atom_mask(old_mask, h);
  EXPECT_EQ(mask_ca_atoms(h), 1);
  // Atom 3 is named CA in a residue also named CA, which marks a calcium ion and not an alpha
  // carbon.
  EXPECT_EQ(mask_of(5, h), (std::vector<int>{0, 1, 0, 0, 1}));
  // Without residue names only the atom-name selection is made.
  const int plain = molecule_named({"CA", "N"});
  EXPECT_EQ(mask_ca_atoms(plain), 1);
  EXPECT_EQ(mask_of(2, plain), (std::vector<int>{1, 0}));
  EXPECT_EQ(vq_memory_count(), 0);
}

TEST_F(AtomMasks, HydrogensLeaveTheMaskByElementCodeElseByName) {
  const int coded = molecule_named({"N1", "N2", "N3", "N4"});
  // One character per atom, with both H and h taken as hydrogen. The names all begin with N, so
  // only these codes can explain the atoms dropped.
  vq_set_molecule_element("HNhO", coded);
  EXPECT_EQ(vq_mask_out_molecule_hydrogens(coded), 1);
  EXPECT_EQ(vq_has_molecule_atom_mask(coded), 1);
  EXPECT_EQ(mask_of(4, coded), (std::vector<int>{0, 1, 0, 1}));
  const int existing[4] = {0, 1, 1, 1};
  vq_set_molecule_atom_mask(existing, coded);
  EXPECT_EQ(vq_mask_out_molecule_hydrogens(coded), 1);
  // Atom 2 is cleared as a hydrogen, and atom 0 stays 0 as it was. An existing mask is only
  // narrowed, never widened.
  EXPECT_EQ(mask_of(4, coded), (std::vector<int>{0, 1, 0, 1}));

  // The names say hydrogen here, but codes take precedence only when stored.
  const int named = molecule_named({"HA", "N", "hb", "CH"});
  EXPECT_EQ(vq_mask_out_molecule_hydrogens(named), 1);
  // CH stays selected, so an H after another letter does not make an atom a hydrogen, while the
  // lower-case hb does count as one.
  EXPECT_EQ(mask_of(4, named), (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(AtomMasks, HydrogenMaskRefusesWhatItCannotJudge) {
  const int bare = vq_make_molecule();
  EXPECT_EQ(vq_mask_out_molecule_hydrogens(bare), 0);
  // The molecule now has atoms but neither element codes nor names to judge them by, so the call
  // still returns 0 and stores no mask.
  vq_set_molecule_atom_number(2, bare);
  EXPECT_EQ(vq_mask_out_molecule_hydrogens(bare), 0);
  EXPECT_EQ(vq_has_molecule_atom_mask(bare), 0);
  // An unknown handle gives -1, distinct from the 0 for a molecule that cannot be judged. Both
  // must be told apart from success by comparing with 1, since -1 is also true in a condition.
  EXPECT_EQ(vq_mask_out_molecule_hydrogens(9999), -1);
}

TEST_F(AtomMasks, FilteringCopiesTheSelectedElementsIntoANewArray) {
  const int h = vq_make_molecule();
  const double data[4] = {1.5, 2.5, 3.5, 4.5};
  // Any non-zero entry selects, so -3 counts as well as 1.
  const int selection[4] = {0, 1, 0, -3};
  int k = -1;
  auto* first = static_cast<double*>(filter_masked_elements(h, data, selection, 4, sizeof(double), &k));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(k, 2);
  EXPECT_EQ(std::vector<double>(first, first + 2), (std::vector<double>{2.5, 4.5}));
  EXPECT_EQ(get_named_array("filtered", h), first);
  const int none[4] = {0, 0, 0, 0};
  const int before = vlt::toolkit::table_of(h)->length();
  void* empty = filter_masked_elements(h, data, none, 4, sizeof(double), &k);
  EXPECT_EQ(k, 0);
  EXPECT_NE(empty, first);
  EXPECT_EQ(named_array_bytes(h, empty), 0);
  // Selecting nothing still adds a table entry of zero bytes, and the earlier array keeps its own.
  // Repeated calls therefore pile up entries instead of replacing the last one.
  EXPECT_EQ(vlt::toolkit::table_of(h)->length(), before + 1);
  EXPECT_EQ(filter_masked_elements(h, nullptr, selection, 4, sizeof(double), &k), nullptr);
}

TEST_F(AtomMasks, FilteringRecordsReusesTheCallersArrayWhenLargeEnough) {
  const int h = vq_make_molecule();
  pdb_atom_record records[3] = {};
  for (int i = 0; i < 3; ++i) records[i].serial_number = 10 + i;
  const int all[3] = {1, 1, 1};
  const int last_two[3] = {0, 1, 1};
  // Starts as null so that the first call has to make the array; later calls look at what this
  // pointer already refers to.
  pdb_atom_record* filtered = nullptr;
  int k = -1;
  filter_masked_pdb_records(h, records, all, 3, &filtered, &k);
  ASSERT_EQ(k, 3);
  pdb_atom_record* first = filtered;
  filter_masked_pdb_records(h, records, last_two, 3, &filtered, &k);
  EXPECT_EQ(k, 2);
  // Two records fit in the array made for three, so the address is unchanged and the earlier
  // contents are overwritten. Only the first k records belong to the newest result.
  EXPECT_EQ(filtered, first);
  EXPECT_EQ(filtered[0].serial_number, 11);
  EXPECT_EQ(filtered[1].serial_number, 12);
  EXPECT_EQ(get_named_array("c_to_atoms", h), filtered);
}

}  // namespace
