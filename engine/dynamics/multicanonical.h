#pragma once
// Multicanonical dynamics: the motion runs on a transformed potential
// f(E), a cubic inside an energy window and straight lines outside it.

#include <string_view>

namespace vlt::engine {

struct Engine;

// MULTICANONICAL key lines: the last one names the configuration file.
void kmcanon(Engine& e);
void initmcanon(Engine& e, std::string_view file_name);
double mcanon_energy(const Engine& e, double energy);
double mcanon_slope(const Engine& e, double energy);

}  // namespace vlt::engine
