// Which device a COM number stands for, and how many COM ports there are
// (on Linux: devices named in the registry, else the UARTs).
//
// COM<n> is the device named by the string value "COM<n>" of the key
// Software\Kemlo\Ports, looked up in the per-user hive first, then in the
// machine-wide one (one mapping for every model). Without a value it is
// /dev/ttyS<n-1>. Any thread.
#pragma once

#include <string>

namespace nb {

// Highest COM number that CountComPorts looks at.
inline constexpr int kComPortsCounted = 8;

// The device path of COM<number>; empty for a number below 1.
std::string ComPortDevicePath(int number);

// How many of COM1 to COM8 have a device at their path.
int CountComPorts();

}  // namespace nb
