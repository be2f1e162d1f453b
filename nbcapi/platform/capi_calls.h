// The nine operations of the CAPI library, looked up by name in a library
// loaded at run time and called in the platform's own form:
//   Linux   libcapi20's capi20_register(2, 7, 2048, &id) (the library keeps
//           its own buffer size), capi20_release, capi20_put_message,
//           capi20_get_message, capi20_get_manufacturer/_version/
//           _serial_number(controller, buf) (a null result is a failure),
//           capi20_get_profile(controller, buf), capi20_isinstalled, and
//           capi20_waitformessage(id, time-out) where the library has it;
//   Windows capi2032.dll's CAPI_REGISTER(3072, 2, 7, 2048, &id), CAPI_RELEASE,
//           CAPI_PUT_MESSAGE, CAPI_GET_MESSAGE, CAPI_GET_MANUFACTURER(buf),
//           CAPI_GET_VERSION(four numbers), CAPI_GET_SERIAL_NUMBER(buf),
//           CAPI_GET_PROFILE(buf, controller), CAPI_INSTALLED (stdcall), and
//           CAPI_WAIT_FOR_SIGNAL, which waits without a time-out.
// The calls themselves are not serialised here (the binding above does that).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "nbcapi/platform/dynamic_library.h"

namespace nb {

class CapiMessageWait;

class CapiCalls {
 public:
  // The library bound when NBCAPI_CAPI_LIBRARY is not set.
  static const char* DefaultLibrary();

  // Looks up the nine entry points (and the wait, where the library has one)
  // in `library`; false with the first missing name in *missing.
  bool Bind(const DynamicLibrary& library, std::string* missing);

  unsigned Register(unsigned buffer_size, unsigned max_logical_connections,
                    unsigned max_b3_blocks, unsigned b3_block_size, unsigned* app_id) const;
  unsigned Release(unsigned app_id) const;
  unsigned PutMessage(unsigned app_id, uint8_t* message) const;
  // *message stays valid until the next GetMessage of that application.
  unsigned GetCapiMessage(unsigned app_id, uint8_t** message) const;
  // Controller 0 is the CAPI itself (the only one Windows' calls know).
  bool GetManufacturer(unsigned controller, uint8_t buf[64]) const;
  // Four little-endian 32-bit numbers: CAPI major, minor, manufacturer
  // major, minor.
  bool GetVersion(unsigned controller, uint8_t buf[16]) const;
  bool GetSerialNumber(unsigned controller, uint8_t buf[8]) const;
  unsigned GetProfile(unsigned controller, uint8_t buf[64]) const;
  // 0 when a CAPI is installed, 0x1009 when not.
  unsigned IsInstalled() const;

  bool HasWait() const;
  // A wait for the messages of `app_id`; null when the library has no wait
  // call. `keep_loaded` is held by whatever may stay inside the library
  // after the wait is destroyed.
  std::unique_ptr<CapiMessageWait> MakeWait(unsigned app_id,
                                            std::shared_ptr<const void> keep_loaded) const;

  // The entry points in the platform's types.
  struct Entries;

 private:
  std::shared_ptr<const Entries> entries_;
};

// Waits, for the receive thread alone, until a message of one application is
// there. Destroying it returns at once; on Windows a helper thread that is
// still inside CAPI_WAIT_FOR_SIGNAL stays there (holding `keep_loaded` and
// this module) until the library returns, and then ends without another call.
class CapiMessageWait {
 public:
  struct State;
  explicit CapiMessageWait(std::shared_ptr<State> state) : state_(std::move(state)) {}
  ~CapiMessageWait();
  CapiMessageWait(const CapiMessageWait&) = delete;
  CapiMessageWait& operator=(const CapiMessageWait&) = delete;

  // 0 when a message is there, 0x1104 when `ms` scaled milliseconds passed
  // without one, another code on an error.
  unsigned Wait(int64_t ms);

 private:
  std::shared_ptr<State> state_;
};

}  // namespace nb
