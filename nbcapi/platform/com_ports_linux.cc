#include "nbcapi/platform/com_ports.h"

#include <cstdint>

#include "nbcapi/platform/registry_hive.h"
#include "nbcapi/platform/serial_device.h"

namespace nb {
namespace {

constexpr char kPortsKey[] = "Software\\Kemlo\\Ports";

// The string value "COM<number>" of the ports key in one hive.
bool LookUpMapping(HiveRoot root, int number, std::string* path) {
  RegKey key;
  if (RegKey::Open(root, kPortsKey, RegAccess::kRead, &key) != kRegOk) return false;
  uint32_t type = 0;
  std::string data;
  if (key.QueryValue("COM" + std::to_string(number), &type, &data) != kRegOk) return false;
  if (type != kRegTypeSz) return false;
  // Up to the terminating zero.
  *path = data.substr(0, data.find('\0'));
  return !path->empty();
}

}  // namespace

std::string ComPortDevicePath(int number) {
  if (number < 1) return std::string();
  std::string path;
  if (LookUpMapping(HiveRoot::kCurrentUser, number, &path) ||
      LookUpMapping(HiveRoot::kLocalMachine, number, &path)) {
    return path;
  }
  return "/dev/ttyS" + std::to_string(number - 1);
}

int CountComPorts() {
  int count = 0;
  for (int n = 1; n <= kComPortsCounted; ++n) {
    if (SerialDevice::Exists(ComPortDevicePath(n))) ++count;
  }
  return count;
}

}  // namespace nb
