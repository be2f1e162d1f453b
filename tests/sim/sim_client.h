// A minimal PC side for the simulator's tests, built from the frame codec and
// nothing else of the library: opens the pseudo-terminal raw, sends payloads
// as frames and hands back every payload the device sends. Bare XON/XOFF
// bytes are taken out of the stream (a serial port with flow control would
// act on them) and kept with the time they came.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "nbcapi/device/frame_codec.h"

namespace nb::testing {

using Bytes = std::vector<uint8_t>;

class SimClient {
 public:
  SimClient() = default;
  ~SimClient();
  SimClient(const SimClient&) = delete;
  SimClient& operator=(const SimClient&) = delete;

  bool Open(const std::string& path, std::string* error);
  void Close();

  // Sends the frame of `payload`.
  bool Send(const Bytes& payload);
  // Sends PC payload FF CODE DATA.
  bool SendCommand(uint8_t code, const Bytes& data = {});
  // Sends bytes as they are.
  bool SendRaw(const Bytes& bytes);

  // The next payload the device sent, waiting up to `ms` real milliseconds.
  bool Receive(Bytes* payload, int ms);
  // Sends FF CODE DATA and waits for the payload whose code is CODE + 0x40;
  // payloads that come first are kept for Receive.
  bool Exchange(uint8_t code, const Bytes& data, Bytes* answer, int ms = 2000);
  // True when no payload arrives within `ms`.
  bool Quiet(int ms);

  struct FlowByte {
    uint8_t byte;
    std::chrono::steady_clock::time_point when;
  };
  const std::vector<FlowByte>& FlowBytes() const { return flow_; }
  int Discarded() const { return discarded_; }
  // Every byte received so far, flow control included.
  const Bytes& Raw() const { return raw_; }

 private:
  bool ReadSome(int ms);

  int fd_ = -1;
  FrameCodec codec_;
  std::vector<Bytes> ready_;
  std::vector<FlowByte> flow_;
  Bytes raw_;
  int discarded_ = 0;
};

}  // namespace nb::testing
