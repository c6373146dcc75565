#include <array>
#include <atomic>
#include <memory>

#include "runtime/clock_and_signals.h"
#include "runtime/mutex.h"
#include "runtime/threads.h"

namespace {

constexpr int kValueCount = 255;  // the values 0 to 254 pass through the ring
constexpr std::size_t kRingSlots = 64;
constexpr std::uint32_t kHoldMilliseconds = 50;

constexpr int kRunning = 0;
constexpr int kDone = 1;
constexpr int kFailed = -2;

struct Worker {
  std::atomic<std::uint64_t> id{0};
  std::atomic<int> status{kRunning};
};

// Shared by the test and both threads and freed by its last owner, so a
// thread still running after the test gave up never touches a dead frame.
struct Ring {
  v3Mutex lock{};
  std::array<int, kRingSlots> slots{};
  std::size_t head = 0;   // guarded by lock: values written so far
  std::size_t count = 0;  // guarded by lock: values not yet read
  std::atomic<bool> abandoned{false};
  Worker producer;
  Worker consumer;

  Ring() = default;
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;
  ~Ring() { v3MutexFree(&lock); }
};

using SharedRing = std::shared_ptr<Ring>;

enum class Step { done, retry, failed };

Step put(Ring& ring, int value) {
  if (v3MutexLock(&ring.lock, kV3MutexWait) != 0) return Step::failed;
  const bool room = ring.count < kRingSlots;
  if (room) {
    ring.slots[ring.head % kRingSlots] = value;
    ++ring.head;
    ++ring.count;
  }
  if (v3MutexUnlock(&ring.lock) != 0) return Step::failed;
  return room ? Step::done : Step::retry;
}

Step take(Ring& ring, int expected) {
  if (v3MutexLock(&ring.lock, kV3MutexWait) != 0) return Step::failed;
  const bool waiting = ring.count > 0;
  int value = 0;
  if (waiting) {
    value = ring.slots[(ring.head - ring.count) % kRingSlots];
    --ring.count;
  }
  if (v3MutexUnlock(&ring.lock) != 0) return Step::failed;
  if (!waiting) return Step::retry;
  return value == expected ? Step::done : Step::failed;
}

// A failing side abandons the ring so that the other side stops waiting too.
int runSide(Ring& ring, Step (*step)(Ring&, int)) {
  for (int value = 0; value < kValueCount; ++value) {
    for (Step result = step(ring, value); result != Step::done; result = step(ring, value)) {
      if (result == Step::failed || ring.abandoned) {
        ring.abandoned = true;
        return kFailed;
      }
      v3Yield();
    }
  }
  return kDone;
}

// The thread takes over the reference it was handed and drops it before it
// ends itself.
[[noreturn]] void runWorker(void* argument, Worker Ring::*side, Step (*step)(Ring&, int)) {
  {
    const std::unique_ptr<SharedRing> reference(static_cast<SharedRing*>(argument));
    Ring& ring = **reference;
    Worker& worker = ring.*side;
    worker.id = v3ThreadID();
    worker.status = runSide(ring, step);
  }
  v3ThreadEnd();
}

void* produce(void* argument) { runWorker(argument, &Ring::producer, put); }

void* consume(void* argument) { runWorker(argument, &Ring::consumer, take); }

bool startWorker(const SharedRing& ring, v3ThreadFunction function, std::uint64_t& id) {
  auto reference = std::make_unique<SharedRing>(ring);
  if (v3ThreadBegin(&id, function, reference.get()) != 0) return false;
  static_cast<void>(reference.release());  // the thread owns it now
  return true;
}

int startWorkers(const SharedRing& ring, std::uint64_t& producerId, std::uint64_t& consumerId) {
  if (!startWorker(ring, produce, producerId)) return -5;
  if (!startWorker(ring, consume, consumerId)) return -6;
  return 0;
}

// Runs with the ring's lock held; releases it on every road.
int holdWhileStarting(const SharedRing& ring, std::uint64_t& producerId,
                      std::uint64_t& consumerId) {
  const int started = startWorkers(ring, producerId, consumerId);
  if (started == 0) v3Sleep(kHoldMilliseconds);
  const bool untouched = ring->head == 0;
  if (v3MutexUnlock(&ring->lock) != 0) return -8;
  if (started != 0) return started;
  return untouched ? 0 : -7;
}

bool bothFinished(const Ring& ring) {
  return ring.producer.status != kRunning && ring.consumer.status != kRunning;
}

}  // namespace

int v3ThreadTest() {
  const auto ring = std::make_shared<Ring>();
  if (v3MutexLock(&ring->lock, kV3MutexWait) != 0) return -1;
  if (v3MutexLock(&ring->lock, kV3MutexTry) == 0) {
    // The lock let its holder in twice: give back both holds.
    v3MutexUnlock(&ring->lock);
    v3MutexUnlock(&ring->lock);
    return -1;
  }

  std::uint64_t producerId = 0;
  std::uint64_t consumerId = 0;
  const int held = holdWhileStarting(ring, producerId, consumerId);
  if (held != 0) {
    ring->abandoned = true;
    return held;
  }

  while (!bothFinished(*ring)) v3Yield();
  if (ring->producer.status != kDone || ring->consumer.status != kDone) return -9;
  if (ring->producer.id != producerId || ring->consumer.id != consumerId) return -10;
  return 0;
}
