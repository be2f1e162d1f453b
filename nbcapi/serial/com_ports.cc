#include "nbcapi/serial/com_ports.h"

#include "nbcapi/platform/serial_device.h"

namespace nb {
namespace {

// The mapping value of COM<number>, if a hive has one.
bool LookUpMapping(int number, std::string* path) {
  (void)number;
  (void)path;
  return false;
}

}  // namespace

std::string ComPortDevicePath(int number) {
  if (number < 1) return std::string();
  std::string path;
  if (LookUpMapping(number, &path) && !path.empty()) return path;
  return "/dev/ttyS" + std::to_string(number - 1);
}

int CountComPorts() {
  int count = 0;
  for (int n = 1; n <= kComPortsCounted; ++n) {
    // Two numbers mapped to one device count twice.
    if (SerialDevice::Exists(ComPortDevicePath(n))) ++count;
  }
  return count;
}

}  // namespace nb
