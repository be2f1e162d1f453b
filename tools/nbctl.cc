// nbctl: command-line tool over the NbCapi core.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "tools/verb.h"

namespace nb::tool {
namespace {

// The usage text is kept as a pointer, so it must outlive the registry; a string literal does.
struct Verb {
  const char* usage;
  VerbFn fn;
};

// The map is built on the first call. Registrations run during static initialisation, whose order
// across source files is not fixed, and a plain global might not exist yet.
std::map<std::string, Verb>& Verbs() {
  static std::map<std::string, Verb> verbs;
  return verbs;
}

void PrintUsage(FILE* out) {
  std::fprintf(out, "usage: nbctl [--port COMn | --capi] VERB ...\n");
  for (const auto& [name, verb] : Verbs()) std::fprintf(out, "  nbctl %s\n", verb.usage);
}

// One name a line, for shell completion and the manual's check.
void PrintVerbNames() {
  for (const auto& entry : Verbs()) std::printf("%s\n", entry.first.c_str());
}
void PrintRecordNames() {
  for (const std::string& name : DeviceRecordNames()) std::printf("%s\n", name.c_str());
}

}  // namespace

VerbRegistration::VerbRegistration(const char* name, const char* usage, VerbFn fn) {
  // A second registration under the same name replaces the first.
  Verbs()[name] = Verb{usage, fn};
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "nbctl: %s\n", message.c_str());
  return kExitUsage;
}

}  // namespace nb::tool

int main(int argc, char** argv) {
  using namespace nb::tool;
  Args args;
  int i = 1;
  // Options end at the first word without a leading '-'. With "--port COM3 table list F", i stops
  // at 3, and later options are left to the verb.
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      args.port = argv[++i];
    } else if (std::strcmp(argv[i], "--capi") == 0) {
      args.capi = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintUsage(stdout);
      return kExitOk;
    } else if (std::strcmp(argv[i], "--list-verbs") == 0) {
      PrintVerbNames();
      return kExitOk;
    } else if (std::strcmp(argv[i], "--list-records") == 0) {
      PrintRecordNames();
      return kExitOk;
    } else {
      return UsageError(std::string("unknown option ") + argv[i]);
    }
  }
  if (i >= argc) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  // Checked after the loop, so the order of the two options does not matter.
  if (!args.port.empty() && args.capi) return UsageError("--port and --capi exclude each other");
  auto it = Verbs().find(argv[i]);
  if (it == Verbs().end()) return UsageError(std::string("unknown verb ") + argv[i]);
  // For a verb without words the range is empty, since i < argc holds here.
  args.words.assign(argv + i + 1, argv + argc);
  return it->second.fn(args);
}
