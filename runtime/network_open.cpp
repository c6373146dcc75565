/*
 * Opens a connection straight to the remote end or by way of a proxy. For a proxy, the text is
 * split into user and password, openDirect connects to the proxy itself over TCP, and
 * negotiateProxy is given the real target. After that succeeds, the remote fields, which
 * openDirect filled with the proxy's address, are overwritten with the target's.
 */
#include <array>
#include <cstring>
#include <string_view>

#include "runtime/memory_blocks.h"
#include "runtime/network_internal.h"

using namespace vlt::net;

namespace {

// Both arrays start zeroed, so text shorter than the array is already NUL-terminated. The
// destructor wipes them on every return path.
struct Credentials {
  std::array<char, kV3NetProxyTextSize> user{};
  std::array<char, kV3NetProxyTextSize> password{};
  ~Credentials() {
    v3MemSet(user.data(), user.size(), 0);
    v3MemSet(password.data(), password.size(), 0);
  }
};

// Splits "user" or "user;password"; false for a text too long or with a second ';'.
bool splitProxyText(const char* text, Credentials& into) {
  const std::string_view whole = text == nullptr ? std::string_view{} : std::string_view{text};
  if (whole.size() >= kV3NetProxyTextSize) return false;
  const auto split = whole.find(';');
  // Without a ';' the position is npos and the whole text becomes the user; "joe;pw" gives "joe"
  // and "pw".
  const std::string_view user = whole.substr(0, split);
  const std::string_view password =
      split == std::string_view::npos ? std::string_view{} : whole.substr(split + 1);
  if (password.find(';') != std::string_view::npos) return false;
  user.copy(into.user.data(), user.size());
  password.copy(into.password.data(), password.size());
  return true;
}

}  // namespace

int v3NetOpen(v3NetSocket* socket, std::uint32_t remoteAddress, std::uint16_t remotePort,
              std::uint32_t localAddress, std::uint16_t localPort, std::uint32_t mode,
              std::uint32_t proxyAddress, std::uint16_t proxyPort, const char* proxyText) {
  ensureInitialised();
  if (socket == nullptr) return -10;
  if (socket->state != kV3NetClosed) return -6;
  if (proxyAddress == 0) {
    const int result = openDirect(*socket, remoteAddress, remotePort, localAddress, localPort, mode);
    // Clears the address that an earlier proxied open may have left in the record.
    if (result == 0) socket->proxyAddress = 0;
    return result;
  }
  if (mode == kV3NetUdp) return -9;
  if (proxyPort == 0) return -4;
  Credentials credentials;
  if (!splitProxyText(proxyText, credentials)) return -5;
  const int connected = openDirect(*socket, proxyAddress, proxyPort, localAddress, localPort, kV3NetTcp);
  // Here -1 from openDirect means the proxy could not be reached, so it becomes -3; other codes
  // pass through.
  if (connected != 0) return connected == -1 ? -3 : connected;
  const int negotiated = negotiateProxy(*socket, remoteAddress, remotePort, credentials.user.data(),
                                        credentials.password.data());
  if (negotiated != 0) return negotiated;
  socket->remoteAddress = remoteAddress;
  socket->remotePort = remotePort;
  socket->mode = mode;
  socket->proxyAddress = proxyAddress;
  socket->proxyPort = proxyPort;
  // The copy below leaves out the NUL, so the zeroed field supplies it.
  v3MemSet(socket->proxyText, sizeof socket->proxyText, 0);
  if (proxyText != nullptr) std::memcpy(socket->proxyText, proxyText, std::strlen(proxyText));
  return 0;
}
