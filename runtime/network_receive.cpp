/*
 * Receives from TCP and UDP sockets under one overall timeout per call. Both functions read the
 * clock once at the start and work out the remaining time before each wait, so bytes that trickle
 * in or datagrams that are refused do not restart the timeout. The stream call gathers until the
 * requested length is complete, while the datagram call returns the first accepted datagram.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "runtime/clock_and_signals.h"
#include "runtime/network_internal.h"

using namespace vlt::net;

// Returns 0 only when all length bytes are in. On a timeout *received still tells how many were
// stored: asking for 15 when 10 arrive gives -8 with a count of 10, and the socket stays open.
int v3NetRecv(void* buffer, std::uint32_t* received, v3NetSocket* socket, std::uint32_t length,
              std::uint32_t timeoutMs) {
  ensureInitialised();
  if (received != nullptr) *received = 0;
  if (buffer == nullptr || received == nullptr || socket == nullptr || length == 0) return -10;
  if (socket->state != kV3NetConnected) return -7;
  if (socket->mode != kV3NetTcp) return -9;
  v3S128 start{};
  if (v3SystemClock(&start) != 0) return -8;
  auto* bytes = static_cast<unsigned char*>(buffer);
  const int handle = static_cast<int>(socket->handle);
  while (*received < length) {
    std::uint32_t left = 0;
    if (!millisecondsLeft(start, timeoutMs, left)) return -8;
    // With no time left this still polls once, so data already waiting is taken even with a
    // timeout of 0.
    const int ready = waitReadable(handle, left);
    if (ready < 0) {
      shutdownSocket(*socket);
      return -12;
    }
    if (ready == 0) return -8;
    const ssize_t got = ::recv(handle, bytes + *received, length - *received, 0);
    if (got < 0) {
      shutdownSocket(*socket);
      return -12;
    }
    // On a stream, zero bytes means that the peer has ended its sending side.
    if (got == 0) {
      shutdownSocket(*socket);
      return -7;
    }
    *received += static_cast<std::uint32_t>(got);
  }
  return 0;
}

int v3NetRecvFrom(void* buffer, std::uint32_t* received, v3NetSocket* socket, std::uint32_t length,
                  v3NetAcl* acl, std::uint32_t timeoutMs) {
  ensureInitialised();
  if (received != nullptr) *received = 0;
  if (socket == nullptr || buffer == nullptr || received == nullptr || length == 0) return -10;
  // Listening and connected UDP sockets can both receive, so only the closed state is refused.
  if (socket->state == kV3NetClosed) return -7;
  if (socket->mode != kV3NetUdp) return -9;
  v3S128 start{};
  if (v3SystemClock(&start) != 0) return -8;
  const int handle = static_cast<int>(socket->handle);
  for (;;) {
    std::uint32_t left = 0;
    if (!millisecondsLeft(start, timeoutMs, left)) return -8;
    const int ready = waitReadable(handle, left);
    if (ready < 0) return -12;
    if (ready == 0) return -8;
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t got =
        ::recvfrom(handle, buffer, length, 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (got < 0) return -12;
    // A refused sender is dropped first, so that not even its empty datagram
    // can close the socket.
    if (v3NetAclCheck(acl, ntohl(from.sin_addr.s_addr)) == 0) continue;
    if (got == 0) {
      shutdownSocket(*socket);
      return -7;
    }
    *received = static_cast<std::uint32_t>(got);
    // One datagram completes the call; UDP discards whatever part of it exceeded length.
    return 0;
  }
}
