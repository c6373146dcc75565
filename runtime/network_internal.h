#pragma once
// Helpers shared by the network module's files.

#include <cstdint>

#include "runtime/mutex.h"
#include "runtime/network.h"

namespace vlt::net {

void ensureInitialised();
v3Mutex& globalLock();

// Shuts the socket down both ways and closes it; the state becomes 0 and the
// proxy credentials are wiped in every case.
int shutdownSocket(v3NetSocket& socket);

// Connects without a proxy (the last step of every open).
int openDirect(v3NetSocket& socket, std::uint32_t remoteAddress, std::uint16_t remotePort,
               std::uint32_t localAddress, std::uint16_t localPort, std::uint32_t mode);

// Negotiates with the proxy the record is connected to.
int negotiateProxy(v3NetSocket& socket, std::uint32_t target, std::uint16_t port, const char* user,
                   const char* password);

// Milliseconds left of a timeout that started at start; false when the clock fails.
bool millisecondsLeft(const v3S128& start, std::uint32_t timeoutMs, std::uint32_t& left);

// Waits for readability: 1 ready, 0 timeout, -1 failed.
int waitReadable(int handle, std::uint32_t milliseconds);

}  // namespace vlt::net
