#pragma once
// The parameter file: finds it, empties the force-field tables and reads
// its records into them. Every line also passes the force-field keywords.

namespace vlt::engine {

struct Engine;

// Resolves the file name (base name + ".prm", PARAMETERS key lines, the
// argument list, the prompt), empties the tables and reads the file unless
// the name is NONE.
void getprm(Engine& e);
// Blank keys and names, zero values in every force-field table.
void initprm(Engine& e);
// Reads the open file on unit to its end.
void readprm(Engine& e, int unit);

}  // namespace vlt::engine
