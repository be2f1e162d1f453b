#include "nbcapi/platform/com_ports.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

namespace nb {

std::string ComPortDevicePath(int number) {
  if (number < 1) return std::string();
  // The device namespace form also reaches COM10 and above.
  return "\\\\.\\COM" + std::to_string(number);
}

// The spooler's port list (level 2): every port whose name begins with
// "COM" counts, at most kComPortsCounted of them.
int CountComPorts() {
  DWORD needed = 0;
  DWORD returned = 0;
  EnumPortsW(nullptr, 2, nullptr, 0, &needed, &returned);
  if (needed == 0) return 0;
  std::vector<BYTE> buf(needed);
  if (!EnumPortsW(nullptr, 2, buf.data(), needed, &needed, &returned)) return 0;
  const auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buf.data());
  int count = 0;
  for (DWORD i = 0; i < returned && count < kComPortsCounted; ++i) {
    const wchar_t* name = ports[i].pPortName;
    if (name != nullptr && wcsncmp(name, L"COM", 3) == 0) ++count;
  }
  return count;
}

}  // namespace nb
