#include "nbcapi/platform/message_presenter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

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

int Fallback(const std::string& caption, const std::string& text, unsigned flags) {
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

}  // namespace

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
  std::shared_ptr<const MessageHook> hook;
  std::shared_ptr<const internal::MessageInterceptor> interceptor;
  {
    MutexLock lock(&g_mu);
    hook = g_hook;
    interceptor = g_interceptor;
  }
  if (interceptor) return (*interceptor)(ShownMessage{number, caption, text, flags, 0});
  if (hook) return (*hook)(caption, text, flags);
  return Fallback(caption, text, flags);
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
