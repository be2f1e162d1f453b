// The update procedure's port over the port object: every step maps onto
// COrbisPort's own.
#pragma once

#include "nbcapi/device/orbis_port.h"
#include "nbcapi/update/update_port.h"

namespace nb {

// Lets the update procedure drive a device through an abstract interface: each call goes straight
// to the borrowed port object and any answer comes back as a bool. The adapter keeps nothing but
// the pointer, so the order of the steps is up to the caller.
class COrbisUpdatePort : public UpdatePort {
 public:
  // `port` must outlive this object.
  explicit COrbisUpdatePort(COrbisPort* port) : port_(port) {}

  bool IsCapiMode() override { return port_->IsCapiLink(); }
  bool InitUpdate(uint8_t type) override { return port_->InitUpdate(type); }
  bool InitUpdateQuiet(uint8_t type) override { return port_->InitUpdateQuiet(type); }
  bool UpdateLine(const uint8_t* record, size_t length) override {
    return port_->UpdateLine(record, length);
  }
  // Only the result 1 counts as success; any other value becomes false.
  bool ResetController() override { return port_->ResetController(0) == 1; }
  bool WaitForDevice() override { return port_->WaitBlockReady(); }
  bool Identify() override { return port_->Ident(nullptr, true); }
  bool IsBluetooth() override { return port_->IsBtSubtype(); }

  void ShutDownChannel() override { port_->CapiShutDownChannel(); }
  void StopCapi() override { port_->CapiRelease(); }
  bool WaitForCapi() override { return port_->CapiWait(); }
  bool RegisterCapi() override { return port_->CapiRegister(); }
  bool OpenWithRetry() override { return port_->CapiOpenChannelWithRetry(); }

 private:
  COrbisPort* const port_;
};

}  // namespace nb
