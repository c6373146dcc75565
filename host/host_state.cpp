#include "host/host_state.h"

#include <memory>

namespace vlt {

namespace {

// Never destroyed: other threads may still read the state while the thread
// that ends the process runs the exit handlers.
union LifelongState {
  HostState state;
  LifelongState() : state() {}
  ~LifelongState() {}
};

LifelongState storage;

}  // namespace

HostState& Host() { return storage.state; }

void ReachStage(CommitStage stage) {
  if (storage.state.commit_probe) storage.state.commit_probe(stage);
}

void ResetHostState() {
  v3MutexFree(&storage.state.log_lock);
  std::destroy_at(&storage.state);
  std::construct_at(&storage.state);
}

}  // namespace vlt
