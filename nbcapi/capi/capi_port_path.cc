/*
 * Passes the port object's calls straight to one manufacturer channel, which keeps all the state,
 * and drops the results of its closing calls; the factory first tries the configured library.
 */
#include "nbcapi/capi/capi_port_path.h"

#include <string>

#include "nbcapi/capi/capi_library.h"
#include "nbcapi/common/debug_log.h"

namespace nb {

void CCapiPortPath::SetReceiver(Receiver receiver) { channel_.SetReceiver(std::move(receiver)); }

int CCapiPortPath::State() const { return channel_.state(); }

bool CCapiPortPath::OpenApplication() { return channel_.Open(); }

bool CCapiPortPath::OpenChannelWithRetry() { return channel_.OpenWithRetry(); }

int CCapiPortPath::SendFrameBytes(const uint8_t* bytes, size_t count) {
  return channel_.SendFrameBytes(bytes, count);
}

void CCapiPortPath::CloseChannel() { channel_.CloseChannel(); }

void CCapiPortPath::StopListening() { channel_.StopListening(); }

void CCapiPortPath::CloseApplication() { channel_.Close(); }

void CCapiPortPath::ForceCloseApplication() { channel_.ForceClose(); }

bool CCapiPortPath::WaitForCapi() { return channel_.WaitForCapi(); }

std::unique_ptr<CapiPath> MakeCapiPath() {
  std::string name;
  if (!CapiLibrary::ConfiguredName(&name)) return nullptr;
  std::string error;
  // The bind is only a trial, so its result is compared with null and not stored. A failed bind is
  // logged, while a missing configuration returns null without a line.
  if (CapiLibrary::Bind(name, &error) == nullptr) {
    NbLog("CAPI nicht verfuegbar: %s", error.c_str());
    return nullptr;
  }
  return std::make_unique<CCapiPortPath>();
}

}  // namespace nb
