/*
 * Tests TCP and UDP sockets, access lists, proxy handshakes and name lookup over real loopback
 * connections. Where a test needs a TCP peer or a proxy, LoopbackServer usually plays it: its
 * constructor opens a listener, its thread accepts one client and runs the test's script, and its
 * destructor waits for that thread. The test body is the client and connects to port(). Outcomes
 * are told apart by result code: here -8 goes with a wait that ran out and -7 with a lost
 * connection, a refused peer or an unusable proxy reply. A failed open or a lost connection must
 * also leave the record in kV3NetClosed, while a timeout must not change its state.
 */
#include "runtime/network.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/clock_and_signals.h"

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;
// Upper limit for receives that are expected to succeed. It costs no time when the data arrives,
// and tests that want a timeout pass a much shorter wait.
constexpr std::uint32_t kWaitMs = 5000;

// Accepts one connection within a bounded time (polling, never blocking).
bool acceptBounded(v3NetSocket& accepted, v3NetSocket& listener, v3NetAcl* acl = nullptr) {
  // 500 rounds of v3Sleep(10) add up to 5000, the same figure as kWaitMs. The limit matters
  // because ~LoopbackServer joins this thread: without it, a client that never connects would hang
  // the whole run.
  for (int i = 0; i < 500; ++i) {
    const int result = v3NetAccept(&accepted, &listener, acl, 0);
    if (result == 0) return true;
    // Only -8, nothing pending yet, is worth another try. Other codes are final, such as -7 when
    // the access list refuses the peer.
    if (result != -8) return false;
    v3Sleep(10);
  }
  return false;
}

// Returns the full length or nothing: a call that ends with an error gives an empty vector even if
// some bytes came in. With 10 of 15 bytes received before a timeout the result is empty, so a
// comparison with the expected bytes fails. Tests that care about partial counts call v3NetRecv
// themselves.
std::vector<unsigned char> receive(v3NetSocket& socket, std::uint32_t length) {
  std::vector<unsigned char> bytes(length);
  std::uint32_t got = 0;
  if (v3NetRecv(bytes.data(), &got, &socket, length, kWaitMs) != 0) got = 0;
  bytes.resize(got);
  return bytes;
}

// Ignores the result and the sent count, because it also runs on the server thread, where the
// client may already have gone. A lost send shows up as missing bytes at the receiving end.
void sendBytes(v3NetSocket& socket, const std::vector<unsigned char>& bytes) {
  std::uint32_t sent = 0;
  v3NetSend(&socket, &sent, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// A one-connection server on loopback that runs a script in its own thread.
class LoopbackServer {
 public:
  // The listener is opened before the thread starts, so port() is valid once the constructor
  // returns, and a client may connect before the thread reaches its accept: the connection waits
  // in the backlog. Port 0 lets the system pick a free port. The script is copied, but what it
  // captures by reference must outlive this object. EXPECT is used since ASSERT cannot return from
  // a constructor.
  explicit LoopbackServer(std::function<void(v3NetSocket&)> script) {
    EXPECT_EQ(v3NetListen(&listener_, kLoopback, 0, kV3NetTcp, 4), 0);
    thread_ = std::thread([this, script] {
      v3NetSocket peer{};
      if (acceptBounded(peer, listener_)) script(peer);
      // Runs whether or not a client was accepted. A script that simply returns therefore closes
      // the connection, which the peer-close test and the short-reply proxy case depend on.
      v3NetClose(&peer);
    });
  }
  ~LoopbackServer() {
    // The join has to come first: the thread may still be polling listener_, and destroying a
    // std::thread that is still joinable ends the program. A test whose client never connects
    // waits here until acceptBounded gives up.
    thread_.join();
    v3NetClose(&listener_);
  }
  std::uint16_t port() const { return listener_.localPort; }

 private:
  v3NetSocket listener_{};
  std::thread thread_;
};

// Reads the whole length before it sends anything back. The client can thus send its entire
// message first and read afterwards, without both ends blocking on full buffers.
void echo(v3NetSocket& peer, std::uint32_t length) {
  const auto bytes = receive(peer, length);
  sendBytes(peer, bytes);
}

// i * 7 alone repeats after 256 bytes, so a block of data put in the wrong place could go
// unnoticed. Adding i / 251 breaks that cycle: byte 0 is 0, while byte 256 is 1792 + 1 = 1793,
// which is 1 after the cast.
std::vector<unsigned char> pattern(std::size_t length) {
  std::vector<unsigned char> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
  return bytes;
}

// 100000 bytes are more than one network segment carries, so both v3NetSend and v3NetRecv must
// gather partial transfers to report the full count. A second close of the same record must
// succeed and do nothing.
TEST(NetworkTcp, EchoesLargeMessageSentInPieces) {
  const auto message = pattern(100000);
  LoopbackServer server([&](v3NetSocket& peer) { echo(peer, 100000); });
  v3NetSocket client{};
  ASSERT_EQ(v3NetOpen(&client, kLoopback, server.port(), 0, 0, kV3NetTcp, 0, 0, nullptr), 0);
  EXPECT_EQ(client.state, kV3NetConnected);
  EXPECT_EQ(client.remoteAddress, kLoopback);
  EXPECT_EQ(client.remotePort, server.port());
  EXPECT_EQ(client.localAddress, kLoopback);
  EXPECT_NE(client.localPort, 0);
  std::uint32_t sent = 0;
  EXPECT_EQ(v3NetSend(&client, &sent, message.data(), 100000), 0);
  EXPECT_EQ(sent, 100000u);
  EXPECT_EQ(receive(client, 100000), message);
  EXPECT_EQ(v3NetClose(&client), 0);
  EXPECT_EQ(client.state, kV3NetClosed);
  EXPECT_EQ(v3NetClose(&client), 0);
}

TEST(NetworkTcp, ReceiveTimesOutWithTheBytesThatArrived) {
  LoopbackServer server([](v3NetSocket& peer) {
    sendBytes(peer, pattern(10));
    std::array<char, 1> rest{};
    std::uint32_t got = 0;
    v3NetRecv(rest.data(), &got, &peer, 1, kWaitMs);  // keep the connection open until the client leaves
  });
  v3NetSocket client{};
  ASSERT_EQ(v3NetOpen(&client, kLoopback, server.port(), 0, 0, kV3NetTcp, 0, 0, nullptr), 0);
  std::array<unsigned char, 15> buffer{};
  // Starts at 99 so that the checks below prove the count is written on a timeout too.
  std::uint32_t got = 99;
  EXPECT_EQ(v3NetRecv(buffer.data(), &got, &client, 15, 300), -8);
  EXPECT_EQ(got, 10u);
  // The ten bytes were handed over by the first call, so this one starts from nothing and reports
  // 0. A timeout must leave the connection open for later receives.
  EXPECT_EQ(v3NetRecv(buffer.data(), &got, &client, 15, 50), -8);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(client.state, kV3NetConnected);
  // This close also ends the script's one-byte receive. Without it the server's destructor would
  // wait until kWaitMs has passed.
  v3NetClose(&client);
}

// The empty script makes the server close right after accepting. The receive must notice the end
// long before kWaitMs, return -7 and close the record itself, so the send that follows fails with
// -7 as on a record that was never opened.
TEST(NetworkTcp, PeerCloseEndsTheReceiveAndClosesTheRecord) {
  LoopbackServer server([](v3NetSocket&) {});
  v3NetSocket client{};
  ASSERT_EQ(v3NetOpen(&client, kLoopback, server.port(), 0, 0, kV3NetTcp, 0, 0, nullptr), 0);
  std::array<unsigned char, 4> buffer{};
  std::uint32_t got = 0;
  EXPECT_EQ(v3NetRecv(buffer.data(), &got, &client, 4, kWaitMs), -7);
  EXPECT_EQ(client.state, kV3NetClosed);
  EXPECT_EQ(v3NetSend(&client, &got, buffer.data(), 4), -7);
}

TEST(NetworkTcp, AcceptWithoutWaitingAndNothingPendingTimesOut) {
  v3NetSocket listener{};
  ASSERT_EQ(v3NetListen(&listener, kLoopback, 0, kV3NetTcp, 4), 0);
  EXPECT_EQ(listener.state, kV3NetListening);
  v3NetSocket accepted{};
  EXPECT_EQ(v3NetAccept(&accepted, &listener, nullptr, 0), -8);
  EXPECT_EQ(accepted.state, kV3NetClosed);
  v3NetSocket busy{};
  // A second record on the same port gets -1, because the port is taken. Listening again with the
  // record that is already in use gets -6, even though port 0 asks for a free port.
  EXPECT_EQ(v3NetListen(&busy, kLoopback, listener.localPort, kV3NetTcp, 4), -1);
  EXPECT_EQ(v3NetListen(&listener, kLoopback, 0, kV3NetTcp, 4), -6);
  v3NetClose(&listener);
}

// The port number comes from a listener that has just been closed, which makes it very likely that
// nobody is listening there. The two opens tell the cases apart: -1 when the target refuses, -3
// when the proxy itself cannot be reached.
TEST(NetworkTcp, ConnectionToAClosedPortIsRefused) {
  v3NetSocket listener{};
  ASSERT_EQ(v3NetListen(&listener, kLoopback, 0, kV3NetTcp, 4), 0);
  const std::uint16_t port = listener.localPort;
  v3NetClose(&listener);
  v3NetSocket client{};
  EXPECT_EQ(v3NetOpen(&client, kLoopback, port, 0, 0, kV3NetTcp, 0, 0, nullptr), -1);
  EXPECT_EQ(client.state, kV3NetClosed);
  EXPECT_EQ(v3NetOpen(&client, kLoopback, port, 0, 0, kV3NetTcp, kLoopback, port, "user"), -3);
  EXPECT_EQ(client.state, kV3NetClosed);
}

// No server runs in this test, so a check that came too late would try to connect and give another
// code, such as -3 for an unreachable proxy. The table covers -9 for a proxy with UDP, -4 for
// proxy port 0 and -5 for a malformed proxy text.
TEST(NetworkArguments, RefusalsBeforeAnyConnection) {
  struct Case {
    const char* name;
    std::uint32_t mode;
    std::uint32_t proxy;
    std::uint16_t proxyPort;
    const char* text;
    int expected;
  };
  // Must outlive the table below, which keeps only the pointer from c_str().
  const std::string tooLong(64, 'u');
  const Case cases[] = {
      {"proxy for UDP", kV3NetUdp, kLoopback, 1080, "user", -9},
      {"proxy without port", kV3NetTcp, kLoopback, 0, "user", -4},
      {"two separators", kV3NetTcp, kLoopback, 1080, "a;b;c", -5},
      {"text of 64 characters", kV3NetTcp, kLoopback, 1080, tooLong.c_str(), -5},
  };
  for (const Case& c : cases) {
    v3NetSocket socket{};
    EXPECT_EQ(v3NetOpen(&socket, kLoopback, 9, 0, 0, c.mode, c.proxy, c.proxyPort, c.text), c.expected)
        << c.name;
    EXPECT_EQ(socket.state, kV3NetClosed) << c.name;
  }
  // The non-zero start shows that a failed send resets the count to 0.
  std::uint32_t count = 7;
  char byte = 0;
  v3NetSocket closed{};
  EXPECT_EQ(v3NetOpen(nullptr, kLoopback, 9, 0, 0, kV3NetTcp, 0, 0, nullptr), -10);
  EXPECT_EQ(v3NetSend(&closed, &count, &byte, 1), -7);
  EXPECT_EQ(count, 0u);
  // A length of 0 is refused with -10 although the record is closed too, so the argument check
  // comes before the state check that gives -7.
  EXPECT_EQ(v3NetSend(&closed, &count, &byte, 0), -10);
  EXPECT_EQ(v3NetRecv(&byte, &count, &closed, 1, 10), -7);
  EXPECT_EQ(v3NetClose(nullptr), -10);
}

TEST(NetworkUdp, RoundTripAndModeChecks) {
  v3NetSocket server{};
  ASSERT_EQ(v3NetListen(&server, kLoopback, 0, kV3NetUdp, 0), 0);
  v3NetSocket client{};
  ASSERT_EQ(v3NetOpen(&client, kLoopback, server.localPort, 0, 0, kV3NetUdp, 0, 0, nullptr), 0);
  const std::string ping = "ping datagram";
  ASSERT_EQ(v3NetSendTo(&client, kLoopback, server.localPort, ping.data(), ping.size()), 0);
  std::array<char, 64> buffer{};
  std::uint32_t got = 0;
  // A datagram is complete in itself: 13 bytes in a 64-byte buffer count as success. v3NetRecv on
  // a TCP connection would instead wait for the full length and end with -8.
  ASSERT_EQ(v3NetRecvFrom(buffer.data(), &got, &server, buffer.size(), nullptr, kWaitMs), 0);
  EXPECT_EQ(std::string(buffer.data(), got), ping);
  ASSERT_EQ(v3NetSendTo(&server, kLoopback, client.localPort, "pong", 4), 0);
  ASSERT_EQ(v3NetRecvFrom(buffer.data(), &got, &client, buffer.size(), nullptr, kWaitMs), 0);
  EXPECT_EQ(std::string(buffer.data(), got), "pong");
  EXPECT_EQ(v3NetRecvFrom(buffer.data(), &got, &client, buffer.size(), nullptr, 50), -8);
  std::uint32_t sent = 0;
  // The stream calls refuse a UDP record with -9, even though the record is open and knows its
  // remote end.
  EXPECT_EQ(v3NetSend(&client, &sent, "x", 1), -9);
  EXPECT_EQ(v3NetRecv(buffer.data(), &got, &client, 1, 10), -9);
  v3NetClose(&client);
  v3NetClose(&server);
}

// Both datagrams come from a refused address, so the receive has to discard them and go on waiting
// until its time is up. The empty one is the hard case: a receive of 0 bytes means end of stream
// on TCP, but here it must neither count as a message nor close the server record.
TEST(NetworkUdp, RefusedSenderIsDroppedEvenWhenEmpty) {
  v3NetSocket server{};
  ASSERT_EQ(v3NetListen(&server, kLoopback, 0, kV3NetUdp, 0), 0);
  v3NetSocket client{};
  ASSERT_EQ(v3NetOpen(&client, kLoopback, server.localPort, 0, 0, kV3NetUdp, 0, 0, nullptr), 0);
  v3NetAcl acl{};
  ASSERT_EQ(v3NetAclAdd(&acl, kLoopback, 0xFFFFFFFF, 0, v3S128{}), 0);
  // An empty datagram can only be sent by the platform call itself.
  ASSERT_EQ(::send(static_cast<int>(client.handle), "", 0, 0), 0);
  ASSERT_EQ(v3NetSendTo(&client, kLoopback, server.localPort, "data", 4), 0);
  std::array<char, 16> buffer{};
  std::uint32_t got = 0;
  EXPECT_EQ(v3NetRecvFrom(buffer.data(), &got, &server, buffer.size(), &acl, 200), -8);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(server.state, kV3NetListening);
  v3NetAclFree(&acl);
  v3NetClose(&client);
  v3NetClose(&server);
}

// Address 0x0A010203 matches both entries, and the later one allows it, so the result is 1.
// 0x0A020304 matches just the first and is refused. 0x0B000001 and loopback match nothing and are
// allowed by default. Once the second entry is removed, 0x0A010203 falls back to the first and
// gives 0.
TEST(NetworkAccessList, LastMatchingEntryDecides) {
  v3NetAcl acl{};
  ASSERT_EQ(v3NetAclAdd(&acl, 0x0A000000, 0xFF000000, 0, v3S128{}), 0);
  ASSERT_EQ(v3NetAclAdd(&acl, 0x0A010000, 0xFFFF0000, 1, v3S128{}), 0);
  const struct {
    std::uint32_t address;
    int expected;
  } cases[] = {{0x0A010203, 1}, {0x0A020304, 0}, {0x0B000001, 1}, {0x0AFFFFFF, 0}, {kLoopback, 1}};
  for (const auto& c : cases) EXPECT_EQ(v3NetAclCheck(&acl, c.address), c.expected) << c.address;
  EXPECT_EQ(v3NetAclRemove(&acl, 0x0A010000, 0xFFFF0000), 0);
  EXPECT_EQ(v3NetAclCheck(&acl, 0x0A010203), 0);
  EXPECT_EQ(v3NetAclAdd(&acl, 0, 0, 1, v3S128{}), -1);
  EXPECT_EQ(v3NetAclAdd(&acl, 1, 0, 2, v3S128{}), -1);
  // A null list and a freed, empty list both allow the address, as no entry can match.
  EXPECT_EQ(v3NetAclCheck(nullptr, 0x0A000001), 1);
  v3NetAclFree(&acl);
  EXPECT_EQ(acl.count, 0u);
  EXPECT_EQ(v3NetAclCheck(&acl, 0x0A000001), 1);
}

// The zero date of the first 20 entries is never later than now, so they stay. The 21st is dated
// an hour ahead: the check drops it, finds no other match for its address and allows it, which
// takes the count from 21 to 20. The last check shows that the remaining entries still refuse.
TEST(NetworkAccessList, GrowsAndDropsEntriesDatedAfterNow) {
  v3NetAcl acl{};
  v3S128 now{};
  ASSERT_EQ(v3SystemClock(&now), 0);
  const v3S128 inAnHour = v3S128Add(now, v3S128Make(3600, 0));
  for (std::uint32_t i = 1; i <= 20; ++i) ASSERT_EQ(v3NetAclAdd(&acl, i, 0xFFFFFFFF, 0, v3S128{}), 0);
  EXPECT_EQ(acl.capacity, 32u);
  ASSERT_EQ(v3NetAclAdd(&acl, 0x0A000001, 0xFFFFFFFF, 0, inAnHour), 0);
  EXPECT_EQ(acl.count, 21u);
  EXPECT_EQ(v3NetAclCheck(&acl, 0x0A000001), 1);
  EXPECT_EQ(acl.count, 20u);
  EXPECT_EQ(v3NetAclCheck(&acl, 5), 0);
  v3NetAclFree(&acl);
}

// The system completes the handshake through the listener's backlog, so v3NetOpen succeeds in both
// cases and the list takes effect only in v3NetAccept. After a refusal the listener must remain
// usable, as the same one serves the whole loop.
TEST(NetworkAccessList, AcceptHonoursTheList) {
  v3NetSocket listener{};
  ASSERT_EQ(v3NetListen(&listener, kLoopback, 0, kV3NetTcp, 4), 0);
  const struct {
    std::uint32_t allow;
    int expected;
  } cases[] = {{1, 0}, {0, -7}};
  for (const auto& c : cases) {
    v3NetAcl acl{};
    ASSERT_EQ(v3NetAclAdd(&acl, kLoopback, 0xFFFFFFFF, c.allow, v3S128{}), 0);
    v3NetSocket client{};
    ASSERT_EQ(v3NetOpen(&client, kLoopback, listener.localPort, 0, 0, kV3NetTcp, 0, 0, nullptr), 0);
    v3NetSocket accepted{};
    EXPECT_EQ(v3NetAccept(&accepted, &listener, &acl, 0), c.expected) << c.allow;
    EXPECT_EQ(accepted.state, c.expected == 0 ? kV3NetConnected : kV3NetClosed);
    if (c.expected == 0) {
      EXPECT_EQ(accepted.remotePort, client.localPort);
      EXPECT_EQ(accepted.localPort, listener.localPort);
    }
    v3NetClose(&accepted);
    v3NetClose(&client);
    v3NetAclFree(&acl);
  }
  v3NetClose(&listener);
}

// The bytes a proxy script saw, for checking the request the module sent.
struct ProxyLog {
  // Written by the proxy thread before it sends the reply that lets v3NetOpen return, and read by
  // the test after that. A log must be declared before its LoopbackServer, whose destructor still
  // joins the thread that refers to it.
  std::vector<unsigned char> greeting, authentication, request;
};

const std::vector<unsigned char> kTarget = {192, 0, 2, 7};  // the target is never contacted
constexpr std::uint32_t kTargetAddress = 0xC0000207;
constexpr std::uint16_t kTargetPort = 0x1F90;

TEST(NetworkSocks4, GrantedConnectionCarriesTheRequest) {
  ProxyLog log;
  LoopbackServer proxy([&](v3NetSocket& peer) {
    // Eight fixed bytes and the closing NUL make 9, and "alice" adds 5. Status 90 in the reply
    // below grants the request.
    log.request = receive(peer, 9 + 5);
    sendBytes(peer, {0, 90, 0, 0, 0, 0, 0, 0});
    echo(peer, 3);
  });
  v3NetSocket client{};
  ASSERT_EQ(v3NetOpen(&client, kTargetAddress, kTargetPort, 0, 0, kV3NetTcp, kLoopback, proxy.port(),
                      "alice"),
            0);
  // Version 4, command 1, then the port before the address, both high byte first, then the user
  // name with its NUL.
  const std::vector<unsigned char> expected = {4, 1, 0x1F, 0x90, 192, 0, 2, 7, 'a', 'l', 'i', 'c', 'e', 0};
  EXPECT_EQ(log.request, expected);
  EXPECT_EQ(client.remoteAddress, kTargetAddress);
  EXPECT_EQ(client.remotePort, kTargetPort);
  EXPECT_EQ(client.proxyAddress, kLoopback);
  EXPECT_STREQ(client.proxyText, "alice");
  sendBytes(client, {'a', 'b', 'c'});
  // Also proves that exactly the eight reply bytes were consumed: any left unread would come out
  // here in front of "abc".
  EXPECT_EQ(receive(client, 3), (std::vector<unsigned char>{'a', 'b', 'c'}));
  v3NetClose(&client);
  EXPECT_EQ(client.proxyText[0], '\0');
}

TEST(NetworkSocks4, RefusalCodes) {
  // Statuses 92 and 93 concern the user's identity and map to -5. A plain refusal, 91, and the
  // unassigned status 0 both map to -1.
  const struct {
    unsigned char status;
    int expected;
  } cases[] = {{91, -1}, {92, -5}, {93, -5}, {0, -1}};
  for (const auto& c : cases) {
    LoopbackServer proxy([&](v3NetSocket& peer) {
      receive(peer, 9);
      sendBytes(peer, {0, c.status, 0, 0, 0, 0, 0, 0});
    });
    v3NetSocket client{};
    EXPECT_EQ(v3NetOpen(&client, kTargetAddress, kTargetPort, 0, 0, kV3NetTcp, kLoopback, proxy.port(), ""),
              c.expected)
        << int{c.status};
    EXPECT_EQ(client.state, kV3NetClosed);
  }
}

// A separator in the proxy text selects version 5 with a user name and a password. The client
// offers method 2 alone, yet must also accept a proxy that answers 0, and then skips the password
// exchange. The exchange is version 1 followed by each text with its length in front: 3 and "bob",
// 6 and "secret", 12 bytes in all.
TEST(NetworkSocks5, NoAuthenticationAndUserWithPassword) {
  const struct {
    unsigned char method;
    std::vector<unsigned char> authentication;
  } cases[] = {{0, {}}, {2, {1, 3, 'b', 'o', 'b', 6, 's', 'e', 'c', 'r', 'e', 't'}}};
  for (const auto& c : cases) {
    ProxyLog log;
    LoopbackServer proxy([&](v3NetSocket& peer) {
      log.greeting = receive(peer, 3);
      sendBytes(peer, {5, c.method});
      if (c.method == 2) {
        log.authentication = receive(peer, c.authentication.size());
        sendBytes(peer, {1, 0});
      }
      log.request = receive(peer, 10);
      // The ten-byte reply names an address and port of the proxy's own. They must be read and
      // discarded, otherwise the echoed "ok" would be preceded by leftovers.
      sendBytes(peer, {5, 0, 0, 1, 127, 0, 0, 1, 0x12, 0x34});
      echo(peer, 2);
    });
    v3NetSocket client{};
    ASSERT_EQ(v3NetOpen(&client, kTargetAddress, kTargetPort, 0, 0, kV3NetTcp, kLoopback, proxy.port(),
                        "bob;secret"),
              0);
    EXPECT_EQ(log.greeting, (std::vector<unsigned char>{5, 1, 2}));
    EXPECT_EQ(log.authentication, c.authentication);
    EXPECT_EQ(log.request, (std::vector<unsigned char>{5, 1, 0, 1, 192, 0, 2, 7, 0x1F, 0x90}));
    sendBytes(client, {'o', 'k'});
    EXPECT_EQ(receive(client, 2), (std::vector<unsigned char>{'o', 'k'}));
    v3NetClose(&client);
    // In "bob;secret" the letter s occurs only in the password. Searching the entire field, not
    // just up to the first NUL, shows that closing leaves no part of it behind.
    EXPECT_EQ(std::memchr(client.proxyText, 's', sizeof client.proxyText), nullptr);
  }
}

// Each row stops the handshake one step further on. Failures in choosing a method or
// authenticating give -5, a refused request gives -1, and a reply that cannot be used gives -7: an
// address of type 3, version 4 instead of 5, or an end after 3 of 10 bytes.
TEST(NetworkSocks5, RefusalsCloseTheRecord) {
  struct Case {
    const char* name;
    std::vector<unsigned char> choice;
    std::vector<unsigned char> authReply;  // empty: no sub-negotiation
    std::vector<unsigned char> reply;      // empty: none
    int expected;
  };
  const Case cases[] = {
      {"no acceptable method", {5, 255}, {}, {}, -5},
      {"unknown method", {5, 1}, {}, {}, -5},
      {"authentication refused", {5, 2}, {1, 1}, {}, -5},
      {"request refused", {5, 0}, {}, {5, 5, 0, 1, 0, 0, 0, 0, 0, 0}, -1},
      {"reply with a domain address", {5, 0}, {}, {5, 0, 0, 3, 0, 0, 0, 0, 0, 0}, -7},
      {"reply of another version", {5, 0}, {}, {4, 0, 0, 1, 0, 0, 0, 0, 0, 0}, -7},
      {"short reply, then close", {5, 0}, {}, {5, 0, 0}, -7},
  };
  for (const Case& c : cases) {
    LoopbackServer proxy([&](v3NetSocket& peer) {
      // Each script step reads the client's message in full before it answers. Closing a TCP
      // socket with unread input can reset the connection, and the client might then lose the
      // reply under test.
      receive(peer, 3);
      sendBytes(peer, c.choice);
      if (!c.authReply.empty()) {
        // Version, length 1, "u", length 1, "p": the five bytes of the password exchange.
        receive(peer, 1 + 1 + 1 + 1 + 1);
        sendBytes(peer, c.authReply);
      }
      if (!c.reply.empty()) {
        receive(peer, 10);
        sendBytes(peer, c.reply);
      }
    });
    v3NetSocket client{};
    EXPECT_EQ(v3NetOpen(&client, kTargetAddress, kTargetPort, 0, 0, kV3NetTcp, kLoopback, proxy.port(), "u;p"),
              c.expected)
        << c.name;
    EXPECT_EQ(client.state, kV3NetClosed) << c.name;
  }
}

// The result is the number of addresses stored, so no room and no output array both give 0, not an
// error. The reverse lookup reports its failures as -1, here for a missing buffer and for address
// 0.
TEST(NetworkLookup, LoopbackNamesAndNumbers) {
  std::array<std::uint32_t, 4> addresses{};
  EXPECT_EQ(v3NetLookup(addresses.data(), 1, "127.0.0.1"), 1);
  EXPECT_EQ(addresses[0], kLoopback);
  EXPECT_EQ(v3NetLookup(addresses.data(), 0, "127.0.0.1"), 0);
  EXPECT_EQ(v3NetLookup(nullptr, 1, "127.0.0.1"), 0);
  EXPECT_EQ(v3NetNameOf(nullptr, kLoopback), -1);
  std::array<char, 256> name{};
  EXPECT_EQ(v3NetNameOf(name.data(), 0), -1);
}

TEST(NetworkSelfTest, Passes) { EXPECT_EQ(v3NetTest(), 0); }

}  // namespace
