// Windows has no freedesktop notification service: --notify says so and
// watch does not start.
#include <cstdio>

#include "tools/call_notifier.h"

namespace nb::tool {

std::unique_ptr<CallNotifier> CallNotifier::Create(std::string) {
  std::fprintf(stderr, "nbctl: desktop notifications are not available on this system\n");
  return nullptr;
}

CallNotifier::CallNotifier(std::string book, std::string country_code)
    : book_(std::move(book)), country_code_(std::move(country_code)) {}

CallNotifier::~CallNotifier() = default;

void CallNotifier::Add(const CIncomingCall&) {}

void CallNotifier::ShowPending() {}

std::string CallNotifier::NameOf(const std::string&) const { return ""; }

}  // namespace nb::tool
