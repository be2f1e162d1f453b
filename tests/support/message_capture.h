// Records every message the code under test shows, in place of the user.
//
//   nb::testing::ScopedMessageCapture shown({nb::kIdYes, nb::kIdNo});
//   ... code that calls ProgError ...
//   EXPECT_EQ(shown.Numbers(), (std::vector<int>{10003, 10003}));
//
// While it lives, every ShowMessage call of the process (ProgError included,
// from any thread) is recorded instead of shown. Questions (MB_YESNO) take
// their answers from the script in order, the last repeating (IDNO without a
// script); other messages are answered IDOK. One capture at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "nbcapi/platform/message_presenter.h"

namespace nb::testing {

class ScopedMessageCapture {
 public:
  explicit ScopedMessageCapture(std::vector<int> answers = {});
  ~ScopedMessageCapture();
  ScopedMessageCapture(const ScopedMessageCapture&) = delete;
  ScopedMessageCapture& operator=(const ScopedMessageCapture&) = delete;

  // What was shown so far, in order; `answer` holds the code returned.
  std::vector<ShownMessage> Messages() const;
  // The numbers of the messages shown (0 for a message without a number).
  std::vector<int> Numbers() const;
  size_t Count() const;
  // Waits up to `ms` scaled milliseconds until at least `count` messages were
  // shown (messages of a reader thread are shown from another thread).
  bool WaitForCount(size_t count, int64_t ms) const;

 private:
  // Shared with the interceptor, so a message still being recorded on another
  // thread when the capture ends touches nothing freed.
  struct State;
  std::shared_ptr<State> state_;
  internal::MessageInterceptor previous_;
};

}  // namespace nb::testing
