// Which device a COM number stands for, and how many COM ports there are.
//
// A mapping the user wrote always wins: the string value "COM<n>" of the key
// Software\Kemlo\Ports, looked up in the per-user hive first, then in the
// machine-wide one (one mapping for every model).
//
// Without one, COM numbers go to the serial devices that exist, numbered as
// Windows numbers them (Linux: com_ports_linux.cc): the UARTs with hardware
// behind them keep COM1 to COM4 by their index, serial adapters take the
// lowest free numbers in a stable order and keep the number they got once
// (remembered per adapter in the per-user hive, below the ports key). The
// numbers stay dense from COM1, so the COM search, which tries 1 to the
// count, reaches every port. Any thread.
#pragma once

#include <string>
#include <vector>

namespace nb {

// Highest COM number that is given out and counted.
inline constexpr int kComPortsCounted = 8;

// One COM number and what stands behind it.
struct ComPortInfo {
  int number = 0;            // COM<number>
  std::string device;        // the path (Windows: the device name) opened for it
  std::string by_id;         // the adapter's stable name; empty for a UART or an unknown one
  bool user_mapped = false;  // the number comes from a mapping the user wrote
  bool present = false;      // something exists at `device`
  bool may_open = false;     // this user may read and write it (false when not present)
  std::string group;         // when refused: the group that may (empty when none helps)
  bool held = false;         // another program has it open (its lock is taken)
};

// The device path of COM<number>; empty for a number below 1. A number that
// stands for nothing gives the UART of that index (which may not exist).
std::string ComPortDevicePath(int number);

// The highest COM number (at most kComPortsCounted) whose device exists: the
// number of ports when the numbers are dense, and in every case high enough
// that a search of 1 to it tries every port. (Windows: the highest number
// among the spooler's ports named "COM<n>", EnumPortsW level 2.)
int CountComPorts();

// Every number from 1 to kComPortsCounted that stands for a device that
// exists or that the user mapped, in number order. Gives a new adapter its
// number (and remembers it).
std::vector<ComPortInfo> ListComPorts();

// The user's own mapping (per-user hive, shared code in com_ports.cc):
// COM<number> is `device` from now on / again numbered automatically. The
// registry's result: 0 done; 2 (unmap) no such mapping; 87 a number outside
// 1 to 9 or an empty device.
long MapComPort(int number, const std::string& device);
long UnmapComPort(int number);

}  // namespace nb
