#include "nbcapi/platform/capi_calls.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include "nbcapi/platform/clock.h"

namespace nb {

// The functions of capi2032.dll, stdcall (WINAPI) on 32-bit Windows.
struct CapiCalls::Entries {
  DWORD(WINAPI* register_)(DWORD, DWORD, DWORD, DWORD, DWORD*) = nullptr;
  DWORD(WINAPI* release)(DWORD) = nullptr;
  DWORD(WINAPI* put_message)(DWORD, PVOID) = nullptr;
  DWORD(WINAPI* get_message)(DWORD, PVOID*) = nullptr;
  DWORD(WINAPI* wait_for_signal)(DWORD) = nullptr;
  // Some drivers declare it without a result: the result is not looked at.
  DWORD(WINAPI* get_manufacturer)(char*) = nullptr;
  DWORD(WINAPI* get_version)(DWORD*, DWORD*, DWORD*, DWORD*) = nullptr;
  DWORD(WINAPI* get_serial_number)(char*) = nullptr;
  DWORD(WINAPI* get_profile)(PVOID, DWORD) = nullptr;
  DWORD(WINAPI* installed)() = nullptr;
};

namespace {

template <typename Fn>
void BindOne(const DynamicLibrary& lib, const char* name, Fn* fn, std::string* missing) {
  *fn = reinterpret_cast<Fn>(lib.Symbol(name));
  if (*fn == nullptr && missing->empty()) *missing = name;
}

constexpr unsigned kQueueEmpty = 0x1104;

}  // namespace

const char* CapiCalls::DefaultLibrary() { return "capi2032.dll"; }

bool CapiCalls::Bind(const DynamicLibrary& lib, std::string* missing) {
  auto e = std::make_shared<Entries>();
  std::string first;
  BindOne(lib, "CAPI_REGISTER", &e->register_, &first);
  BindOne(lib, "CAPI_RELEASE", &e->release, &first);
  BindOne(lib, "CAPI_PUT_MESSAGE", &e->put_message, &first);
  BindOne(lib, "CAPI_GET_MESSAGE", &e->get_message, &first);
  BindOne(lib, "CAPI_GET_MANUFACTURER", &e->get_manufacturer, &first);
  BindOne(lib, "CAPI_GET_VERSION", &e->get_version, &first);
  BindOne(lib, "CAPI_GET_SERIAL_NUMBER", &e->get_serial_number, &first);
  BindOne(lib, "CAPI_GET_PROFILE", &e->get_profile, &first);
  BindOne(lib, "CAPI_INSTALLED", &e->installed, &first);
  if (!first.empty()) {
    if (missing != nullptr) *missing = first;
    return false;
  }
  std::string ignored;
  BindOne(lib, "CAPI_WAIT_FOR_SIGNAL", &e->wait_for_signal, &ignored);
  entries_ = std::move(e);
  return true;
}

unsigned CapiCalls::Register(unsigned buffer_size, unsigned max_logical_connections,
                             unsigned max_b3_blocks, unsigned b3_block_size,
                             unsigned* app_id) const {
  DWORD id = 0;
  DWORD rc = entries_->register_(buffer_size, max_logical_connections, max_b3_blocks,
                                 b3_block_size, &id);
  if (rc == 0) *app_id = id;
  return rc;
}

unsigned CapiCalls::Release(unsigned app_id) const { return entries_->release(app_id); }

unsigned CapiCalls::PutMessage(unsigned app_id, uint8_t* message) const {
  return entries_->put_message(app_id, message);
}

unsigned CapiCalls::GetCapiMessage(unsigned app_id, uint8_t** message) const {
  PVOID raw = nullptr;
  DWORD rc = entries_->get_message(app_id, &raw);
  *message = static_cast<uint8_t*>(raw);
  return rc;
}

// Windows' text calls know only the CAPI itself (controller 0). What they
// write is the answer; a driver that writes nothing leaves an empty text.
bool CapiCalls::GetManufacturer(unsigned controller, uint8_t buf[64]) const {
  if (controller != 0) return false;
  std::memset(buf, 0, 64);
  entries_->get_manufacturer(reinterpret_cast<char*>(buf));
  return true;
}

bool CapiCalls::GetVersion(unsigned controller, uint8_t buf[16]) const {
  if (controller != 0) return false;
  DWORD v[4] = {0, 0, 0, 0};
  if (entries_->get_version(&v[0], &v[1], &v[2], &v[3]) != 0) return false;
  for (int i = 0; i < 4; ++i) {
    for (int b = 0; b < 4; ++b) buf[i * 4 + b] = static_cast<uint8_t>(v[i] >> (8 * b));
  }
  return true;
}

bool CapiCalls::GetSerialNumber(unsigned controller, uint8_t buf[8]) const {
  if (controller != 0) return false;
  std::memset(buf, 0, 8);
  entries_->get_serial_number(reinterpret_cast<char*>(buf));
  buf[7] = 0;
  return true;
}

unsigned CapiCalls::GetProfile(unsigned controller, uint8_t buf[64]) const {
  return entries_->get_profile(buf, controller);
}

unsigned CapiCalls::IsInstalled() const { return entries_->installed(); }

bool CapiCalls::HasWait() const { return entries_ != nullptr && entries_->wait_for_signal; }

// CAPI_WAIT_FOR_SIGNAL has no time-out, so it runs on a helper thread that
// the receive thread arms: the helper waits in the library once, reports by
// an event and waits to be armed again. The receive thread waits for that
// event within its bound and so still stops at once. The helper outlives the
// wait object when it is inside the library at the end; it then holds the
// library and this module (its own code) until the call returns, and makes
// no further call.
struct CapiMessageWait::State {
  DWORD(WINAPI* wait_for_signal)(DWORD) = nullptr;
  DWORD app_id = 0;
  std::shared_ptr<const void> keep_loaded;
  HANDLE arm = nullptr;    // auto-reset: wait in the library once more
  HANDLE ready = nullptr;  // auto-reset: the library's wait returned
  std::atomic<DWORD> result{0};
  std::atomic<bool> quit{false};
  bool armed = false;  // receive thread only

  ~State() {
    if (arm != nullptr) CloseHandle(arm);
    if (ready != nullptr) CloseHandle(ready);
  }
};

namespace {

struct HelperStart {
  std::shared_ptr<CapiMessageWait::State> state;
  HMODULE self;
};

DWORD WINAPI WaitHelper(void* param) {
  HMODULE self;
  {
    std::unique_ptr<HelperStart> start(static_cast<HelperStart*>(param));
    std::shared_ptr<CapiMessageWait::State> state = std::move(start->state);
    self = start->self;
    while (WaitForSingleObject(state->arm, INFINITE) == WAIT_OBJECT_0 && !state->quit.load()) {
      state->result.store(state->wait_for_signal(state->app_id));
      SetEvent(state->ready);
    }
  }
  // Everything of ours is let go; the module's reference last.
  FreeLibraryAndExitThread(self, 0);
  return 0;
}

}  // namespace

std::unique_ptr<CapiMessageWait> CapiCalls::MakeWait(
    unsigned app_id, std::shared_ptr<const void> keep_loaded) const {
  if (!HasWait()) return nullptr;
  auto state = std::make_shared<CapiMessageWait::State>();
  state->wait_for_signal = entries_->wait_for_signal;
  state->app_id = app_id;
  state->keep_loaded = std::move(keep_loaded);
  state->arm = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  state->ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (state->arm == nullptr || state->ready == nullptr) return nullptr;
  // The helper's own reference to the module its code lives in.
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(&WaitHelper), &self)) {
    return nullptr;
  }
  auto* start = new HelperStart{state, self};
  HANDLE thread = CreateThread(nullptr, 0, &WaitHelper, start, 0, nullptr);
  if (thread == nullptr) {
    delete start;
    FreeLibrary(self);
    return nullptr;
  }
  CloseHandle(thread);
  return std::make_unique<CapiMessageWait>(std::move(state));
}

CapiMessageWait::~CapiMessageWait() {
  state_->quit.store(true);
  SetEvent(state_->arm);
}

unsigned CapiMessageWait::Wait(int64_t ms) {
  State& s = *state_;
  if (!s.armed) {
    s.armed = true;
    SetEvent(s.arm);
  }
  Deadline deadline(ms);
  while (true) {
    auto left = deadline.RealTimePoint() - std::chrono::steady_clock::now();
    auto wait_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    if (wait_ms < 0) wait_ms = 0;
    DWORD r = WaitForSingleObject(s.ready, static_cast<DWORD>(wait_ms));
    if (r == WAIT_OBJECT_0) {
      s.armed = false;
      return s.result.load();
    }
    if (r != WAIT_TIMEOUT || deadline.Expired()) return kQueueEmpty;
  }
}

}  // namespace nb
