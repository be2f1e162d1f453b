// The system's own message box, where the platform has one: on Windows
// MessageBoxW, which the message presenter shows when no hook is installed
// (a class NbCapi without showMessage); on Linux none (the JNI layer installs
// its own Swing dialogs as the hook there, nbcapi/jni/library_dialogs.h).
#pragma once

#include <optional>
#include <string>

namespace nb::platform {

// Shows a modal box with `caption`, `text` (UTF-8) and the Windows flags
// (icon and buttons, message_presenter.h) and returns the answer code (IDOK,
// IDYES, IDNO). Empty where the system has no message box of its own. A box
// that cannot be shown gives the console fallback's answer.
std::optional<int> ShowSystemMessageBox(const std::string& caption, const std::string& text,
                                        unsigned flags);

}  // namespace nb::platform
