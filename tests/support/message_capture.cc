/*
 * Stands in for the user while it exists: an interceptor answers each message and records it with
 * that answer. The constructor installs it and the destructor puts the previous one back, so
 * nested captures must end in reverse order. One mutex guards the record, and readers get copies.
 */
#include "tests/support/message_capture.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "nbcapi/common/messages.h"
#include "nbcapi/platform/clock.h"

namespace nb::testing {

struct ScopedMessageCapture::State {
  explicit State(std::vector<int> a) : answers(std::move(a)) {}

  int Record(const ShownMessage& message) {
    std::lock_guard<std::mutex> lock(mu);
    ShownMessage m = message;
    if (!IsQuestion(m.flags)) {
      m.answer = kIdOk;
    } else if (answers.empty()) {
      m.answer = kIdNo;
    } else {
      // The last answer repeats: with answers {A, B}, three questions get A, B, B. Messages that
      // are not questions use none up.
      m.answer = answers[std::min(questions, answers.size() - 1)];
      ++questions;
    }
    shown.push_back(m);
    changed.notify_all();
    return m.answer;
  }

  const std::vector<int> answers;
  std::mutex mu;
  std::condition_variable changed;
  std::vector<ShownMessage> shown;
  size_t questions = 0;
};

ScopedMessageCapture::ScopedMessageCapture(std::vector<int> answers)
    : state_(std::make_shared<State>(std::move(answers))) {
  // The interceptor shares ownership of the state instead of holding this, so a call still running
  // when the capture is destroyed has valid data.
  std::shared_ptr<State> state = state_;
  previous_ = internal::SetMessageInterceptor(
      [state](const ShownMessage& message) { return state->Record(message); });
}

ScopedMessageCapture::~ScopedMessageCapture() {
  internal::SetMessageInterceptor(std::move(previous_));
}

std::vector<ShownMessage> ScopedMessageCapture::Messages() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->shown;
}

std::vector<int> ScopedMessageCapture::Numbers() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  std::vector<int> numbers;
  for (const ShownMessage& m : state_->shown) numbers.push_back(m.number);
  return numbers;
}

size_t ScopedMessageCapture::Count() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->shown.size();
}

bool ScopedMessageCapture::WaitForCount(size_t count, int64_t ms) const {
  Deadline deadline(ms);
  std::unique_lock<std::mutex> lock(state_->mu);
  auto enough = [&] { return state_->shown.size() >= count; };
  if (deadline.Infinite()) {
    state_->changed.wait(lock, enough);
    return true;
  }
  // On timeout this returns the condition's value at that moment, so a count reached just at the
  // deadline still gives true.
  return state_->changed.wait_until(lock, deadline.RealTimePoint(), enough);
}

}  // namespace nb::testing
