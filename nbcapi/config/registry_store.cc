#include "nbcapi/config/registry_store.h"

#include <cstring>

#include "nbcapi/common/file_utils.h"
#include "nbcapi/platform/file_system.h"

namespace nb {
namespace {

// The literals are compared with folded names, so they have to stay in lower case.
bool IsLcrFile(std::string_view section, std::string_view name) {
  return FoldName(section) == "files" && FoldName(name) == "lcrfile";
}

// A special folder + product sub-path, created as far as missing; empty when
// the special folder cannot be determined.
std::string ProductFolder(int special_folder, const std::string& sub_path) {
  std::string base = SpecialFolder(special_folder);
  if (base.empty()) return std::string();
  // Dropping the leading slash makes the sub-path relative: "/X1/" becomes "X1/". The argument
  // must not be empty, because substr(1) would throw then; the initial "/" is enough.
  std::string folder = JoinPath(base, sub_path.substr(1));
  CreateDirectories(folder);  // failures are ignored: the files report them
  return folder;
}

// Lays the bytes out low byte first whatever the host's order, as ReadDwordFrom reassembles them:
// 0x01020304 becomes 04 03 02 01.
std::string DwordBytes(uint32_t value) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return b;
}

}  // namespace

void CRegistryStore::SetModelName(const std::string& model) {
  base_key_ = "Software\\Kemlo\\" + model + "\\";
  const char separator = platform::PathSeparator();
  product_sub_path_ = separator + model + separator;
}

std::string CRegistryStore::KeyPath(std::string_view section) const {
  return base_key_ + std::string(section);
}

long CRegistryStore::ReadTextFrom(HiveRoot root, RegAccess access, std::string_view section,
                                  std::string_view name, std::string* text) const {
  RegKey key;
  long rc = RegKey::Open(root, KeyPath(section), access, &key);
  if (rc != kRegOk) return rc;
  std::string data;
  rc = key.QueryValue(name, nullptr, &data);
  if (rc != kRegOk) return rc;
  size_t zero = data.find('\0');
  // Drops the terminator WriteText stored along with the text, so "abc" comes back with length 3
  // and not 4.
  if (zero != std::string::npos) data.resize(zero);
  if (!data.empty()) *text = std::move(data);
  return kRegOk;
}

long CRegistryStore::ReadText(std::string_view section, std::string_view name,
                              std::string* text) const {
  return ReadTextFrom(HiveRoot::kCurrentUser, RegAccess::kWrite, section, name, text);
}

long CRegistryStore::ReadMachineText(std::string_view section, std::string_view name,
                                     std::string* text) const {
  // A separate string keeps the caller's default intact until one of the two hives yields a
  // non-empty text.
  std::string found;
  long rc = ReadTextFrom(HiveRoot::kLocalMachine, RegAccess::kRead, section, name, &found);
  if (rc == kRegOk && !found.empty()) {
    *text = std::move(found);
    return rc;
  }
  if (IsLcrFile(section, name)) {
    long user_rc = ReadText(section, name, &found);
    if (user_rc == kRegOk && !found.empty()) {
      *text = std::move(found);
      return user_rc;
    }
  }
  // A failed or empty per-user read leaves the machine-wide code as the result, so the caller does
  // not see the second error.
  return rc;
}

long CRegistryStore::ReadDwordFrom(HiveRoot root, std::string_view section,
                                   std::string_view name, uint32_t* value) const {
  RegKey key;
  long rc = RegKey::Open(root, KeyPath(section), RegAccess::kWrite, &key);
  if (rc != kRegOk) return rc;
  uint8_t bytes[4];
  // Preloading the buffer with the current value is what lets a short value replace the low bytes
  // only: with 0x11223344 and one stored byte 0xFF the result is 0x112233FF.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(*value >> (8 * i));
  uint32_t size = sizeof bytes;
  rc = key.QueryValue(name, nullptr, bytes, &size);
  if (rc != kRegOk) return rc;
  *value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return kRegOk;
}

long CRegistryStore::ReadDword(std::string_view section, std::string_view name,
                               uint32_t* value) const {
  return ReadDwordFrom(HiveRoot::kCurrentUser, section, name, value);
}

long CRegistryStore::ReadMachineDword(std::string_view section, std::string_view name,
                                      uint32_t* value) const {
  return ReadDwordFrom(HiveRoot::kLocalMachine, section, name, value);
}

long CRegistryStore::ReadDwordWithDefault(std::string_view section, std::string_view name,
                                          uint32_t* value) const {
  uint32_t before = *value;
  long rc = ReadDword(section, name, value);
  if (rc != kRegOk) *value = before;
  return rc;
}

long CRegistryStore::ReadBinaryWithDefault(std::string_view section, std::string_view name,
                                           uint8_t* buffer, uint32_t size) const {
  // Copied before the query, which gets the caller's buffer itself and so may alter the defaults.
  std::string defaults(reinterpret_cast<const char*>(buffer), size);
  RegKey key;
  long rc = RegKey::Open(HiveRoot::kCurrentUser, KeyPath(section), RegAccess::kWrite, &key);
  if (rc == kRegOk) {
    uint32_t got = size;
    rc = key.QueryValue(name, nullptr, buffer, &got);
  }
  if (rc != kRegOk) {
    std::memcpy(buffer, defaults.data(), size);
    // The write also creates a missing key. Its own result is dropped, so the first read of a
    // missing value reports the failure and, if the write succeeded, the next one finds the value.
    WriteBinary(section, name, buffer, size);
  }
  return rc;
}

long CRegistryStore::WriteValue(HiveRoot root, std::string_view section, std::string_view name,
                                uint32_t type, std::string_view data) const {
  RegKey key;
  long rc = RegKey::Create(root, KeyPath(section), &key);
  if (rc != kRegOk) return rc;
  return key.SetValue(name, type, data);
}

long CRegistryStore::WriteText(std::string_view section, std::string_view name,
                               std::string_view text) const {
  std::string data(text);
  data.push_back('\0');
  return WriteValue(HiveRoot::kCurrentUser, section, name, kRegTypeSz, data);
}

long CRegistryStore::WriteMachineText(std::string_view section, std::string_view name,
                                      std::string_view text) const {
  std::string data(text);
  data.push_back('\0');
  long rc = WriteValue(HiveRoot::kLocalMachine, section, name, kRegTypeSz, data);
  // Only a refused right diverts the write; other errors go back to the caller. ReadMachineText
  // finds the diverted value as long as the machine-wide one is unreadable or empty.
  if (rc == kRegAccessDenied && IsLcrFile(section, name)) {
    return WriteValue(HiveRoot::kCurrentUser, section, name, kRegTypeSz, data);
  }
  return rc;
}

long CRegistryStore::WriteDword(std::string_view section, std::string_view name,
                                uint32_t value) const {
  return WriteValue(HiveRoot::kCurrentUser, section, name, kRegTypeDword, DwordBytes(value));
}

long CRegistryStore::WriteMachineDword(std::string_view section, std::string_view name,
                                       uint32_t value) const {
  return WriteValue(HiveRoot::kLocalMachine, section, name, kRegTypeDword, DwordBytes(value));
}

long CRegistryStore::WriteBinary(std::string_view section, std::string_view name,
                                 const uint8_t* bytes, uint32_t size) const {
  return WriteValue(HiveRoot::kCurrentUser, section, name, kRegTypeBinary,
                    std::string_view(reinterpret_cast<const char*>(bytes), size));
}

long CRegistryStore::DeleteUserTree() const {
  RegKey key;
  if (RegKey::Open(HiveRoot::kCurrentUser, base_key_, RegAccess::kWrite, &key) == kRegOk) {
    // The subkey name is relative to the opened base key, so the sections beside "User" stay.
    key.DeleteTree("User");
  }
  return kRegOk;
}

void CRegistryStore::DetermineFolders() {
  settings_folder_ = ProductFolder(kFolderAppData, product_sub_path_);
  if (settings_folder_.empty()) settings_folder_ = ProductFolder(kFolderPersonal, product_sub_path_);
  // No second choice is tried for the data folder here; DataFolder falls back to the settings
  // folder when asked.
  data_folder_ = ProductFolder(kFolderCommonAppData, product_sub_path_);
}

std::string CRegistryStore::SettingsFolder() const {
  // The program folder, the last fallback, is empty in this system.
  return settings_folder_;
}

std::string CRegistryStore::DataFolder() const {
  return data_folder_.empty() ? SettingsFolder() : data_folder_;
}

CRegistryStore& RegistryStore() {
  static CRegistryStore* store = new CRegistryStore();  // lives until the process ends
  return *store;
}

}  // namespace nb
