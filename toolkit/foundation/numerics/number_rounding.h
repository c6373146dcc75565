#pragma once
// Rounding and small numeric tests shared by the grid and solver code.
// Values beyond the int range saturate, and NaN rounds to 0.

// Nearest integer, halves away from zero: 2.5 gives 3, -2.5 gives -3.
int round_half_away(float x);
// Truncation, plus one when the part cut off exceeds one half: 2.5 gives 2,
// 2.6 gives 3, -2.6 gives -2.
int round_up_above_half(float x);
// e^x worked out in double and rounded to float.
float exp_float(float x);
// 1 when |x| is not above 1e-20, NaN included; else 0.
int is_negligible(double x);
int toolkit_true();
