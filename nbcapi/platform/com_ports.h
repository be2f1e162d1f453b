// Which device a COM number stands for, and how many COM ports there are.
//
// Linux: COM<n> is the device named by the string value "COM<n>" of the key
// Software\Kemlo\Ports, looked up in the per-user hive first, then in the
// machine-wide one (one mapping for every model). Without a value it is
// /dev/ttyS<n-1>. The count is of the numbers whose device exists.
// Windows: COM<n> is \\.\COM<n>; the count is of the spooler's ports whose
// names begin with "COM". Any thread.
#pragma once

#include <string>

namespace nb {

// Highest COM number that CountComPorts looks at.
inline constexpr int kComPortsCounted = 8;

// The device path of COM<number>; empty for a number below 1.
std::string ComPortDevicePath(int number);

// How many COM ports there are, at most kComPortsCounted (Linux: how many of
// COM1 to COM8 have a device at their path).
int CountComPorts();

}  // namespace nb
