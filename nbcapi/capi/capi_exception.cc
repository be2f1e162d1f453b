/*
 * Reports a failed abort signal with the same fixed text that what() returns, while other codes
 * get the base class's report and a generic what() string.
 */
#include "nbcapi/capi/capi_exception.h"

#include "nbcapi/common/messages.h"
#include "nbcapi/platform/message_presenter.h"

namespace nb {

namespace {
constexpr char kNoAbortSignalText[] = "Cannot create abort signal for CAPI RX-thread.";
}

void CCapiException::Report() const {
  if (code() == kNoAbortSignal) {
    ShowMessage("CAPI", kNoAbortSignalText, kMbOk | kMbIconStop);
    return;
  }
  CLinkException::Report();
}

const char* CCapiException::what() const noexcept {
  return code() == kNoAbortSignal ? kNoAbortSignalText : "CAPI exception";
}

}  // namespace nb
