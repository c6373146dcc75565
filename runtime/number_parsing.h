#pragma once
// Readers of integers (32, 64 or 128 bits, base 2 to 36) and of float or
// double values from 8-bit or 16-bit NUL-terminated text. Character width 1
// is 8-bit text, any other width 16-bit text. Both return 0, or -1 on
// failure (including overflow); the end position, when asked for, points at
// the first character not consumed.

// value: a 32-bit, 64-bit or 128-bit (v3U128 / v3S128) record of
// value_width bytes (4, 8 or 16); is_signed 1 for signed, anything else for
// unsigned; base 0 takes the base from the text ("0x" 16, "0" 8, else 10).
int v3StrToInt(void* value, int value_width, int is_signed, const void** end,
               const void* text, int base, int char_width);

// value: a float (value_width 4) or a double (value_width 8).
int v3StrToFloat(void* value, const void** end, const void* text, int value_width,
                 int char_width);
