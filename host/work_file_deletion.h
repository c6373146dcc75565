#pragma once
// Deleting the files of a work unit; every deletion overwrites the content
// with zeros first. Each returns 0, or -1 when one of its deletions failed;
// every deletion is attempted. Names use the whole base name, never cut.

namespace vlt {

// .arc .dyn .bed .chk .dyn.new, and the numbered leftovers below
int DeleteFrameFiles(const char* base_name);
// Frame files of an earlier start that never reached the archive (-NNNN.arf),
// numbered coordinate and velocity files (.NNNN, .NNNNv, with versions _N)
// and versions of the failure dump (.err_N).
int DeleteNumberedLeftovers(const char* base_name);
int DeleteTemporaryFiles(const char* base_name);  // .key .prm .xyz
// .dat, progress file, .end, .err, .log, the results' .tmp, initial.pdb
int DeleteWorkFiles(const char* base_name);

}  // namespace vlt
