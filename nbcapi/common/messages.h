// User messages by number. The texts come from message catalogs installed with
// the library (German, or English chosen by the locale): main text n and second
// text n + 1000, shown as "main\n\nsecond" through the message presenter
// (nbcapi/platform/message_presenter.h).
#pragma once

#include <string>

#include "nbcapi/platform/message_presenter.h"  // flags and answers

namespace nb {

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
