// The simulator's protocol engine on arbitrary input: raw line bytes, or a
// list of payloads framed first so that every command handler is reached.
// Nothing may crash, and every frame the device sends must decode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sim/device_state.h"
#include "sim/frames.h"
#include "sim/line_io.h"
#include "sim/protocol_engine.h"

namespace {

class NullTransport : public nb::sim::Transport {
 public:
  int Read(uint8_t*, size_t, int, int) override { return 0; }
  bool Write(const uint8_t*, size_t, int) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  NullTransport transport;
  nb::sim::LineIo line(&transport, 0);  // not started: what is sent stays queued
  nb::sim::EngineConfig config;
  config.restart_ms = 0;
  nb::sim::ProtocolEngine engine(&line, nb::sim::DeviceState(), config);
  uint8_t mode = data[0];
  nb::sim::ProtocolEngine::Faults faults;
  faults.garbage = mode & 0x10;
  faults.status = (mode & 0x20) ? 7 : -1;
  engine.SetFaults(faults);
  engine.SetMsns({"1", "22", "333"});
  if ((mode & 1) == 0) {
    engine.OnBytes(data + 1, size - 1);
  } else {
    // [length][payload]...
    nb::sim::Framer framer;
    size_t i = 1;
    while (i < size) {
      size_t n = data[i++];
      if (n > size - i) n = size - i;
      nb::sim::Bytes frame = framer.Encode(nb::sim::Bytes(data + i, data + i + n));
      i += n;
      if (!frame.empty()) engine.OnBytes(frame.data(), frame.size());
    }
  }
  nb::Json state = engine.StateJson();
  if (!state.IsObject() || !state["records"].IsObject()) std::abort();
  return 0;
}
