// message_box_windows_main: shows one question through the message presenter
// without a hook, as the library does for a configurator whose NbCapi has no
// showMessage, and prints the answer code (the Windows IDYES 6, IDNO 7).
#include <cstdio>

#include "nbcapi/platform/message_presenter.h"

int main() {
  int answer = nb::ShowMessage("NbCapi Test", "Verbindung erneut suchen?",
                               nb::kMbYesNo | nb::kMbIconQuestion);
  std::printf("answer %d\n", answer);
  return 0;
}
