#include "launcher/installed_java_windows.h"

#include <windows.h>

namespace konfigstart {
namespace {

bool IsFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring JavawIn(std::wstring home) {
  if (home.empty()) return L"";
  if (home.back() != L'\\' && home.back() != L'/') home += L'\\';
  std::wstring javaw = home + L"bin\\javaw.exe";
  return IsFile(javaw) ? javaw : L"";
}

// A string value of HKEY_LOCAL_MACHINE\<key> in the given registry view.
std::wstring ReadString(const std::wstring& key, const wchar_t* name, REGSAM view) {
  HKEY handle;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | view, &handle) != ERROR_SUCCESS) {
    return L"";
  }
  wchar_t buffer[1024];
  DWORD size = sizeof buffer - sizeof(wchar_t);
  DWORD type = 0;
  LONG result = RegQueryValueExW(handle, name, nullptr, &type,
                                 reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(handle);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return L"";
  buffer[size / sizeof(wchar_t)] = L'\0';
  return buffer;
}

}  // namespace

std::wstring InstalledJavaw() {
  wchar_t home[MAX_PATH];
  DWORD length = GetEnvironmentVariableW(L"JAVA_HOME", home, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    std::wstring javaw = JavawIn(home);
    if (!javaw.empty()) return javaw;
  }
  // Java 9 and later register under "JRE"/"JDK", older runtimes under the
  // long names; each names its current version, whose key holds JavaHome.
  const wchar_t* const kKeys[] = {
      L"SOFTWARE\\JavaSoft\\JRE", L"SOFTWARE\\JavaSoft\\Java Runtime Environment",
      L"SOFTWARE\\JavaSoft\\JDK", L"SOFTWARE\\JavaSoft\\Java Development Kit"};
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    for (const wchar_t* key : kKeys) {
      std::wstring version = ReadString(key, L"CurrentVersion", view);
      if (version.empty()) continue;
      std::wstring javaw = JavawIn(ReadString(std::wstring(key) + L"\\" + version, L"JavaHome", view));
      if (!javaw.empty()) return javaw;
    }
  }
  return L"";
}

}  // namespace konfigstart
