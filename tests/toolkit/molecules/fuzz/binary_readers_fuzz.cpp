// libFuzzer target: the binary molecule readers (and the connection-table
// reader) on arbitrary bytes. The first byte picks the reader, the rest is
// the file. What a reader accepts is written out again, so the writers see
// every molecule the readers can make.


#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "tests/support/fuzz_files.h"
#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/molecules/binary_files/binary_pdb.h"
#include "toolkit/molecules/text_files/connection_table_reader.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/binary_files/molecule_object_file.h"
#include "toolkit/molecules/object/molecules_state.h"
#include "toolkit/molecules/binary_files/packed_molecule.h"

namespace {

// The reader each first byte picks, modulo the count.
enum Reader : std::uint8_t { kBinaryPdb, kDelphiBinaryPdb, kPackedFile, kMoleculeObject, kConnectionTable, kReaders };

// Built on the first call and kept until the process ends, so each input reuses the same two paths
// and overwrites what the last one left there.
const vlt_test::fuzzing::Scratch& scratch() {
  static const vlt_test::fuzzing::Scratch files("binary_readers_fuzz", "input", "output");
  return files;
}

std::vector<int> molecules_of(int list) {
  std::vector<int> molecules;
  const vlt::toolkit::ListRecord* record = vlt::toolkit::list_record(list);
  // A handle with no list record gives an empty vector, which packed_file_bytes then receives like
  // any other.
  if (record == nullptr) return molecules;
  for (const int item : vlt::toolkit::list_items(*record)) molecules.push_back(item);
  return molecules;
}

void binary_pdb(const char* keyword) {
  int list = 0;
  // The writer gets the keyword the file was read with, so a file read as the delphi variant is
  // also written as one.
  if (read_binary_pdb_list(scratch().input.c_str(), keyword, &list) == 1)
    write_binary_pdb_list(scratch().output.c_str(), keyword, list);
}

void packed_file(std::span<const std::uint8_t> file) {
  const auto stream = vlt::toolkit::packed_stream_of_file(file);
  if (!stream) return;
  std::vector<int> molecules;
  std::int64_t position = 0;
  // position counts bits and carries over from one molecule to the next. Fewer bits left than a
  // marker takes ends the file. A failed read ends it too, and its half-made molecule is not added
  // to those packed again.
  while (stream->bit_count - position >= vlt::toolkit::kPackedMarkerBits) {
    const int molecule = vq_make_molecule();
    if (read_packed_molecule(molecule, stream->words.data(), &position, stream->bit_count) != 1) break;
    molecules.push_back(molecule);
  }
  // Only the packing itself is exercised, so the bytes are dropped. The call is made even when no
  // molecule was read.
  vlt::toolkit::packed_file_bytes(molecules);
}

void molecule_object() {
  int molecule = 0;
  if (read_molecule_object_file(scratch().input.c_str(), &molecule) == 1)
    write_molecule_object_file(scratch().output.c_str(), molecule);
}

void connection_table() {
  int list = 0;
  if (read_connection_table_file(scratch().input.c_str(), &list) == 1)
    vlt::toolkit::packed_file_bytes(molecules_of(list));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Molecules and lists made by the readers are not deleted one by one, so each input starts from
  // a reset state instead.
  vlt::toolkit::reset_molecules_state();
  // The size check above keeps size - 1 from wrapping. A one-byte input gives an empty file.
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  if (!vlt_test::fuzzing::store(scratch(), file)) return 0;
  // With five readers, byte 7 picks the packed reader, since 7 % 5 is 2. The default case can only
  // be kConnectionTable.
  switch (data[0] % kReaders) {
    case kBinaryPdb:
      binary_pdb("binary_pdb");
      break;
    case kDelphiBinaryPdb:
      binary_pdb("delphi_binary_pdb");
      break;
    case kPackedFile:
      // This reader takes its bytes from memory; the others open the scratch input by path.
      packed_file(file);
      break;
    case kMoleculeObject:
      molecule_object();
      break;
    default:
      connection_table();
      break;
  }
  return 0;
}
