/*
 * Carries out the CAPI steps of the update, from closing the channel and the application to
 * registering and opening again; without a CAPI path they do nothing or report failure.
 */
#include "nbcapi/update/orbis_update_port.h"

#include "nbcapi/common/link_exception.h"

namespace nb {

void COrbisUpdatePort::ShutDownChannel() {
  if (capi_ == nullptr) return;
  if (capi_->State() == CapiPath::kChannelOpen) capi_->CloseChannel();
  capi_->StopListening();
}

void COrbisUpdatePort::StopCapi() {
  if (capi_ != nullptr) capi_->CloseApplication();
}

bool COrbisUpdatePort::WaitForCapi() { return capi_ != nullptr && capi_->WaitForCapi(); }

bool COrbisUpdatePort::RegisterCapi() {
  if (capi_ == nullptr) return false;
  try {
    return capi_->OpenApplication();
  } catch (const CLinkException&) {
    // A link exception becomes an ordinary failed step for the caller.
    return false;
  }
}

bool COrbisUpdatePort::OpenWithRetry() { return capi_ != nullptr && capi_->OpenChannelWithRetry(); }

}  // namespace nb
