#pragma once
// IPv4 networking: TCP and UDP sockets in a caller-owned record, connection
// through a SOCKS 4 or SOCKS 5 proxy, an access list of address and mask
// entries, and host look-ups serialised under the module's global lock.
// Addresses and ports cross this interface in host byte order.

#include <cstdint>

#include "runtime/int128.h"
#include "runtime/mutex.h"

inline constexpr std::uint32_t kV3NetTcp = 85;
inline constexpr std::uint32_t kV3NetUdp = 153;

inline constexpr std::uint32_t kV3NetClosed = 0;
inline constexpr std::uint32_t kV3NetConnected = 1;  // or bound, for UDP
inline constexpr std::uint32_t kV3NetListening = 2;

inline constexpr std::uint32_t kV3NetProxyTextSize = 64;

struct v3NetSocket {
  std::int64_t handle;
  std::uint32_t state;
  std::uint32_t mode;
  std::uint32_t remoteAddress;  // for a proxied connection: the final target
  std::uint32_t localAddress;
  std::uint16_t remotePort;
  std::uint16_t localPort;
  char proxyText[kV3NetProxyTextSize];  // "user" or "user;password", wiped on close
  std::uint32_t proxyAddress;
  std::uint16_t proxyPort;
};

struct v3NetAclEntry {
  v3S128 time;
  std::uint32_t address;
  std::uint32_t mask;
  std::uint32_t allow;  // 1 allow, 0 refuse
};

struct v3NetAcl {
  std::uint32_t capacity;
  std::uint32_t count;
  v3NetAclEntry* entries;  // from v3MemAlloc
  v3Mutex lock;
};

int v3NetOpen(v3NetSocket* socket, std::uint32_t remoteAddress, std::uint16_t remotePort,
              std::uint32_t localAddress, std::uint16_t localPort, std::uint32_t mode,
              std::uint32_t proxyAddress, std::uint16_t proxyPort, const char* proxyText);
int v3NetSend(v3NetSocket* socket, std::uint32_t* sent, const void* data, std::uint32_t length);
int v3NetRecv(void* buffer, std::uint32_t* received, v3NetSocket* socket, std::uint32_t length,
              std::uint32_t timeoutMs);
int v3NetSendTo(v3NetSocket* socket, std::uint32_t address, std::uint16_t port, const void* data,
                std::uint32_t length);
int v3NetRecvFrom(void* buffer, std::uint32_t* received, v3NetSocket* socket, std::uint32_t length,
                  v3NetAcl* acl, std::uint32_t timeoutMs);
int v3NetListen(v3NetSocket* socket, std::uint32_t localAddress, std::uint16_t localPort,
                std::uint32_t mode, std::uint32_t backlog);
int v3NetAccept(v3NetSocket* accepted, v3NetSocket* listening, v3NetAcl* acl, std::uint32_t wait);
int v3NetClose(v3NetSocket* socket);

int v3NetLookup(std::uint32_t* addresses, std::uint32_t maximum, const char* name);
int v3NetNameOf(char* name, std::uint32_t address);  // name holds 256 characters
int v3NetMyIP(std::uint32_t* address);

int v3NetAclAdd(v3NetAcl* acl, std::uint32_t address, std::uint32_t mask, std::uint32_t allow,
                v3S128 time);
int v3NetAclRemove(v3NetAcl* acl, std::uint32_t address, std::uint32_t mask);
int v3NetAclCheck(v3NetAcl* acl, std::uint32_t address);
void v3NetAclFree(v3NetAcl* acl);

int v3NetTest();

// For v3ProcessEnd: frees the global lock when the module was ever used.
void v3NetReleaseGlobalLock();
