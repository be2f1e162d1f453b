// What the update procedure needs of the device link: the update steps of the
// port object and, for a CAPI link, taking the connection down and building it
// up again around the device's pauses. The port object's adapter implements
// it; every call blocks for at most the time-outs of the port's own requests.
// Called from the update worker only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nb {

class UpdatePort {
 public:
  virtual ~UpdatePort() = default;

  // True when the link is the CAPI manufacturer channel.
  virtual bool IsCapiMode() = 0;
  // indUpdateBlockInit with the update type; true when confirmed. The quiet
  // form makes one attempt and shows nothing.
  virtual bool InitUpdate(uint8_t type) = 0;
  virtual bool InitUpdateQuiet(uint8_t type) = 0;
  // indUpdateLine with one update record; true when confirmed.
  virtual bool UpdateLine(const uint8_t* record, size_t length) = 0;
  // Resets the device's ISDN controller; true when the reset succeeded.
  virtual bool ResetController() = 0;
  // Waits (up to 15 s) for the device to report on the serial line.
  virtual bool WaitForDevice() = 0;
  // Identification without the text; true when the device answered.
  virtual bool Identify() = 0;
  // True when an identification reported the "BT" subtype.
  virtual bool IsBluetooth() = 0;

  // CAPI only. Closes the channel when it is open, then stops listening.
  virtual void ShutDownChannel() = 0;
  // Releases the CAPI application and stops its receive thread.
  virtual void StopCapi() = 0;
  // Waits (up to 25 s) for the CAPI library to answer again.
  virtual bool WaitForCapi() = 0;
  // Registers the application again; false where the registration threw.
  virtual bool RegisterCapi() = 0;
  // Listens again and reopens the channel (up to 15 s); true on success.
  virtual bool OpenWithRetry() = 0;
};

}  // namespace nb
