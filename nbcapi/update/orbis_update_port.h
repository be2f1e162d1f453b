// The update procedure's port over the port object: the update steps map onto
// COrbisPort's, the CAPI steps onto the CAPI path the port was made with.
#pragma once

#include "nbcapi/device/capi_path.h"
#include "nbcapi/device/orbis_port.h"
#include "nbcapi/update/update_port.h"

namespace nb {

class COrbisUpdatePort : public UpdatePort {
 public:
  // `port` must outlive this object. `capi` is the port's CAPI path, or null
  // on a PC without CAPI (the CAPI steps then fail).
  explicit COrbisUpdatePort(COrbisPort* port, CapiPath* capi = nullptr)
      : port_(port), capi_(capi) {}

  bool IsCapiMode() override { return port_->IsCapiLink(); }
  bool InitUpdate(uint8_t type) override { return port_->InitUpdate(type); }
  bool InitUpdateQuiet(uint8_t type) override { return port_->InitUpdateQuiet(type); }
  bool UpdateLine(const uint8_t* record, size_t length) override {
    return port_->UpdateLine(record, length);
  }
  bool ResetController() override { return port_->ResetController(0) == 1; }
  bool WaitForDevice() override { return port_->WaitBlockReady(); }
  bool Identify() override { return port_->Ident(nullptr, true); }
  bool IsBluetooth() override { return port_->IsBtSubtype(); }

  void ShutDownChannel() override;
  void StopCapi() override;
  bool WaitForCapi() override;
  bool RegisterCapi() override;
  bool OpenWithRetry() override;

 private:
  COrbisPort* const port_;
  CapiPath* const capi_;
};

}  // namespace nb
