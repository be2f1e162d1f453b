// Desktop notifications of incoming calls for `nbctl watch --notify`, through
// the freedesktop notification service (D-Bus org.freedesktop.Notifications)
// with libnotify. Only nbctl links libnotify; the library never does.
//
// The reader thread of the link hands calls over with Add, which only queues
// them; the watching thread shows them with ShowPending, so a slow or missing
// notification daemon never holds up the link.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "nbcapi/common/call_records.h"

namespace nb::tool {

class CallNotifier {
 public:
  // `book`: the address book the callers' names come from (empty: none).
  // Null, with the reason on standard error, when libnotify cannot start.
  static std::unique_ptr<CallNotifier> Create(std::string book);
  ~CallNotifier();
  CallNotifier(const CallNotifier&) = delete;
  CallNotifier& operator=(const CallNotifier&) = delete;

  // Any thread.
  void Add(const CIncomingCall& call);
  // The watching thread: one notification per call queued, each naming the
  // caller's number, the name the address book has for it, and the
  // extension. A notification the service refuses is reported on standard
  // error.
  void ShowPending();

 private:
  CallNotifier(std::string book, std::string country_code);
  // The address book's name for `number`, or empty.
  std::string NameOf(const std::string& number) const;

  std::string book_;
  std::string country_code_;
  std::mutex mu_;
  std::deque<CIncomingCall> pending_;
};

}  // namespace nb::tool
