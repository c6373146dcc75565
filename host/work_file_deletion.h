#pragma once
// Deleting the files of a work unit; every deletion overwrites the content
// with zeros first. Each returns 0, or -1 when one of its deletions failed;
// every deletion is attempted. Names use the whole base name, never cut.

namespace vlt {

int DeleteFrameFiles(const char* base_name);      // .arc .dyn .bed .chk
int DeleteTemporaryFiles(const char* base_name);  // .key .prm .xyz
int DeleteWorkFiles(const char* base_name);       // .dat, progress file, .err, .log, initial.pdb

}  // namespace vlt
