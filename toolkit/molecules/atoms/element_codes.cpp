#include "toolkit/molecules/atoms/element_codes.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "toolkit/molecules/object/molecule_accessors.h"

namespace vlt::toolkit {

namespace {

bool is(char c, char upper) { return c == upper || c == upper - 'A' + 'a'; }

}  // namespace

// The first rule whose condition on the first character holds decides.
char element_code_of(char first, char second) {
  switch (first) {
    case 'H': case 'h': case '1': case '2': case '3': case '4':
      return 'H';
    case 'C': case 'c':
      return is(second, 'L') ? 'L' : is(second, 'U') ? 'u' : 'C';
    case 'N': case 'n':
      return 'N';
    case 'O': case 'o':
      return 'O';
    case 'P': case 'p':
      return 'P';
    case 'Z': case 'z':
      return 'Z';
    case 'L': case 'l':
      return 'T';
    case 'K': case 'k':
      return 'K';
    case 'B': case 'b':
      return is(second, 'R') ? 'R' : 'B';
    case 'F':  // upper case only: a lower-case f is no element here
      return is(second, 'E') ? 'E' : 'F';
    case 'S': case 's':
      return is(second, 'I') ? 'I' : is(second, 'E') ? 'N' : 'S';
    case 'M': case 'm':
      return is(second, 'N') ? 'A' : 'M';
    default:
      return 'U';
  }
}

}  // namespace vlt::toolkit

// The work copies live in plain vectors, not in the molecule's table: a
// work array named "element" there would stand beside the molecule's own
// "element" array under the same name.
int assign_elements_from_names(int handle) {
  int n = 0;
  if (vq_get_molecule_atom_number(&n, handle) != 1 || n < 1) return 0;
  const int bytes = vq_get_molecule_atom_names_bytes(handle);
  if (bytes <= 0) return 0;
  std::vector<char> names(static_cast<std::size_t>(bytes) + 1, '\0');
  std::vector<int> offsets(static_cast<std::size_t>(n), 0);
  if (vq_get_molecule_atom_names(names.data(), bytes, handle) != 1 ||
      vq_get_molecule_atom_name_offsets(offsets.data(), handle) != 1)
    return 0;
  std::vector<char> codes(static_cast<std::size_t>(n), '\0');
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int at = offsets[i];
    // Names stored shorter than the atom count leave the rest unnamed.
    if (at < 0 || at >= bytes) {
      codes[i] = 'U';
      continue;
    }
    const char* name = names.data() + at;
    codes[i] = vlt::toolkit::element_code_of(name[0], name[0] == '\0' ? '\0' : name[1]);
  }
  return vq_set_molecule_element(codes.data(), handle) == 1 ? 1 : 0;
}

int vq_assign_molecule_elements(int handle) { return assign_elements_from_names(handle); }
