// The one way the library shows a message box to the user.
//
// In the JVM the JNI layer installs a hook (at load) that calls the Java
// method NbCapi.showMessage(caption, text, flags). Without a hook, where the
// system has a message box of its own (Windows: MessageBoxW, message_box.h)
// and NBCAPI_ANSWER is not set, the message is that box; otherwise it goes to
// standard error and the debug log, and a question (MB_YESNO) takes its
// answer from the environment variable NBCAPI_ANSWER: "yes" or "no", or a
// comma-separated sequence used one answer per question, the last repeating
// (default and unknown words: no).
//
// Callable from any thread; the call blocks until the user has answered, so it
// must never be made while a link lock is held, and a message that arises on a
// link's reader thread is shown from another thread.
//
// A thread that waits inside the library for another thread which may show a
// message waits in WaitServingMessages: the messages of other threads are
// then shown on the waiting thread. The Java program's event dispatch thread,
// which alone can show a dialog, so never waits for a thread that waits for a
// dialog: from the moment it enters the library (EntryPointScope) until it
// leaves, the messages other threads raise are kept for it, never handed to
// the hook (which would wait for it), and it shows them when it next waits
// serving or when it leaves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// Shows the message and returns the Windows code of the answer: IDOK (1) for a
// message without a question, IDYES (6) or IDNO (7) for a question. `number` is
// the message number when the text comes from the catalogs (0 otherwise); only
// the capture of tests sees it.
int ShowMessage(const std::string& caption, const std::string& text, unsigned flags,
                int number = 0);

// The hook the JNI layer installs; it returns the answer code. An empty
// function removes it. May be set and cleared at any time; a call that has
// already taken the hook finishes with it.
using MessageHook =
    std::function<int(const std::string& caption, const std::string& text, unsigned flags)>;
void SetMessageHook(MessageHook hook);

// The fallback, for a hook that cannot show a dialog: the text on standard
// error and the debug log, a question answered from NBCAPI_ANSWER.
int ShowOnConsole(const std::string& caption, const std::string& text, unsigned flags);

// Waits until `done` gives true (an empty `done`: never) or `ms` scaled
// milliseconds have passed (negative: without limit); meanwhile the messages
// that other threads raise are shown on this thread, one after another, and
// their answers go back to them. Returns the last result of `done` (false for
// an empty one). `done` is called often and must not block.
bool WaitServingMessages(const std::function<bool()>& done, int64_t ms);

// Marks the calling thread as inside an entry point of the library while the
// object lives (nested scopes count once). `dialog_thread`: the thread is the
// one the hook shows its dialogs on (the Java program's event dispatch
// thread). While such a thread is inside, a message raised on any other
// thread waits for it: it is shown there by WaitServingMessages or, at the
// latest, by this object's destructor, and its answer goes back to the
// raising thread.
class EntryPointScope {
 public:
  explicit EntryPointScope(bool dialog_thread);
  ~EntryPointScope();
  EntryPointScope(const EntryPointScope&) = delete;
  EntryPointScope& operator=(const EntryPointScope&) = delete;

 private:
  bool outermost_;
};

// True when `flags` asks a yes/no question.
bool IsQuestion(unsigned flags);

// The answer code of question `index` (from 0) of an answer sequence such as
// "yes,no": words compared without regard to case and surrounding blanks;
// beyond the sequence the last word repeats; empty: no. An unknown word counts
// as no and `*unknown` (when given) is set to it.
int ScriptedAnswer(const std::string& sequence, size_t index, std::string* unknown = nullptr);

// Where the fallback writes its lines besides standard error: the debug log
// installs its writer here (a platform service cannot reach up to it). The
// sink returns true when it wrote the line, and then copied it to standard
// error itself. Null: standard error only.
using MessageLogSink = bool (*)(std::string_view line);
void SetMessageLogSink(MessageLogSink sink);

// What a shown message was, for the capture of tests.
struct ShownMessage {
  int number;  // 0 for a message without a number
  std::string caption;
  std::string text;
  unsigned flags;
  int answer;
};

namespace internal {
// Takes precedence over the hook and the fallback while set (tests only; see
// tests/support/message_capture.h). Returns the previous interceptor.
using MessageInterceptor = std::function<int(const ShownMessage& message)>;
MessageInterceptor SetMessageInterceptor(MessageInterceptor interceptor);
}  // namespace internal

}  // namespace nb
