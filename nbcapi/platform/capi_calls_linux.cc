#include "nbcapi/platform/capi_calls.h"

#include <sys/time.h>

#include <chrono>

#include "nbcapi/platform/clock.h"

namespace nb {

struct CapiCalls::Entries {
  unsigned (*register_)(unsigned, unsigned, unsigned, unsigned*) = nullptr;
  unsigned (*release)(unsigned) = nullptr;
  unsigned (*put_message)(unsigned, unsigned char*) = nullptr;
  unsigned (*get_message)(unsigned, unsigned char**) = nullptr;
  unsigned char* (*get_manufacturer)(unsigned, unsigned char*) = nullptr;
  unsigned char* (*get_version)(unsigned, unsigned char*) = nullptr;
  unsigned char* (*get_serial_number)(unsigned, unsigned char*) = nullptr;
  unsigned (*get_profile)(unsigned, unsigned char*) = nullptr;
  unsigned (*is_installed)() = nullptr;
  unsigned (*wait_for_message)(unsigned, struct timeval*) = nullptr;
};

struct CapiMessageWait::State {
  unsigned (*wait_for_message)(unsigned, struct timeval*);
  unsigned app_id;
};

namespace {

template <typename Fn>
void BindOne(const DynamicLibrary& lib, const char* name, Fn* fn, std::string* missing) {
  *fn = reinterpret_cast<Fn>(lib.Symbol(name));
  if (*fn == nullptr && missing != nullptr && missing->empty()) *missing = name;
}

}  // namespace

const char* CapiCalls::DefaultLibrary() { return "libcapi20.so.3"; }

bool CapiCalls::Bind(const DynamicLibrary& lib, std::string* missing) {
  auto e = std::make_shared<Entries>();
  std::string first;
  BindOne(lib, "capi20_register", &e->register_, &first);
  BindOne(lib, "capi20_release", &e->release, &first);
  BindOne(lib, "capi20_put_message", &e->put_message, &first);
  BindOne(lib, "capi20_get_message", &e->get_message, &first);
  BindOne(lib, "capi20_get_manufacturer", &e->get_manufacturer, &first);
  BindOne(lib, "capi20_get_version", &e->get_version, &first);
  BindOne(lib, "capi20_get_serial_number", &e->get_serial_number, &first);
  BindOne(lib, "capi20_get_profile", &e->get_profile, &first);
  BindOne(lib, "capi20_isinstalled", &e->is_installed, &first);
  if (!first.empty()) {
    if (missing != nullptr) *missing = first;
    return false;
  }
  BindOne(lib, "capi20_waitformessage", &e->wait_for_message, nullptr);
  entries_ = std::move(e);
  return true;
}

// No buffer size on Linux: the library chooses its own.
unsigned CapiCalls::Register(unsigned, unsigned max_logical_connections, unsigned max_b3_blocks,
                             unsigned b3_block_size, unsigned* app_id) const {
  return entries_->register_(max_logical_connections, max_b3_blocks, b3_block_size, app_id);
}

unsigned CapiCalls::Release(unsigned app_id) const { return entries_->release(app_id); }

unsigned CapiCalls::PutMessage(unsigned app_id, uint8_t* message) const {
  return entries_->put_message(app_id, message);
}

unsigned CapiCalls::GetCapiMessage(unsigned app_id, uint8_t** message) const {
  return entries_->get_message(app_id, message);
}

bool CapiCalls::GetManufacturer(unsigned controller, uint8_t buf[64]) const {
  return entries_->get_manufacturer(controller, buf) != nullptr;
}

bool CapiCalls::GetVersion(unsigned controller, uint8_t buf[16]) const {
  return entries_->get_version(controller, buf) != nullptr;
}

bool CapiCalls::GetSerialNumber(unsigned controller, uint8_t buf[8]) const {
  return entries_->get_serial_number(controller, buf) != nullptr;
}

unsigned CapiCalls::GetProfile(unsigned controller, uint8_t buf[64]) const {
  return entries_->get_profile(controller, buf);
}

unsigned CapiCalls::IsInstalled() const { return entries_->is_installed(); }

bool CapiCalls::HasWait() const { return entries_ != nullptr && entries_->wait_for_message; }

// The library's wait takes a time-out: nothing stays inside it for longer.
std::unique_ptr<CapiMessageWait> CapiCalls::MakeWait(unsigned app_id,
                                                     std::shared_ptr<const void>) const {
  if (!HasWait()) return nullptr;
  auto state = std::make_shared<CapiMessageWait::State>();
  state->wait_for_message = entries_->wait_for_message;
  state->app_id = app_id;
  return std::make_unique<CapiMessageWait>(std::move(state));
}

CapiMessageWait::~CapiMessageWait() = default;

unsigned CapiMessageWait::Wait(int64_t ms) {
  auto real = std::chrono::duration_cast<std::chrono::microseconds>(Clock::Real(ms)).count();
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(real / 1000000);
  tv.tv_usec = static_cast<suseconds_t>(real % 1000000);
  return state_->wait_for_message(state_->app_id, &tv);
}

}  // namespace nb
