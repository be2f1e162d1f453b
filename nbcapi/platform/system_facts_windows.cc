#include "nbcapi/platform/system_facts.h"

#include <windows.h>

#include "nbcapi/platform/win32_support.h"

namespace nb::platform {

KernelVersion QueryKernelVersion() {
  KernelVersion v;
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  auto rtl_get_version = ntdll != nullptr ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(
                                                ::GetProcAddress(ntdll, "RtlGetVersion")))
                                          : nullptr;
  if (rtl_get_version != nullptr && rtl_get_version(&info) == 0) {
    v.extended = true;
  } else {
    info = OSVERSIONINFOEXW{};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return v;
  }
  v.known = true;
  v.name = "Windows";
  v.major = static_cast<int>(info.dwMajorVersion);
  v.minor = static_cast<int>(info.dwMinorVersion);
  v.release = std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) +
              "." + std::to_string(info.dwBuildNumber);
  v.platform_id = static_cast<int>(info.dwPlatformId);
  if (v.extended) {
    v.product_type = info.wProductType;
    v.suite_mask = info.wSuiteMask;
  }
  return v;
}

std::string LocaleCountryCallingCode() {
  wchar_t code[16] = {};
  if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, code, 16) == 0) return {};
  return win32::Narrow(code);
}

}  // namespace nb::platform
