// The device's byte link when it is reachable both over the pseudo-terminal
// and over CAPI: bytes from the PC come from either, and the device answers
// on the link the PC used last (CAPI from the moment a manufacturer channel
// opens until the PC speaks on the pseudo-terminal again).
#pragma once

#include "sim/capi_server.h"
#include "sim/transport.h"

namespace nb::sim {

class LinkSwitch : public Transport {
 public:
  // Neither is owned; both outlive this object.
  LinkSwitch(Transport* pty, CapiServer* capi) : pty_(pty), capi_(capi) {}

  int Read(uint8_t* buffer, size_t size, int timeout_ms, int stop_fd) override {
    int n = pty_->Read(buffer, size, timeout_ms, stop_fd);
    if (n > 0) capi_->OtherLinkUsed();
    return n;
  }

  bool Write(const uint8_t* data, size_t size, int stop_fd) override {
    if (capi_->DeviceBytes(data, size)) return true;
    return pty_->Write(data, size, stop_fd);
  }

 private:
  Transport* const pty_;
  CapiServer* const capi_;
};

}  // namespace nb::sim
