/*
 * Creates, connects, sends on and closes IPv4 sockets for TCP and UDP. The state in the record
 * governs what a call may do: openDirect and v3NetListen make it connected or listening, the send
 * calls check state and mode before touching the handle, and shutdownSocket returns it to closed.
 * Addresses and ports are held in host byte order and converted only where they pass to or from
 * the system.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "runtime/memory_blocks.h"
#include "runtime/network_internal.h"

namespace vlt::net {
namespace {

sockaddr_in makeAddress(std::uint32_t address, std::uint16_t port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_addr.s_addr = htonl(address);
  result.sin_port = htons(port);
  return result;
}

int socketType(std::uint32_t mode) { return mode == kV3NetUdp ? SOCK_DGRAM : SOCK_STREAM; }

// Reports the address and port the system really assigned, which matters when the caller left them
// as 0.
bool readLocalEnd(int handle, std::uint32_t& address, std::uint16_t& port) {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  if (::getsockname(handle, reinterpret_cast<sockaddr*>(&local), &size) != 0) return false;
  address = ntohl(local.sin_addr.s_addr);
  port = ntohs(local.sin_port);
  return true;
}

// Allows a port to be bound again while old connections on it are still in TIME_WAIT.
bool enableReuse(int handle) {
  const int on = 1;
  return ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

}  // namespace

// Gives -2 when the local bind fails, -1 when the connect fails and -12 for other system errors.
// For UDP, connect sends nothing and just fixes the peer.
int openDirect(v3NetSocket& socket, std::uint32_t remoteAddress, std::uint16_t remotePort,
               std::uint32_t localAddress, std::uint16_t localPort, std::uint32_t mode) {
  const int handle = ::socket(AF_INET, socketType(mode), 0);
  if (handle < 0) return -12;
  socket.handle = handle;
  socket.state = kV3NetConnected;  // so that shutdownSocket applies on failure
  auto fail = [&socket](int code) {
    shutdownSocket(socket);
    return code;
  };
  // Either value alone forces a bind; with both 0 the system chooses the local end during connect.
  if (localAddress != 0 || localPort != 0) {
    if (!enableReuse(handle)) return fail(-12);
    const sockaddr_in local = makeAddress(localAddress, localPort);
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return fail(-2);
  }
  const sockaddr_in remote = makeAddress(remoteAddress, remotePort);
  if (::connect(handle, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) return fail(-1);
  if (!readLocalEnd(handle, socket.localAddress, socket.localPort)) return fail(-12);
  socket.remoteAddress = remoteAddress;
  socket.remotePort = remotePort;
  socket.mode = mode;
  return 0;
}

}  // namespace vlt::net

using namespace vlt::net;

// Works on a local handle and fills the record after the last step that can fail, so a failed call
// leaves the record closed and unchanged.
int v3NetListen(v3NetSocket* socket, std::uint32_t localAddress, std::uint16_t localPort,
                std::uint32_t mode, std::uint32_t backlog) {
  ensureInitialised();
  if (socket == nullptr) return -10;
  if (socket->state != kV3NetClosed) return -6;
  const int handle = ::socket(AF_INET, socketType(mode), 0);
  if (handle < 0) return -12;
  // The record does not hold the handle yet, so it is closed directly and not through
  // shutdownSocket.
  auto fail = [handle](int code) {
    ::close(handle);
    return code;
  };
  if (!enableReuse(handle)) return fail(-12);
  const sockaddr_in local = makeAddress(localAddress, localPort);
  if (::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return fail(-1);
  // Capped so that a huge backlog does not turn negative as an int.
  const int queue = backlog > 0x7fffffffU ? 0x7fffffff : static_cast<int>(backlog);
  // UDP has no connection queue; being bound is enough for the listening state.
  if (mode != kV3NetUdp && ::listen(handle, queue) != 0) return fail(-12);
  std::uint32_t boundAddress = localAddress;
  std::uint16_t boundPort = localPort;
  // Port 0 lets the system pick a free port, which must be read back so that callers can connect
  // to it. The record keeps the address as the caller gave it.
  if (localPort == 0 && !readLocalEnd(handle, boundAddress, boundPort)) return fail(-12);
  socket->handle = handle;
  socket->localAddress = localAddress;
  socket->localPort = boundPort;
  socket->mode = mode;
  socket->state = kV3NetListening;
  return 0;
}

int v3NetClose(v3NetSocket* socket) {
  ensureInitialised();
  if (socket == nullptr) return -10;
  if (socket->state == kV3NetClosed) return 0;
  return shutdownSocket(*socket);
}

int v3NetSend(v3NetSocket* socket, std::uint32_t* sent, const void* data, std::uint32_t length) {
  ensureInitialised();
  if (sent != nullptr) *sent = 0;
  if (socket == nullptr || sent == nullptr || data == nullptr || length == 0) return -10;
  if (socket->state != kV3NetConnected) return -7;
  if (socket->mode != kV3NetTcp) return -9;
  constexpr std::uint32_t kPiece = 0xC000;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (*sent < length) {
    // One send gets at most 0xC000 bytes: 100000 bytes go as 49152, 49152 and 1696 if each piece
    // is taken whole. A shorter send just moves the next start.
    const std::uint32_t piece = length - *sent < kPiece ? length - *sent : kPiece;
    const ssize_t done = ::send(static_cast<int>(socket->handle), bytes + *sent, piece, 0);
    if (done <= 0) {
      // *sent keeps the count accepted before the failure, though the peer may not have received
      // them all.
      shutdownSocket(*socket);
      return -7;
    }
    *sent += static_cast<std::uint32_t>(done);
  }
  return 0;
}

int v3NetSendTo(v3NetSocket* socket, std::uint32_t address, std::uint16_t port, const void* data,
                std::uint32_t length) {
  ensureInitialised();
  if (socket == nullptr) return -10;
  // Comes before the state check, so sending nothing succeeds even on a closed record.
  if (data == nullptr || length == 0) return 0;
  if (socket->state == kV3NetClosed) return -7;
  if (socket->mode != kV3NetUdp) return -9;
  const sockaddr_in to = makeAddress(address, port);
  if (::sendto(static_cast<int>(socket->handle), data, length, 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
    shutdownSocket(*socket);
    return -7;
  }
  return 0;
}
