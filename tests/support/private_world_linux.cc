// On Linux the world is environment variables: HOME, the XDG folders and both
// registry hives point into it, CAPI is off, and COM1 to COM8 map to paths of
// the world where no device exists.
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tests/support/private_world.h"
#include "tests/support/private_world_platform.h"

namespace nb::testing {
namespace {

bool Inside(const char* name, const std::string& root) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strncmp(v, root.c_str(), root.size()) == 0;
}

// Escapes a path for a REGEDIT4 string value.
std::string RegQuote(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

void EnterPlatformWorld(const std::string& root) {
  SetOrRefuse("HOME", root + "/home");
  SetOrRefuse("XDG_CONFIG_HOME", root + "/config");
  SetOrRefuse("XDG_DATA_HOME", root + "/data");
  SetOrRefuse("NBCAPI_USER_HIVE", root + "/config/registry.reg");
  SetOrRefuse("NBCAPI_MACHINE_HIVE", root + "/machine/registry.reg");
  SetOrRefuse("NBCAPI_CAPI_LIBRARY", "");
  // Automatic COM numbering looks at these trees, never at the real ones.
  SetOrRefuse("NBCAPI_DEV_ROOT", root + "/dev");
  SetOrRefuse("NBCAPI_SYS_ROOT", root + "/sys");
  PrivateWorld::MapComPorts({});
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "NBCAPI_USER_HIVE",
                           "NBCAPI_MACHINE_HIVE", "NBCAPI_DEV_ROOT", "NBCAPI_SYS_ROOT"}) {
    if (!Inside(name, root)) Refuse(std::string(name) + " does not point into the world");
  }
  const char* capi = std::getenv("NBCAPI_CAPI_LIBRARY");
  if (capi == nullptr || *capi != '\0') Refuse("NBCAPI_CAPI_LIBRARY is not empty");
}

void LeavePlatformWorld() {}

void PrivateWorld::MapComPorts(const std::map<int, std::string>& ports) {
  WritePortsHive(ports, true);
}

void PrivateWorld::MapOnlyComPorts(const std::map<int, std::string>& ports) {
  WritePortsHive(ports, false);
}

void PrivateWorld::WritePortsHive(const std::map<int, std::string>& ports, bool others_dead) {
  std::string hive = Root() + "/config/registry.reg";
  std::ofstream out(hive, std::ios::trunc | std::ios::binary);
  if (!out) Refuse("cannot write the per-user hive");
  out << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kemlo\\Ports]\n";
  for (int n = 1; n <= 8; ++n) {
    auto it = ports.find(n);
    if (it == ports.end() && !others_dead) continue;
    std::string path = it != ports.end() ? it->second : DeadPortPath(n);
    out << "\"COM" << n << "\"=\"" << RegQuote(path) << "\"\n";
  }
  out << "\n";
  if (!out.flush()) Refuse("cannot write the per-user hive");
}

}  // namespace nb::testing
