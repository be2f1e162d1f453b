// The registry store: the one object through which the library reads and
// writes registry values, and which knows the settings and data folders.
//
// All values live below the base key "Software\Kemlo\<model name>\", per
// user or machine-wide (registry_hive.h). A value is addressed by a section
// (a subkey path relative to the base key, such as "General") and a name.
// Every operation opens its key, does one query or write and lets go of it;
// nothing is cached here. Results are the registry codes of the failed open,
// query or write (kRegOk, kRegNotFound, kRegAccessDenied, ...).
//
// Texts are the library's UTF-8; they are stored as they are (on Windows the
// registry holds them as UTF-16).
//
// Per-user values are opened with full access, machine-wide texts for reading,
// machine-wide DWORDs with full access (so where the machine-wide hive may not
// be written, reading a machine-wide DWORD fails with kRegAccessDenied, as on
// Windows for a user without the right). Keys for writing are created when
// missing.
//
// One value is treated apart: "Files"\"LcrFile" is written machine-wide by the
// restriction and reset paths and read back later, but ordinary users cannot
// write the machine-wide hive. A machine-wide write of it refused with
// kRegAccessDenied goes to the per-user hive instead, and a machine-wide read
// of it that fails or finds it empty falls back to the per-user value.
//
// Thread rules: no lock of its own beyond the hives'; the entry points use it
// one at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "nbcapi/platform/registry_hive.h"

namespace nb {

class CRegistryStore {
 public:
  CRegistryStore() = default;
  CRegistryStore(const CRegistryStore&) = delete;
  CRegistryStore& operator=(const CRegistryStore&) = delete;

  // Sets the base key "Software\Kemlo\<model>\" and the product sub-path
  // "/<model>/" (with the platform's separator: "\<model>\" on Windows).
  void SetModelName(const std::string& model);
  const std::string& BaseKey() const { return base_key_; }
  const std::string& ProductSubPath() const { return product_sub_path_; }

  // Reads a text. The text's current content is the default: it stays when
  // the query fails or finds an empty string. The result is the query's code,
  // so an empty value reports kRegOk with the default kept. The text ends at
  // the value's first zero byte.
  long ReadText(std::string_view section, std::string_view name, std::string* text) const;
  // As ReadText, machine-wide, the key opened for reading only.
  long ReadMachineText(std::string_view section, std::string_view name, std::string* text) const;
  // Reads a DWORD; `*value` is unchanged when the query fails. A value of
  // fewer than 4 bytes replaces the low bytes only; a larger one fails with
  // kRegMoreData.
  long ReadDword(std::string_view section, std::string_view name, uint32_t* value) const;
  long ReadMachineDword(std::string_view section, std::string_view name, uint32_t* value) const;
  // As ReadDword; on failure `*value` is set back to what it held before.
  long ReadDwordWithDefault(std::string_view section, std::string_view name,
                            uint32_t* value) const;
  // Reads up to `size` bytes into `buffer`, whose current bytes are the
  // default. When the query fails (missing, or larger than `size`), the
  // default bytes are put back and written as the value (binary, `size`
  // bytes), so that it exists afterwards; the result is the query's code.
  long ReadBinaryWithDefault(std::string_view section, std::string_view name, uint8_t* buffer,
                             uint32_t size) const;

  // A string value of the text and its terminating zero.
  long WriteText(std::string_view section, std::string_view name, std::string_view text) const;
  long WriteMachineText(std::string_view section, std::string_view name,
                        std::string_view text) const;
  long WriteDword(std::string_view section, std::string_view name, uint32_t value) const;
  long WriteMachineDword(std::string_view section, std::string_view name, uint32_t value) const;
  long WriteBinary(std::string_view section, std::string_view name, const uint8_t* bytes,
                   uint32_t size) const;

  // Deletes the per-user key "User" below the base key with all its subkeys.
  // Failures are ignored: always kRegOk.
  long DeleteUserTree() const;

  // Determines the two folders and creates them as far as they are missing:
  // the settings folder, the per-user application data folder + "/<model>/",
  // else the documents folder + "/<model>/"; the data folder, the all-users
  // application data folder + "/<model>/" (platform/folders.h says where
  // they are). A folder that cannot be determined stays empty; nothing is
  // ever put at the root.
  void DetermineFolders();
  // The settings folder, ending in the separator; when empty, the program folder (which
  // is empty in this system): an empty result means "no folder".
  std::string SettingsFolder() const;
  // The data folder, ending in '/'; when empty, SettingsFolder().
  std::string DataFolder() const;

 private:
  std::string KeyPath(std::string_view section) const;
  long ReadTextFrom(HiveRoot root, RegAccess access, std::string_view section,
                    std::string_view name, std::string* text) const;
  long ReadDwordFrom(HiveRoot root, std::string_view section, std::string_view name,
                     uint32_t* value) const;
  long WriteValue(HiveRoot root, std::string_view section, std::string_view name, uint32_t type,
                  std::string_view data) const;

  std::string base_key_ = "Software\\Kemlo\\";
  std::string product_sub_path_ = "/";
  std::string settings_folder_;
  std::string data_folder_;
};

// The process's registry store. It is never destroyed.
CRegistryStore& RegistryStore();

}  // namespace nb
