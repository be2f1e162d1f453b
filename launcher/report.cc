#include "launcher/report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace konfigstart {
namespace {

constexpr off_t kMaxLogBytes = 64 * 1024;

// An absolute folder from the environment, else null.
const char* FolderEnv(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] == '/' ? v : nullptr;
}

// Creates `dir` and the folders above it (mode 0700 for new ones).
bool MakeFolders(const std::string& dir) {
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

void AppendToLog(const std::string& line) {
  std::string file = LogFile();
  if (file.empty()) return;
  if (!MakeFolders(file.substr(0, file.rfind('/')))) return;
  // Never blocks (a FIFO without a reader fails at once) and never follows
  // a link put in the log's place.
  int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
                                  O_NOCTTY, 0600);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (st.st_size > kMaxLogBytes) (void)ftruncate(fd, 0);
    ssize_t n = write(fd, line.data(), line.size());
    (void)n;
  }
  close(fd);
}

}  // namespace

std::string LogFile() {
  if (const char* state = FolderEnv("XDG_STATE_HOME")) {
    return std::string(state) + "/nbcapi/konfigstart.log";
  }
  if (const char* home = FolderEnv("HOME")) {
    return std::string(home) + "/.local/state/nbcapi/konfigstart.log";
  }
  return "";
}

void Report(const std::string& text) {
  std::fprintf(stderr, "konfigstart: %s\n", text.c_str());
  char stamp[32] = "";
  std::time_t now = std::time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
  }
  AppendToLog(stamp + text + "\n");
}

}  // namespace konfigstart
