#include "nbcapi/platform/message_presenter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>

#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/message_box.h"
#include "nbcapi/platform/mutex.h"

namespace nb {
namespace {

Mutex g_mu;
std::shared_ptr<const MessageHook> g_hook GUARDED_BY(g_mu);
std::shared_ptr<const internal::MessageInterceptor> g_interceptor GUARDED_BY(g_mu);
// Questions answered by the fallback so far; restarts when NBCAPI_ANSWER changes.
std::string g_answer_sequence GUARDED_BY(g_mu);
size_t g_questions_asked GUARDED_BY(g_mu) = 0;
std::atomic<MessageLogSink> g_log_sink{nullptr};

// Messages handed from the thread that raised them to a thread waiting in
// WaitServingMessages, or kept for a dialog thread inside the library.
struct RelayedMessage {
  std::string caption;
  std::string text;
  unsigned flags;
  bool for_dialog_thread = false;  // only a dialog thread inside may take it
  bool taken = false;
  bool answered = false;
  int answer = 0;
};
Mutex g_relay_mu;
std::condition_variable_any g_relay_cv;
std::deque<std::shared_ptr<RelayedMessage>> g_relayed GUARDED_BY(g_relay_mu);
int g_serving_threads GUARDED_BY(g_relay_mu) = 0;
// Dialog threads (see EntryPointScope) inside the library now.
int g_dialog_threads_inside GUARDED_BY(g_relay_mu) = 0;
// Set inside WaitServingMessages: what this thread raises itself there is
// shown here, never handed on (it would wait for itself).
thread_local bool t_serving = false;
// The entry point scopes of this thread, and whether the outermost one made
// it the dialog thread.
thread_local int t_entry_depth = 0;
thread_local bool t_dialog_thread = false;
// How often a serving thread looks at its `done` between messages.
constexpr auto kServePoll = std::chrono::milliseconds(10);

bool InsideAsDialogThread() { return t_entry_depth > 0 && t_dialog_thread; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// One line for standard error and the debug log: line breaks of the text
// become " / " so the message stays one log line.
std::string FallbackLine(const std::string& caption, const std::string& text) {
  std::string line = "Meldung [" + caption + "] ";
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    if (text[i] == '\n') {
      while (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) ++i;
      line += " / ";
    } else {
      line.push_back(text[i]);
    }
  }
  return line;
}

// The debug log copies its line to standard error; without a log, write there.
void Report(const std::string& line) {
  MessageLogSink sink = g_log_sink.load();
  if (sink == nullptr || !sink(line)) std::fprintf(stderr, "%s\n", line.c_str());
}

// Without a hook: the system's own message box where it has one (Windows)
// and no scripted answer is asked for, else the console.
int ShowWithoutHook(const std::string& caption, const std::string& text, unsigned flags) {
  if (std::getenv("NBCAPI_ANSWER") == nullptr) {
    if (std::optional<int> answer = platform::ShowSystemMessageBox(caption, text, flags)) {
      return *answer;
    }
  }
  return ShowOnConsole(caption, text, flags);
}

int Present(const std::string& caption, const std::string& text, unsigned flags) {
  std::shared_ptr<const MessageHook> hook;
  {
    MutexLock lock(&g_mu);
    hook = g_hook;
  }
  return hook ? (*hook)(caption, text, flags) : ShowWithoutHook(caption, text, flags);
}

void Forget(const std::shared_ptr<RelayedMessage>& message) REQUIRES(g_relay_mu) {
  for (auto it = g_relayed.begin(); it != g_relayed.end(); ++it) {
    if (*it == message) {
      g_relayed.erase(it);
      return;
    }
  }
}

// Hands the message to the dialog thread while one is inside the library,
// else to a serving thread, and waits for its answer. False (and nothing
// shown) when no thread may take it, or the last one stopped before it took
// the message: the caller then shows it itself.
bool Relay(const std::string& caption, const std::string& text, unsigned flags, int* answer) {
  // The hook shows the dialog thread's own messages on that thread at once.
  if (InsideAsDialogThread()) return false;
  MutexLock lock(&g_relay_mu);
  const bool for_dialog_thread = g_dialog_threads_inside > 0;
  if (!for_dialog_thread && (t_serving || g_serving_threads == 0)) return false;
  auto message = std::make_shared<RelayedMessage>();
  message->caption = caption;
  message->text = text;
  message->flags = flags;
  message->for_dialog_thread = for_dialog_thread;
  g_relayed.push_back(message);
  g_relay_cv.notify_all();
  // Until it is answered, or no thread that may take it is left.
  while (!message->answered &&
         (message->taken ||
          (for_dialog_thread ? g_dialog_threads_inside : g_serving_threads) > 0)) {
    g_relay_cv.wait(g_relay_mu);
  }
  if (!message->answered) {
    Forget(message);
    return false;
  }
  *answer = message->answer;
  return true;
}

// The oldest message this thread may take that no one has taken yet, now
// taken. Null when there is none.
std::shared_ptr<RelayedMessage> TakeWaiting(bool dialog_messages_only) REQUIRES(g_relay_mu) {
  const bool dialog_thread = InsideAsDialogThread();
  for (const auto& m : g_relayed) {
    if (m->taken || (m->for_dialog_thread && !dialog_thread)) continue;
    if (dialog_messages_only && !m->for_dialog_thread) continue;
    m->taken = true;
    return m;
  }
  return nullptr;
}

// The next message for this thread; waits for one up to the poll interval
// (or the deadline). Null when none came.
std::shared_ptr<RelayedMessage> TakeNext(const Deadline& deadline) {
  MutexLock lock(&g_relay_mu);
  std::shared_ptr<RelayedMessage> next = TakeWaiting(false);
  if (next != nullptr) return next;
  auto until = std::chrono::steady_clock::now() + kServePoll;
  if (!deadline.Infinite() && deadline.RealTimePoint() < until) until = deadline.RealTimePoint();
  g_relay_cv.wait_until(g_relay_mu, until);
  return TakeWaiting(false);
}

// Shows a taken message on this thread and hands the answer back.
void ShowTaken(const std::shared_ptr<RelayedMessage>& message) {
  int answer;
  try {
    answer = Present(message->caption, message->text, message->flags);
  } catch (...) {
    answer = IsQuestion(message->flags) ? kIdNo : kIdOk;
  }
  {
    MutexLock lock(&g_relay_mu);
    message->answer = answer;
    message->answered = true;
    Forget(message);
  }
  g_relay_cv.notify_all();
}

}  // namespace

int ShowOnConsole(const std::string& caption, const std::string& text, unsigned flags) {
  Report(FallbackLine(caption, text));
  if (!IsQuestion(flags)) return kIdOk;
  const char* env = std::getenv("NBCAPI_ANSWER");
  std::string sequence = env != nullptr ? env : "";
  size_t index;
  {
    MutexLock lock(&g_mu);
    if (sequence != g_answer_sequence) {
      g_answer_sequence = sequence;
      g_questions_asked = 0;
    }
    index = g_questions_asked++;
  }
  std::string unknown;
  int answer = ScriptedAnswer(sequence, index, &unknown);
  if (!unknown.empty()) {
    Report("NBCAPI_ANSWER: unbekannte Antwort \"" + unknown + "\" (erwartet yes oder no), gilt als no");
  }
  Report(std::string("Antwort: ") + (answer == kIdYes ? "yes" : "no"));
  return answer;
}

bool IsQuestion(unsigned flags) { return (flags & 0xF) == kMbYesNo; }

int ScriptedAnswer(const std::string& sequence, size_t index, std::string* unknown) {
  // A trailing comma ends the sequence, it adds no empty answer.
  std::string_view rest = Trim(sequence);
  while (!rest.empty() && rest.back() == ',') rest = Trim(rest.substr(0, rest.size() - 1));
  if (rest.empty()) return kIdNo;
  std::string_view word;
  for (size_t i = 0;; ++i) {
    size_t comma = rest.find(',');
    word = rest.substr(0, comma);
    if (i == index || comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  word = Trim(word);
  if (EqualsIgnoreCase(word, "yes")) return kIdYes;
  if (!EqualsIgnoreCase(word, "no") && unknown != nullptr) *unknown = std::string(word);
  return kIdNo;
}

int ShowMessage(const std::string& caption, const std::string& text, unsigned flags,
                int number) {
  std::shared_ptr<const internal::MessageInterceptor> interceptor;
  {
    MutexLock lock(&g_mu);
    interceptor = g_interceptor;
  }
  if (interceptor) return (*interceptor)(ShownMessage{number, caption, text, flags, 0});
  int answer;
  if (Relay(caption, text, flags, &answer)) return answer;
  return Present(caption, text, flags);
}

bool WaitServingMessages(const std::function<bool()>& done, int64_t ms) {
  Deadline deadline(ms);
  const bool was_serving = t_serving;
  t_serving = true;
  {
    MutexLock lock(&g_relay_mu);
    ++g_serving_threads;
  }
  bool finished = false;
  for (;;) {
    finished = done && done();
    if (finished || deadline.Expired()) break;
    std::shared_ptr<RelayedMessage> next = TakeNext(deadline);
    if (next != nullptr) ShowTaken(next);
  }
  {
    MutexLock lock(&g_relay_mu);
    --g_serving_threads;
  }
  g_relay_cv.notify_all();
  t_serving = was_serving;
  return finished;
}

EntryPointScope::EntryPointScope(bool dialog_thread) : outermost_(t_entry_depth++ == 0) {
  if (!outermost_ || !dialog_thread) return;
  t_dialog_thread = true;
  MutexLock lock(&g_relay_mu);
  ++g_dialog_threads_inside;
}

EntryPointScope::~EntryPointScope() {
  if (outermost_ && t_dialog_thread) {
    // Still inside while the kept messages are shown, so that what other
    // threads raise meanwhile also waits its turn here.
    for (;;) {
      std::shared_ptr<RelayedMessage> next;
      {
        MutexLock lock(&g_relay_mu);
        next = TakeWaiting(true);
        if (next == nullptr) --g_dialog_threads_inside;
      }
      if (next == nullptr) break;
      ShowTaken(next);
    }
    g_relay_cv.notify_all();
    t_dialog_thread = false;
  }
  --t_entry_depth;
}

void SetMessageLogSink(MessageLogSink sink) { g_log_sink.store(sink); }

void SetMessageHook(MessageHook hook) {
  auto shared = hook ? std::make_shared<const MessageHook>(std::move(hook)) : nullptr;
  MutexLock lock(&g_mu);
  g_hook = std::move(shared);
}

namespace internal {
MessageInterceptor SetMessageInterceptor(MessageInterceptor interceptor) {
  auto shared = interceptor ? std::make_shared<const MessageInterceptor>(std::move(interceptor))
                            : nullptr;
  MutexLock lock(&g_mu);
  std::swap(g_interceptor, shared);
  return shared ? *shared : MessageInterceptor();
}
}  // namespace internal

}  // namespace nb
