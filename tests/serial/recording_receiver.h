// A receiver for link tests: keeps every byte and treats 0x7E as the end of
// an answer whose value is the number of bytes before it.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "nbcapi/serial/serial_receiver.h"

namespace nb::testing {

class RecordingReceiver : public CSerialReceiver {
 public:
  static constexpr uint8_t kEnd = 0x7E;

  int DecodeByte(uint8_t byte, uint32_t words[2]) override {
    std::lock_guard<std::mutex> lock(mu_);
    bytes_.push_back(byte);
    if (byte != kEnd) {
      ++pending_;
      return -1;
    }
    int value = pending_;
    words[0] = 0xA000u + static_cast<uint32_t>(value);
    words[1] = static_cast<uint32_t>(bytes_.size());
    pending_ = 0;
    return value;
  }

  std::vector<uint8_t> bytes() const {
    std::lock_guard<std::mutex> lock(mu_);
    return bytes_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<uint8_t> bytes_;
  int pending_ = 0;
};

}  // namespace nb::testing
