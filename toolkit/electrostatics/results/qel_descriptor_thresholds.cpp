/*
 * Supplies default surface thresholds from fixed tables, chosen by surface type, number of
 * thresholds and the molecule's charge class. The two functions work in sequence:
 * descriptor_charge_class turns a sum of charges into a class from -3 to 3, and
 * default_descriptor_thresholds uses that class as a row index. Both depend on the order of the
 * table rows, and neither keeps any state.
 */
#include <cmath>

#include "toolkit/electrostatics/results/qel_descriptor_file.h"

namespace vlt::toolkit {

namespace {

// Per surface type, count 2 to 5 and charge class -3 to 3, t[0] first, in
// kT per electron charge. The values are as measured, not smoothed: some
// rows differ in scale from their neighbours.
constexpr float kNone = 0.0F;
using ClassRow = std::array<float, 5>;
using CountTable = std::array<ClassRow, 7>;

// The outer index is count - 2 and the next is class + 3, so the fourth row of a block belongs to
// class 0. Each row is filled up to five places with kNone, which is padding and not a threshold;
// the used values rise from left to right.
constexpr std::array<CountTable, 4> kAccessible = {{
    {{{-4.41F, -3.53F, kNone, kNone, kNone},
      {-3.1F, -2.4F, kNone, kNone, kNone},
      {-1.59F, -0.83F, kNone, kNone, kNone},
      {-0.1F, 0.1F, kNone, kNone, kNone},
      {0.9F, 1.47F, kNone, kNone, kNone},
      {1.95F, 2.7F, kNone, kNone, kNone},
      {2.69F, 3.1F, kNone, kNone, kNone}}},
    {{{-4.67F, -3.97F, -3.33F, kNone, kNone},
      {-3.22F, -2.8F, -2.22F, kNone, kNone},
      {-1.84F, -1.12F, -0.7F, kNone, kNone},
      {-0.175F, 0.02F, 0.16F, kNone, kNone},
      {0.8F, 1.14F, 1.66F, kNone, kNone},
      {1.75F, 2.32F, 2.92F, kNone, kNone},
      {2.57F, 2.92F, 3.23F, kNone, kNone}}},
    {{{-21.71F, -14.45F, -9.21F, -5.32F, kNone},
      {-16.43F, -10.18F, -6.47F, -2.92F, kNone},
      {-2.0F, -1.37F, -0.94F, -0.64F, kNone},
      {-0.23F, -0.047F, 0.077F, 0.193F, kNone},
      {0.74F, 0.98F, 1.32F, 1.76F, kNone},
      {1.64F, 4.7F, 8.6F, 14.88F, kNone},
      {3.1F, 5.05F, 7.09F, 11.75F, kNone}}},
    {{{-23.34F, -16.27F, -11.87F, -7.99F, -4.55F},
      {-18.24F, -11.65F, -8.23F, -5.29F, -2.13F},
      {-10.93F, -5.78F, -3.08F, -1.08F, 1.69F},
      {-4.25F, -1.69F, -0.134F, 1.3F, 3.95F},
      {-1.43F, 1.06F, 3.06F, 5.76F, 10.66F},
      {1.06F, 3.65F, 6.5F, 10.24F, 16.65F},
      {2.75F, 4.42F, 5.87F, 8.28F, 12.79F}}},
}};

// Laid out exactly like kAccessible, so that one pointer type and one index expression serve both
// tables.
constexpr std::array<CountTable, 4> kMolecular = {{
    {{{-16.27F, -7.99F, kNone, kNone, kNone},
      {-11.65F, -5.29F, kNone, kNone, kNone},
      {-5.78F, -1.08F, kNone, kNone, kNone},
      {-1.69F, 1.3F, kNone, kNone, kNone},
      {1.06F, 5.75F, kNone, kNone, kNone},
      {3.65F, 10.24F, kNone, kNone, kNone},
      {4.42F, 8.28F, kNone, kNone, kNone}}},
    {{{-19.57F, -11.87F, -6.32F, kNone, kNone},
      {-14.26F, -8.23F, -3.72F, kNone, kNone},
      {-7.82F, -3.08F, 0.13F, kNone, kNone},
      {-2.72F, -0.13F, 2.33F, kNone, kNone},
      {-0.02F, 3.06F, 7.75F, kNone, kNone},
      {2.42F, 6.5F, 12.77F, kNone, kNone},
      {3.73F, 5.46F, 7.62F, kNone, kNone}}},
    {{{-4.86F, -4.23F, -3.74F, -3.21F, kNone},
      {-3.32F, -3.01F, -2.6F, -2.08F, kNone},
      {-9.5F, -4.58F, -1.8F, 0.99F, kNone},
      {-3.56F, -1.02F, 0.67F, 3.2F, kNone},
      {-0.81F, 1.84F, 4.5F, 9.33F, kNone},
      {1.64F, 2.1F, 2.54F, 3.05F, kNone},
      {2.5F, 2.79F, 3.04F, 3.33F, kNone}}},
    {{{-5.09F, -4.41F, -3.97F, -3.53F, -3.12F},
      {-3.4F, -3.1F, -2.8F, -2.43F, -2.02F},
      {-2.1F, -1.59F, -1.12F, -0.83F, -0.6F},
      {-0.27F, -0.1F, 0.02F, 0.11F, 0.22F},
      {0.7F, 0.9F, 1.14F, 1.47F, 1.84F},
      {1.58F, 1.95F, 2.32F, 2.7F, 3.13F},
      {2.45F, 2.69F, 2.92F, 3.12F, 3.43F}}},
}};

}  // namespace

// Working on the magnitude makes both signs round alike: 1.5 gives 2, -1.5 gives -2 and -0.4 gives
// 0. From 3 upwards the class stays at 3, and a sum that is not a number also ends as class 3,
// since both comparisons with it are false.
int descriptor_charge_class(float total_charge) {
  const float magnitude = std::fabs(total_charge);
  // Compared before the cast, so that large or non-number sums cannot overflow it.
  const int rounded = magnitude < 3.0F ? static_cast<int>(magnitude + 0.5F) : 3;
  return total_charge < 0.0F ? -rounded : rounded;
}

// out needs room for count values; the places after them are not written.
bool default_descriptor_thresholds(int surface_type, int count, int charge_class, float* out) {
  // These limits are exactly the extents of the tables, so the index arithmetic below cannot leave
  // them.
  if (count < 2 || count > 5 || charge_class < -3 || charge_class > 3) return false;
  const std::array<CountTable, 4>* tables = nullptr;
  if (surface_type == kSurfaceAccessible) tables = &kAccessible;
  if (surface_type == kSurfaceMolecular) tables = &kMolecular;
  if (tables == nullptr) return false;
  // For an accessible surface with count 3 and class 0 this is block 1, row 3: -0.175, 0.02 and
  // 0.16.
  const ClassRow& row = (*tables)[static_cast<std::size_t>(count - 2)][static_cast<std::size_t>(charge_class + 3)];
  for (int k = 0; k < count; ++k) out[k] = row[static_cast<std::size_t>(k)];
  return true;
}

}  // namespace vlt::toolkit
