#include "tools/call_notifier.h"

#include <libnotify/notify.h>

#include <cstdio>

#include "nbcapi/calldata/addr_book.h"
#include "nbcapi/calldata/phone_book_transfer.h"
#include "nbcapi/common/system_environment.h"

namespace nb::tool {

std::unique_ptr<CallNotifier> CallNotifier::Create(std::string book) {
  if (!notify_init("nbctl")) {
    std::fprintf(stderr, "nbctl: desktop notifications cannot be started\n");
    return nullptr;
  }
  CSystemEnvironment environment;
  return std::unique_ptr<CallNotifier>(
      new CallNotifier(std::move(book), environment.CountryCodeText()));
}

CallNotifier::CallNotifier(std::string book, std::string country_code)
    : book_(std::move(book)), country_code_(std::move(country_code)) {}

CallNotifier::~CallNotifier() { notify_uninit(); }

void CallNotifier::Add(const CIncomingCall& call) {
  std::lock_guard<std::mutex> lock(mu_);
  pending_.push_back(call);
}

std::string CallNotifier::NameOf(const std::string& number) const {
  if (book_.empty() || number.empty()) return "";
  // Opened for each call, so what the configurator added meanwhile counts.
  CAddrBook book;
  std::string name;
  if (!book.Open(book_) || !FindNameByNumber(&book, number, country_code_, &name)) return "";
  return name;
}

void CallNotifier::ShowPending() {
  for (;;) {
    CIncomingCall call;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (pending_.empty()) return;
      call = pending_.front();
      pending_.pop_front();
    }
    std::string number = call.number.empty() ? "an unknown number" : call.number;
    std::string name = NameOf(call.number);
    std::string summary = "Call from " + (name.empty() ? number : name);
    std::string body = (name.empty() ? std::string() : number + " ") + "on extension " +
                       std::to_string(call.slot + 1);
    NotifyNotification* n = notify_notification_new(summary.c_str(), body.c_str(), "call-start");
    notify_notification_set_app_name(n, "nbctl");
    GError* error = nullptr;
    if (!notify_notification_show(n, &error)) {
      std::fprintf(stderr, "nbctl: the call from %s could not be notified: %s\n", number.c_str(),
                   error != nullptr ? error->message : "no notification service");
      if (error != nullptr) g_error_free(error);
    }
    g_object_unref(G_OBJECT(n));
  }
}

}  // namespace nb::tool
