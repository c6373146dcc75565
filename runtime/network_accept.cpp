/*
 * Accepts one TCP connection from a listening record, screens the peer against an access list and
 * fills a second record with the connection's details. A waiting call keeps accepting until a peer
 * is allowed. A call that does not wait checks for readiness first, makes the listener
 * non-blocking for the accept alone, and restores it before judging the result.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "runtime/network_internal.h"

using namespace vlt::net;

namespace {

bool setBlocking(int handle, bool blocking) {
  // The current flags are read first so that only the non-blocking bit changes.
  const int flags = ::fcntl(handle, F_GETFL);
  if (flags < 0) return false;
  const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return ::fcntl(handle, F_SETFL, wanted) == 0;
}

void dropConnection(int handle) {
  ::shutdown(handle, SHUT_RDWR);
  ::close(handle);
}

struct Peer {
  int handle = -1;
  sockaddr_in address{};
};

// Accepts until the access list allows the peer; -7 when a refused peer ends
// a call that does not wait.
int acceptAllowed(int listener, v3NetAcl* acl, bool wait, Peer& peer) {
  for (;;) {
    socklen_t size = sizeof peer.address;
    peer.handle = ::accept(listener, reinterpret_cast<sockaddr*>(&peer.address), &size);
    if (peer.handle < 0) return -12;
    // The list works in host byte order, while accept delivers the address in network order.
    if (v3NetAclCheck(acl, ntohl(peer.address.sin_addr.s_addr)) == 1) return 0;
    dropConnection(peer.handle);
    peer.handle = -1;
    if (!wait) return -7;
  }
}

int finishAccept(v3NetSocket& accepted, const Peer& peer) {
  if (!setBlocking(peer.handle, true)) {
    ::close(peer.handle);
    return -7;
  }
  sockaddr_in local{};
  socklen_t size = sizeof local;
  // The local address is asked of the connection itself, since a listener bound to all interfaces
  // does not tell which one the peer reached.
  if (::getsockname(peer.handle, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
    ::close(peer.handle);
    return -7;
  }
  // The record takes the handle only after both system calls succeed; on the failure paths above,
  // the handle has already been closed.
  accepted.handle = peer.handle;
  accepted.remoteAddress = ntohl(peer.address.sin_addr.s_addr);
  accepted.remotePort = ntohs(peer.address.sin_port);
  accepted.localAddress = ntohl(local.sin_addr.s_addr);
  accepted.localPort = ntohs(local.sin_port);
  accepted.mode = kV3NetTcp;
  accepted.state = kV3NetConnected;
  return 0;
}

}  // namespace

int v3NetAccept(v3NetSocket* accepted, v3NetSocket* listening, v3NetAcl* acl, std::uint32_t wait) {
  ensureInitialised();
  if (accepted == nullptr || listening == nullptr) return -10;
  if (listening->state != kV3NetListening) return -6;
  if (listening->mode != kV3NetTcp) return -9;
  const int listener = static_cast<int>(listening->handle);
  if (wait == 0) {
    // A zero timeout only polls: 0 means nobody is waiting and gives -8, a negative value gives
    // -12.
    const int ready = waitReadable(listener, 0);
    if (ready <= 0) {
      accepted->state = kV3NetClosed;
      return ready == 0 ? -8 : -12;
    }
    // A pending connection can vanish between the poll and the accept. On a blocking listener the
    // accept would then wait, which this call must not do.
    if (!setBlocking(listener, false)) return -12;
  }
  Peer peer;
  const int result = acceptAllowed(listener, acl, wait != 0, peer);
  // Restoring happens before any return below, whether or not a peer was accepted. A waiting call
  // never changed the listener.
  const bool restored = wait != 0 || setBlocking(listener, true);
  if (result != 0) {
    accepted->state = kV3NetClosed;
    return result;
  }
  if (!restored) {
    // The peer was accepted, but the call is about to fail, so its handle must be closed here or
    // it would leak.
    dropConnection(peer.handle);
    accepted->state = kV3NetClosed;
    return -12;
  }
  const int finished = finishAccept(*accepted, peer);
  if (finished != 0) accepted->state = kV3NetClosed;
  return finished;
}
