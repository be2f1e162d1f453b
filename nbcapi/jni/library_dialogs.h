// The library's own dialogs, for a configurator whose class NbCapi has no
// showMessage (JNI_OnLoad installs this as the message hook then).
//
// With a display (java.awt.GraphicsEnvironment.isHeadless() false) and
// NBCAPI_ANSWER not set, a message is a modal javax.swing.JOptionPane with the
// caption, the text, the icon of the flags and OK or Yes/No, one at a time,
// shown by the class LibraryDialogs (LibraryDialogs.java), whose bytes the
// library carries and defines at the first message. On the event dispatch
// thread the dialog is shown there; any other thread hands it to the
// dispatch thread and waits. Headless, with NBCAPI_ANSWER, or when the dialog
// fails with a Java exception (cleared; no X server, say): the console
// fallback of the message presenter, which without NBCAPI_ANSWER gives the
// cautious answer (OK, No) and keeps the text on standard error.
#pragma once

#include <string>

#include "nbcapi/platform/message_presenter.h"

namespace nb::jni {

// The message hook: the answer code (IDOK, IDYES, IDNO). Any thread.
int ShowLibraryDialog(const std::string& caption, const std::string& text, unsigned flags);

// The hook JNI_OnLoad installs for a class without showMessage: the dialogs
// above, or none (empty) where the message presenter shows dialogs of its own
// (on Windows, MessageBoxW: library_dialogs_windows.cc).
MessageHook LibraryDialogsHook();

}  // namespace nb::jni
