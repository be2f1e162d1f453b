// konfigstart: starts the Java runtime installed in the current directory with
// the configurator's archive, and does not wait for it.
//
// Exit status 0 when the runtime was started, 2 when it could not be (then the
// message goes to standard error and, where a display and zenity are there,
// into a dialog). The command line is ignored.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

const char kRuntime[] = "JRE_1.3.1_09/bin/java";
const char kMessage[] =
    "     Der Konfigurator konnte nicht gestartet werden.\n\n"
    "Bitte installieren sie das Konfigurationsprogramm erneut.";

// Starts argv[0] (a path, never looked up on PATH) in a session of its own, so
// that it outlives us and no terminal signal of ours reaches it. Returns the
// child's pid, or -1 with errno set when the program could not be executed.
pid_t SpawnDetached(char* const argv[]) {
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return -1;
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return pid;
}

bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

// The dialog is optional: without a display or zenity, standard error is all.
void ShowDialog() {
  if (!HaveDisplay()) return;
  static const char* const kZenityPaths[] = {"/usr/bin/zenity", "/usr/local/bin/zenity"};
  for (const char* zenity : kZenityPaths) {
    if (access(zenity, X_OK) != 0) continue;
    char* const argv[] = {const_cast<char*>(zenity), const_cast<char*>("--error"),
                          const_cast<char*>("--title="), const_cast<char*>("--no-markup"),
                          const_cast<char*>("--text"), const_cast<char*>(kMessage), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, zenity, nullptr, nullptr, argv, environ) == 0) {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    return;
  }
}

}  // namespace

int main() {
  char cwd[1000];
  if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
  char* const argv[] = {const_cast<char*>(kRuntime), const_cast<char*>("-jar"),
                        const_cast<char*>("System.jar"), nullptr};
  if (SpawnDetached(argv) > 0) return 0;
  int err = errno;
  std::fprintf(stderr, "%s\n", kMessage);
  std::fprintf(stderr, "(%s/%s: %s)\n", cwd, kRuntime, std::strerror(err));
  ShowDialog();
  return 2;
}
