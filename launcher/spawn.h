// Starting programs without a shell.
#pragma once

#include <sys/types.h>

namespace konfigstart {

// Starts `path` with `argv` and `envp` in a session of its own, so that it
// outlives us and no terminal signal of ours reaches it. `path` is never
// looked up on PATH. Returns the child's pid, or -1 with errno set when the
// program could not be executed (missing, not executable, not a program of
// this machine).
pid_t SpawnDetached(const char* path, char* const argv[], char* const envp[]);

// Starts `path` with `argv` in our environment and waits for it to end.
// False when it could not be started.
bool RunAndWait(const char* path, char* const argv[]);

}  // namespace konfigstart
