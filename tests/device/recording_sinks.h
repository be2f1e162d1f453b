// Call and charge sinks that keep what the port object's indication handlers
// hand them, for tests of either link. Thread-safe.
#pragma once

#include <mutex>
#include <vector>

#include "nbcapi/device/call_sinks.h"

namespace nb::testing {

class RecordingSinks : public IncomingCallSink, public ChargeSink {
 public:
  void AddIncomingCall(const CIncomingCall& call) override {
    std::lock_guard<std::mutex> lock(mu_);
    calls_.push_back(call);
  }
  void AddCharge(const CChargeRecord& charge) override {
    std::lock_guard<std::mutex> lock(mu_);
    charges_.push_back(charge);
  }
  std::vector<CIncomingCall> Calls() {
    std::lock_guard<std::mutex> lock(mu_);
    return calls_;
  }
  std::vector<CChargeRecord> Charges() {
    std::lock_guard<std::mutex> lock(mu_);
    return charges_;
  }

 private:
  std::mutex mu_;
  std::vector<CIncomingCall> calls_;
  std::vector<CChargeRecord> charges_;
};

}  // namespace nb::testing
