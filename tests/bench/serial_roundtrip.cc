// Latency of the serial link itself: from handing a packet to the writer
// until the answer the "device" sends back has been decoded and signalled,
// over a pseudo-terminal. The device side answers as soon as it has read the
// request, so the figure is the link's own overhead (writer hand-over, line
// discipline both ways, reader wake-up). Manual time: the writer's mandated
// 50 ms pause between packets is not counted.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "nbcapi/serial/serial_port.h"

namespace {

// Every 0x7E ends an answer.
class EndMarker : public nb::CSerialReceiver {
 public:
  int DecodeByte(uint8_t byte, uint32_t*) override { return byte == 0x7E ? 0 : -1; }
};

void BM_SerialRoundTrip(benchmark::State& state) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  char name[128];
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, name, sizeof name) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  EndMarker receiver;
  nb::CSerialPort port(1, 19200, 1, &receiver);
  port.set_device_path(name);
  if (port.Open() != 0) {
    state.SkipWithError("open failed");
    return;
  }
  const size_t request_size = static_cast<size_t>(state.range(0));
  std::atomic<bool> stop{false};
  // The device: reads a whole request, answers with three bytes.
  std::thread device([&] {
    std::vector<uint8_t> buf(4096);
    size_t have = 0;
    while (!stop.load()) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      ssize_t n = read(master, buf.data(), buf.size());
      if (n <= 0) continue;
      have += static_cast<size_t>(n);
      if (have >= request_size) {
        have = 0;
        const uint8_t answer[] = {0x01, 0x02, 0x7E};
        if (write(master, answer, sizeof answer) != 3) break;
      }
    }
  });
  std::vector<uint8_t> request(request_size, 0x41);
  for (auto _ : state) {
    port.frame_received().Clear();
    auto start = std::chrono::steady_clock::now();
    auto packet = std::make_shared<nb::CWritePacket>(request.data(), request.size());
    port.Send(packet);
    if (!port.frame_received().Wait(2000)) {
      state.SkipWithError("no answer");
      break;
    }
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    // Let the writer's pause after this packet pass before the next one.
    packet->WaitWritten(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(55));
  }
  stop.store(true);
  device.join();
  port.Close();
  close(master);
}
BENCHMARK(BM_SerialRoundTrip)->Arg(8)->Arg(256)->Iterations(30)->UseManualTime()->Unit(
    benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
