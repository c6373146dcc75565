#pragma once
// What the toolkit keeps of a host's threads: the runner it lends.

#include <functional>

namespace vlt::toolkit {

// Runs body(task) for every task in 0..tasks-1, each exactly once, and
// returns when all are done.
using ParallelRunner = std::function<void(int tasks, const std::function<void(int task)>& body)>;

}  // namespace vlt::toolkit
