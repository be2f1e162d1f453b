// On Windows the world is the temporary folder, environment variables and
// registry keys of its own: for this process HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE are remapped (RegOverridePredefKey) to two keys below
// HKEY_CURRENT_USER\Software\NbCapiWorlds\<world>, removed at the end, so
// the library's registry calls see empty roots that nothing else shares.
// CAPI is off (NBCAPI_CAPI_LIBRARY empty in the process environment). The
// serial ports are the Wine prefix's, which the harness points at paths where
// no device exists (tests/support/wine/ports.sh).
#include <windows.h>

#include <map>
#include <string>

#include "tests/support/private_world.h"
#include "tests/support/private_world_platform.h"

namespace nb::testing {
namespace {

constexpr wchar_t kWorldsKey[] = L"Software\\NbCapiWorlds";
std::wstring g_world_key;  // below kWorldsKey
HKEY g_user = nullptr;
HKEY g_machine = nullptr;

std::wstring Wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

HKEY CreateWorldKey(const std::wstring& path) {
  HKEY key = nullptr;
  // Not volatile: a volatile key cannot hold the library's ordinary keys.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    Refuse("cannot create the world's registry key");
  }
  return key;
}

// True when a key made through the remapped root lands in the world's key.
bool RemapTook(HKEY root, HKEY world) {
  HKEY probe = nullptr;
  if (RegCreateKeyExW(root, L"NbCapiWorldProbe", 0, nullptr, REG_OPTION_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &probe, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(probe);
  HKEY seen = nullptr;
  bool inside = RegOpenKeyExW(world, L"NbCapiWorldProbe", 0, KEY_READ, &seen) == ERROR_SUCCESS;
  if (inside) RegCloseKey(seen);
  RegDeleteKeyW(world, L"NbCapiWorldProbe");
  return inside;
}

}  // namespace

void EnterPlatformWorld(const std::string& root) {
  SetOrRefuse("HOME", root + "/home");
  SetOrRefuse("USERPROFILE", root + "/home");
  SetOrRefuse("APPDATA", root + "/config");
  SetOrRefuse("LOCALAPPDATA", root + "/data");
  SetOrRefuse("NBCAPI_CAPI_LIBRARY", "");
  wchar_t capi[4];
  if (GetEnvironmentVariableW(L"NBCAPI_CAPI_LIBRARY", capi, 4) != 0 ||
      GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
    Refuse("NBCAPI_CAPI_LIBRARY is not empty");
  }
  std::string name = root.substr(root.find_last_of('/') + 1);
  g_world_key = std::wstring(kWorldsKey) + L"\\" + Wide(name);
  g_user = CreateWorldKey(g_world_key + L"\\user");
  g_machine = CreateWorldKey(g_world_key + L"\\machine");
  // The machine key first: remapping HKEY_CURRENT_USER changes where the
  // world's own keys would be found.
  if (RegOverridePredefKey(HKEY_LOCAL_MACHINE, g_machine) != ERROR_SUCCESS ||
      RegOverridePredefKey(HKEY_CURRENT_USER, g_user) != ERROR_SUCCESS) {
    Refuse("cannot remap the registry roots");
  }
  if (!RemapTook(HKEY_CURRENT_USER, g_user) || !RemapTook(HKEY_LOCAL_MACHINE, g_machine)) {
    Refuse("the registry roots do not point into the world");
  }
}

void LeavePlatformWorld() {
  if (g_user == nullptr) return;
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegCloseKey(g_user);
  RegCloseKey(g_machine);
  g_user = g_machine = nullptr;
  RegDeleteTreeW(HKEY_CURRENT_USER, g_world_key.c_str());
}

void PrivateWorld::MapComPorts(const std::map<int, std::string>& ports) {
  if (!ports.empty()) Refuse("COM ports are mapped by the Wine harness (ports.sh), not by a test");
}

void PrivateWorld::MapOnlyComPorts(const std::map<int, std::string>& ports) { MapComPorts(ports); }

}  // namespace nb::testing
