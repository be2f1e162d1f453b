/*
 * Reads the installation folder from a small key=value file in the user's configuration folder.
 * SettingFile derives the file's path from the environment; ConfiguredDirectory parses the file
 * and lets a folder through only when it exists. Nothing is kept between calls, so an edited file
 * counts at the next call.
 */
#include "launcher/configurator_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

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
  std::ifstream in(file);
  if (!in) return "";
  std::string line, dir;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq != std::string::npos && Trim(line.substr(0, eq)) == "directory") {
      // A later directory line replaces an earlier one, even when its value is empty.
      dir = Trim(line.substr(eq + 1));
    }
  }
  // substr(1) keeps the slash: "~/k" with HOME=/home/u becomes /home/u/k. Without HOME the folder
  // turns empty and meets the refusal below.
  if (dir.compare(0, 2, "~/") == 0) {
    const char* home = NonEmptyEnv("HOME");
    dir = home != nullptr ? std::string(home) + dir.substr(1) : "";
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
