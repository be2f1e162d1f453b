// konfigstart: starts the Java configurator from its installation directory
// (the folder with System.jar and JRE_1.3.1_09/), and does not wait for it.
//
//   1. The installation directory is the current directory, or the one the
//      user's setting names when the current directory holds no System.jar
//      (configurator_dir.h).
//   2. The runtime finds libNbCapi.so in that directory first, then in this
//      installation's library folder, then in the system's (library_path.h).
//   3. It runs JRE_1.3.1_09/bin/java -jar System.jar; where that runtime
//      cannot run here but System.jar is there, the system's Java runs it
//      (java_runtime.h).
//
// Exit status 0 when the runtime was started, 2 when it could not be (then the
// message goes to standard error and, where a display and zenity are there,
// into a dialog). The command line is ignored.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/configurator_dir.h"
#include "launcher/java_runtime.h"
#include "launcher/library_path.h"
#include "launcher/spawn.h"

namespace konfigstart {
namespace {

const char kMessage[] =
    "     Der Konfigurator konnte nicht gestartet werden.\n\n"
    "Bitte installieren sie das Konfigurationsprogramm erneut.";

std::string CurrentDirectory() {
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
}

bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

// The dialog is optional: without a display or zenity, standard error is all.
void ShowDialog() {
  if (!HaveDisplay()) return;
  for (const char* zenity : {"/usr/bin/zenity", "/usr/local/bin/zenity"}) {
    if (access(zenity, X_OK) != 0) continue;
    char* const argv[] = {const_cast<char*>(zenity), const_cast<char*>("--error"),
                          const_cast<char*>("--title="), const_cast<char*>("--no-markup"),
                          const_cast<char*>("--text"), const_cast<char*>(kMessage), nullptr};
    RunAndWait(zenity, argv);
    return;
  }
}

// Changes to the installation directory; returns it (the current directory
// when no other is known).
std::string EnterInstallationDirectory() {
  std::string cwd = CurrentDirectory();
  if (!cwd.empty() && HoldsArchive(cwd)) return cwd;
  std::string problem;
  std::string configured = ConfiguredDirectory(&problem);
  if (!problem.empty()) std::fprintf(stderr, "konfigstart: %s\n", problem.c_str());
  if (configured.empty()) return cwd;
  if (chdir(configured.c_str()) != 0) {
    std::fprintf(stderr, "konfigstart: %s: %s\n", configured.c_str(), std::strerror(errno));
    return cwd;
  }
  return configured;
}

}  // namespace
}  // namespace konfigstart

int main() {
  using namespace konfigstart;
  std::string dir = EnterInstallationDirectory();
  ChildEnvironment env(LibrarySearchPath(dir, OwnLibraryFolder(), std::getenv("LD_LIBRARY_PATH")));
  char* argv[] = {const_cast<char*>(kBundledRuntime), const_cast<char*>("-jar"),
                  const_cast<char*>(kArchive), nullptr};
  if (SpawnDetached(kBundledRuntime, argv, env.envp()) > 0) return 0;
  int err = errno;
  std::string failed = dir + "/" + kBundledRuntime;
  if (HoldsArchive(".")) {
    std::string java = SystemJava();
    if (!java.empty()) {
      std::fprintf(stderr, "konfigstart: %s: %s; starting %s\n", failed.c_str(),
                   std::strerror(err), java.c_str());
      argv[0] = java.data();
      if (SpawnDetached(java.c_str(), argv, env.envp()) > 0) return 0;
      err = errno;
      failed = java;
    }
  }
  std::fprintf(stderr, "%s\n", kMessage);
  std::fprintf(stderr, "(%s: %s)\n", failed.c_str(), std::strerror(err));
  ShowDialog();
  return 2;
}
