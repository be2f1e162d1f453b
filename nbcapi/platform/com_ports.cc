// COM numbering's registry side, shared by both platforms.
#include <cstdint>

#include "nbcapi/platform/com_port_mappings.h"
#include "nbcapi/platform/com_ports.h"
#include "nbcapi/platform/hive_format.h"
#include "nbcapi/platform/registry_hive.h"

namespace nb {
namespace {

// COM numbers a mapping may name: those a COM link can open.
constexpr int kHighestMappable = 9;

std::string ValueName(int number) { return "COM" + std::to_string(number); }

bool LookUp(HiveRoot root, int number, std::string* device) {
  RegKey key;
  if (RegKey::Open(root, kComPortsKey, RegAccess::kRead, &key) != kRegOk) return false;
  uint32_t type = 0;
  std::string data;
  if (key.QueryValue(ValueName(number), &type, &data) != kRegOk || type != kRegTypeSz) {
    return false;
  }
  *device = data.substr(0, data.find('\0'));  // up to the terminating zero
  return !device->empty();
}

}  // namespace

bool UserComMapping(int number, std::string* device) {
  return LookUp(HiveRoot::kCurrentUser, number, device) ||
         LookUp(HiveRoot::kLocalMachine, number, device);
}

std::map<std::string, int> RememberedAdapterNumbers() {
  std::map<std::string, int> numbers;
  RegKey key;
  if (RegKey::Open(HiveRoot::kCurrentUser, kComAdaptersKey, RegAccess::kRead, &key) != kRegOk) {
    return numbers;
  }
  std::string name;
  for (uint32_t i = 0; key.EnumValue(i, &name) == kRegOk; ++i) {
    uint32_t type = 0, value = 0, size = sizeof value;
    if (key.QueryValue(name, &type, &value, &size) != kRegOk || type != kRegTypeDword) continue;
    if (value >= 1 && value <= kHighestMappable) numbers[name] = static_cast<int>(value);
  }
  return numbers;
}

bool RememberAdapterNumber(const std::string& name, int number) {
  RegKey key;
  return RegKey::Create(HiveRoot::kCurrentUser, kComAdaptersKey, &key) == kRegOk &&
         key.SetDword(name, static_cast<uint32_t>(number)) == kRegOk;
}

long MapComPort(int number, const std::string& device) {
  if (number < 1 || number > kHighestMappable || device.empty() ||
      device.find('\0') != std::string::npos) {
    return kRegInvalidParameter;
  }
  RegKey key;
  long rc = RegKey::Create(HiveRoot::kCurrentUser, kComPortsKey, &key);
  return rc != kRegOk ? rc : key.SetString(ValueName(number), device);
}

long UnmapComPort(int number) {
  if (number < 1 || number > kHighestMappable) return kRegInvalidParameter;
  RegKey key;
  long rc = RegKey::Open(HiveRoot::kCurrentUser, kComPortsKey, RegAccess::kWrite, &key);
  return rc != kRegOk ? rc : key.DeleteValue(ValueName(number));
}

}  // namespace nb
