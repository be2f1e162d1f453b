// The records the device link hands to the call tables: one incoming call per
// extension that starts ringing, one charge record per charge report.
#pragma once

#include <cstdint>
#include <string>

#include "nbcapi/common/local_time.h"

namespace nb {

struct CIncomingCall {
  bool entg = false;               // the call's flag ("ENTG"); 1 from the status report
  uint32_t slot = 0;               // extension 0 to 3
  LocalTime time = LocalTime::Now();
  std::string number;              // caller number, UTF-8; may be empty

  // Extensions above 3 are stored as 3.
  void SetSlot(uint32_t s) { slot = s > 3 ? 3 : s; }
};

struct CChargeRecord {
  uint32_t duration = 0;           // seconds
  uint32_t slot = 0;
  uint32_t units = 0;
  LocalTime time = LocalTime::Now();  // start of the connection
  std::string number;              // dialled number, UTF-8
};

}  // namespace nb
