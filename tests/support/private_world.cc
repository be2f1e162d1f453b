#include "tests/support/private_world.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include "nbcapi/platform/registry_hive.h"
#include "tests/support/scoped_env.h"

namespace nb::testing {
namespace {

std::string g_root;

[[noreturn]] void Refuse(const std::string& why) {
  std::cerr << "private world: refusing to run tests: " << why << "\n";
  std::_Exit(3);
}

void SetOrRefuse(const char* name, const std::string& value) {
  if (SetEnv(name, value.c_str()) != 0) Refuse(std::string("cannot set ") + name);
}

// A new folder of our own below the system's temporary folder (TMPDIR).
std::string MakeTemporaryFolder() {
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  std::mt19937_64 random(std::random_device{}() ^
                         static_cast<uint64_t>(
                             std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path dir = tmp / ("nbworld-" + std::to_string(random() % 100000000000ull));
    if (std::filesystem::create_directory(dir, ec)) {
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, ec);
      return dir.generic_string();
    }
  }
  Refuse("cannot create a temporary folder");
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
  g_root = MakeTemporaryFolder();
  for (const char* sub : {"home", "config", "data", "machine", "dev"}) {
    std::filesystem::create_directories(g_root + "/" + sub);
  }
  SetOrRefuse("HOME", g_root + "/home");
  SetOrRefuse("XDG_CONFIG_HOME", g_root + "/config");
  SetOrRefuse("XDG_DATA_HOME", g_root + "/data");
  SetOrRefuse("NBCAPI_USER_HIVE", g_root + "/config/registry.reg");
  SetOrRefuse("NBCAPI_MACHINE_HIVE", g_root + "/machine/registry.reg");
  SetOrRefuse("NBCAPI_CAPI_LIBRARY", "");
  MapComPorts({});
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "NBCAPI_USER_HIVE",
                           "NBCAPI_MACHINE_HIVE"}) {
    if (!Inside(name)) Refuse(std::string(name) + " does not point into the world");
  }
  // (Windows keeps no empty variables: there it is unset.)
  const char* capi = std::getenv("NBCAPI_CAPI_LIBRARY");
  if (capi != nullptr && *capi != '\0') Refuse("NBCAPI_CAPI_LIBRARY is not empty");
}

void PrivateWorld::Leave() {
  if (g_root.empty() || std::getenv("NBCAPI_KEEP_WORLD") != nullptr) return;
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::u8path(g_root), ec);
}

const std::string& PrivateWorld::Root() { return g_root; }

std::string PrivateWorld::Dir(const std::string& name) {
  std::string path = g_root + "/" + name;
  std::filesystem::create_directories(std::filesystem::u8path(path));  // UTF-8, also on Windows
  return path;
}

std::string PrivateWorld::DeadPortPath(int n) { return g_root + "/dev/COM" + std::to_string(n); }

void PrivateWorld::MapComPorts(const std::map<int, std::string>& ports) {
  if (HivePath(HiveRoot::kCurrentUser).empty()) {
    // The system's registry (Windows): the same mapping as values of the key.
    RegKey key;
    if (RegKey::Create(HiveRoot::kCurrentUser, "Software\\Kemlo\\Ports", &key) != kRegOk) {
      Refuse("cannot write the port mapping");
    }
    for (int n = 1; n <= 8; ++n) {
      auto it = ports.find(n);
      std::string path = it != ports.end() ? it->second : DeadPortPath(n);
      if (key.SetString("COM" + std::to_string(n), path) != kRegOk) {
        Refuse("cannot write the port mapping");
      }
    }
    return;
  }
  std::string hive = g_root + "/config/registry.reg";
  std::ofstream out(hive, std::ios::trunc | std::ios::binary);
  if (!out) Refuse("cannot write the per-user hive");
  out << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kemlo\\Ports]\n";
  for (int n = 1; n <= 8; ++n) {
    auto it = ports.find(n);
    std::string path = it != ports.end() ? it->second : DeadPortPath(n);
    out << "\"COM" << n << "\"=\"" << RegQuote(path) << "\"\n";
  }
  out << "\n";
  if (!out.flush()) Refuse("cannot write the per-user hive");
}

}  // namespace nb::testing
