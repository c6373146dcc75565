/*
 * Collects scored candidates in a buffer of twice the wanted size and sorts only when that buffer
 * fills or a caller reads results. An offer passes admits, is appended, and at 2N entries triggers
 * compact, which sorts, keeps the first N and sets the threshold for later offers. Scores and
 * indices sit in parallel arrays that must be reordered together. Ids are resolved through list_of
 * on entry, and float_list_of narrows this to the one kind whose buffer is filled.
 */
#include "toolkit/foundation/numerics/best_n_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/numerics/index_sorts.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace vlt::toolkit {

namespace {

// Twice this is 2147483646, one below the largest 32-bit int, so kept and the comparison with 2 *
// n cannot overflow.
constexpr int kLargestN = (1 << 30) - 1;

BestNTable& table() { return foundation_state().best_n_lists; }

BestNList* list_of(int id) {
  // An id is valid only below used and while its in_use flag is set, so a freed id is rejected
  // until its slot is taken again.
  BestNTable& slots = table();
  if (id < 0 || id >= slots.used || slots.in_use[static_cast<std::size_t>(id)] == 0) return nullptr;
  return &slots.lists[static_cast<std::size_t>(id)];
}

BestNList* float_list_of(int id) {
  BestNList* list = list_of(id);
  return list != nullptr && list->kind == BestNKind::kFloat ? list : nullptr;
}

const char* kind_name(BestNKind kind) {
  switch (kind) {
    case BestNKind::kFloat:
      return "float";
    case BestNKind::kDouble:
      return "double";
    case BestNKind::kInt:
      return "int";
  }
  return "float";
}

bool kind_of(std::string_view text, BestNKind* kind) {
  for (BestNKind k : {BestNKind::kFloat, BestNKind::kDouble, BestNKind::kInt}) {
    if (text == kind_name(k)) {
      *kind = k;
      return true;
    }
  }
  return false;
}

// The lowest free slot; the table doubles when every slot is in use.
int take_best_n_slot() {
  // The slot is not marked here; the caller sets in_use once the list is filled in. With ids 0 to
  // 2 handed out and 1 freed, the next id is 1.
  BestNTable& slots = table();
  for (int id = 0; id < slots.used; ++id)
    if (slots.in_use[static_cast<std::size_t>(id)] == 0) return id;
  if (slots.used == slots.capacity) {
    // Capacity goes 0, 10, 20, 40.
    slots.capacity = slots.capacity == 0 ? kFirstBestNCapacity : 2 * slots.capacity;
    slots.lists.resize(static_cast<std::size_t>(slots.capacity));
    slots.in_use.resize(static_cast<std::size_t>(slots.capacity), 0);
  }
  return slots.used++;
}

template <typename T>
T* entries(int n) {
  // Room for 2N entries, the point at which compact runs.
  return static_cast<T*>(vq_memory_alloc(2 * static_cast<std::size_t>(n) * sizeof(T)));
}

// Ascending by score over the first `count` entries, indices alike; a list
// that keeps the largest is sorted on negated scores so they come first.
void sort_best_first(BestNList& list, int count) {
  if (count <= 0) return;
  const auto size = static_cast<std::size_t>(count);
  std::span<float> scores(list.floats, size);
  // Negating lets one ascending sort serve both directions: 5, 1, 4 becomes -5, -4, -1 and is
  // turned back into 5, 4, 1.
  if (list.order > 0)
    for (float& s : scores) s = -s;
  sort_with_companion(scores, std::span<int>(list.indices, size), 0, count - 1);
  if (list.order > 0)
    for (float& s : scores) s = -s;
  ++list.sorts;
}

void set_thresholds(BestNList& list, int position) {
  list.accept_below = list.floats[position];
  list.accept_above = list.floats[position];
}

void compact(BestNList& list) {
  // With N 2, order 1 and scores 5, 1, 4, 3, the sort gives 5, 4, 3, 1; the threshold becomes 4
  // and kept drops to 2. The entries behind kept are simply overwritten by later offers.
  sort_best_first(list, list.kept);
  set_thresholds(list, list.n - 1);
  list.kept = list.n;
}

bool admits(const BestNList& list, float score) {
  // The first 2N offers enter unseen, since no threshold is needed until the buffer has been
  // compacted once. The offer being judged is already counted: with N 3 the seventh is the first
  // compared. Order 0 refuses everything from there on.
  if (list.offered <= 2 * list.n) return true;
  if (list.order > 0) return score > list.accept_above;
  if (list.order < 0) return score < list.accept_below;
  return false;
}

// Never more than were buffered: the tail of the buffer holds no score.
int deliverable(const BestNList& list) { return std::min(list.n, list.kept); }

}  // namespace

}  // namespace vlt::toolkit

using vlt::toolkit::BestNKind;
using vlt::toolkit::BestNList;

int make_best_n_list(int n, const char* kind, int order) {
  BestNKind parsed{};
  if (kind == nullptr || !vlt::toolkit::kind_of(kind, &parsed)) {
    std::printf("no such type as a list of %s\n", kind == nullptr ? "" : kind);
    return -1;
  }
  if (n < 1 || n > vlt::toolkit::kLargestN) {
    error_printf("a best-N list needs N from 1 to %d, not %d\n", vlt::toolkit::kLargestN, n);
    return -1;
  }
  // The slot must be taken before the reference below is formed, because taking it may resize the
  // table.
  const int id = vlt::toolkit::take_best_n_slot();
  vlt::toolkit::BestNTable& slots = vlt::toolkit::table();
  BestNList& list = slots.lists[static_cast<std::size_t>(id)];
  list = BestNList{};
  list.indices = vlt::toolkit::entries<std::int32_t>(n);
  if (parsed == BestNKind::kFloat) list.floats = vlt::toolkit::entries<float>(n);
  if (parsed == BestNKind::kDouble) list.doubles = vlt::toolkit::entries<double>(n);
  if (parsed == BestNKind::kInt) list.ints = vlt::toolkit::entries<std::int32_t>(n);
  list.kind = parsed;
  list.order = order;
  list.n = n;
  slots.in_use[static_cast<std::size_t>(id)] = 1;
  return id;
}

int make_best_n_float_list(int n, int order) { return make_best_n_list(n, "float", order); }
int make_best_n_double_list(int n, int order) { return make_best_n_list(n, "double", order); }
int make_best_n_int_list(int n, int order) { return make_best_n_list(n, "int", order); }

int free_best_n_list(int id) {
  BestNList* list = vlt::toolkit::list_of(id);
  if (list == nullptr) return 0;
  for (void* block : {static_cast<void*>(list->doubles), static_cast<void*>(list->floats),
                      static_cast<void*>(list->ints), static_cast<void*>(list->indices)})
    if (block != nullptr) vq_memory_free(block);
  *list = BestNList{};
  // The flag is cleared last, after the buffers are released and the pointers reset.
  vlt::toolkit::table().in_use[static_cast<std::size_t>(id)] = 0;
  return 1;
}

int best_n_offer_indexed(float score, int index, int id) {
  BestNList* list = vlt::toolkit::float_list_of(id);
  if (list == nullptr) return 0;
  // Refused offers count too, so the indices given by best_n_offer stay equal to the offer number.
  ++list->offered;
  if (!vlt::toolkit::admits(*list, score)) return 0;
  list->floats[list->kept] = score;
  list->indices[list->kept] = index;
  ++list->kept;
  // Compacting as soon as the buffer is full guarantees the next offer a free entry.
  if (list->kept == 2 * list->n) vlt::toolkit::compact(*list);
  return 1;
}

int best_n_offer(float score, int id) {
  const BestNList* list = vlt::toolkit::float_list_of(id);
  if (list == nullptr) return 0;
  // Reads the count before the call raises it, so the first candidate gets index 0.
  return best_n_offer_indexed(score, list->offered, id);
}

int best_n_values(float* out, int id) {
  BestNList* list = vlt::toolkit::list_of(id);
  if (list == nullptr) return 0;
  if (list->kind != BestNKind::kFloat) return 1;
  vlt::toolkit::sort_best_first(*list, list->kept);
  // A threshold taken from fewer than N entries does no harm to later offers: admits ignores it
  // through offer 2N, and the compaction at that offer replaces it. Once N are held, it tightens
  // the limit without waiting for a full buffer.
  if (list->kept > 0) vlt::toolkit::set_thresholds(*list, std::min(list->n, list->kept) - 1);
  std::copy_n(list->floats, vlt::toolkit::deliverable(*list), out);
  return 1;
}

int best_n_indices(int* out, int id) {
  BestNList* list = vlt::toolkit::list_of(id);
  if (list == nullptr) return 0;
  if (list->kind != BestNKind::kFloat) return 1;
  vlt::toolkit::sort_best_first(*list, list->kept);
  std::copy_n(list->indices, vlt::toolkit::deliverable(*list), out);
  return 1;
}

int best_n_threshold(float* out, int id) {
  const BestNList* list = vlt::toolkit::float_list_of(id);
  if (list == nullptr) return 0;
  *out = list->accept_below;
  return 1;
}

int best_n_accept_above(float* out, int id) {
  const BestNList* list = vlt::toolkit::float_list_of(id);
  if (list == nullptr) return 0;
  *out = list->accept_above;
  return 1;
}

int best_n_type_name(char* out, int id) {
  const BestNList* list = vlt::toolkit::list_of(id);
  if (list == nullptr) return 0;
  const char* name = vlt::toolkit::kind_name(list->kind);
  std::memcpy(out, name, std::strlen(name) + 1);
  return 1;
}

int best_n_available(int id) {
  const BestNList* list = vlt::toolkit::list_of(id);
  // For a float list this equals the number copied out, as the first 2N offers are all buffered
  // and compaction never leaves fewer than N. Other kinds refuse offers before counting them and
  // give 0.
  return list == nullptr ? 0 : std::min(list->n, list->offered);
}

int best_n_offered(int id) {
  const BestNList* list = vlt::toolkit::list_of(id);
  return list == nullptr ? 0 : list->offered;
}

int best_n_sorts(int id) {
  const BestNList* list = vlt::toolkit::list_of(id);
  return list == nullptr ? 0 : list->sorts;
}
