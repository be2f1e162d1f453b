// The verbs of nbctl. A verb file defines its entry and registers it:
//
//   static int RunFrame(const nb::tool::Args& args);
//   NB_NBCTL_VERB(frame, "frame encode HEX | frame decode HEX", RunFrame);
//
// Exit status: 0 success, 1 the device or the operation failed (the engine's
// result on standard error), 2 usage errors and malformed input.
#pragma once

#include <string>
#include <vector>

namespace nb::tool {

enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

struct Args {
  // Global options taken before the verb.
  std::string port;   // --port COMn, empty if not given
  bool capi = false;  // --capi
  // The words after the verb name.
  std::vector<std::string> words;
};

using VerbFn = int (*)(const Args& args);

struct VerbRegistration {
  VerbRegistration(const char* name, const char* usage, VerbFn fn);
};

// Prints "nbctl: <message>" on standard error and returns kExitUsage.
int UsageError(const std::string& message);

// The records that get and set take, in sorted order (device_verbs.cc).
std::vector<std::string> DeviceRecordNames();

}  // namespace nb::tool

#define NB_NBCTL_VERB(name, usage, fn) \
  static ::nb::tool::VerbRegistration nbctl_verb_##name(#name, usage, fn)
