// The CAPI side of the port object: the manufacturer channel that carries the
// device's frames inside CAPI messages, and the CAPI application under it.
// The port object owns one (or none, on a PC without CAPI) and uses it only
// through this interface.
//
// Received device bytes are handed, unchanged, to the sink given to
// SetReceiver (the port object puts them into its pipe link, whose reader
// decodes them like bytes from a COM port).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace nb {

class CapiPath {
 public:
  // States of the manufacturer channel; 5 = open, frames can be sent.
  static constexpr int kChannelOpen = 5;
  static constexpr int kListening = 4;

  using Receiver = std::function<void(const uint8_t* bytes, size_t count)>;

  virtual ~CapiPath() = default;

  virtual void SetReceiver(Receiver receiver) = 0;
  // 0 closed ... 5 open.
  virtual int State() const = 0;
  // Registers the CAPI application (after the manufacturer check). False when
  // there is no usable CAPI; may throw CCapiException.
  virtual bool OpenApplication() = 0;
  // Listens for and opens the channel to the device, with the channel's own
  // retries. True once the state is 5.
  virtual bool OpenChannelWithRetry() = 0;
  // Sends one frame in chunks; 0 once every chunk was confirmed, else non-zero.
  virtual int SendFrameBytes(const uint8_t* bytes, size_t count) = 0;
  virtual void CloseChannel() = 0;
  virtual void StopListening() = 0;
  virtual void CloseApplication() = 0;
  virtual void ForceCloseApplication() = 0;
  // Waits (up to 25 s) for a CAPI with a controller to be there again.
  virtual bool WaitForCapi() = 0;
};

}  // namespace nb
