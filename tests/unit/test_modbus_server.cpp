// The Modbus TCP service on loopback with a small map of its own, driven by
// raw sockets: requests split over several sends or several in one, a pass
// with no wait left, at most eight clients, idle ones, and what gets a
// client dropped.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/modbus_server.h"
#include "tests/support/harness.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Holding register a holds a + 1000; a write needs a value below 100.
int lastWritten = -1;
int Read(ModbusTable, int address, int count, std::uint16_t* values) {
  if (address + count > 10) return kModbusIllegalAddress;
  for (int i = 0; i < count; ++i) values[i] = static_cast<std::uint16_t>(address + i + 1000);
  return 0;
}
int Write(ModbusTable, int address, int, const std::uint16_t* values) {
  if (address >= 10) return kModbusIllegalAddress;
  if (values[0] >= 100) return kModbusIllegalValue;
  lastWritten = values[0];
  return 0;
}

Bytes Request(int id, int function, int address, int countOrValue) {
  return {0,
          static_cast<std::uint8_t>(id),
          0,
          0,
          0,
          6,
          1,
          static_cast<std::uint8_t>(function),
          static_cast<std::uint8_t>(address >> 8),
          static_cast<std::uint8_t>(address),
          static_cast<std::uint8_t>(countOrValue >> 8),
          static_cast<std::uint8_t>(countOrValue)};
}

// Short, so that waiting it out costs a test little.
constexpr double kIdleSeconds = 0.4;

class ModbusServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModbusMap map;
    map.read = Read;
    map.write = Write;
    ModbusSetMap(map);
    std::string reason;
    ASSERT_TRUE(ModbusListen("127.0.0.1", 0, kIdleSeconds, reason)) << reason;
  }
  void TearDown() override {
    for (int fd : fds_) close(fd);
    ModbusClose();
  }
  int Connect() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(ModbusPort()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    fds_.push_back(fd);
    Serve(1);
    return fd;
  }
  static void Send(int fd, const Bytes& b) {
    ASSERT_EQ(send(fd, b.data(), b.size(), 0), static_cast<ssize_t>(b.size()));
  }
  // Ticks until n bytes have come, or about a second; what came.
  static Bytes Receive(int fd, std::size_t n) {
    Bytes got;
    for (int tick = 0; tick < 200 && got.size() < n; ++tick) {
      Serve(5);
      std::uint8_t buffer[600];
      pollfd p{fd, POLLIN, 0};
      while (poll(&p, 1, 0) > 0) {
        const ssize_t r = recv(fd, buffer, sizeof buffer, 0);
        if (r <= 0) return got;
        got.insert(got.end(), buffer, buffer + r);
      }
    }
    return got;
  }
  // Whether the server has closed fd.
  static bool Closed(int fd) {
    for (int tick = 0; tick < 200; ++tick) {
      Serve(5);
      pollfd p{fd, POLLIN, 0};
      std::uint8_t b;
      if (poll(&p, 1, 0) > 0 && recv(fd, &b, 1, MSG_DONTWAIT) == 0) return true;
    }
    return false;
  }
  static void Serve(int ms) {
    ModbusServeUntil(ModbusClock::now() + std::chrono::milliseconds(ms));
  }
  std::vector<int> fds_;
};

// A read of count registers from 0 answered: header, 3, byte count, words.
Bytes ReadAnswer(int id, int address, int count) {
  Bytes b = {
      0, static_cast<std::uint8_t>(id),       0, 0, 0, static_cast<std::uint8_t>(3 + 2 * count), 1,
      3, static_cast<std::uint8_t>(2 * count)};
  for (int i = 0; i < count; ++i) {
    b.push_back(static_cast<std::uint8_t>((address + i + 1000) >> 8));
    b.push_back(static_cast<std::uint8_t>(address + i + 1000));
  }
  return b;
}
Bytes ExceptionAnswer(int id, int function, int code) {
  return {0,
          static_cast<std::uint8_t>(id),
          0,
          0,
          0,
          3,
          1,
          static_cast<std::uint8_t>(function | 0x80),
          static_cast<std::uint8_t>(code)};
}

TEST_F(ModbusServerTest, RequestsInPiecesOrTogetherAreEachAnsweredInOrder) {
  const int fd = Connect();
  const Bytes first = Request(1, 3, 2, 3);
  Send(fd, Bytes(first.begin(), first.begin() + 5));
  Serve(5);
  Send(fd, Bytes(first.begin() + 5, first.end()));
  EXPECT_EQ(Receive(fd, 15), ReadAnswer(1, 2, 3));

  Bytes three = Request(2, 3, 0, 1);
  for (const Bytes& b :
       {Request(3, 6, 4, 42), Request(4, 6, 4, 100), Request(5, 3, 9, 2), Request(6, 0x2B, 0, 0),
        Request(8, 0x7F, 0, 0), Request(9, 0, 0, 0), Request(10, 3, 0, 0), Request(11, 1, 0, 0)}) {
    three.insert(three.end(), b.begin(), b.end());
  }
  Send(fd, three);
  Bytes expected = ReadAnswer(2, 0, 1);
  for (const Bytes& b :
       {Request(3, 6, 4, 42), ExceptionAnswer(4, 6, kModbusIllegalValue),
        ExceptionAnswer(5, 3, kModbusIllegalAddress),
        ExceptionAnswer(6, 0x2B, kModbusIllegalFunction),
        ExceptionAnswer(8, 0x7F, kModbusIllegalFunction),
        ExceptionAnswer(9, 0, kModbusIllegalFunction),
        // A read of nothing.
        ExceptionAnswer(10, 3, kModbusIllegalValue), ExceptionAnswer(11, 1, kModbusIllegalValue)}) {
    expected.insert(expected.end(), b.begin(), b.end());
  }
  EXPECT_EQ(Receive(fd, expected.size()), expected);
  EXPECT_EQ(lastWritten, 42);
  // Too many registers for one answer, or a body of the wrong length: 03.
  Send(fd, Request(7, 3, 0, 126));
  EXPECT_EQ(Receive(fd, 9), ExceptionAnswer(7, 3, kModbusIllegalValue));
}

// Whether a request has reached the server's side of fd (it is in flight
// on loopback for a moment after send).
void Settle() { usleep(20000); }

TEST_F(ModbusServerTest, EveryPassServesThoughItsWaitIsGoneAndAFloodStopsNoOne) {
  const int fd = Connect();
  Send(fd, Request(1, 3, 0, 1));
  Settle();
  ModbusServeUntil(ModbusClock::now() - std::chrono::seconds(1));  // an overrun pass
  std::uint8_t answer[11];
  EXPECT_EQ(recv(fd, answer, sizeof answer, MSG_DONTWAIT), 11) << "answered at once";

  // Past its deadline a pass answers a flood for as long as it is given.
  Bytes many;
  for (int i = 0; i < 300; ++i) {
    const Bytes r = Request(i, 3, 0, 1);
    many.insert(many.end(), r.begin(), r.end());
  }
  const int other = Connect();
  Send(fd, many);
  Send(other, Request(7, 3, 0, 1));
  Settle();
  const std::uint64_t before = ModbusRequestsServed();
  ModbusServeUntil(ModbusClock::now(), std::chrono::seconds(5));
  EXPECT_EQ(ModbusRequestsServed() - before, 301u);
  EXPECT_EQ(Receive(other, 11), ReadAnswer(7, 0, 1));
  EXPECT_EQ(Receive(fd, 11 * 300).size(), 11u * 300);
}

TEST_F(ModbusServerTest, EightClientsAtMostAndTheLongestSilentMakesRoom) {
  std::vector<int> eight;
  for (int i = 0; i < kModbusMostClients; ++i) {
    eight.push_back(Connect());
    usleep(2000);  // an order of arrival the clock can tell apart
  }
  Send(eight[0], Request(1, 3, 0, 1));  // the first comes, then talks
  EXPECT_EQ(Receive(eight[0], 11), ReadAnswer(1, 0, 1));
  EXPECT_EQ(ModbusClientCount(), kModbusMostClients);
  const int ninth = Connect();
  EXPECT_TRUE(Closed(eight[1]));
  EXPECT_EQ(ModbusClientCount(), kModbusMostClients);
  for (int fd : {ninth, eight[0], eight[2]}) {
    Send(fd, Request(2, 3, 0, 1));
    EXPECT_EQ(Receive(fd, 11), ReadAnswer(2, 0, 1));
  }
}

TEST_F(ModbusServerTest, AClientSilentForTheIdleLimitIsClosed) {
  const int silent = Connect();
  const int talking = Connect();
  const Bytes halfARequest = {0, 1, 0, 0, 0, 6, 1, 3};  // stopped halfway, silent too
  const int stalled = Connect();
  Send(stalled, halfARequest);
  const auto end = ModbusClock::now() + std::chrono::duration<double>(2.5 * kIdleSeconds);
  for (int i = 0; ModbusClock::now() < end; ++i) {
    Send(talking, Request(i, 3, 0, 1));
    ASSERT_EQ(Receive(talking, 11), ReadAnswer(i, 0, 1));
    Serve(50);
  }
  EXPECT_TRUE(Closed(silent));
  EXPECT_TRUE(Closed(stalled));
  EXPECT_EQ(ModbusClientCount(), 1);
}

TEST_F(ModbusServerTest, ARequestThatComesWithTheEndIsAnsweredBeforeTheClose) {
  for (int i = 0; i < 20; ++i) {
    const int fd = Connect();
    Send(fd, Request(i, 3, 0, 1));
    shutdown(fd, SHUT_WR);
    Settle();
    EXPECT_EQ(Receive(fd, 11), ReadAnswer(i, 0, 1)) << i;
    EXPECT_TRUE(Closed(fd)) << i;
  }
  EXPECT_EQ(ModbusClientCount(), 0);
}

TEST_F(ModbusServerTest, WhatIsNotModbusTcpGetsTheClientDropped) {
  const Bytes cases[] = {
      {0, 1, 0, 7, 0, 6, 1, 3, 0, 0, 0, 1},  // another protocol
      {0, 1, 0, 0, 0, 1, 1},                 // a frame too short for a function
      {0, 1, 0, 0, 1, 0, 1, 3},              // longer than any frame
      // Function bytes with the exception bit: no answer could tell them
      // from a reply.
      {0, 1, 0, 0, 0, 6, 1, 0x80, 0, 0, 0, 1},
      {0, 1, 0, 0, 0, 6, 1, 0x83, 0, 0, 0, 1},
      {0, 1, 0, 0, 0, 2, 1, 0xFF},
  };
  for (const Bytes& junk : cases) {
    const int fd = Connect();
    const int other = Connect();
    Send(fd, junk);
    EXPECT_TRUE(Closed(fd));
    Send(other, Request(9, 3, 0, 1));
    EXPECT_EQ(Receive(other, 11), ReadAnswer(9, 0, 1));
  }
}

// The program itself: a port it cannot have ends the start-up, one line,
// exit 2, before anything else.
TEST(ModbusStartUp, APortThatIsTakenOrNotAllowedEndsTheStartUp) {
  const int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  socklen_t size = sizeof a;
  getsockname(taken, reinterpret_cast<sockaddr*>(&a), &size);
  const std::string port = std::to_string(ntohs(a.sin_port));

  struct Case {
    std::string address, line;
    bool asOtherUser;
  };
  std::vector<Case> cases = {
      {"127.0.0.1:" + port, "korvidaz: --modbus 127.0.0.1:" + port + ": Address already in use\n",
       false},
      {port, "korvidaz: --modbus 127.0.0.1:" + port + ": Address already in use\n", false},
      // An address of no interface here (a documentation network).
      {"192.0.2.1:5020", "korvidaz: --modbus 192.0.2.1:5020: Cannot assign requested address\n",
       false},
  };
  std::ifstream unprivileged("/proc/sys/net/ipv4/ip_unprivileged_port_start");
  int lowest = 0;
  if (OtherUserUnavailable().empty() && (unprivileged >> lowest) && lowest > 80) {
    cases.push_back({"127.0.0.1:80", "korvidaz: --modbus 127.0.0.1:80: Permission denied\n", true});
  }
  for (const Case& c : cases) {
    const std::string dir = MakeTempDir("modbus-port");
    const RunResult r = RunKorvidaz(dir, {"--modbus", c.address}, "state s.json\n", true,
                                    RunLimits{-1, c.asOtherUser});
    EXPECT_EQ(r.exitCode, 2) << c.address;
    EXPECT_EQ(r.err, c.line);
    EXPECT_FALSE(std::filesystem::exists(dir + "/s.json")) << "the script never ran";
    std::filesystem::remove_all(dir);
  }
  close(taken);
}

}  // namespace
