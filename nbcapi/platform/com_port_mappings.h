// The registry side of COM numbering, the same on every platform: the user's
// own mappings and the numbers remembered for serial adapters.
//
//   [HKEY_CURRENT_USER\Software\Kemlo\Ports]            (machine-wide too)
//   "COM3"="/dev/ttyUSB0"           a mapping the user wrote
//   [HKEY_CURRENT_USER\Software\Kemlo\Ports\Adapters]
//   "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"=dword:00000002
//                                   the number an adapter was given
//
// The remembered numbers live in a key of their own, so a "COM<n>" value is
// always the user's and always wins. Any thread.
#pragma once

#include <map>
#include <string>

namespace nb {

inline constexpr char kComPortsKey[] = "Software\\Kemlo\\Ports";
inline constexpr char kComAdaptersKey[] = "Software\\Kemlo\\Ports\\Adapters";

// The device the user mapped COM<number> to (per-user hive first, then the
// machine-wide one); false when neither has a non-empty string value.
bool UserComMapping(int number, std::string* device);

// Adapter name -> remembered COM number (1 to 9 only).
std::map<std::string, int> RememberedAdapterNumbers();
// Remembers `number` for the adapter `name` in the per-user hive; false when
// the hive refused.
bool RememberAdapterNumber(const std::string& name, int number);

}  // namespace nb
