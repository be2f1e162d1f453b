#include "nbcapi/capi/capi_library.h"

#include <sys/time.h>

#include <chrono>
#include <cstdlib>

#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/mutex.h"
#include "nbcapi/platform/signals.h"

namespace nb {
namespace {

constexpr char kDefaultLibrary[] = "libcapi20.so.3";

// One lock for the whole process: the library keeps global state.
Mutex& LibraryLock() {
  static Mutex mu;
  return mu;
}

template <typename Fn>
bool BindOne(const DynamicLibrary& lib, const char* name, Fn* fn, std::string* missing) {
  *fn = reinterpret_cast<Fn>(lib.Symbol(name));
  if (*fn == nullptr && missing->empty()) *missing = name;
  return *fn != nullptr;
}

}  // namespace

bool CapiLibrary::ConfiguredName(std::string* name) {
  const char* value = std::getenv("NBCAPI_CAPI_LIBRARY");
  if (value == nullptr) {
    *name = kDefaultLibrary;
    return true;
  }
  *name = value;
  return !name->empty();
}

std::shared_ptr<CapiLibrary> CapiLibrary::Bind(const std::string& name, std::string* error) {
  std::string reason;
  std::shared_ptr<DynamicLibrary> lib;
  {
    // Loading runs the library's constructors: no other call may be inside.
    MutexLock lock(&LibraryLock());
    lib = DynamicLibrary::Load(name, &reason);
  }
  if (lib == nullptr) {
    if (error != nullptr) *error = reason;
    return nullptr;
  }
  std::shared_ptr<CapiLibrary> capi(new CapiLibrary());
  std::string missing;
  BindOne(*lib, "capi20_register", &capi->register_, &missing);
  BindOne(*lib, "capi20_release", &capi->release_, &missing);
  BindOne(*lib, "capi20_put_message", &capi->put_message_, &missing);
  BindOne(*lib, "capi20_get_message", &capi->get_message_, &missing);
  BindOne(*lib, "capi20_get_manufacturer", &capi->get_manufacturer_, &missing);
  BindOne(*lib, "capi20_get_version", &capi->get_version_, &missing);
  BindOne(*lib, "capi20_get_serial_number", &capi->get_serial_number_, &missing);
  BindOne(*lib, "capi20_get_profile", &capi->get_profile_, &missing);
  BindOne(*lib, "capi20_isinstalled", &capi->is_installed_, &missing);
  if (!missing.empty()) {
    if (error != nullptr) *error = name + " has no " + missing;
    MutexLock lock(&LibraryLock());
    lib.reset();
    return nullptr;
  }
  std::string ignored;
  BindOne(*lib, "capi20_waitformessage", &capi->wait_for_message_, &ignored);
  capi->library_ = std::move(lib);
  IgnoreSigpipeIfDefault();
  return capi;
}

CapiLibrary::~CapiLibrary() {
  MutexLock lock(&LibraryLock());
  library_.reset();
}

unsigned CapiLibrary::Register(unsigned max_logical_connections, unsigned max_b3_blocks,
                               unsigned b3_block_size, unsigned* app_id) {
  MutexLock lock(&LibraryLock());
  return register_(max_logical_connections, max_b3_blocks, b3_block_size, app_id);
}

unsigned CapiLibrary::Release(unsigned app_id) {
  MutexLock lock(&LibraryLock());
  return release_(app_id);
}

unsigned CapiLibrary::PutMessage(unsigned app_id, uint8_t* message) {
  MutexLock lock(&LibraryLock());
  return put_message_(app_id, message);
}

unsigned CapiLibrary::GetMessage(unsigned app_id, uint8_t** message) {
  return get_message_(app_id, message);
}

unsigned CapiLibrary::WaitForMessage(unsigned app_id, int64_t ms) {
  auto real = std::chrono::duration_cast<std::chrono::microseconds>(Clock::Real(ms)).count();
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(real / 1000000);
  tv.tv_usec = static_cast<suseconds_t>(real % 1000000);
  return wait_for_message_(app_id, &tv);
}

bool CapiLibrary::GetManufacturer(unsigned controller, uint8_t buf[64]) {
  MutexLock lock(&LibraryLock());
  return get_manufacturer_(controller, buf) != nullptr;
}

bool CapiLibrary::GetVersion(unsigned controller, uint8_t buf[16]) {
  MutexLock lock(&LibraryLock());
  return get_version_(controller, buf) != nullptr;
}

bool CapiLibrary::GetSerialNumber(unsigned controller, uint8_t buf[8]) {
  MutexLock lock(&LibraryLock());
  return get_serial_number_(controller, buf) != nullptr;
}

unsigned CapiLibrary::GetProfile(unsigned controller, uint8_t buf[64]) {
  MutexLock lock(&LibraryLock());
  return get_profile_(controller, buf);
}

unsigned CapiLibrary::IsInstalled() {
  MutexLock lock(&LibraryLock());
  return is_installed_();
}

}  // namespace nb
