// What the library asks the system about itself: its version and the
// country calling code of the user's locale.
#pragma once

#include <string>

namespace nb::platform {

struct KernelVersion {
  bool known = false;   // false when the version could not be asked for
  std::string name;     // "Linux", "Windows"
  std::string release;  // "6.1.0-18-amd64", "10.0.19045"
  int major = 0;        // 6
  int minor = 0;        // 1
  // Windows only (0 elsewhere): the platform id (1 the 9x family, 2 NT), and
  // from the extended query, when it answered, the product type (1
  // workstation) and the suite mask.
  int platform_id = 0;
  bool extended = false;
  int product_type = 0;
  unsigned suite_mask = 0;
};
// Linux: uname(2), the numbers the leading "major.minor" of the release.
// Windows: the extended version record (RtlGetVersion, which tells the truth
// to a program without a manifest), else the basic one (GetVersionExW).
KernelVersion QueryKernelVersion();

// The country calling code of the user's locale, "49" for Germany.
// Linux: the telephone locale's int_prefix (LC_TELEPHONE) as the environment
// names it (LC_ALL, LC_TELEPHONE, LANG); empty when that locale is not
// installed or defines none (the C locale). Windows: the user locale's
// country code (GetLocaleInfoW, LOCALE_ICOUNTRY).
std::string LocaleCountryCallingCode();

}  // namespace nb::platform
