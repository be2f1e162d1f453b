#include "nbcapi/platform/message_box.h"

#include <windows.h>

#include "nbcapi/platform/message_presenter.h"
#include "nbcapi/platform/win32_support.h"

namespace nb::platform {

std::optional<int> ShowSystemMessageBox(const std::string& caption, const std::string& text,
                                        unsigned flags) {
  // The library has no window of its own: modal to the calling thread, in
  // front of the configurator.
  int answer = ::MessageBoxW(nullptr, win32::Widen(text).c_str(), win32::Widen(caption).c_str(),
                             flags | MB_SETFOREGROUND);
  // 0 (and under Wine without a display -1): no box could be shown.
  if (answer <= 0) return ShowOnConsole(caption, text, flags);
  return answer;
}

}  // namespace nb::platform
