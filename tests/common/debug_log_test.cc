/*
 * Checks the debug log by writing to files in a private folder and comparing both the file and the
 * captured stderr byte for byte. A written line goes to the file with CR LF and to stderr with LF
 * alone, and the file begins with its own path, with no line break after it. The first tests cover
 * a single CDebugLog: reopening, literal text, failed opens and the length limit. The later ones
 * go through the global pointer used by NbLog and NbLogText, first from one thread, then from many
 * at once.
 */
#include "nbcapi/common/debug_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/private_world.h"

namespace nb {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

std::string ReadFile(const std::string& path) {
  // Binary mode keeps each CR, which the comparisons depend on. A file that cannot be opened reads
  // as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

void WriteFile(const std::string& path, const std::string& contents) {
  // The temporary stream is closed at the end of this statement, so the contents are in the file
  // before a test opens the log on it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

// Splits at LF; each piece keeps what came before the LF (a CR included).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  // A final LF adds no empty piece at the end, so the number of pieces equals the number of
  // complete lines; text after the last LF would count as one more.
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

class DebugLogTest : public ::testing::Test {
 protected:
  // The folder takes the name of the running test, so tests that use the same file name do not
  // meet in one file.
  std::string dir_ = testing::PrivateWorld::Dir(
      std::string("log-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(DebugLogTest, NewFileHoldsItsPathThenEachLineWithCrLf) {
  std::string path = dir_ + "/debug.log";
  CDebugLog log;
  ASSERT_EQ(log.Open(path), 0);
  CaptureStderr();
  log.Write("Java_NbCapi_InitPort(%ld) f\xC3\xBCr %s", 2L, "Merak Duo SE");
  log.Write("Schreibe Registry %ld", 0L);
  std::string err = GetCapturedStderr();
  // The first line follows the path directly, since the path is written without a line ending.
  EXPECT_EQ(ReadFile(path), path +
                                "Java_NbCapi_InitPort(2) f\xC3\xBCr Merak Duo SE\r\n"
                                "Schreibe Registry 0\r\n");
  EXPECT_EQ(err,
            "Java_NbCapi_InitPort(2) f\xC3\xBCr Merak Duo SE\n"
            "Schreibe Registry 0\n");
}

TEST_F(DebugLogTest, EveryReopenWritesThePathOverTheFirstBytesAndKeepsTheRest) {
  std::string path = dir_ + "/old.log";
  // The old text is 20 bytes longer than the path, so the part that has to survive the overwrite
  // can be seen.
  std::string old_text(path.size() + 20, 'x');
  old_text += "\r\n";
  WriteFile(path, old_text);
  CDebugLog log;
  ASSERT_EQ(log.Open(path), 0);
  CaptureStderr();
  log.Write("eins");
  log.Close();
  // Close does not end logging: this line still reaches the file, through a reopen that writes the
  // path over the same first bytes again.
  log.Write("zwei");
  GetCapturedStderr();
  // The path replaces the first path.size() bytes; nothing is cut off.
  EXPECT_EQ(ReadFile(path), path + std::string(20, 'x') + "\r\neins\r\nzwei\r\n");
}

TEST_F(DebugLogTest, ArgumentsArePrintedLiterallyNotAsFormats) {
  std::string path = dir_ + "/percent.log";
  CDebugLog log;
  ASSERT_EQ(log.Open(path), 0);
  CaptureStderr();
  // The argument is full of conversions itself; a second formatting pass over the finished text
  // would try to read arguments that were never given.
  log.Write("Anruf von %s", "100%s %d %n");
  // WriteText does no formatting at all, so even %% stays as two characters.
  ASSERT_TRUE(log.WriteText("Text mit %s und %%"));
  std::string err = GetCapturedStderr();
  EXPECT_EQ(ReadFile(path), path + "Anruf von 100%s %d %n\r\nText mit %s und %%\r\n");
  EXPECT_EQ(err, "Anruf von 100%s %d %n\nText mit %s und %%\n");
}

TEST_F(DebugLogTest, WithoutASuccessfulOpenNothingIsWrittenAnywhere) {
  std::string missing_dir_path = dir_ + "/no/such/folder/debug.log";
  std::string fifo = dir_ + "/fifo";
  // Opening a pipe for writing without blocking fails with ENXIO while nobody reads it; a blocking
  // open would hang the test here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    bool open;
    std::string path;
    int error;
  } cases[] = {
      {"never opened", false, "", 0},
      {"open in a missing folder", true, missing_dir_path, ENOENT},
      {"open of a folder", true, dir_, EISDIR},
      {"open of an empty path", true, "", ENOENT},
      {"open of a pipe nobody reads", true, fifo, ENXIO},
  };
  for (const Case& c : cases) {
    CDebugLog log;
    if (c.open) {
      EXPECT_EQ(log.Open(c.path), c.error) << c.name;
    }
    CaptureStderr();
    log.Write("Zeile %d", 1);
    EXPECT_FALSE(log.WriteText("Zeile 2")) << c.name;
    EXPECT_EQ(GetCapturedStderr(), "") << c.name;
  }
  // The failed open must not have created the missing folders or the file either.
  EXPECT_FALSE(Exists(missing_dir_path));
}

TEST_F(DebugLogTest, AFailedReopenKeepsThePathOfTheLastGoodOpen) {
  std::string good = dir_ + "/good.log";
  CDebugLog log;
  ASSERT_EQ(log.Open(good), 0);
  EXPECT_EQ(log.Open(dir_ + "/missing/x.log"), ENOENT);
  CaptureStderr();
  // The failed Open has not replaced the remembered path, so this line goes to good.log.
  log.Write("weiter");
  GetCapturedStderr();
  EXPECT_EQ(ReadFile(good), good + "weiter\r\n");
}

TEST_F(DebugLogTest, LongTextIsCutTo997BytesOnACharacterBoundary) {
  const std::string umlaut = "\xC3\xA4";  // two bytes
  struct Case {
    const char* name;
    std::string text;
    std::string written;
  } cases[] = {
      {"exactly 997", std::string(997, 'a'), std::string(997, 'a')},
      {"998", std::string(998, 'b'), std::string(997, 'b')},
      {"5000", std::string(5000, 'c'), std::string(997, 'c')},
      {"two-byte character across the limit", std::string(996, 'd') + umlaut + "e",
       std::string(996, 'd')},
      {"two-byte character ending at the limit", std::string(995, 'f') + umlaut + "g",
       std::string(995, 'f') + umlaut},
  };
  for (const Case& c : cases) {
    std::string path = dir_ + "/" + c.name + ".log";
    for (bool literal : {false, true}) {
      // Opening keeps what a file already holds, so the second pass needs the file of the first
      // one removed.
      std::remove(path.c_str());
      CDebugLog log;
      ASSERT_EQ(log.Open(path), 0);
      CaptureStderr();
      if (literal) {
        log.WriteText(c.text);
      } else {
        log.Write("%s", c.text.c_str());
      }
      std::string err = GetCapturedStderr();
      EXPECT_EQ(ReadFile(path), path + c.written + "\r\n") << c.name << " literal " << literal;
      EXPECT_EQ(err, c.written + "\n") << c.name << " literal " << literal;
    }
  }
}

TEST_F(DebugLogTest, GlobalLogWritesOnlyWhileSet) {
  std::string path = dir_ + "/global.log";
  CaptureStderr();
  NbLog("vorher %d", 1);
  {
    CDebugLog log;
    ASSERT_EQ(log.Open(path), 0);
    SetGlobalDebugLog(&log);
    NbLog("Java_NbCapi_Exit()");
    EXPECT_TRUE(NbLogText("100%"));
    SetGlobalDebugLog(nullptr);
    NbLog("nach dem Loeschen");
    // Set again on purpose, so that the object is destroyed while it is still the global log.
    SetGlobalDebugLog(&log);
  }  // destroying the global object clears the global pointer
  NbLog("nach dem Zerstoeren");
  EXPECT_FALSE(NbLogText("nichts"));
  EXPECT_EQ(GetCapturedStderr(), "Java_NbCapi_Exit()\n100%\n");
  EXPECT_EQ(ReadFile(path), path + "Java_NbCapi_Exit()\r\n100%\r\n");
}

// A line written by thread t as its line i: "T<t> L<i> " and a run of letters
// whose length and letter depend on both, so a mixed line cannot look whole.
std::string ThreadLine(int t, int i) {
  std::string line = "T" + std::to_string(t) + " L" + std::to_string(i) + " ";
  line.append(static_cast<size_t>(20 + (t * 37 + i * 11) % 300), static_cast<char>('a' + t));
  return line;
}

// Checks that `lines` (file lines with CR, or stderr lines without) are all
// whole lines of ThreadLine and that each thread's lines come in order.
void ExpectWholeLinesInOrder(const std::vector<std::string>& lines, const char* ending,
                             int threads, int per_thread, const char* what) {
  // The line number expected next from each thread; a thread not seen yet starts at 0.
  std::map<int, int> next;
  size_t bad = 0;
  for (const std::string& raw : lines) {
    int t = -1, i = -1;
    // The range of t is checked before ThreadLine builds the expected line from it. Comparing the
    // whole text finds a mixed line even if its start still parses.
    if (std::sscanf(raw.c_str(), "T%d L%d ", &t, &i) != 2 || t < 0 || t >= threads ||
        raw != ThreadLine(t, i) + ending || i != next[t]) {
      // After a lost line the rest of that thread's lines count as bad too, because next no longer
      // moves on. Only the first three are printed, to keep the output short.
      if (++bad <= 3) ADD_FAILURE() << what << ": mixed or lost line: " << raw.substr(0, 60);
      continue;
    }
    next[t] = i + 1;
  }
  EXPECT_EQ(bad, 0u) << what;
  for (int t = 0; t < threads; ++t) EXPECT_EQ(next[t], per_thread) << what << " thread " << t;
}

TEST_F(DebugLogTest, LinesOfManyThreadsNeverMix) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  std::string path = dir_ + "/threads.log";
  CDebugLog log;
  ASSERT_EQ(log.Open(path), 0);
  SetGlobalDebugLog(&log);
  CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value, because the loop changes it while the threads are already running.
    threads.emplace_back([t, &log] {
      for (int i = 0; i < kLines; ++i) {
        // Half through the global log, half directly, with and without format.
        if (i % 2 == 0) {
          NbLog("%s", ThreadLine(t, i).c_str());
        } else {
          log.WriteText(ThreadLine(t, i));
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  // Read only after all threads have been joined; a line written later would be missing from the
  // captured text.
  std::string err = GetCapturedStderr();
  SetGlobalDebugLog(nullptr);

  std::string contents = ReadFile(path);
  ASSERT_EQ(contents.compare(0, path.size(), path), 0);
  std::vector<std::string> lines = Lines(contents.substr(path.size()));
  // 8 threads with 200 lines each make 1600, whichever of the two ways a line took.
  ASSERT_EQ(lines.size(), size_t{kThreads * kLines});
  ExpectWholeLinesInOrder(lines, "\r", kThreads, kLines, "file");
  ExpectWholeLinesInOrder(Lines(err), "", kThreads, kLines, "stderr");
}

TEST_F(DebugLogTest, NbLogIsSafeWhileTheGlobalLogIsReplacedAndDestroyed) {
  constexpr int kWriters = 4;
  constexpr int kRounds = 60;
  std::atomic<bool> stop{false};
  std::atomic<int> counters[kWriters] = {};
  CaptureStderr();
  std::vector<std::thread> writers;
  for (int t = 0; t < kWriters; ++t) {
    writers.emplace_back([t, &stop, &counters] {
      while (!stop.load()) {
        // The number goes up even when no global log is set and the line is dropped. The files
        // therefore have gaps, and the check at the end looks at whole lines only, not at their
        // order.
        int i = counters[t].fetch_add(1);
        NbLog("%s", ThreadLine(t, i).c_str());
      }
    });
  }
  std::vector<std::string> paths;
  for (int round = 0; round < kRounds; ++round) {
    std::string path = dir_ + "/round" + std::to_string(round) + ".log";
    paths.push_back(path);
    auto log = std::make_unique<CDebugLog>();
    ASSERT_EQ(log->Open(path), 0);
    SetGlobalDebugLog(log.get());
    // Gives the writers a chance to use this log but does not promise it, so a file may hold
    // nothing but its path.
    std::this_thread::yield();
    // Even rounds take the log out of use before destroying it; odd rounds leave that to the
    // destructor, while writers may be in the middle of a call.
    if (round % 2 == 0) SetGlobalDebugLog(nullptr);
    log.reset();  // odd rounds: destroyed while still the global log
  }
  stop = true;
  for (auto& th : writers) th.join();
  // Ends the capture; the text is not checked, as how much was written depends on timing.
  GetCapturedStderr();
  // Every file holds its path and whole lines only.
  for (const std::string& path : paths) {
    std::string contents = ReadFile(path);
    ASSERT_EQ(contents.compare(0, path.size(), path), 0) << path;
    for (const std::string& line : Lines(contents.substr(path.size()))) {
      int t = -1, i = -1;
      ASSERT_EQ(std::sscanf(line.c_str(), "T%d L%d ", &t, &i), 2) << path << ": " << line;
      ASSERT_TRUE(t >= 0 && t < kWriters) << line;
      EXPECT_EQ(line, ThreadLine(t, i) + "\r") << path;
    }
  }
}

}  // namespace
}  // namespace nb
