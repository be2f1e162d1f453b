#include "nbcapi/common/system_environment.h"

namespace nb {

CSystemEnvironment::CSystemEnvironment()
    : CSystemEnvironment(platform::QueryKernelVersion(), platform::LocaleCountryCallingCode()) {}

CSystemEnvironment::CSystemEnvironment(const platform::KernelVersion& kernel,
                                       const std::string& country_code)
    : kernel_(kernel), country_code_text_(country_code.substr(0, kMaxCountryCodeText)) {
  // The Windows flags; elsewhere the platform id is 0 and none is set.
  const int platform = kernel.platform_id, major = kernel.major, minor = kernel.minor;
  win9x_ = platform == 1 && major == 4 && (minor == 0 || minor == 10);
  nt4_ = platform == 2 && major == 4;
  version5_ = platform == 2 && major == 5;
  version51_ = version5_ && minor == 1;
  version51_professional_ = version51_ && kernel.extended && kernel.product_type == 1 &&
                            (kernel.suite_mask & 0x0100) == 0;
  // The integer is the value of the leading decimal digits, 0 without any;
  // six digits cannot overflow.
  for (char c : country_code_text_) {
    if (c < '0' || c > '9') break;
    country_code_ = country_code_ * 10 + (c - '0');
  }
}

}  // namespace nb
