/*
 * Ends through std::exit, so atexit handlers and static destructors still run.
 */
#include "toolkit/foundation/objects/fatal_end.h"

#include <cstdio>
#include <cstdlib>

namespace vlt::toolkit {

void fatal_end(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace vlt::toolkit
