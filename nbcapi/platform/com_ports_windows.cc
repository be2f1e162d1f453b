#include "nbcapi/platform/com_ports.h"

#include <windows.h>
#include <winspool.h>

#include <cwchar>
#include <set>
#include <vector>

#include "nbcapi/platform/com_port_mappings.h"
#include "nbcapi/platform/serial_device.h"

namespace nb {
namespace {

std::string DeviceName(int number) {
  // The device namespace form also reaches COM10 and above.
  return "\\\\.\\COM" + std::to_string(number);
}

// The numbers of the spooler's ports (level 2) named "COM<n>" ("COM3:"),
// 1 to kComPortsCounted.
std::set<int> SpoolerComNumbers() {
  std::set<int> numbers;
  DWORD needed = 0;
  DWORD returned = 0;
  EnumPortsW(nullptr, 2, nullptr, 0, &needed, &returned);
  if (needed == 0) return numbers;
  std::vector<BYTE> buf(needed);
  if (!EnumPortsW(nullptr, 2, buf.data(), needed, &needed, &returned)) return numbers;
  const auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < returned; ++i) {
    const wchar_t* name = ports[i].pPortName;
    if (name == nullptr || wcsncmp(name, L"COM", 3) != 0) continue;
    wchar_t* end = nullptr;
    long n = wcstol(name + 3, &end, 10);
    if (end != name + 3 && n >= 1 && n <= kComPortsCounted) numbers.insert(static_cast<int>(n));
  }
  return numbers;
}

}  // namespace

std::string ComPortDevicePath(int number) {
  if (number < 1) return std::string();
  std::string device;
  if (UserComMapping(number, &device)) return device;
  return DeviceName(number);
}

// The highest number rather than how many there are: with a gap (COM1 and
// COM4) a search of 1 to the count must still reach the last port.
int CountComPorts() {
  std::set<int> numbers = SpoolerComNumbers();
  return numbers.empty() ? 0 : *numbers.rbegin();
}

std::vector<ComPortInfo> ListComPorts() {
  std::set<int> listed = SpoolerComNumbers();
  std::vector<ComPortInfo> list;
  for (int n = 1; n <= kComPortsCounted; ++n) {
    ComPortInfo port;
    port.number = n;
    port.user_mapped = UserComMapping(n, &port.device);
    if (!port.user_mapped) port.device = DeviceName(n);
    port.present = port.user_mapped ? SerialDevice::Exists(port.device) : listed.count(n) > 0;
    if (!port.present && !port.user_mapped) continue;
    // Windows grants a port to whoever opens it first; telling whether
    // another program holds it would take opening it.
    port.may_open = port.present;
    list.push_back(std::move(port));
  }
  return list;
}

}  // namespace nb
