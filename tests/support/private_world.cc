#include "tests/support/private_world.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace nb::testing {
namespace {

std::string g_root;

[[noreturn]] void Refuse(const std::string& why) {
  std::cerr << "private world: refusing to run tests: " << why << "\n";
  std::_Exit(3);
}

void SetOrRefuse(const char* name, const std::string& value) {
  if (setenv(name, value.c_str(), 1) != 0) Refuse(std::string("cannot set ") + name);
}

bool Inside(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strncmp(v, g_root.c_str(), g_root.size()) == 0;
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

void PrivateWorld::Enter() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nbworld-XXXXXX";
  std::string buf = pattern;
  if (mkdtemp(buf.data()) == nullptr) Refuse("cannot create a temporary folder");
  g_root = buf;
  for (const char* sub : {"home", "config", "data", "machine", "dev", "sys"}) {
    std::filesystem::create_directories(g_root + "/" + sub);
  }
  SetOrRefuse("HOME", g_root + "/home");
  SetOrRefuse("XDG_CONFIG_HOME", g_root + "/config");
  SetOrRefuse("XDG_DATA_HOME", g_root + "/data");
  SetOrRefuse("NBCAPI_USER_HIVE", g_root + "/config/registry.reg");
  SetOrRefuse("NBCAPI_MACHINE_HIVE", g_root + "/machine/registry.reg");
  SetOrRefuse("NBCAPI_CAPI_LIBRARY", "");
  // Automatic COM numbering looks at these trees, never at the real ones.
  SetOrRefuse("NBCAPI_DEV_ROOT", g_root + "/dev");
  SetOrRefuse("NBCAPI_SYS_ROOT", g_root + "/sys");
  MapComPorts({});
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "NBCAPI_USER_HIVE",
                           "NBCAPI_MACHINE_HIVE", "NBCAPI_DEV_ROOT", "NBCAPI_SYS_ROOT"}) {
    if (!Inside(name)) Refuse(std::string(name) + " does not point into the world");
  }
  const char* capi = std::getenv("NBCAPI_CAPI_LIBRARY");
  if (capi == nullptr || *capi != '\0') Refuse("NBCAPI_CAPI_LIBRARY is not empty");
}

void PrivateWorld::Leave() {
  if (g_root.empty() || std::getenv("NBCAPI_KEEP_WORLD") != nullptr) return;
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
}

const std::string& PrivateWorld::Root() { return g_root; }

std::string PrivateWorld::Dir(const std::string& name) {
  std::string path = g_root + "/" + name;
  std::filesystem::create_directories(path);
  return path;
}

std::string PrivateWorld::DeadPortPath(int n) { return g_root + "/dev/COM" + std::to_string(n); }

void PrivateWorld::MapComPorts(const std::map<int, std::string>& ports) {
  WritePortsHive(ports, true);
}

void PrivateWorld::MapOnlyComPorts(const std::map<int, std::string>& ports) {
  WritePortsHive(ports, false);
}

void PrivateWorld::WritePortsHive(const std::map<int, std::string>& ports, bool others_dead) {
  std::string hive = g_root + "/config/registry.reg";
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
