#include "nbcapi/platform/folders.h"

#include <windows.h>
#include <shlobj.h>

#include "nbcapi/platform/win32_support.h"

namespace nb::platform {

std::string SpecialFolderPath(int csidl) {
  if (csidl != CSIDL_PERSONAL && csidl != CSIDL_APPDATA && csidl != CSIDL_COMMON_APPDATA) {
    return {};
  }
  wchar_t path[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                path))) {
    return {};
  }
  return win32::Narrow(path);
}

}  // namespace nb::platform
