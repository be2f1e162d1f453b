#include "tools/device_link.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "nbcapi/capi/capi_port_path.h"

namespace nb::tool {

// "COM3" or "3" -> 3; 0 when malformed.
int ParseComPort(const std::string& text) {
  std::string digits = text;
  // The prefix goes only when something follows it, so a bare "COM" stays and fails the digit
  // check.
  if (digits.size() > 3 && (digits.compare(0, 3, "COM") == 0 || digits.compare(0, 3, "com") == 0)) {
    digits = digits.substr(3);
  }
  if (digits.empty() || digits.size() > 2) return 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
  }
  int n = std::atoi(digits.c_str());
  return n >= 1 && n <= 9 ? n : 0;
}

namespace {

// One line for a device the user may not open; false when none refused.
bool ReportRefusal(const COrbisPortDll& port) {
  const CSerialPort::Refusal& refusal = port.com_permission_refusal();
  if (refusal.device.empty()) return false;
  std::fprintf(stderr, "nbctl: permission denied on %s%s\n", refusal.device.c_str(),
               PermissionAdvice(refusal.group).c_str());
  return true;
}

}  // namespace

std::string PermissionAdvice(const std::string& group) {
  return group.empty() ? std::string() : ": add the user to group " + group;
}

std::unique_ptr<COrbisPortDll> OpenDevice(const Args& args, int* exit_code) {
  *exit_code = kExitOk;
  if (!args.port.empty()) {
    int n = ParseComPort(args.port);
    if (n == 0) {
      *exit_code = UsageError("--port takes COM1 to COM9, not " + args.port);
      return nullptr;
    }
    auto port = std::make_unique<COrbisPortDll>(n);
    int rc = port->OpenComPort(n);
    if (rc != 0) {
      // A permission refusal is the more useful message, so the plain error code is printed only
      // when there was none.
      if (!ReportRefusal(*port)) std::fprintf(stderr, "nbctl: COM%d cannot be opened (%d)\n", n, rc);
      *exit_code = kExitFailed;
      return nullptr;
    }
    return port;
  }
  std::unique_ptr<CapiPath> capi = MakeCapiPath();
  // A missing CAPI library is fatal only under --capi; without it the null path is passed on.
  if (args.capi && capi == nullptr) {
    std::fprintf(stderr, "nbctl: no CAPI library can be bound (NBCAPI_CAPI_LIBRARY)\n");
    *exit_code = kExitFailed;
    return nullptr;
  }
  auto port = std::make_unique<COrbisPortDll>(1, std::move(capi));
  int rc = port->Open(0, args.capi ? 1 : 0);
  if (rc != 0) {
    std::fprintf(stderr, "nbctl: no device found (%d)\n", rc);
    ReportRefusal(*port);
    *exit_code = kExitFailed;
    return nullptr;
  }
  return port;
}

Progress::Progress(const char* label) : label_(label), tty_(isatty(STDERR_FILENO) == 1) {}

void Progress::Show(const std::string& text) {
  if (!tty_) return;
  // "\r" returns to the line's start and "\033[K" clears what a longer earlier text left behind.
  std::fprintf(stderr, "\r%s: %s\033[K", label_, text.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void Progress::Done() {
  // Ends the line once, so an explicit call followed by the destructor prints one newline.
  if (shown_) std::fprintf(stderr, "\n");
  shown_ = false;
}

}  // namespace nb::tool
