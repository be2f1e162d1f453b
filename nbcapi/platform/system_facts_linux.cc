#include "nbcapi/platform/system_facts.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/utsname.h>

#include <cstdlib>

namespace nb::platform {

KernelVersion QueryKernelVersion() {
  KernelVersion v;
  struct utsname u;
  if (::uname(&u) != 0) return v;
  v.known = true;
  v.name = u.sysname;
  v.release = u.release;
  char* end = nullptr;
  v.major = static_cast<int>(std::strtol(u.release, &end, 10));
  if (end != nullptr && *end == '.') v.minor = static_cast<int>(std::strtol(end + 1, nullptr, 10));
  return v;
}

std::string LocaleCountryCallingCode() {
  // A locale object of our own: the process's global locale belongs to the
  // program that loaded us (a JVM sets it as it likes).
  locale_t loc = ::newlocale(LC_TELEPHONE_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return {};
  const char* prefix = ::nl_langinfo_l(_NL_TELEPHONE_INT_PREFIX, loc);
  std::string code = prefix != nullptr ? prefix : "";
  ::freelocale(loc);
  return code;
}

}  // namespace nb::platform
