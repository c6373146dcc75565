#pragma once
// All toolkit output goes through vq_printf, at the verbosity of the object
// named in the call: 0 and 3 print nothing, 1 standard output, 2 standard
// error; handle 0 prints at the level of the previous call. Standard output
// is the toolkit's own (standard_output.h), which a caller may take.

// Characters written; 0 when nothing is printed; -1 while silenced.
int vq_printf(int handle, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same, remembering its own previous level.
int vq_printf_alt(int handle, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The override: 1 prints everything at level 1, -1 silences all, 0 is off.
void printer_force_standard();
void printer_override_off();
void printer_silence_all();
