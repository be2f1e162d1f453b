#include "nbcapi/common/system_environment.h"

namespace nb {

CSystemEnvironment::CSystemEnvironment()
    : CSystemEnvironment(platform::QueryKernelVersion(), platform::LocaleCountryCallingCode()) {}

CSystemEnvironment::CSystemEnvironment(const platform::KernelVersion& kernel,
                                       const std::string& country_code)
    : kernel_(kernel), country_code_text_(country_code.substr(0, kMaxCountryCodeText)) {
  // The integer is the value of the leading decimal digits, 0 without any;
  // six digits cannot overflow.
  for (char c : country_code_text_) {
    if (c < '0' || c > '9') break;
    country_code_ = country_code_ * 10 + (c - '0');
  }
}

}  // namespace nb
