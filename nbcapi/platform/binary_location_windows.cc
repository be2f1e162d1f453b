#include "nbcapi/platform/binary_location.h"

#include <windows.h>

#include "nbcapi/platform/win32_support.h"

namespace nb::platform {

std::string DirectoryOfBinaryContaining(const void* address) {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module)) {
    return {};
  }
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  size_t sep = path.find_last_of(L"\\/");
  if (sep == std::wstring::npos) return {};
  // "C:\" stays the root; any other folder loses its separator.
  return win32::Narrow(path.substr(0, sep == 2 && path[1] == L':' ? sep + 1 : sep));
}

}  // namespace nb::platform
