/*
 * Finds IPv4 addresses by host name, a name by address, and this machine's own address. Callers
 * see addresses in host byte order while the resolver uses network order, so both directions
 * convert. The resolver calls may return pointers to shared static storage, so the global lock is
 * held until the result has been copied out.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "runtime/network_internal.h"

using namespace vlt::net;

namespace {

class GlobalLockHeld {
 public:
  GlobalLockHeld() { v3MutexLock(&globalLock(), kV3MutexWait); }
  ~GlobalLockHeld() { v3MutexUnlock(&globalLock()); }
  GlobalLockHeld(const GlobalLockHeld&) = delete;
  GlobalLockHeld& operator=(const GlobalLockHeld&) = delete;
};

}  // namespace

int v3NetLookup(std::uint32_t* addresses, std::uint32_t maximum, const char* name) {
  ensureInitialised();
  if (addresses == nullptr || maximum == 0 || name == nullptr) return 0;
  GlobalLockHeld held;
  const hostent* host = ::gethostbyname(name);
  if (host == nullptr || host->h_addrtype != AF_INET || host->h_length != 4) return 0;
  std::uint32_t stored = 0;
  for (char** entry = host->h_addr_list; *entry != nullptr && stored < maximum; ++entry) {
    std::uint32_t network = 0;
    std::memcpy(&network, *entry, sizeof network);
    addresses[stored++] = ntohl(network);
  }
  return static_cast<int>(stored);
}

int v3NetNameOf(char* name, std::uint32_t address) {
  ensureInitialised();
  if (name == nullptr || address == 0) return -1;
  name[0] = '\0';
  const std::uint32_t network = htonl(address);
  GlobalLockHeld held;
  const hostent* host = ::gethostbyaddr(&network, sizeof network, AF_INET);
  if (host == nullptr || host->h_name == nullptr) return -1;
  // With the terminator, the caller's buffer needs room for up to 255 bytes.
  const std::size_t length = std::min<std::size_t>(std::strlen(host->h_name), 254);
  std::memcpy(name, host->h_name, length);
  name[length] = '\0';
  return 0;
}

int v3NetMyIP(std::uint32_t* address) {
  ensureInitialised();
  if (address != nullptr) *address = 0;
  if (address == nullptr) return -1;
  // A name cut off by gethostname may lack a terminator; the zeroed 257th byte, outside the size
  // passed, still ends the string.
  std::array<char, 257> host{};
  if (::gethostname(host.data(), 256) != 0) return -1;
  return v3NetLookup(address, 1, host.data()) == 1 ? 0 : -1;
}
