// Where the port object hands the calls and charges the device reports. The
// call tables implement them; the port object only knows these interfaces.
//
// Both are called on the link's reader thread, between receiving an
// indication and confirming it: they must not block for long, and must not
// call back into the port object.
#pragma once

#include "nbcapi/common/call_records.h"

namespace nb {

class IncomingCallSink {
 public:
  virtual ~IncomingCallSink() = default;
  virtual void AddIncomingCall(const CIncomingCall& call) = 0;
};

class ChargeSink {
 public:
  virtual ~ChargeSink() = default;
  virtual void AddCharge(const CChargeRecord& charge) = 0;
};

}  // namespace nb
