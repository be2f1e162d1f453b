// What the library asks the system about itself: the kernel's version and
// the calling code of the user's locale.
#pragma once

#include <string>

namespace nb::platform {

struct KernelVersion {
  bool known = false;   // false when uname failed
  std::string name;     // "Linux"
  std::string release;  // "6.1.0-18-amd64"
  int major = 0;        // 6
  int minor = 0;        // 1
};
// From uname(2); the numbers are the leading "major.minor" of the release.
KernelVersion QueryKernelVersion();

// The international calling code of the user's telephone locale (the
// locale's LC_TELEPHONE int_prefix, "49" for de_DE), as the environment
// names it (LC_ALL, LC_TELEPHONE, LANG). Empty when that locale is not
// installed or defines none (the C locale).
std::string LocaleCountryCallingCode();

}  // namespace nb::platform
