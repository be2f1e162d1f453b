// User messages by number. The texts come from message catalogs installed with
// the library (German, or English chosen by the locale): main text n and second
// text n + 1000, shown as "main\n\nsecond" through the message presenter
// (nbcapi/platform/message_presenter.h).
#pragma once

#include <string>

namespace nb {

// Message-box flags and answers, with the Windows values.
enum MessageFlags : unsigned {
  kMbOk = 0x0,
  kMbYesNo = 0x4,
  kMbIconStop = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconExclamation = 0x30,
  kMbTaskModal = 0x2000,
};
enum MessageAnswer : int { kIdOk = 1, kIdYes = 6, kIdNo = 7 };

// The caption of every numbered message.
inline constexpr char kMessageCaption[] = "Konfigurator";

// Shows message `number` with the combined flags and returns the answer code,
// or -1 (nothing shown) when the number has no main text. Callable from any
// thread; never call it while holding a link lock.
int ProgError(int number, unsigned box_type, unsigned extra_flags = 0);

// The text of message `number` in the user's language, or an empty text when
// the catalog has none. Callable from any thread.
std::string MessageText(int number);

}  // namespace nb
