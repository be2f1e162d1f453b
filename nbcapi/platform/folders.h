// The system's special folders, by their Windows numbers (CSIDL): 0x05 the
// documents, 0x1A the per-user application data, 0x23 the all-users
// application data.
//
// Linux: the documents are $HOME, the per-user application data
// $XDG_CONFIG_HOME (default ~/.config), the all-users one $XDG_DATA_HOME
// (default ~/.local/share: a user cannot write a machine-wide folder). Relative
// variables are ignored, as the XDG rules say. Windows: SHGetFolderPathW,
// asked to create a missing folder.
#pragma once

#include <string>

namespace nb::platform {

// The folder's path in UTF-8 as the system gives it (no trailing separator
// is promised); empty for an unknown number or when the system has none.
std::string SpecialFolderPath(int csidl);

}  // namespace nb::platform
