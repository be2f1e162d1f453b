// The CAPI library bound at run time: its nine entry points by name, and the
// wait call of Linux's libcapi20 where the library has it.
//
// The library is not thread-safe: every call except WaitForMessage and
// GetMessage runs under one process-wide lock. Those two belong to the receive
// thread alone and run outside the lock, so that a receive call that never
// returns cannot keep Close from releasing the application; the thread calls
// GetMessage only after WaitForMessage reported a message (where the library
// has it), so it does not block inside the library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "nbcapi/platform/dynamic_library.h"

namespace nb {

class CapiLibrary {
 public:
  // The library NBCAPI_CAPI_LIBRARY names (default "libcapi20.so.3"). False
  // when the variable is set but empty: no CAPI on this machine.
  static bool ConfiguredName(std::string* name);

  // Loads `name` and binds the nine entry points; null (and nothing kept
  // loaded) when the library is missing or lacks any of them, with the reason
  // in *error. Binding also sets SIGPIPE to ignored where it has its default.
  static std::shared_ptr<CapiLibrary> Bind(const std::string& name, std::string* error);

  // CAPI_REGISTER(3072, 2, 7, 2048): the message buffer size is the
  // library's own on Linux. Returns the CAPI result; *app_id on success.
  unsigned Register(unsigned max_logical_connections, unsigned max_b3_blocks,
                    unsigned b3_block_size, unsigned* app_id);
  unsigned Release(unsigned app_id);
  unsigned PutMessage(unsigned app_id, uint8_t* message);
  // Receive thread only. *message stays valid until the next GetMessage.
  unsigned GetMessage(unsigned app_id, uint8_t** message);
  bool HasWaitForMessage() const { return wait_for_message_ != nullptr; }
  // Receive thread only: 0 when a message is there, 0x1104 when `ms` scaled
  // milliseconds passed without one, another code on an error.
  unsigned WaitForMessage(unsigned app_id, int64_t ms);
  // Controller 0 is the CAPI itself. False when the library returns no text.
  bool GetManufacturer(unsigned controller, uint8_t buf[64]);
  bool GetVersion(unsigned controller, uint8_t buf[16]);
  bool GetSerialNumber(unsigned controller, uint8_t buf[8]);
  unsigned GetProfile(unsigned controller, uint8_t buf[64]);
  // 0 when a CAPI is installed, 0x1009 when not.
  unsigned IsInstalled();

  const std::string& name() const { return library_->name(); }

  // Unloads the library (its destructors run under the library lock).
  ~CapiLibrary();
  CapiLibrary(const CapiLibrary&) = delete;
  CapiLibrary& operator=(const CapiLibrary&) = delete;

 private:
  using RegisterFn = unsigned (*)(unsigned, unsigned, unsigned, unsigned*);
  using ReleaseFn = unsigned (*)(unsigned);
  using PutFn = unsigned (*)(unsigned, unsigned char*);
  using GetFn = unsigned (*)(unsigned, unsigned char**);
  using WaitFn = unsigned (*)(unsigned, struct timeval*);
  using TextFn = unsigned char* (*)(unsigned, unsigned char*);
  using ProfileFn = unsigned (*)(unsigned, unsigned char*);
  using InstalledFn = unsigned (*)();

  CapiLibrary() = default;

  std::shared_ptr<DynamicLibrary> library_;
  RegisterFn register_ = nullptr;
  ReleaseFn release_ = nullptr;
  PutFn put_message_ = nullptr;
  GetFn get_message_ = nullptr;
  TextFn get_manufacturer_ = nullptr;
  TextFn get_version_ = nullptr;
  TextFn get_serial_number_ = nullptr;
  ProfileFn get_profile_ = nullptr;
  InstalledFn is_installed_ = nullptr;
  WaitFn wait_for_message_ = nullptr;
};

}  // namespace nb
