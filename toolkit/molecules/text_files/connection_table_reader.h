#pragma once
// Connection-table files: per molecule a header line "n title" and n atom
// lines of an atom type, six (neighbour, bond order) pairs (neighbour 0: no
// bond), x, y, z and a charge. Only the first 119 characters of a line are
// used; blank lines between molecules are skipped. Each bond is kept once,
// from its lower-numbered atom; atom names come from the atom type (types
// without a name give an empty one).
//
// The file is refused whole, with 0, a queued error naming the line and no
// list handed back, when a header has no atom count or one the rest of the
// file cannot hold, an atom line has fewer than its 17 fields, a neighbour
// is not an atom of its molecule, or the file ends inside a molecule.

// A new list of the file's molecules, named by their titles, in *list.
// 1; 0 after "Cannot open file %s\n" through vq_printf (handle 0), or when
// refused.
int read_connection_table_file(const char* path, int* list);
