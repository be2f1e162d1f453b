#include "launcher/configurator_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace konfigstart {
namespace {

const char* NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads the setting file into `*text`: false when it does not exist (no
// problem then) or cannot be used (`*problem` says why). Only a regular file
// of at most kMaxSettingBytes is read: opening a FIFO would wait for a writer
// for ever, and a device may never end.
bool ReadSettingFile(const std::string& file, std::string* text, std::string* problem) {
  int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) *problem = file + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) {
    *problem = file + ": no regular file";
  } else if (st.st_size > kMaxSettingBytes) {
    *problem = file + ": larger than " + std::to_string(kMaxSettingBytes) + " bytes";
    ok = false;
  } else {
    char buf[4096];
    ssize_t n = 0;
    while (text->size() <= static_cast<size_t>(kMaxSettingBytes) &&
           (n = read(fd, buf, sizeof buf)) > 0) {
      text->append(buf, static_cast<size_t>(n));
    }
    if (n < 0) {
      *problem = file + ": " + std::strerror(errno);
      ok = false;
    }
  }
  close(fd);
  return ok;
}

}  // namespace

bool HoldsArchive(const std::string& dir) {
  return access((dir + "/" + kArchive).c_str(), F_OK) == 0;
}

std::string SettingFile() {
  if (const char* xdg = NonEmptyEnv("XDG_CONFIG_HOME")) {
    return std::string(xdg) + "/nbcapi/konfigstart.conf";
  }
  if (const char* home = NonEmptyEnv("HOME")) {
    return std::string(home) + "/.config/nbcapi/konfigstart.conf";
  }
  return "";
}

std::string ConfiguredDirectory(std::string* problem) {
  problem->clear();
  std::string file = SettingFile();
  if (file.empty()) return "";
  std::string text;
  if (!ReadSettingFile(file, &text, problem)) return "";
  std::istringstream in(text);
  std::string line, dir;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq != std::string::npos && Trim(line.substr(0, eq)) == "directory") {
      dir = Trim(line.substr(eq + 1));
    }
  }
  if (dir.compare(0, 2, "~/") == 0) {
    const char* home = NonEmptyEnv("HOME");
    if (home == nullptr) {
      *problem = file + ": HOME is unset, so " + dir + " names no folder";
      return "";
    }
    dir = std::string(home) + dir.substr(1);
  }
  if (dir.empty() || dir[0] != '/') {
    *problem = file + ": no line \"directory=/path/to/configurator\"";
    return "";
  }
  if (!IsDirectory(dir)) {
    *problem = file + ": " + dir + " is no folder";
    return "";
  }
  return dir;
}

}  // namespace konfigstart
