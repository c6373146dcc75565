#pragma once
// Best-N lists: the N best of a stream of scored candidates, each with an
// integer index, kept without a sort per offer. Up to 2N entries are
// buffered; a full buffer is sorted and cut back to the N best, and the N-th
// best becomes the threshold later candidates must strictly beat. Lists are
// addressed by small ids (slots of a process-wide table), not by handles;
// their buffers come from vq_memory. Only kind "float" is ever filled.
//
// Every operation returns 0 for an id that names no list in use.

#include "toolkit/foundation/state/best_n_lists_state.h"

namespace vlt::toolkit {

inline constexpr int kFirstBestNCapacity = 10;

}  // namespace vlt::toolkit

// kind is "float", "double" or "int"; any other text prints "no such type
// as a list of %s\n" on standard output and gives -1. N must lie in 1 to
// 2^30 - 1 so that the 2N buffer exists and its count fits an int; other N
// queue an error and give -1. The id of the lowest free slot otherwise.
int make_best_n_list(int n, const char* kind, int order);
int make_best_n_float_list(int n, int order);
int make_best_n_double_list(int n, int order);
int make_best_n_int_list(int n, int order);
int free_best_n_list(int id);

// 1 when the candidate was buffered; 0 when refused or the list is not of
// kind "float" (nothing changes then). The first form indexes the candidate
// by the number of the offer, from 0.
int best_n_offer(float score, int id);
int best_n_offer_indexed(float score, int index, int id);

// Sort the buffered entries best first (ascending scores for order <= 0,
// descending for order > 0) and copy the first min(N, kept) of them; out
// must hold best_n_available entries. best_n_values also sets both
// thresholds to the N-th best; while fewer than N entries are buffered they
// take the worst buffered entry instead, and with none buffered they stay as
// they are. Other kinds copy nothing and give 1.
int best_n_values(float* out, int id);
int best_n_indices(int* out, int id);

// accept_below and accept_above of a "float" list; 0 for other kinds.
int best_n_threshold(float* out, int id);
int best_n_accept_above(float* out, int id);
// "float", "double" or "int" with its terminator: out holds at least 7 bytes.
int best_n_type_name(char* out, int id);
int best_n_available(int id);
int best_n_offered(int id);
int best_n_sorts(int id);
