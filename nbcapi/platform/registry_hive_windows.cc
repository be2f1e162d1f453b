// The registry on Windows: the system's own, with the wide-character calls.
// Names and texts are UTF-8 here and UTF-16 in the registry; the sizes a
// query reports are those of the UTF-8 form (what the caller receives).
#include "nbcapi/platform/registry_hive.h"

#include <windows.h>

#include <cstring>

#include "nbcapi/platform/win32_support.h"

namespace nb {
namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

HKEY RootKey(HiveRoot root) {
  return root == HiveRoot::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

REGSAM Sam(RegAccess access) { return access == RegAccess::kWrite ? KEY_ALL_ACCESS : KEY_READ; }

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The key path without doubled or trailing backslashes, as the hive keeps it.
std::string CleanPath(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// An open key handle, closed when it goes.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (h_ != nullptr) ::RegCloseKey(h_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* out() { return &h_; }
  HKEY get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

// The value's data in the form the library keeps: texts as UTF-8 with their
// terminating zero, everything else as it is stored.
long ReadValue(HKEY key, std::string_view name, uint32_t* type, std::string* data) {
  data->clear();
  std::wstring wname = Widen(name);
  for (int attempt = 0; attempt < 8; ++attempt) {
    DWORD t = 0, size = 0;
    LONG rc = ::RegQueryValueExW(key, wname.c_str(), nullptr, &t, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    std::string raw(size, '\0');
    rc = ::RegQueryValueExW(key, wname.c_str(), nullptr, &t,
                            reinterpret_cast<BYTE*>(raw.data()), &size);
    if (rc == ERROR_MORE_DATA) continue;  // grew between the two queries
    if (rc != ERROR_SUCCESS) return rc;
    raw.resize(size);
    if (type != nullptr) *type = t;
    if (!IsText(t)) {
      *data = std::move(raw);
      return kRegOk;
    }
    std::wstring wide(raw.size() / sizeof(wchar_t), L'\0');
    std::memcpy(wide.data(), raw.data(), wide.size() * sizeof(wchar_t));
    *data = Narrow(wide);
    return kRegOk;
  }
  return kRegMoreData;
}

}  // namespace

std::string HivePath(HiveRoot) { return std::string(); }  // the system keeps the registry

// The system's registry has no file that could fail to parse.
void SetHiveReporter(std::function<void(const std::string&)>) {}

long RegKey::Open(HiveRoot root, std::string_view path, RegAccess access, RegKey* key) {
  *key = RegKey();
  std::string clean = CleanPath(path);
  Key k;
  LONG rc = ::RegOpenKeyExW(RootKey(root), Widen(clean).c_str(), 0, Sam(access), k.out());
  if (rc != ERROR_SUCCESS) return rc;
  key->root_ = root;
  key->path_ = clean;
  key->access_ = access;
  key->valid_ = true;
  return kRegOk;
}

long RegKey::Create(HiveRoot root, std::string_view path, RegKey* key, bool* created) {
  *key = RegKey();
  if (created != nullptr) *created = false;
  std::string clean = CleanPath(path);
  Key k;
  DWORD disposition = 0;
  LONG rc = ::RegCreateKeyExW(RootKey(root), Widen(clean).c_str(), 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, k.out(),
                              &disposition);
  if (rc != ERROR_SUCCESS) return rc;
  if (created != nullptr) *created = disposition == REG_CREATED_NEW_KEY;
  key->root_ = root;
  key->path_ = clean;
  key->access_ = RegAccess::kWrite;
  key->valid_ = true;
  return kRegOk;
}

// Each operation opens the key again, as the hive does: a key deleted since
// it was opened reports kRegKeyDeleted.
template <typename Fn>
long RegKey::ReadOpened(Fn fn) const {
  if (!valid_) return kRegKeyDeleted;
  Key k;
  LONG rc = ::RegOpenKeyExW(RootKey(root_), Widen(path_).c_str(), 0, Sam(access_), k.out());
  if (rc == ERROR_FILE_NOT_FOUND) return kRegKeyDeleted;
  if (rc != ERROR_SUCCESS) return rc;
  return fn(k.get());
}

template <typename Fn>
long RegKey::WriteOpened(Fn fn) const {
  if (!valid_) return kRegKeyDeleted;
  if (access_ != RegAccess::kWrite) return kRegAccessDenied;
  return ReadOpened(fn);
}

long RegKey::QueryValue(std::string_view name, uint32_t* type, std::string* data) const {
  data->clear();
  return ReadOpened([&](HKEY k) { return ReadValue(k, name, type, data); });
}

long RegKey::SetValue(std::string_view name, uint32_t type, std::string_view data) const {
  return WriteOpened([&](HKEY k) -> long {
    std::wstring wname = Widen(name);
    if (!IsText(type)) {
      return ::RegSetValueExW(k, wname.c_str(), 0, type,
                              reinterpret_cast<const BYTE*>(data.data()),
                              static_cast<DWORD>(data.size()));
    }
    // The text's own terminating zero comes along as L'\0'.
    std::wstring wide = Widen(data);
    return ::RegSetValueExW(k, wname.c_str(), 0, type, reinterpret_cast<const BYTE*>(wide.data()),
                            static_cast<DWORD>(wide.size() * sizeof(wchar_t)));
  });
}

long RegKey::DeleteValue(std::string_view name) const {
  return WriteOpened([&](HKEY k) -> long { return ::RegDeleteValueW(k, Widen(name).c_str()); });
}

long RegKey::EnumKey(uint32_t index, std::string* name) const {
  name->clear();
  return ReadOpened([&](HKEY k) -> long {
    wchar_t buf[256];  // the longest key name is 255 characters
    DWORD n = 256;
    LONG rc = ::RegEnumKeyExW(k, index, buf, &n, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_SUCCESS) *name = Narrow(std::wstring_view(buf, n));
    return rc;
  });
}

long RegKey::EnumValue(uint32_t index, std::string* name) const {
  name->clear();
  return ReadOpened([&](HKEY k) -> long {
    std::wstring buf(16384, L'\0');  // the longest value name is 16,383 characters
    DWORD n = static_cast<DWORD>(buf.size());
    LONG rc = ::RegEnumValueW(k, index, buf.data(), &n, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_SUCCESS) *name = Narrow(std::wstring_view(buf.data(), n));
    return rc;
  });
}

long RegKey::DeleteKey(std::string_view name) const {
  std::string sub = CleanPath(name);
  if (valid_ && sub.empty()) return kRegInvalidParameter;
  return WriteOpened([&](HKEY k) -> long {
    // RegDeleteKeyW refuses a key with subkeys (kRegAccessDenied), as the hive does.
    return ::RegDeleteKeyW(k, Widen(sub).c_str());
  });
}

long RegKey::DeleteTree(std::string_view name) const {
  std::string sub = CleanPath(name);
  return WriteOpened([&](HKEY k) -> long {
    std::wstring wsub = Widen(sub);
    return ::RegDeleteTreeW(k, sub.empty() ? nullptr : wsub.c_str());
  });
}

// Every change of the system's registry stands alone; a batch groups nothing.
HiveBatch::HiveBatch(HiveRoot root) : root_(root) {}

HiveBatch::~HiveBatch() { Commit(); }

long HiveBatch::Commit() {
  open_ = false;
  return kRegOk;
}

}  // namespace nb
