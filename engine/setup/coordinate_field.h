#pragma once
// The fixed-point field (Fw.d) that holds each coordinate in a coordinate
// file, and the values it can hold: a coordinate outside them would be
// written as asterisks.

namespace vlt::engine {

struct CoordinateField {
  int width;
  int decimals;
};

// More DIGITS widen the field.
constexpr CoordinateField coordinateField(int digits) {
  if (digits <= 6) return {12, 6};
  if (digits <= 8) return {14, 8};
  return {16, 10};
}

struct FieldRange {
  double lowest;
  double highest;
};

constexpr double powerOfTen(int exponent) {
  double power = 1.0;
  for (int k = 0; k < exponent; ++k) power *= 10.0;
  return power;
}

// Fw.d leaves w - d - 1 places before the point: all of them digits for a
// positive value, one of them the sign of a negative one. A value is
// rounded to d decimals before it is written, so the last that fits lies
// half a last decimal below the next power of ten.
constexpr FieldRange fieldRange(CoordinateField field) {
  const double half_last_decimal = 0.5 / powerOfTen(field.decimals);
  const int places = field.width - field.decimals - 1;
  return {-(powerOfTen(places - 1) - half_last_decimal), powerOfTen(places) - half_last_decimal};
}

}  // namespace vlt::engine
