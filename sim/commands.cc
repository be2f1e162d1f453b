/*
 * Turns one line of text into calls on the protocol engine and the outcome into one line of reply.
 * Execute splits the line into words, picks the branch by the first word, checks word count and
 * number ranges, and only then calls the engine. Commands that put a message on the line get back
 * a Sent handle, which WaitSent waits on before replying. Commands that take free text go back to
 * the raw line instead of the split words. The executor changes no members of its own while
 * running a command; lasting state sits in the engine.
 */
#include "sim/commands.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "nbcapi/common/hex_text.h"

namespace nb::sim {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A whole decimal number in [lo, hi].
bool Int(const std::string& s, long lo, long hi, long* out) {
  // Eighteen characters always fit a 64-bit long, so strtol cannot overflow there. The scan below
  // admits only digits after an optional minus, so "+5", "0x10", "1.5" and a lone "-" are refused,
  // and strtol needs no end pointer check.
  if (s.empty() || s.size() > 18) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  for (size_t k = i; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return false;
  }
  long v = std::strtol(s.c_str(), nullptr, 10);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

std::string Error(const std::string& what) { return "error: " + what; }

// The text after the command word, blanks around it removed, one pair of
// surrounding quotes taken off.
std::string RestOfLine(const std::string& line) {
  // Works on the raw line because SplitWords would lose the blanks between words: ident  Box  A
  // yields "Box  A" with both inner blanks kept. A line with only the command word yields an empty
  // string.
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  while (i < line.size() && !IsBlank(line[i])) ++i;
  while (i < line.size() && IsBlank(line[i])) ++i;
  size_t end = line.size();
  while (end > i && IsBlank(line[end - 1])) --end;
  std::string rest = line.substr(i, end - i);
  // The size test keeps a lone quote, which is both front and back, from being taken for a pair.
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
    rest = rest.substr(1, rest.size() - 2);
  }
  return rest;
}

// An empty handle means there is nothing to wait for and counts as success. On a timeout nothing
// here withdraws the message, so it may still go out after the error reply, and repeating the
// command could send it twice.
std::string WaitSent(const ProtocolEngine::Sent& sent) {
  if (sent && !sent->Wait(CommandExecutor::kSentWaitMs)) {
    return Error("queued, but not on the line yet (the line is blocked or the PC does not confirm)");
  }
  return "ok";
}

}  // namespace

bool SplitWords(const std::string& line, std::vector<std::string>* words, std::string* error) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    std::string word;
    // A quote is special only at the start of a word: ab"c stays one word with the quote in it,
    // while "a"b gives the two words a and b. There is no escape for a quote inside quotes.
    if (line[i] == '"') {
      size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        *error = "unterminated quote";
        return false;
      }
      word = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < line.size() && !IsBlank(line[i])) word.push_back(line[i++]);
    }
    words->push_back(std::move(word));
  }
  return true;
}

std::vector<std::string> SplitMsnList(const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  // Runs up to and including the end so that the text after the last comma is handled too; with no
  // comma left, start becomes size + 1 and the loop ends. For "12, ,34," the pieces are "12", a
  // blank, "34" and nothing, and the result is 12 and 34.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string m = list.substr(start, comma - start);
    while (!m.empty() && IsBlank(m.front())) m.erase(m.begin());
    while (!m.empty() && IsBlank(m.back())) m.pop_back();
    if (!m.empty()) out.push_back(m);
    start = comma + 1;
  }
  return out;
}

std::string CommandExecutor::Execute(const std::string& line) {
  std::vector<std::string> w;
  std::string why;
  // Runs for each command, including those that later read the raw line, so an open quote is
  // refused there as well.
  if (!SplitWords(line, &w, &why)) return Error(why);
  if (w.empty()) return Error("empty command");
  const std::string& cmd = w[0];
  ProtocolEngine::Sent sent;
  long a = 0, b = 0, c = 0, d = 0;

  if (cmd == "state") {
    if (w.size() != 1) return Error("usage: state");
    return engine_->StateJson().Dump();
  }
  if (cmd == "ring") {
    if (w.size() < 3 || w.size() > 4) return Error("usage: ring EXT NUMBER [FORM]");
    if (!Int(w[1], 0, 3, &a)) return Error("extension must be 0 to 3");
    b = 92;
    // Int only bounds the number here; the form goes on to the engine, and an error text it
    // returns becomes the reply. A non-empty text also means the Sent handle is not waited on.
    if (w.size() == 4 && !Int(w[3], 0, 1000, &b)) return Error("form must be 92, 97 or 145");
    std::string e = engine_->Ring(static_cast<int>(a), w[2], static_cast<int>(b), &sent);
    return e.empty() ? WaitSent(sent) : Error(e);
  }
  if (cmd == "idle") {
    if (w.size() < 2 || w.size() > 3) return Error("usage: idle EXT [FORM]");
    if (!Int(w[1], 0, 3, &a)) return Error("extension must be 0 to 3");
    b = 92;
    if (w.size() == 3 && !Int(w[2], 0, 1000, &b)) return Error("form must be 92, 97 or 145");
    std::string e = engine_->Idle(static_cast<int>(a), static_cast<int>(b), &sent);
    return e.empty() ? WaitSent(sent) : Error(e);
  }
  if (cmd == "charge") {
    const char* usage = "usage: charge SLOT NUMBER UNITS SECONDS [FORM] [YY MM DD HH MI]";
    // Counts the words after the four required ones; 99 stands for too few and keeps the unsigned
    // subtraction from wrapping. One extra word is a form, five are a date and time, six are both.
    // With charge 1 555 10 60 44 25 3 9 14 30 extra is 6, so w[5] is the form and w[6] to w[10]
    // the start time.
    size_t extra = w.size() < 5 ? 99 : w.size() - 5;
    if (extra != 0 && extra != 1 && extra != 5 && extra != 6) return Error(usage);
    if (!Int(w[1], 0, 255, &a)) return Error("slot must be 0 to 255");
    if (!Int(w[3], 0, 65535, &b)) return Error("units must be 0 to 65535");
    if (!Int(w[4], 0, 65535, &c)) return Error("seconds must be 0 to 65535");
    d = 32;
    // Index of the next optional word; reading the form moves it on, so the date loop starts at
    // the right place with or without a form.
    size_t at = 5;
    if (extra == 1 || extra == 6) {
      if (!Int(w[at++], 0, 1000, &d)) return Error("form must be 32 or 44");
    }
    std::optional<WireTime> start;
    if (extra >= 5) {
      long v[5];
      for (long& x : v) {
        if (!Int(w[at++], 0, 255, &x)) return Error("date and time values must be 0 to 255");
      }
      start = WireTime{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                       static_cast<int>(v[3]), static_cast<int>(v[4])};
    }
    std::string e = engine_->Charge(static_cast<int>(a), w[2], static_cast<int>(b),
                                    static_cast<int>(c), static_cast<int>(d), start, &sent);
    return e.empty() ? WaitSent(sent) : Error(e);
  }
  if (cmd == "extdiv") {
    if (w.size() != 4) return Error("usage: extdiv KIND MSN TARGET");
    if (!Int(w[1], 0, 255, &a)) return Error("kind must be 0 to 255");
    std::string e = engine_->ExtDiv(static_cast<int>(a), w[2], w[3], &sent);
    return e.empty() ? WaitSent(sent) : Error(e);
  }
  if (cmd == "send") {
    std::vector<uint8_t> payload;
    // The raw rest is parsed, so hex text written as several words reaches ParseHex in one piece.
    if (!ParseHex(RestOfLine(line), &payload, &why)) return Error(why);
    std::string e = engine_->SendRaw(std::move(payload), &sent);
    return e.empty() ? WaitSent(sent) : Error(e);
  }
  if (cmd == "ident") {
    engine_->SetIdent(RestOfLine(line));
    return "ok";
  }
  if (cmd == "msns") {
    std::vector<std::string> msns = SplitMsnList(RestOfLine(line));
    // All lengths are checked before SetMsns, so one overlong entry leaves the engine's list as it
    // was.
    for (const std::string& m : msns) {
      if (m.size() > 20) return Error("an MSN has at most 20 characters");
    }
    engine_->SetMsns(msns);
    return "ok";
  }
  if (cmd == "restart-ms") {
    if (w.size() != 2 || !Int(w[1], 0, 3600000, &a)) return Error("usage: restart-ms N (0 to 3600000)");
    engine_->SetRestartMs(a);
    return "ok";
  }
  if (cmd == "fault") return Fault(w);
  if (cmd == "quit") {
    if (w.size() != 1) return Error("usage: quit");
    // Runs on the calling thread before the reply is returned, so the callback must not wait for
    // the reply to be delivered.
    if (on_quit_) on_quit_();
    return "ok";
  }
  return Error("unknown command '" + cmd + "'");
}

// Faults add up: the current set is read, one member changed and the set written back. After fault
// silent and then fault drop 3 both are in force, until fault none clears them.
std::string CommandExecutor::Fault(const std::vector<std::string>& w) {
  const char* usage =
      "usage: fault none|silent|drop N|late MS|status N|corrupt|truncate|garbage|xoff MS";
  if (w.size() < 2) return Error(usage);
  const std::string& kind = w[1];
  bool has_arg = kind == "drop" || kind == "late" || kind == "status" || kind == "xoff";
  // Settles the word count before w[2] is read below. An unknown kind standing alone passes this
  // test and is caught by the final else.
  if (w.size() != (has_arg ? 3u : 2u)) return Error(usage);
  long n = 0;
  if (kind == "none") {
    engine_->ClearFaults();
    return "ok";
  }
  ProtocolEngine::Faults f = engine_->GetFaults();
  if (kind == "silent") {
    f.silent = true;
  } else if (kind == "drop") {
    if (!Int(w[2], 1, 1000000, &n)) return Error("drop needs N from 1 to 1000000");
    f.drop_every = static_cast<int>(n);
  } else if (kind == "late") {
    if (!Int(w[2], 0, 3600000, &n)) return Error("late needs MS from 0 to 3600000");
    f.late_ms = n;
  } else if (kind == "status") {
    if (!Int(w[2], 0, 255, &n)) return Error("status needs N from 0 to 255");
    f.status = static_cast<int>(n);
  } else if (kind == "corrupt") {
    f.corrupt = true;
  } else if (kind == "truncate") {
    f.truncate = true;
  } else if (kind == "garbage") {
    f.garbage = true;
  } else if (kind == "xoff") {
    if (!Int(w[2], 0, 3600000, &n)) return Error("xoff needs MS from 0 to 3600000");
    // Unlike the other kinds this one is an action, not a setting: it goes to the engine at once,
    // waits like a sent message and skips SetFaults.
    ProtocolEngine::Sent sent;
    engine_->Xoff(n, &sent);
    return WaitSent(sent);
  } else {
    return Error(usage);
  }
  engine_->SetFaults(f);
  return "ok";
}

}  // namespace nb::sim
