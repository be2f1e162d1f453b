// The exception of the CAPI layer.
#pragma once

#include "nbcapi/common/link_exception.h"

namespace nb {

class CCapiException : public CLinkException {
 public:
  // The receive thread's abort signal could not be made.
  static constexpr int kNoAbortSignal = 1;

  explicit CCapiException(int code) : CLinkException(code) {}

  // Code 1 shows "Cannot create abort signal for CAPI RX-thread."; other
  // codes go to the base report.
  void Report() const override;
  const char* what() const noexcept override;
};

}  // namespace nb
