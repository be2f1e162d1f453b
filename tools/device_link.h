// How nbctl's device verbs reach the telephone system.
//
// Without --port or --capi the link is opened as the library opens it (CAPI
// first, then the COM search, questions answered from NBCAPI_ANSWER);
// --port COMn opens exactly that port, --capi only CAPI.
#pragma once

#include <memory>
#include <string>

#include "nbcapi/device/orbis_port_dll.h"
#include "tools/verb.h"

namespace nb::tool {

// "COM3", "com3" or "3" -> 3; 0 when malformed or outside 1 to 9.
int ParseComPort(const std::string& text);

// What a user refused a device needs: ": add the user to group G", or empty
// when no group helps.
std::string PermissionAdvice(const std::string& group);

// Opens the link; on failure prints why on standard error and returns null.
// *exit_code then holds the status the verb should end with (1 for a device
// that cannot be reached, 2 for a malformed --port).
std::unique_ptr<COrbisPortDll> OpenDevice(const Args& args, int* exit_code);

// Shows "label: n/total" style progress on standard error when it is a
// terminal; Done() ends the line.
class Progress {
 public:
  explicit Progress(const char* label);
  ~Progress() { Done(); }
  void Show(const std::string& text);
  void Done();

 private:
  const char* label_;
  bool tty_;
  bool shown_ = false;
};

}  // namespace nb::tool
