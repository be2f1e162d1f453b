// A test fixture with hive files and folders of its own, inside the private
// world, and a reader of the per-user hive file that does not go through the
// code under test's cache.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "nbcapi/platform/file_io.h"
#include "nbcapi/platform/hive_format.h"
#include "nbcapi/platform/registry_hive.h"
#include "tests/support/private_world.h"

namespace nb {

class HiveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = testing::PrivateWorld::Dir(std::string(info->test_suite_name()) + "." + info->name());
    user_ = dir_ + "/user.reg";
    machine_ = dir_ + "/machine/registry.reg";
    setenv("NBCAPI_USER_HIVE", user_.c_str(), 1);
    setenv("NBCAPI_MACHINE_HIVE", machine_.c_str(), 1);
  }
  void TearDown() override {
    DenyWritesForTesting("");
    SetFileFaultForTesting(0, false);
    const std::string& root = testing::PrivateWorld::Root();
    setenv("NBCAPI_USER_HIVE", (root + "/config/registry.reg").c_str(), 1);
    setenv("NBCAPI_MACHINE_HIVE", (root + "/machine/registry.reg").c_str(), 1);
  }

  // The value `name` of key `path` (below HKEY_CURRENT_USER) in the per-user
  // file; false when the file, the key or the value is missing.
  bool UserFileValue(const std::string& path, const std::string& name, HiveValue* out) {
    return FileValue(user_, "HKEY_CURRENT_USER", path, name, out);
  }
  bool MachineFileValue(const std::string& path, const std::string& name, HiveValue* out) {
    return FileValue(machine_, "HKEY_LOCAL_MACHINE", path, name, out);
  }

  // Makes the machine-wide hive unwritable, as it is for ordinary users.
  void DenyMachineWrites() { DenyWritesForTesting(dir_ + "/machine"); }

  std::string dir_, user_, machine_;

 private:
  static bool FileValue(const std::string& file, const char* root_name, const std::string& path,
                        const std::string& name, HiveValue* out) {
    std::string text;
    if (ReadWholeFile(file, &text) != 0) return false;
    HiveKey root;
    std::string error;
    if (!ParseHive(text, root_name, &root, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    const HiveKey* key = &root;
    size_t start = 0;
    while (key != nullptr && start <= path.size()) {
      size_t bs = path.find('\\', start);
      if (bs == std::string::npos) bs = path.size();
      if (bs > start) key = key->Find(path.substr(start, bs - start));
      start = bs + 1;
    }
    if (key == nullptr) return false;
    auto it = key->values.find(FoldName(name));
    if (it == key->values.end()) return false;
    *out = it->second;
    return true;
  }
};

}  // namespace nb
