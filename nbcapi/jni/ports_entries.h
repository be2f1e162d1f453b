// The COM port entry points, without JNI: the list the connect window shows
// and the user's own mappings, which need no InitPort; InitPort on a chosen
// port.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nbcapi/platform/com_ports.h"

namespace nb {

// Flags of a listed port (GetComPorts).
enum ComPortFlags : int {
  kComPortUserMapped = 1,
  kComPortPresent = 2,
  kComPortMayOpen = 4,
  kComPortHeld = 8,
};

int ComPortFlagsOf(const ComPortInfo& port);

// Every COM port as ListComPorts gives it: their number (at most
// kComPortsCounted); -4 when `room` (the shortest of the caller's arrays) is
// below kComPortsCounted, nothing delivered.
int GetComPorts(int64_t room, std::vector<ComPortInfo>* ports);

// COM<number> stands for `device` from now on (a mapping of the user's), or
// is numbered automatically again when `device` is empty: 0 done; -1 the
// hive refused; -2 (removing) there was no such mapping; -4 a number outside
// 1 to 9.
int SetComPortMapping(int number, const std::string& device);

// InitPort on exactly COM<com_port> (LibraryState::InitPort), or with the
// usual link search for 0; -4 for a number outside 0 to 9.
int InitPortCom(int model, int com_port);

}  // namespace nb
