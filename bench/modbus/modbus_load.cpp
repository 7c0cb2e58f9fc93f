// The floor and the load of the Modbus benchmark (make bench):
//
//   korvidaz_modbus_load serve PORT
//     a bare libmodbus server of the program's register block (input
//     registers 0-10 and 100-121, holding registers 0-7 and 100-115, coils
//     0-2, discrete input 0) on 127.0.0.1: one select() loop, modbus_receive
//     and modbus_reply, nothing else. What a server of that block can do on
//     this machine, against which the program's link is measured.
//   korvidaz_modbus_load load PORT CLIENTS SECONDS
//     CLIENTS connections, one thread each, that each read the eleven input
//     registers and write the setpoint every tenth request, back to back,
//     for SECONDS; then one line: requests, seconds, requests per second,
//     the median and the 99th percentile of the round trips in ms, errors.
//
// Both ends use libmodbus, so that the program's link and the bare server
// are measured by the same client.

#include <modbus/modbus.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int Serve(int port) {
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
  modbus_mapping_t* block = modbus_mapping_new(3, 1, 116, 122);
  if (ctx == nullptr || block == nullptr) return 1;
  const int listener = modbus_tcp_listen(ctx, 16);
  if (listener < 0) {
    std::fprintf(stderr, "serve: %s\n", modbus_strerror(errno));
    return 1;
  }
  fd_set open;
  FD_ZERO(&open);
  FD_SET(listener, &open);
  int highest = listener;
  std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
  for (;;) {
    fd_set ready = open;
    if (select(highest + 1, &ready, nullptr, nullptr, nullptr) < 0) return 1;
    for (int fd = 0; fd <= highest; ++fd) {
      if (!FD_ISSET(fd, &ready)) continue;
      if (fd == listener) {
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        FD_SET(client, &open);
        highest = std::max(highest, client);
        continue;
      }
      modbus_set_socket(ctx, fd);
      const int length = modbus_receive(ctx, query);
      if (length > 0) {
        modbus_reply(ctx, query, length, block);
      } else if (length < 0) {
        close(fd);
        FD_CLR(fd, &open);
      }
    }
  }
}

struct Tally {
  std::vector<double> trips;  // ms
  long errors = 0;
};

void Client(int port, Clock::time_point start, Clock::time_point end, Tally& tally) {
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
  modbus_set_response_timeout(ctx, 2, 0);
  if (ctx == nullptr || modbus_connect(ctx) != 0) {
    tally.errors = -1;
    return;
  }
  std::this_thread::sleep_until(start);
  std::uint16_t values[11];
  for (long i = 0;; ++i) {
    const auto sent = Clock::now();
    if (sent >= end) break;
    const int r = i % 10 == 9 ? modbus_write_register(ctx, 0, 5500)
                              : modbus_read_input_registers(ctx, 0, 11, values);
    const auto back = Clock::now();
    if (r < 0) {
      ++tally.errors;
      if (errno == EBADF || errno == ECONNRESET || errno == EPIPE) break;
      continue;
    }
    tally.trips.push_back(std::chrono::duration<double, std::milli>(back - sent).count());
  }
  modbus_close(ctx);
  modbus_free(ctx);
}

int Load(int port, int clients, double seconds) {
  std::vector<Tally> tallies(static_cast<std::size_t>(clients));
  std::vector<std::thread> threads;
  // All connected before the clock starts.
  const auto start = Clock::now() + std::chrono::milliseconds(300);
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (Tally& t : tallies) threads.emplace_back(Client, port, start, end, std::ref(t));
  for (std::thread& t : threads) t.join();
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  long errors = 0;
  for (const Tally& t : tallies) {
    all.insert(all.end(), t.trips.begin(), t.trips.end());
    errors += t.errors;
  }
  std::sort(all.begin(), all.end());
  auto at = [&](double q) {
    return all.empty()
               ? 0.0
               : all[std::min(all.size() - 1,
                              static_cast<std::size_t>(q * static_cast<double>(all.size())))];
  };
  std::printf("requests %zu seconds %.3f per_second %.0f p50_ms %.3f p99_ms %.3f errors %ld\n",
              all.size(), took, static_cast<double>(all.size()) / took, at(0.5), at(0.99), errors);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve" && argc == 3) return Serve(std::atoi(argv[2]));
  if (mode == "load" && argc == 5)
    return Load(std::atoi(argv[2]), std::atoi(argv[3]), std::atof(argv[4]));
  std::fprintf(stderr, "usage: %s serve PORT | load PORT CLIENTS SECONDS\n", argv[0]);
  return 2;
}
