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
// into a dialog). What konfigstart has to say besides goes to standard error
// and its log (report.h). The command line is ignored.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/configurator_dir.h"
#include "launcher/java_runtime.h"
#include "launcher/library_path.h"
#include "launcher/report.h"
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
  if (!problem.empty()) {
    Report(problem);
  } else if (configured.empty()) {
    // Started elsewhere (a desktop entry, another folder) with no setting:
    // say where the installation directory is named.
    std::string file = SettingFile();
    Report(file.empty()
               ? cwd + " holds no System.jar, and with neither HOME nor XDG_CONFIG_HOME set "
                       "there is no setting file naming the installation directory"
               : cwd + " holds no System.jar, and there is no " + file +
                     " naming the installation directory (a line "
                     "\"directory=/path/to/configurator\")");
  }
  if (configured.empty()) return cwd;
  if (chdir(configured.c_str()) != 0) {
    Report(configured + ": " + std::strerror(errno));
    return cwd;
  }
  return configured;
}

// The runtime's library path; folders it cannot hold are reported.
std::string RuntimeLibraryPath(const std::string& dir) {
  std::vector<std::string> left_out;
  std::string path =
      LibrarySearchPath(dir, OwnLibraryFolder(), std::getenv("LD_LIBRARY_PATH"), &left_out);
  for (const std::string& folder : left_out) {
    Report(folder + (folder[0] == '/' ? " holds ':'" : " is no absolute path") +
           " and cannot be in LD_LIBRARY_PATH: the runtime does not look for libNbCapi.so there");
  }
  return path;
}

}  // namespace
}  // namespace konfigstart

int main() {
  using namespace konfigstart;
  std::string dir = EnterInstallationDirectory();
  ChildEnvironment env(RuntimeLibraryPath(dir));
  char* argv[] = {const_cast<char*>(kBundledRuntime), const_cast<char*>("-jar"),
                  const_cast<char*>(kArchive), nullptr};
  if (SpawnDetached(kBundledRuntime, argv, env.envp()) > 0) return 0;
  int err = errno;
  std::string failed = dir + "/" + kBundledRuntime;
  if (HoldsArchive(".")) {
    std::string java = SystemJava();
    if (!java.empty()) {
      Report(failed + ": " + std::strerror(err) + "; starting " + java);
      argv[0] = java.data();
      if (SpawnDetached(java.c_str(), argv, env.envp()) > 0) return 0;
      err = errno;
      failed = java;
    }
  }
  std::fprintf(stderr, "%s\n", kMessage);
  Report("the configurator could not be started (" + failed + ": " + std::strerror(err) + ")");
  ShowDialog();
  return 2;
}
