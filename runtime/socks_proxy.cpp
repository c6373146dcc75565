/*
 * Asks a SOCKS proxy, over a socket that already leads to it, to connect onward to an IPv4 target.
 * A non-empty password selects version 5, an empty one version 4. Each step sends a request and
 * then reads a reply of fixed length, and the first failure ends the exchange. Results are 0 for
 * success, -7 for a transport or format failure, -5 for refused authentication and -1 for other
 * refusals.
 */
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "runtime/memory_blocks.h"
#include "runtime/network_internal.h"

namespace vlt::net {
namespace {

constexpr std::uint32_t kReplyTimeoutMs = 120000;

// Sends all bytes, or closes the record and gives -7.
int sendAll(v3NetSocket& socket, std::span<const unsigned char> bytes) {
  std::uint32_t sent = 0;
  const int result = v3NetSend(&socket, &sent, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  return result == 0 ? 0 : -7;
}

// Reads exactly the reply's length, or closes the record and gives -7.
int receiveReply(v3NetSocket& socket, std::span<unsigned char> reply) {
  std::uint32_t got = 0;
  const int result = v3NetRecv(reply.data(), &got, &socket, static_cast<std::uint32_t>(reply.size()),
                               kReplyTimeoutMs);
  // A short read counts as a failure even when v3NetRecv reports success, because the callers
  // index into the full reply.
  if (result == 0 && got == reply.size()) return 0;
  // v3NetRecv may have closed the socket itself, so it is shut down only if still open.
  if (socket.state != kV3NetClosed) shutdownSocket(socket);
  return -7;
}

int refuse(v3NetSocket& socket, int code) {
  shutdownSocket(socket);
  return code;
}

// Writes address and port with the high byte first: 0xC0A80001 and port 1080 become C0 A8 00 01
// and 04 38. Version 4 wants the port before the address, version 5 after it.
void appendTarget(std::vector<unsigned char>& out, std::uint32_t address, std::uint16_t port,
                  bool portFirst) {
  const unsigned char a[4] = {static_cast<unsigned char>(address >> 24),
                              static_cast<unsigned char>(address >> 16),
                              static_cast<unsigned char>(address >> 8),
                              static_cast<unsigned char>(address)};
  const unsigned char p[2] = {static_cast<unsigned char>(port >> 8), static_cast<unsigned char>(port)};
  if (portFirst) out.insert(out.end(), p, p + 2);
  out.insert(out.end(), a, a + 4);
  if (!portFirst) out.insert(out.end(), p, p + 2);
}

// Wipes the buffer that carried the credentials before it is released.
struct WipedBytes {
  std::vector<unsigned char> bytes;
  ~WipedBytes() {
    if (!bytes.empty()) v3MemSet(bytes.data(), bytes.size(), 0);
  }
};

int authenticate(v3NetSocket& socket, const char* user, const char* password) {
  const std::size_t userLength = std::strlen(user);
  const std::size_t passwordLength = std::strlen(password);
  WipedBytes request;
  // The leading 1 is the version of the username/password exchange, not of SOCKS. Each text
  // follows its length byte and has no terminator.
  request.bytes.push_back(1);
  request.bytes.push_back(static_cast<unsigned char>(userLength));
  request.bytes.insert(request.bytes.end(), user, user + userLength);
  request.bytes.push_back(static_cast<unsigned char>(passwordLength));
  request.bytes.insert(request.bytes.end(), password, password + passwordLength);
  if (sendAll(socket, request.bytes) != 0) return -7;
  std::array<unsigned char, 2> reply{};
  if (receiveReply(socket, reply) != 0) return -7;
  return reply[1] == 0 ? 0 : refuse(socket, -5);
}

int socks5(v3NetSocket& socket, std::uint32_t target, std::uint16_t port, const char* user,
           const char* password) {
  // Version 5, one method offered, and that method is 2, username and password.
  const std::array<unsigned char, 3> greeting = {5, 1, 2};
  if (sendAll(socket, greeting) != 0) return -7;
  std::array<unsigned char, 2> choice{};
  if (receiveReply(socket, choice) != 0) return -7;
  // A proxy that answers 0 wants no authentication, so the exchange goes straight on to the
  // connect request. Any other answer but 2 is refused.
  if (choice[1] == 2) {
    const int result = authenticate(socket, user, password);
    if (result != 0) return result;
  } else if (choice[1] != 0) {
    return refuse(socket, -5);
  }
  // Version 5, command 1 for connect, a reserved 0, and address type 1 for IPv4.
  std::vector<unsigned char> request = {5, 1, 0, 1};
  appendTarget(request, target, port, false);
  if (sendAll(socket, request) != 0) return -7;
  // Four header bytes, a four-byte address and a two-byte port.
  std::array<unsigned char, 10> reply{};
  if (receiveReply(socket, reply) != 0) return -7;
  // The fixed-length read assumes a version 5 reply with an IPv4 address;
  // anything else is not parsed further.
  if (reply[0] != 5 || reply[3] != 1) return refuse(socket, -7);
  return reply[1] == 0 ? 0 : refuse(socket, -1);
}

int socks4(v3NetSocket& socket, std::uint32_t target, std::uint16_t port, const char* user) {
  std::vector<unsigned char> request = {4, 1};
  appendTarget(request, target, port, true);
  // The extra 1 sends the terminating NUL, which marks the end of the user field; an empty user is
  // sent as that single byte.
  request.insert(request.end(), user, user + std::strlen(user) + 1);
  if (sendAll(socket, request) != 0) return -7;
  std::array<unsigned char, 8> reply{};
  if (receiveReply(socket, reply) != 0) return -7;
  if (reply[1] == 90) return 0;
  // Codes 92 and 93 mean the proxy could not confirm the user's identity, so they count as
  // authentication failures; 91, for one, gives -1.
  return refuse(socket, reply[1] == 92 || reply[1] == 93 ? -5 : -1);
}

}  // namespace

int negotiateProxy(v3NetSocket& socket, std::uint32_t target, std::uint16_t port, const char* user,
                   const char* password) {
  socket.mode = kV3NetTcp;
  if (password[0] != '\0') return socks5(socket, target, port, user, password);
  return socks4(socket, target, port, user);
}

}  // namespace vlt::net
