/*
 * Runs a digest through begin, update and end functions given by the caller, with the status
 * deciding which calls are accepted. After a successful begin, updates may follow in any number;
 * the end call then clears the context, so later updates and ends return -1 until a new begin.
 */
#include "runtime/hashing.h"
#include "runtime/memory_blocks.h"

namespace {

bool isBegun(const v3HashContext& context) {
  return (context.status == kV3HashBegun || context.status == kV3HashFed) &&
         context.state != nullptr;
}

}  // namespace

int v3HashBegin(v3HashContext* context, v3HashBeginFunction begin, v3HashUpdateFunction update,
                v3HashEndFunction end) {
  if (context == nullptr || begin == nullptr || update == nullptr || end == nullptr) return -4;
  context->state = nullptr;
  const int error = begin(&context->state);
  if (error != 0) {
    context->status = kV3HashFailed;
    return error;
  }
  context->begin = begin;
  context->update = update;
  context->end = end;
  context->status = kV3HashBegun;
  return 0;
}

int v3HashUpdate(v3HashContext* context, const void* data, std::uint64_t length) {
  if (context == nullptr || data == nullptr) return -4;
  if (!isBegun(*context)) return -1;
  context->status = kV3HashFed;
  return context->update(context->state, data, length);
}

int v3HashEnd(HashDigest* digest, v3HashContext* context) {
  if (digest != nullptr) *digest = HashDigest{};
  if (digest == nullptr || context == nullptr) return -4;
  if (!isBegun(*context)) return -1;
  const int result = context->end(digest, context->state);
  // The state is freed even when the end function reports an error, so an end function must not
  // free it itself.
  v3MemFree(context->state);
  *context = v3HashContext{};
  return result;
}

int v3HashEqual(const HashDigest* a, const HashDigest* b) {
  if (a == nullptr || b == nullptr) return 0;
  return v3MemCompare(a->bytes, b->bytes, sizeof a->bytes) == 0 ? 1 : 0;
}
