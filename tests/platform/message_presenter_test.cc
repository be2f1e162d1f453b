#include "nbcapi/platform/message_presenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "nbcapi/common/debug_log.h"
#include "nbcapi/platform/clock.h"
#include "tests/support/dialog_thread.h"
#include "tests/support/message_capture.h"
#include "tests/support/private_world.h"
#include "tests/support/scoped_env.h"

namespace nb {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

constexpr unsigned kQuestion = kMbYesNo | kMbIconQuestion;

// NBCAPI_ANSWER for one scope (null: unset).
class ScopedAnswer : public testing::ScopedEnv {
 public:
  explicit ScopedAnswer(const char* value) : ScopedEnv("NBCAPI_ANSWER", value) {}
};

TEST(MessagePresenterTest, AnswerSequenceGivesOneAnswerPerQuestionTheLastRepeating) {
  // Case and surrounding blanks do not matter, trailing commas add no answer, and an empty
  // sequence means no. A word that is not understood also counts as no and is handed back in
  // unknown.
  struct Case {
    const char* sequence;
    std::vector<int> answers;  // for questions 0, 1, 2, 3
    const char* unknown;
  } cases[] = {
      {"", {kIdNo, kIdNo, kIdNo, kIdNo}, ""},
      {"   ", {kIdNo, kIdNo, kIdNo, kIdNo}, ""},
      {"yes", {kIdYes, kIdYes, kIdYes, kIdYes}, ""},
      {"no", {kIdNo, kIdNo, kIdNo, kIdNo}, ""},
      {"yes,no", {kIdYes, kIdNo, kIdNo, kIdNo}, ""},
      {"no, yes", {kIdNo, kIdYes, kIdYes, kIdYes}, ""},
      {" YES ,No,yEs", {kIdYes, kIdNo, kIdYes, kIdYes}, ""},
      {"yes,", {kIdYes, kIdYes, kIdYes, kIdYes}, ""},
      {"no,yes,,", {kIdNo, kIdYes, kIdYes, kIdYes}, ""},
      {"ja", {kIdNo, kIdNo, kIdNo, kIdNo}, "ja"},
  };
  for (const Case& c : cases) {
    // Questions past the end of the list get its last answer: in "no, yes" question 3 is still
    // yes.
    for (size_t i = 0; i < c.answers.size(); ++i) {
      std::string unknown;
      EXPECT_EQ(ScriptedAnswer(c.sequence, i, &unknown), c.answers[i])
          << "'" << c.sequence << "' question " << i;
      EXPECT_EQ(unknown, c.unknown) << "'" << c.sequence << "' question " << i;
    }
  }
}

TEST(MessagePresenterTest, FallbackAnswersQuestionsFromTheEnvironmentInTurn) {
  ScopedAnswer answer("no,yes");
  CaptureStderr();
  // The first question takes "no" and the second "yes"; the third finds the list used up and gets
  // "yes" again.
  EXPECT_EQ(ShowMessage("Titel", "Erste Frage", kQuestion), kIdNo);
  // A message without a question is acknowledged and uses up no answer.
  EXPECT_EQ(ShowMessage("Titel", "Nur ein Hinweis", kMbIconStop), kIdOk);
  EXPECT_EQ(ShowMessage("Titel", "Zweite Frage", kQuestion), kIdYes);
  EXPECT_EQ(ShowMessage("Titel", "Dritte Frage", kQuestion), kIdYes);
  std::string err = GetCapturedStderr();
  for (const char* text : {"Erste Frage", "Nur ein Hinweis", "Zweite Frage", "Dritte Frage"}) {
    EXPECT_NE(err.find(std::string("[Titel] ") + text), std::string::npos) << text << "\n" << err;
  }
}

TEST(MessagePresenterTest, FallbackWritesTheMessageToTheDebugLogOnce) {
  std::string path = testing::PrivateWorld::Dir("presenter") + "/debug.log";
  CDebugLog log;
  ASSERT_EQ(log.Open(path), 0);
  SetGlobalDebugLog(&log);
  ScopedAnswer answer("yes");
  CaptureStderr();
  EXPECT_EQ(ShowMessage("Titel", "Zeile 1\n\nZeile 2", kQuestion), kIdYes);
  std::string err = GetCapturedStderr();
  // The global pointer refers to a local object, so it is cleared before that object goes away.
  SetGlobalDebugLog(nullptr);
  std::ifstream in(path, std::ios::binary);
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file starts with its own path, with no line break before the first message. The message is
  // put on one line: line breaks become " / " and the empty line is dropped. Lines end in CR LF in
  // the file but in a plain LF on standard error.
  EXPECT_EQ(contents, path + "Meldung [Titel] Zeile 1 / Zeile 2\r\nAntwort: yes\r\n");
  // The log copies its lines to standard error; the presenter adds no second copy.
  EXPECT_EQ(err, "Meldung [Titel] Zeile 1 / Zeile 2\nAntwort: yes\n");
}

TEST(MessagePresenterTest, FallbackSequenceStartsAgainWhenTheVariableChanges) {
  CaptureStderr();
  {
    // The place in the sequence outlives this scope, so the next scope with the same value gets
    // the second answer, no. The question asked while the variable is unset counts as a change,
    // after which "yes,no" begins with yes again.
    ScopedAnswer answer("yes,no");
    EXPECT_EQ(ShowMessage("c", "q", kQuestion), kIdYes);
  }
  {
    ScopedAnswer answer("yes,no");  // the same value: carries on
    EXPECT_EQ(ShowMessage("c", "q", kQuestion), kIdNo);
  }
  {
    ScopedAnswer answer(nullptr);
    EXPECT_EQ(ShowMessage("c", "q", kQuestion), kIdNo);
  }
  {
    ScopedAnswer answer("yes,no");  // a new value after a change: from the start
    EXPECT_EQ(ShowMessage("c", "q", kQuestion), kIdYes);
  }
  // Ends the capture begun above; the text itself is not needed.
  GetCapturedStderr();
}

TEST(MessagePresenterTest, FallbackReportsAnUnknownAnswerWordAndTakesNo) {
  ScopedAnswer answer("vielleicht");
  CaptureStderr();
  EXPECT_EQ(ShowMessage("c", "Frage", kQuestion), kIdNo);
  std::string err = GetCapturedStderr();
  EXPECT_NE(err.find("NBCAPI_ANSWER"), std::string::npos) << err;
  EXPECT_NE(err.find("vielleicht"), std::string::npos) << err;
}

TEST(MessagePresenterTest, HookReceivesCaptionTextAndFlagsAndGivesTheAnswer) {
  std::vector<std::string> seen;
  SetMessageHook([&seen](const std::string& caption, const std::string& text, unsigned flags) {
    seen.push_back(caption + "|" + text + "|" + std::to_string(flags));
    // 42 is no regular answer; it shows that the hook's result reaches the caller unchanged.
    return flags == kQuestion ? kIdYes : 42;
  });
  ScopedAnswer answer("no");  // ignored while the hook is installed
  EXPECT_EQ(ShowMessage("Konfigurator", "Zeile 1\n\nZeile 2", kQuestion), kIdYes);
  EXPECT_EQ(ShowMessage("wioFileOpen", "x", kMbIconExclamation), 42);
  // Removed before the test ends, because the hook refers to the local vector.
  SetMessageHook(nullptr);
  CaptureStderr();
  EXPECT_EQ(ShowMessage("c", "q", kQuestion), kIdNo);  // the fallback again
  GetCapturedStderr();
  // The flags arrive as they were passed: 36 is kQuestion written in decimal.
  EXPECT_EQ(seen, (std::vector<std::string>{"Konfigurator|Zeile 1\n\nZeile 2|36",
                                            "wioFileOpen|x|48"}));
}

TEST(MessagePresenterTest, CaptureTakesPrecedenceAndAnswersFromItsScript) {
  int hook_calls = 0;
  SetMessageHook([&hook_calls](const std::string&, const std::string&, unsigned) {
    ++hook_calls;
    return kIdOk;
  });
  {
    // The script holds answers for questions only. "eins" takes yes, the stop message "zwei" takes
    // nothing and gets OK, "drei" takes no, and "vier" finds the script empty and gets no.
    testing::ScopedMessageCapture shown({kIdYes, kIdNo});
    EXPECT_EQ(ShowMessage("a", "eins", kQuestion, 10003), kIdYes);
    EXPECT_EQ(ShowMessage("b", "zwei", kMbIconStop), kIdOk);
    EXPECT_EQ(ShowMessage("c", "drei", kQuestion, 10003), kIdNo);
    EXPECT_EQ(ShowMessage("d", "vier", kQuestion), kIdNo);
    // Messages shown without a number are recorded with 0.
    EXPECT_EQ(shown.Numbers(), (std::vector<int>{10003, 0, 10003, 0}));
    std::vector<ShownMessage> m = shown.Messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[1].caption, "b");
    EXPECT_EQ(m[1].text, "zwei");
    EXPECT_EQ(m[1].flags, unsigned{kMbIconStop});
    EXPECT_EQ(m[2].answer, kIdNo);
  }
  EXPECT_EQ(hook_calls, 0);
  ShowMessage("e", "fuenf", kMbOk);  // the capture is gone: the hook again
  EXPECT_EQ(hook_calls, 1);
  SetMessageHook(nullptr);
}

TEST(MessagePresenterTest, CaptureRecordsMessagesOfOtherThreads) {
  testing::ScopedMessageCapture shown;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 25; ++i) ShowMessage("c", "t", kQuestion, 10000 + t);
    });
  }
  // Four threads with 25 messages each make 100. Waiting for a 101st below must time out, which
  // shows that none is recorded twice.
  EXPECT_TRUE(shown.WaitForCount(100, 20000));
  for (auto& th : threads) th.join();
  EXPECT_EQ(shown.Count(), 100u);
  EXPECT_FALSE(shown.WaitForCount(101, 100));
}

TEST(MessagePresenterTest, AWaitingThreadShowsTheMessagesOfOtherThreadsOneAtATime) {
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  std::vector<std::thread::id> shown_on;
  std::mutex shown_mu;
  SetMessageHook([&](const std::string&, const std::string& text, unsigned flags) {
    int now = ++inside;
    if (now > most_inside) most_inside = now;
    {
      std::lock_guard<std::mutex> lock(shown_mu);
      shown_on.push_back(std::this_thread::get_id());
    }
    // Keeps the hook busy for a while, so that a second call running at the same time would show
    // in most_inside.
    Clock::SleepMs(5);
    --inside;
    return IsQuestion(flags) ? (text == "ja" ? kIdYes : kIdNo) : kIdOk;
  });
  std::atomic<int> answered{0};
  std::atomic<bool> answers_right{true};
  std::atomic<bool> serving{false};  // set by the first look at `done`, inside the wait
  std::vector<std::thread> raisers;
  for (int t = 0; t < 3; ++t) {
    raisers.emplace_back([&, t] {
      while (!serving) std::this_thread::yield();
      for (int i = 0; i < 5; ++i) {
        // Threads alternate between the two answers in different phase, so an answer delivered to
        // the wrong thread can be noticed.
        const bool yes = (t + i) % 2 == 0;
        int a = ShowMessage("c", yes ? "ja" : "nein", kQuestion);
        if (a != (yes ? kIdYes : kIdNo)) answers_right = false;
        ++answered;
      }
    });
  }
  EXPECT_TRUE(WaitServingMessages(
      [&] {
        serving = true;
        return answered.load() == 15;
      },
      20000));
  for (auto& r : raisers) r.join();
  SetMessageHook(nullptr);
  EXPECT_TRUE(answers_right);
  EXPECT_EQ(most_inside.load(), 1);
  std::lock_guard<std::mutex> lock(shown_mu);
  // All 3 * 5 messages must have been shown on the thread that waited.
  EXPECT_EQ(shown_on, std::vector<std::thread::id>(15, std::this_thread::get_id()));
}

// While the dialog thread is inside the library, another thread's message
// waits for it, even when a third thread serves meanwhile (its hook call
// would wait for the dialog thread): shown as the entry point ends.
TEST(MessagePresenterTest, DialogThreadInsideShowsOtherThreadsMessagesWhenItLeaves) {
  testing::DialogThread edt;
  std::atomic<int> answer{0};
  std::thread raiser, server;
  edt.RunEntry([&] {
    raiser = std::thread([&] { answer = ShowMessage("c", "kept", kMbYesNo); });
    server = std::thread([] { WaitServingMessages(nullptr, 300); });
    server.join();
    EXPECT_EQ(answer.load(), 0) << "not shown while the entry point works";
  });
  raiser.join();
  EXPECT_EQ(edt.Deadlocks(), 0);
  EXPECT_EQ(edt.Shown(), std::vector<std::string>{"kept"});
  EXPECT_EQ(answer.load(), kIdNo);
  // Outside the library the hook gets it on the raising thread, as ever.
  std::thread([] { ShowMessage("c", "outside", kMbOk); }).join();
  EXPECT_EQ(edt.Shown(), (std::vector<std::string>{"kept", "outside"}));
  EXPECT_EQ(edt.Deadlocks(), 0);
}

TEST(MessagePresenterTest, WaitServingMessagesEndsAtItsTimeOrWhenDone) {
  int64_t start = Clock::NowMs();
  // With no condition given, only the time can end the wait.
  EXPECT_FALSE(WaitServingMessages(nullptr, 200));
  EXPECT_GE(Clock::NowMs() - start, 200);
  int calls = 0;
  // -1 sets no time limit. The condition turns true on its third call and must not be called again
  // after that.
  EXPECT_TRUE(WaitServingMessages([&] { return ++calls == 3; }, -1));
  EXPECT_EQ(calls, 3);
  // Without a waiting thread a message is shown on its own thread, as ever.
  std::thread::id shown_on;
  SetMessageHook([&](const std::string&, const std::string&, unsigned) {
    shown_on = std::this_thread::get_id();
    return kIdOk;
  });
  std::thread other([] { ShowMessage("c", "t", kMbOk); });
  // Taken before the join, since a joined thread no longer has an id.
  std::thread::id other_id = other.get_id();
  other.join();
  SetMessageHook(nullptr);
  EXPECT_EQ(shown_on, other_id);
}

}  // namespace
}  // namespace nb
