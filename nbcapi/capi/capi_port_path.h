// The port object's CAPI side over the manufacturer channel: the adapter
// between the interface the port object uses and the channel that carries
// the device's frames in manufacturer-specific CAPI messages.
//
// Threads: as CManufacturerChannel (the owner's thread opens, sends and
// closes; the receiver runs on the CAPI receive thread).
#pragma once

#include <memory>

#include "nbcapi/capi/manufacturer_channel.h"
#include "nbcapi/device/capi_path.h"

namespace nb {

class CCapiPortPath : public CapiPath {
 public:
  CCapiPortPath() = default;
  // Force-closes the channel (the receive thread is gone afterwards).
  ~CCapiPortPath() override = default;

  void SetReceiver(Receiver receiver) override;
  int State() const override;
  bool OpenApplication() override;
  bool OpenChannelWithRetry() override;
  int SendFrameBytes(const uint8_t* bytes, size_t count) override;
  void CloseChannel() override;
  void StopListening() override;
  void CloseApplication() override;
  void ForceCloseApplication() override;
  bool WaitForCapi() override;

 private:
  CManufacturerChannel channel_;
};

// The CAPI side for a new port object: null when no CAPI is configured
// (NBCAPI_CAPI_LIBRARY set but empty) or the configured library cannot be
// bound (missing, or lacking an entry point), so that opening the link falls
// back to the COM ports at once. The library is not kept loaded.
std::unique_ptr<CapiPath> MakeCapiPath();

}  // namespace nb
