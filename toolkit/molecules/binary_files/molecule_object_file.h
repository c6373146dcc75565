#pragma once
// Molecule object files: one molecule in its object stream form (the i32
// tag 3, the record words, the memory table), as vq_write_molecule writes
// it and vq_read_molecule reads it.

// The stream is made in full before the file is opened, so a molecule that
// cannot be written leaves no file. A path the caller has open in the
// registry is written to and left open. 1; 0 after "Cannot open file %s\n"
// on standard output, or when the stream cannot be made or written; -1
// for a handle that names no molecule.
int write_molecule_object_file(const char* path, int molecule);

// A new molecule read from the file, its handle in *molecule (0 when none
// is made). 1; 0 after "Cannot open file %s\n" through vq_printf (handle
// 0), after the queued warning "not a molecule object number: %d\n" for a
// tag other than 3, or when the stream is short or inconsistent.
int read_molecule_object_file(const char* path, int* molecule);
