#include "nbcapi/platform/binary_location.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>

#include <memory>

namespace nb::platform {

std::string DirectoryOfBinaryContaining(const void* address) {
  Dl_info info;
  struct link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return {};
  // The main program has an empty name in its link map, and dladdr then
  // reports argv[0], which may be relative to another directory: ask the
  // kernel instead.
  std::string file = (map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0')
                         ? map->l_name
                         : "/proc/self/exe";
  std::unique_ptr<char, decltype(&free)> real(realpath(file.c_str(), nullptr), &free);
  if (!real) return {};
  std::string path = real.get();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace nb::platform
