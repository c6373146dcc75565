#pragma once
// The coordinate file: atoms with label, name, Cartesian coordinates, type
// and up to five bonded neighbours, after a count-and-title record.

#include <string>
#include <string_view>

namespace vlt::engine {

struct Engine;

// Sets the base name (loading the key file) from name, completes it with
// ".xyz" and its highest version, asks the input unit for another name
// while no such file exists, and reads the file.
void getxyz(Engine& e, std::string_view name);
// Reads the coordinate file on unit, or opens the base name with ".xyz"
// itself when the unit is not open. Every fault ends in the fatal stop.
void readxyz(Engine& e, int unit);
// Writes the frame line and the current structure on unit, or on the next
// free version of the base name with ".xyz" when the unit is not open.
void prtxyz(Engine& e, int unit);

// The atom-count and title record shared by coordinate and restart files.
std::string countRecord(const Engine& e);

}  // namespace vlt::engine
