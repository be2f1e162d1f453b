// The registry, with the operations of the Windows registry and its result
// codes.
//
// Windows (registry_hive_windows.cc): the system's registry itself,
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, through the wide-character calls;
// names and texts are UTF-8 here and UTF-16 there, so a text with umlauts
// reads back as it was written, and the sizes reported are those of the UTF-8
// form. Enumeration follows the system's order. A 32-bit library's
// HKEY_LOCAL_MACHINE\Software is the system's 32-bit view (Wow6432Node on
// 64-bit Windows), for its reads and writes alike, so it reads what it wrote
// and what a 32-bit configurator wrote before; a 64-bit library sees the
// 64-bit view. (HKEY_CURRENT_USER\Software is one view for both.) There are no
// files: HivePath is empty, batches group nothing, the reporter is not used.
//
// Linux (registry_hive_linux.cc): two hive files in the REGEDIT4 text form
// (hive_format.h), one per root.
//
// Files: the per-user hive is NBCAPI_USER_HIVE, else
// $XDG_CONFIG_HOME/Kemlo/registry.reg (XDG_CONFIG_HOME defaults to ~/.config;
// without an absolute folder there is no per-user hive: it reads empty and
// refuses writes with kRegAccessDenied), kept readable by the user only (0600); the machine-wide hive is
// NBCAPI_MACHINE_HIVE, else /etc/Kemlo/registry.reg. The paths are looked up
// at every operation.
//
// Nothing is kept open: every operation reads the current file (a parsed copy
// is reused while the file's bytes are unchanged). A change takes an advisory
// lock on "<hive>.lock", reads the file again under it, applies the change and
// replaces the file atomically, so two processes never lose each other's
// values and a crashed process leaves the old or the new file. A file that
// cannot be parsed is renamed to "<hive>.bad-<time>-<pid>" and reported
// through the reporter, and the hive starts empty; where it cannot be moved
// aside, every operation fails with kRegBadDb and the file stays as it is.
//
// Names of keys and values compare without regard to case and keep the case
// they were created with. Key paths are relative to the root, components
// separated by backslashes ("Software\\Kemlo\\Ports").
//
// All functions may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "nbcapi/platform/hive_format.h"

namespace nb {

// Windows registry result codes.
inline constexpr long kRegOk = 0;
inline constexpr long kRegNotFound = 2;         // key or value missing
inline constexpr long kRegAccessDenied = 5;     // hive not writable; key opened for reading
inline constexpr long kRegInvalidParameter = 87;  // a name the hive cannot hold
inline constexpr long kRegMoreData = 234;       // buffer too small
inline constexpr long kRegNoMoreItems = 259;    // enumeration index past the end
inline constexpr long kRegBadDb = 1009;         // hive unreadable and kept in place
inline constexpr long kRegIoFailed = 1016;      // the hive file could not be written
inline constexpr long kRegKeyDeleted = 1018;    // the opened key no longer exists

enum class HiveRoot { kCurrentUser, kLocalMachine };
enum class RegAccess { kRead, kWrite };  // kWrite: full access

// The file of a hive, from the environment as described above; empty when
// there is none.
std::string HivePath(HiveRoot root);
// "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE".
const char* HiveRootName(HiveRoot root);

// Receives one line for every hive that could not be parsed (the default
// writes it to standard error). Pass null to restore the default.
void SetHiveReporter(std::function<void(const std::string&)> reporter);

// An opened key: the root, the path and the access it was opened with. It
// holds no file and no data; operations on a key deleted meanwhile report
// kRegKeyDeleted.
class RegKey {
 public:
  RegKey() = default;

  // Opens an existing key. kRegOk; kRegNotFound when it does not exist;
  // kRegAccessDenied for kWrite where the hive file may not be written;
  // kRegInvalidParameter for an invalid path; kRegBadDb. `*key` is valid only
  // on kRegOk.
  static long Open(HiveRoot root, std::string_view path, RegAccess access, RegKey* key);
  // Opens the key with full access, creating it and its parents when missing
  // (`*created` tells which, when given). kRegOk, kRegAccessDenied,
  // kRegInvalidParameter, kRegBadDb, kRegIoFailed.
  static long Create(HiveRoot root, std::string_view path, RegKey* key, bool* created = nullptr);

  bool valid() const { return valid_; }
  const std::string& path() const { return path_; }

  // The Windows query: `*size` holds the buffer size on entry and the value's
  // size on return. With `data` null only the size is reported (kRegOk). A
  // buffer too small gives kRegMoreData and the needed size, the buffer
  // untouched. `type` may be null. kRegNotFound for a missing value.
  long QueryValue(std::string_view name, uint32_t* type, void* data, uint32_t* size) const;
  // The whole value. kRegOk or kRegNotFound (`*data` empty).
  long QueryValue(std::string_view name, uint32_t* type, std::string* data) const;
  // Sets (creates or replaces) a value. kRegAccessDenied on a key opened for
  // reading; kRegInvalidParameter for a name with control characters.
  long SetValue(std::string_view name, uint32_t type, std::string_view data) const;
  long SetString(std::string_view name, std::string_view text) const;  // with its zero
  long SetDword(std::string_view name, uint32_t value) const;
  long DeleteValue(std::string_view name) const;
  // The name of the subkey / value at `index` in name order; kRegNoMoreItems
  // past the end.
  long EnumKey(uint32_t index, std::string* name) const;
  long EnumValue(uint32_t index, std::string* name) const;
  // Deletes the subkey `name`, which must have no subkeys of its own
  // (kRegAccessDenied otherwise, as on Windows); kRegNotFound when missing.
  long DeleteKey(std::string_view name) const;
  // Deletes the subkey `name` with everything below it; an empty name deletes
  // this key's values and subkeys but keeps the key.
  long DeleteTree(std::string_view name) const;

 private:
  // Runs `fn` on this key's content (reading) or on its content under the
  // hive's lock (writing, refused for a key opened for reading).
  template <typename Fn>
  long ReadOpened(Fn fn) const;
  template <typename Fn>
  long WriteOpened(Fn fn) const;

  HiveRoot root_ = HiveRoot::kCurrentUser;
  std::string path_;
  RegAccess access_ = RegAccess::kRead;
  bool valid_ = false;
};

// Groups the changes of the calling thread to one hive into one replace of
// its file: from construction to Commit (or destruction) changes go to a copy
// held under the hive's lock, which other processes wait for; other threads
// of this process wait for the batch to end before they use that hive. The
// thread's own reads see its changes at once. Batches on the same hive nest
// in one thread; the outermost one writes. Keep batches short.
class HiveBatch {
 public:
  explicit HiveBatch(HiveRoot root);
  ~HiveBatch();
  HiveBatch(const HiveBatch&) = delete;
  HiveBatch& operator=(const HiveBatch&) = delete;
  // Writes the file (the outermost batch only). kRegOk, or the code of the
  // first failure since the batch began.
  long Commit();

 private:
  HiveRoot root_;
  bool open_ = true;
};

}  // namespace nb
