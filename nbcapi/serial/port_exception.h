// The exception of the COM and pipe link.
#pragma once

#include "nbcapi/common/link_exception.h"

namespace nb {

class CPortException : public CLinkException {
 public:
  // The link was used (closed) while it was not open.
  static constexpr int kPortNotOpen = 1;

  explicit CPortException(int code) : CLinkException(code) {}

  // Code 1 shows message 10903; other codes go to the base report.
  void Report() const override;
  const char* what() const noexcept override;
};

}  // namespace nb
