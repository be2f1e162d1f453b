#include "nbcapi/platform/folders.h"

#include <cstdlib>

namespace nb::platform {
namespace {

std::string AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && v[0] == '/') ? std::string(v) : std::string();
}

// `fallback` below $HOME when the variable is not an absolute path.
std::string XdgFolder(const char* variable, const char* fallback) {
  std::string path = AbsoluteEnv(variable);
  if (!path.empty()) return path;
  std::string home = AbsoluteEnv("HOME");
  return home.empty() ? std::string() : home + "/" + fallback;
}

}  // namespace

std::string SpecialFolderPath(int csidl) {
  switch (csidl) {
    case 0x05: return AbsoluteEnv("HOME");
    case 0x1A: return XdgFolder("XDG_CONFIG_HOME", ".config");
    case 0x23: return XdgFolder("XDG_DATA_HOME", ".local/share");
    default: return {};
  }
}

}  // namespace nb::platform
