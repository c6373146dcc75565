#pragma once
// How the library's coders keep their state: one zero-filled block from the
// memory family, hung on the stream and freed by the framework when the
// stream closes. Internal to the runtime library.

#include <new>

#include "runtime/memory_blocks.h"
#include "runtime/stream_coders.h"

namespace vlt::coders {

// A fresh record for the stream, or null when memory is short.
template <typename Record>
Record* createRecord(v3Stream& stream) {
  void* memory = v3MemAlloc(sizeof(Record), kV3MemOrdinary);
  if (memory == nullptr) return nullptr;
  Record* record = new (memory) Record{};
  stream.coder_state = record;
  return record;
}

// Gives a record back when its coder could not start.
inline void dropRecord(v3Stream& stream) {
  v3MemFree(stream.coder_state);
  stream.coder_state = nullptr;
}

template <typename Record>
Record* recordOf(v3Stream* stream) {
  return stream == nullptr ? nullptr : static_cast<Record*>(stream->coder_state);
}

}  // namespace vlt::coders
