/*
 * Keeps a radius for each one-byte element code and gives the atoms of a molecule the radii of
 * their codes. The table sits in the shared molecules state and is filled with defaults the first
 * time a radius is read. A flag beside each radius marks values set by the user, so setting one
 * works before or after that fill. Assigning radii to a molecule may first derive its element
 * codes from the atom names.
 */
#include <cstdio>
#include <vector>

#include "toolkit/molecules/atoms/element_codes.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecules_state.h"

namespace vlt::toolkit {

namespace {

constexpr float kGeneralRadius = 1.9f;

ElementRadiusTable& radii() { return molecules_state().element_radii; }

// Where char is signed, a code above 127 would be negative and turn into a huge index; the cast
// keeps it within 0 to 255.
std::size_t slot(char code) { return static_cast<unsigned char>(code); }

void default_radius(char code, float radius) {
  ElementRadiusTable& table = radii();
  if (table.user_set[slot(code)] == 0) table.radius[slot(code)] = radius;
}

// Guards the readers only: a direct call of init_element_radii fills the table again each time.
void ensure_element_radii() {
  if (radii().initialised == 0) init_element_radii();
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// A radius the user set stays, except for Z: a pseudo-atom has no volume.
void init_element_radii() {
  tk::ElementRadiusTable& table = tk::radii();
  table.initialised = 1;
  // The general radius goes in first and the element values over it, so a code without its own
  // line, such as K, ends at 1.9. The other order would wipe the element values.
  for (std::size_t code = 0; code < table.radius.size(); ++code)
    if (table.user_set[code] == 0) table.radius[code] = tk::kGeneralRadius;
  tk::default_radius('C', 1.7f);
  for (char code : {'H', '1', '2', '3', '4'}) tk::default_radius(code, 1.0f);
  tk::default_radius('N', 1.65f);
  tk::default_radius('O', 1.6f);
  tk::default_radius('F', 1.2f);
  for (char code : {'P', 'S', 'U'}) tk::default_radius(code, tk::kGeneralRadius);
  // Written past the user_set test on purpose of the rule above: a Z radius set before the fill is
  // replaced by 0, one set after it stays until the next fill.
  table.radius[tk::slot('Z')] = 0.0f;
}

void set_element_radius(char code, float radius) {
  tk::ElementRadiusTable& table = tk::radii();
  table.radius[tk::slot(code)] = radius;
  table.user_set[tk::slot(code)] = 1;
  std::printf("set element %d to %f\n", static_cast<int>(code), static_cast<double>(radius));
}

int get_element_radius(char code, float* radius) {
  tk::ensure_element_radii();
  if (radius == nullptr) return 0;
  *radius = tk::radii().radius[tk::slot(code)];
  return 1;
}

int assign_radii_by_element(int handle) {
  tk::ensure_element_radii();
  int n = 0;
  if (vq_get_molecule_atom_number(&n, handle) != 1 || n < 1) return 0;
  // Stored codes are used as they are; names are consulted only when there are none.
  if (vq_has_molecule_element(handle) != 1 && assign_elements_from_names(handle) != 1) return 0;
  std::vector<char> codes(static_cast<std::size_t>(n));
  if (vq_get_molecule_element(codes.data(), handle) != 1) return 0;
  std::vector<float> values(codes.size());
  // Radii are gathered in a local array and stored in one call, so the returns above leave the
  // molecule's radii alone.
  for (std::size_t i = 0; i < codes.size(); ++i) values[i] = tk::radii().radius[tk::slot(codes[i])];
  return vq_set_molecule_radii(values.data(), handle) == 1 ? 1 : 0;
}
