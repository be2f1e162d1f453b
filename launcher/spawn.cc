#include "launcher/spawn.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace konfigstart {

pid_t SpawnDetached(const char* path, char* const argv[], char* const envp[]) {
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return -1;
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  // glibc reports a failed exec here (the child runs with CLONE_VFORK), and
  // never falls back to a shell for a file that is no program.
  int rc = posix_spawn(&pid, path, nullptr, &attr, argv, envp);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return pid;
}

bool RunAndWait(const char* path, char* const argv[]) {
  pid_t pid = -1;
  if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) return false;
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace konfigstart
