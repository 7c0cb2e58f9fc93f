#include "platform/modbus_server.h"

#include <fcntl.h>
#include <modbus/modbus.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// MBAP header (transaction, protocol, length, unit), then the PDU.
constexpr int kHeader = 7;
constexpr int kLargestFrame = 260;

struct Client {
  int fd = -1;
  std::uint8_t buffer[kLargestFrame];
  int used = 0;
  bool finished = false;            // the client has sent its last bytes (a FIN)
  ModbusClock::time_point heard{};  // when it last sent something, or came
};

ModbusMap map;
int listenFd = -1;
int boundPort = 0;
ModbusClock::duration idleLimit{};  // zero: never
Client clients[kModbusMostClients];
modbus_t* replier = nullptr;          // builds and sends replies on a client's socket
modbus_mapping_t* scratch = nullptr;  // one request's values, shifted to its address
std::uint64_t served = 0;

void Drop(Client& c) {
  close(c.fd);
  c.fd = -1;
  c.used = 0;
  c.finished = false;
}

int Word(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }

// The length of the frame at the start of the buffer once it is all there,
// 0 while it is incomplete, -1 when it cannot be a Modbus TCP frame.
int FrameLength(const Client& c) {
  if (c.used < kHeader) return 0;
  const int length = Word(c.buffer + 4);
  if (Word(c.buffer + 2) != 0 || length < 2 || kHeader - 1 + length > kLargestFrame) return -1;
  return c.used >= kHeader - 1 + length ? kHeader - 1 + length : 0;
}

ModbusTable TableOf(int function) {
  switch (function) {
    case 1:
    case 5:
    case 15:
      return ModbusTable::kCoils;
    case 2:
      return ModbusTable::kDiscreteInputs;
    case 4:
      return ModbusTable::kInputRegisters;
    default:
      return ModbusTable::kHoldingRegisters;
  }
}

// Fills the scratch mapping with count values at address, so that
// modbus_reply answers from it.
void Stage(ModbusTable table, int address, int count, const std::uint16_t* values) {
  modbus_mapping_t& m = *scratch;
  m.start_bits = m.start_input_bits = m.start_registers = m.start_input_registers = address;
  for (int i = 0; i < count; ++i) {
    switch (table) {
      case ModbusTable::kCoils:
        m.tab_bits[i] = static_cast<std::uint8_t>(values[i] != 0);
        break;
      case ModbusTable::kDiscreteInputs:
        m.tab_input_bits[i] = static_cast<std::uint8_t>(values[i] != 0);
        break;
      case ModbusTable::kHoldingRegisters:
        m.tab_registers[i] = values[i];
        break;
      case ModbusTable::kInputRegisters:
        m.tab_input_registers[i] = values[i];
        break;
    }
  }
}

// Answers one request (the whole frame, header included); false when it
// cannot be answered or the answer could not be sent.
bool Answer(const std::uint8_t* frame, int length) {
  const std::uint8_t* pdu = frame + kHeader;  // the function code, then its data
  const int size = length - kHeader;
  const int function = pdu[0];
  // An exception's function byte is the request's with its top bit set: a
  // byte that has it already cannot be answered without looking like a
  // valid reply, so such a client is not answered at all.
  if (function >= 0x80) return false;
  auto refuse = [&](int code) { return modbus_reply_exception(replier, frame, code) >= 0; };
  const ModbusTable table = TableOf(function);
  static std::uint16_t values[MODBUS_MAX_READ_BITS];
  int address = 0, count = 0;
  switch (function) {
    case 1:
    case 2:
    case 3:
    case 4: {
      if (size != 5) return refuse(kModbusIllegalValue);
      address = Word(pdu + 1);
      count = Word(pdu + 3);
      const int most = function <= 2 ? MODBUS_MAX_READ_BITS : MODBUS_MAX_READ_REGISTERS;
      if (count < 1 || count > most) return refuse(kModbusIllegalValue);
      if (address + count > 0x10000) return refuse(kModbusIllegalAddress);
      const int code =
          map.read == nullptr ? kModbusIllegalAddress : map.read(table, address, count, values);
      if (code != 0) return refuse(code);
      Stage(table, address, count, values);
      return modbus_reply(replier, frame, length, scratch) >= 0;
    }
    case 5:
    case 6: {
      if (size != 5) return refuse(kModbusIllegalValue);
      address = Word(pdu + 1);
      count = 1;
      const int value = Word(pdu + 3);
      if (function == 5 && value != 0xFF00 && value != 0) return refuse(kModbusIllegalValue);
      values[0] = static_cast<std::uint16_t>(function == 5 ? value != 0 : value);
      break;
    }
    case 15:
    case 16: {
      if (size < 6) return refuse(kModbusIllegalValue);
      address = Word(pdu + 1);
      count = Word(pdu + 3);
      const int bytes = pdu[5];
      const bool bits = function == 15;
      const int most = bits ? MODBUS_MAX_WRITE_BITS : MODBUS_MAX_WRITE_REGISTERS;
      if (count < 1 || count > most || bytes != (bits ? (count + 7) / 8 : 2 * count) ||
          size != 6 + bytes) {
        return refuse(kModbusIllegalValue);
      }
      if (address + count > 0x10000) return refuse(kModbusIllegalAddress);
      for (int i = 0; i < count; ++i) {
        values[i] = static_cast<std::uint16_t>(bits ? (pdu[6 + i / 8] >> (i % 8)) & 1
                                                    : Word(pdu + 6 + 2 * i));
      }
      break;
    }
    default:
      return refuse(kModbusIllegalFunction);
  }
  const int code =
      map.write == nullptr ? kModbusIllegalAddress : map.write(table, address, count, values);
  if (code != 0) return refuse(code);
  // modbus_reply stores the values in the scratch mapping as it answers.
  Stage(table, address, count, values);
  return modbus_reply(replier, frame, length, scratch) >= 0;
}

// Keepalive probes after this much silence find a peer that is gone (a PLC
// unplugged or switched off) even when idle clients are never closed.
constexpr int kKeepaliveIdleSeconds = 30;
constexpr int kKeepaliveIntervalSeconds = 10;
constexpr int kKeepaliveProbes = 3;

void AcceptClients(ModbusClock::time_point now) {
  for (;;) {
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    Client* slot = std::find_if(std::begin(clients), std::end(clients),
                                [](const Client& c) { return c.fd < 0; });
    if (slot == std::end(clients)) {
      // Full: half-open connections of dead peers must not lock everyone
      // out, so the longest silent client makes room.
      slot = std::min_element(std::begin(clients), std::end(clients),
                              [](const Client& a, const Client& b) { return a.heard < b.heard; });
      Drop(*slot);
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepaliveIdleSeconds, sizeof(int));
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepaliveIntervalSeconds, sizeof(int));
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepaliveProbes, sizeof(int));
    slot->fd = fd;
    slot->used = 0;
    slot->finished = false;
    slot->heard = now;
  }
}

// Reads what the client sent, as far as its buffer holds; false once the
// connection has failed. The end of its sending only marks it finished:
// what came before is still answered.
bool Receive(Client& c, ModbusClock::time_point now) {
  while (c.used < kLargestFrame) {
    const ssize_t got =
        recv(c.fd, c.buffer + c.used, static_cast<size_t>(kLargestFrame - c.used), 0);
    if (got > 0) {
      c.used += static_cast<int>(got);
      c.heard = now;
      continue;
    }
    if (got == 0) {
      c.finished = true;
      return true;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }
  return true;
}

// One request of each client whose buffer holds a whole one; whether any
// was answered. A client that sends what cannot be Modbus TCP, cannot take
// its answer, or has finished with nothing whole left, is dropped.
bool AnswerRound() {
  bool answered = false;
  for (Client& c : clients) {
    if (c.fd < 0) continue;
    const int length = FrameLength(c);
    if (length < 0 || (length == 0 && c.finished)) {
      Drop(c);
      continue;
    }
    if (length == 0) continue;
    modbus_set_socket(replier, c.fd);
    const bool kept = Answer(c.buffer, length);
    if (!kept) {
      Drop(c);
      continue;
    }
    ++served;
    answered = true;
    std::memmove(c.buffer, c.buffer + length, static_cast<size_t>(c.used - length));
    c.used -= length;
  }
  return answered;
}

void CloseIdle(ModbusClock::time_point now) {
  if (idleLimit == ModbusClock::duration::zero()) return;
  for (Client& c : clients) {
    if (c.fd >= 0 && now - c.heard >= idleLimit) Drop(c);
  }
}

// Waits up to timeout for new clients and requests and takes them in;
// whether anything came.
bool TakeIn(ModbusClock::duration timeout) {
  pollfd fds[1 + kModbusMostClients];
  Client* owner[1 + kModbusMostClients] = {};
  int n = 0;
  fds[n++] = {listenFd, POLLIN, 0};
  for (Client& c : clients) {
    // A full buffer is read again once its first request is answered; a
    // finished client has nothing more to say.
    if (c.fd < 0 || c.used == kLargestFrame || c.finished) continue;
    owner[n] = &c;
    fds[n++] = {c.fd, POLLIN, 0};
  }
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
  const timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  const int ready = ppoll(fds, static_cast<nfds_t>(n), &wait, nullptr);
  if (ready <= 0) return false;
  const auto now = ModbusClock::now();
  if (fds[0].revents != 0) AcceptClients(now);
  for (int i = 1; i < n; ++i) {
    if (fds[i].revents != 0 && !Receive(*owner[i], now)) Drop(*owner[i]);
  }
  return true;
}

}  // namespace

void ModbusSetMap(const ModbusMap& m) { map = m; }

bool ModbusListen(const std::string& host, int port, double idleSeconds, std::string& reason) {
  idleLimit =
      std::chrono::duration_cast<ModbusClock::duration>(std::chrono::duration<double>(idleSeconds));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int gai = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (gai != 0) {
    reason = gai_strerror(gai);
    return false;
  }
  int error = 0;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      error = errno;
      continue;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 16) == 0) {
      listenFd = fd;
      break;
    }
    error = errno;
    close(fd);
  }
  freeaddrinfo(found);
  if (listenFd < 0) {
    reason = std::strerror(error);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &size);
  boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  replier = modbus_new_tcp("127.0.0.1", boundPort);
  scratch = modbus_mapping_new(MODBUS_MAX_READ_BITS, MODBUS_MAX_READ_BITS,
                               MODBUS_MAX_READ_REGISTERS, MODBUS_MAX_READ_REGISTERS);
  if (replier == nullptr || scratch == nullptr) {
    reason = std::strerror(ENOMEM);
    ModbusClose();
    return false;
  }
  return true;
}

bool ModbusListening() { return listenFd >= 0; }
int ModbusPort() { return listenFd >= 0 ? boundPort : 0; }

int ModbusClientCount() {
  return static_cast<int>(std::count_if(std::begin(clients), std::end(clients),
                                        [](const Client& c) { return c.fd >= 0; }));
}

void ModbusServeUntil(ModbusClock::time_point deadline, ModbusClock::duration least) {
  if (listenFd < 0) return;
  const auto begun = ModbusClock::now();
  const auto busyUntil = std::max(deadline, begun + least);
  CloseIdle(begun);
  bool came = TakeIn(ModbusClock::duration::zero());
  for (;;) {
    const bool answered = AnswerRound();
    const auto now = ModbusClock::now();
    if (now >= deadline && (now >= busyUntil || (!answered && !came))) return;
    // After an answer, look again at once: more may be buffered or queued.
    came = TakeIn(answered || now >= deadline ? ModbusClock::duration::zero() : deadline - now);
  }
}

std::uint64_t ModbusRequestsServed() { return served; }

void ModbusClose() {
  for (Client& c : clients) {
    if (c.fd >= 0) Drop(c);
  }
  if (listenFd >= 0) close(listenFd);
  listenFd = -1;
  boundPort = 0;
  if (replier != nullptr) modbus_free(replier);
  replier = nullptr;
  if (scratch != nullptr) modbus_mapping_free(scratch);
  scratch = nullptr;
}
