// What the reader thread of a serial link hands the received bytes to: the
// frame decoder of the port object that owns the link.
#pragma once

#include <cstdint>

namespace nb {

class CSerialReceiver {
 public:
  virtual ~CSerialReceiver() = default;

  // Called on the reader thread for every received byte, in order. Returns a
  // negative value while no answer is complete (nobody is woken); otherwise
  // the answer value (0 or more) with `words` filled, which the link stores
  // before it sets its frame-received event. Must not block for long and must
  // not close the link it is called from.
  virtual int DecodeByte(uint8_t byte, uint32_t words[2]) = 0;
};

}  // namespace nb
