/*
 * Exercises the module over the loopback address: it listens on a port chosen by the system,
 * connects a client, accepts it and runs three steps on that connection. The steps share one
 * Sockets record and their order matters, since sendUntilFailure closes the server side. Each
 * check has its own negative code, so the result identifies the one that failed.
 */
#include <array>

#include "runtime/network_internal.h"

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

struct Sockets {
  v3NetSocket listener{}, server{}, client{}, second{}, third{}, extra{};
  // Runs on every return path; v3NetClose accepts records that were never opened.
  ~Sockets() {
    for (v3NetSocket* s : {&listener, &server, &client, &second, &third, &extra}) v3NetClose(s);
  }
};

int exchange(Sockets& s) {
  const std::array<char, 10> message = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  std::array<char, 32> buffer{};
  std::uint32_t count = 0;
  if (v3NetSend(&s.client, &count, message.data(), 10) != 0) return -7;
  // Asking for 15 bytes when 10 were sent must time out and still report the 10.
  if (v3NetRecv(buffer.data(), &count, &s.server, 15, 500) != -8 || count != 10) return -8;
  if (v3NetSend(&s.client, &count, message.data(), 10) != 0) return -9;
  if (v3NetSend(&s.client, &count, message.data(), 10) != 0) return -10;
  if (v3NetRecv(buffer.data(), &count, &s.server, 25, 500) != -8 || count != 20) return -11;
  // Nothing may be left over from the earlier sends.
  if (v3NetRecv(buffer.data(), &count, &s.server, 5, 500) != -8 || count != 0) return -12;
  return 0;
}

int acceptLater(Sockets& s) {
  if (v3NetAccept(&s.extra, &s.listener, nullptr, 0) != -8) return -13;
  // This connect succeeds before anyone accepts, because the system completes it in the listener's
  // queue.
  if (v3NetOpen(&s.third, kLoopback, s.listener.localPort, 0, 0, kV3NetTcp, 0, 0, nullptr) != 0) return -14;
  if (v3NetAccept(&s.extra, &s.listener, nullptr, 1) != 0) return -15;
  return 0;
}

int sendUntilFailure(Sockets& s) {
  v3NetClose(&s.server);
  const std::array<char, 1024> block{};
  // Sends may succeed for a while after the peer closes, as the system just buffers them, hence
  // the many attempts.
  for (int i = 0; i < 10000; ++i) {
    std::uint32_t count = 0;
    if (v3NetSend(&s.client, &count, block.data(), block.size()) != 0) return 0;
  }
  return -16;
}

}  // namespace

int v3NetTest() {
  std::uint32_t address = 0;
  if (v3NetLookup(&address, 1, "localhost") != 1 || address != kLoopback) return -1;
  Sockets s;
  if (v3NetListen(&s.listener, 0, 0, kV3NetTcp, 5) != 0) return -2;
  // The port is already being listened on, so the bind must fail with -1.
  if (v3NetListen(&s.second, 0, s.listener.localPort, kV3NetTcp, 5) != -1) return -3;
  if (v3NetListen(&s.second, kLoopback, 0, kV3NetTcp, 5) != 0) return -4;
  v3NetClose(&s.second);
  if (v3NetOpen(&s.client, kLoopback, s.listener.localPort, 0, 0, kV3NetTcp, 0, 0, nullptr) != 0) return -5;
  if (v3NetAccept(&s.server, &s.listener, nullptr, 0) != 0) return -6;
  for (int (*step)(Sockets&) : {exchange, acceptLater, sendUntilFailure}) {
    const int result = step(s);
    if (result != 0) return result;
  }
  if (v3NetLookup(&address, 1, "127.0.0.1") != 1 || address != kLoopback) return -17;
  return 0;
}
