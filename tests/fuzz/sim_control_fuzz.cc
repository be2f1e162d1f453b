// The simulator's control commands on arbitrary lines: every line gets one
// reply line ("ok", "error: ..." or JSON) and nothing crashes or hangs. The
// clock runs fast so that the device's waits are short.
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nbcapi/common/json.h"
#include "nbcapi/platform/clock.h"
#include "sim/commands.h"
#include "sim/device_state.h"
#include "sim/line_io.h"
#include "sim/protocol_engine.h"

namespace {

// A line that takes everything and never sends anything.
class NullTransport : public nb::sim::Transport {
 public:
  int Read(uint8_t*, size_t, int, int stop_fd) override {
    pollfd p{stop_fd, POLLIN, 0};
    poll(&p, 1, -1);
    return 0;
  }
  bool Write(const uint8_t*, size_t, int) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nb::Clock::SetScaleForTesting(0.001);
  NullTransport transport;
  nb::sim::LineIo line(&transport, 0);
  nb::sim::ProtocolEngine engine(&line, nb::sim::DeviceState(), nb::sim::EngineConfig());
  nb::sim::CommandExecutor executor(&engine, nullptr);
  engine.Start();
  if (!line.Start([&engine](const uint8_t* d, size_t n) { engine.OnBytes(d, n); })) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  int lines = 0;
  while (start < text.size() && lines++ < 32) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string reply = executor.Execute(text.substr(start, nl - start));
    start = nl + 1;
    if (reply.empty() || reply.find('\n') != std::string::npos) std::abort();
    if (reply != "ok" && reply.rfind("error: ", 0) != 0) {
      nb::Json v;
      std::string error;
      if (!nb::Json::Parse(reply, &v, &error)) std::abort();
    }
  }
  engine.EndXoff(10);
  line.Stop();
  engine.Stop();
  return 0;
}
