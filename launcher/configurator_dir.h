// Where the configurator is installed: the folder konfigstart starts it in.
//
// That is the current directory when it holds System.jar (a shell, a file
// manager or a shortcut with a working directory start konfigstart there).
// A desktop entry starts it without one; then the folder comes from the
// user's setting file $XDG_CONFIG_HOME/nbcapi/konfigstart.conf (default
// ~/.config/nbcapi/konfigstart.conf), set once:
//
//   # the configurator's installation directory
//   directory=/opt/Konfigurator
//
// Lines are "key=value"; blank lines and lines starting with '#' are skipped.
// The directory is an absolute path or starts with "~/" (the home folder).
#pragma once

#include <string>

namespace konfigstart {

inline constexpr char kArchive[] = "System.jar";
// A longer setting file is refused unread.
inline constexpr long kMaxSettingBytes = 64 * 1024;

// True when `dir` holds the configurator's archive.
bool HoldsArchive(const std::string& dir);

// The setting file's path; empty without XDG_CONFIG_HOME and HOME.
std::string SettingFile();

// The directory named by the setting file. Empty when there is none; then
// `*problem` says why if the file exists but does not name a usable folder
// (also: it is no regular file or larger than kMaxSettingBytes, or it names
// a folder below "~/" while HOME is unset). A missing file is no problem.
std::string ConfiguredDirectory(std::string* problem);

}  // namespace konfigstart
