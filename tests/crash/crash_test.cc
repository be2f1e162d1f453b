// Kills a writer (crash_child) with SIGKILL at random moments while it
// writes the settings file, the per-user hive, appends to a call table,
// packs a call table or saves an LCR source, and checks after every kill
// that the file is readable, holds either the content of the last write
// reported as done or of the one in progress, and that no reported record
// is missing.
//
// NB_CRASH_KILLS (default 20) kills per kind, NB_CRASH_SEED (default 12)
// seeds the kill moments. The test prints one line of figures per kind.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "nbcapi/calldata/incoming_call_list.h"
#include "nbcapi/config/settings.h"
#include "nbcapi/lcr/lcr_source.h"
#include "nbcapi/platform/file_io.h"
#include "nbcapi/platform/hive_format.h"
#include "nbcapi/platform/registry_hive.h"
#include "tests/crash/crash_kinds.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// One run of the writer: started, killed after `delay_us` past its first
// report, reaped. `reports` holds every number it reported.
struct WriterRun {
  std::vector<long> reports;
  bool ready = false;
  bool killed = false;  // ended by our SIGKILL, not on its own
};

WriterRun KillWriterAt(const std::string& kind, const std::string& dir, const std::string& extra,
                 long delay_us) {
  WriterRun run;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 3);  // dup2 clears close-on-exec on the copy
    std::vector<const char*> argv = {CRASH_CHILD_PATH, kind.c_str(), dir.c_str()};
    if (!extra.empty()) argv.push_back(extra.c_str());
    argv.push_back(nullptr);
    execv(CRASH_CHILD_PATH, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(fds[1]);
  std::string buffer;
  auto drain = [&](int timeout_ms) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char chunk[4096];
    ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
    return true;
  };
  // The first report: the starting content is in place.
  while (buffer.find('\n') == std::string::npos && drain(10000)) {
  }
  run.ready = buffer.find('\n') != std::string::npos;
  if (run.ready) {
    // The kill moment is a random real delay, not a time-out: no time scale.
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
  }
  run.killed = kill(pid, SIGKILL) == 0;
  int status = 0;
  waitpid(pid, &status, 0);
  run.killed = run.killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  while (drain(0)) {
  }
  close(fds[0]);
  size_t start = 0;
  for (size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1) {
    run.reports.push_back(std::atol(buffer.substr(start, end - start).c_str()));
  }
  return run;
}

// How the file stood after one kill.
enum class Outcome { kOld, kNew, kBad };

struct Figures {
  int kills = 0, old_content = 0, new_content = 0, bad = 0;
  long writes = 0;
  void Count(Outcome o) {
    ++kills;
    (o == Outcome::kOld ? old_content : o == Outcome::kNew ? new_content : bad)++;
  }
  void Print(const char* kind) const {
    std::printf("crash %-8s kills %4d  writes done %7ld  old content %4d  new content %4d  bad %d\n",
                kind, kills, writes, old_content, new_content, bad);
  }
};

// The numbers of every call in the table, listed in key order; `*count` the
// record count; false when the table cannot be opened.
bool ListNumbers(const std::string& path, std::vector<long>* numbers, int32_t* count) {
  if (!PathExists(path)) return false;
  CIncomingCallList list;
  if (!list.Open(path)) return false;
  CIncomingCall call;
  for (int32_t r = list.First(&call); r != 0; r = list.Next(&call)) {
    numbers->push_back(std::atol(call.number.c_str()));
  }
  *count = list.Count();
  return true;
}

class CrashTest : public ::testing::Test {
 protected:
  int kills_ = EnvInt("NB_CRASH_KILLS", 20);
  std::mt19937 rng_{static_cast<unsigned>(EnvInt("NB_CRASH_SEED", 12))};
  long Delay() { return std::uniform_int_distribution<long>(0, 20000)(rng_); }
};

TEST_F(CrashTest, SettingsFileHoldsTheOldOrTheNewContent) {
  const std::string dir = testing::PrivateWorld::Dir("crash_settings");
  const std::string path = dir + "/" + crash::kSettingsFile;
  Figures f;
  for (int k = 0; k < kills_; ++k) {
    WriterRun run = KillWriterAt("settings", dir, "", Delay());
    ASSERT_TRUE(run.ready && run.killed) << "kill " << k;
    const long last = run.reports.back();
    f.writes += last + 1;
    CSettings read("49", nullptr);
    read.Files.Configuration = path;
    bool ok = PathExists(path) && read.LeseDatei() && read.General.Name == read.General.Company;
    Outcome o = !ok ? Outcome::kBad
                : read.General.Name == crash::SettingsText(last)     ? Outcome::kOld
                : read.General.Name == crash::SettingsText(last + 1) ? Outcome::kNew
                                                                     : Outcome::kBad;
    EXPECT_NE(o, Outcome::kBad) << "kill " << k << ": last reported " << last << ", file holds \""
                                << read.General.Name << "\"";
    f.Count(o);
  }
  f.Print("settings");
}

TEST_F(CrashTest, HiveHoldsTheOldOrTheNewBatch) {
  const std::string hive = HivePath(HiveRoot::kCurrentUser);
  const std::string folder = DirName(hive);
  Figures f;
  for (int k = 0; k < kills_; ++k) {
    WriterRun run = KillWriterAt("hive", folder, "", Delay());
    ASSERT_TRUE(run.ready && run.killed) << "kill " << k;
    const long last = run.reports.back();
    f.writes += last + 1;
    std::string text, error;
    HiveKey root;
    std::string counter, check;
    if (ReadWholeFile(hive, &text) == 0 && ParseHive(text, "HKEY_CURRENT_USER", &root, &error)) {
      HiveKey* key = root.Find("Software");
      key = key ? key->Find("Kemlo") : nullptr;
      key = key ? key->Find("Crash") : nullptr;
      if (key && key->values.count("counter") && key->values.count("check")) {
        counter = key->values["counter"].data;
        check = key->values["check"].data;
      }
    }
    auto text_of = [](long n) { return std::to_string(n) + std::string(1, '\0'); };
    Outcome o = counter != check           ? Outcome::kBad
                : counter == text_of(last)     ? Outcome::kOld
                : counter == text_of(last + 1) ? Outcome::kNew
                                               : Outcome::kBad;
    EXPECT_NE(o, Outcome::kBad) << "kill " << k << ": last reported " << last << ", " << error;
    f.Count(o);
  }
  // A hive that could not be parsed would have been put aside.
  DIR* d = opendir(folder.c_str());
  ASSERT_NE(d, nullptr);
  for (dirent* e; (e = readdir(d)) != nullptr;) {
    EXPECT_EQ(std::string(e->d_name).find(".bad-"), std::string::npos) << e->d_name;
  }
  closedir(d);
  f.Print("hive");
}

TEST_F(CrashTest, AppendedCallsReportedAsWrittenAreAllThere) {
  const std::string dir = testing::PrivateWorld::Dir("crash_append");
  const std::string path = dir + "/" + crash::kTableFile;
  std::set<long> required, allowed;
  Figures f;
  for (int k = 0; k < kills_; ++k) {
    // Each run numbers its calls from its own base, so runs never collide.
    const long base = 1000000L * (k + 1);
    WriterRun run = KillWriterAt("append", dir, std::to_string(base), Delay());
    ASSERT_TRUE(run.ready && run.killed) << "kill " << k;
    const long last = run.reports.back();
    f.writes += last;
    for (long n = 1; n <= last; ++n) required.insert(base + n), allowed.insert(base + n);
    allowed.insert(base + last + 1);  // in progress at the kill
    std::vector<long> numbers;
    int32_t count = 0;
    bool ok = ListNumbers(path, &numbers, &count);
    std::set<long> found(numbers.begin(), numbers.end());
    bool complete = std::includes(found.begin(), found.end(), required.begin(), required.end());
    bool nothing_else = std::includes(allowed.begin(), allowed.end(), found.begin(), found.end());
    bool unique = found.size() == numbers.size() && count == static_cast<int32_t>(numbers.size());
    Outcome o = !(ok && complete && nothing_else && unique) ? Outcome::kBad
                : found.count(base + last + 1)               ? Outcome::kNew
                                                             : Outcome::kOld;
    EXPECT_NE(o, Outcome::kBad) << "kill " << k << ": opened " << ok << " complete " << complete
                                << " nothing else " << nothing_else << " unique " << unique
                                << " (" << numbers.size() << " listed, count " << count << ")";
    if (o == Outcome::kNew) required.insert(base + last + 1);
    f.Count(o);
  }
  f.Print("append");
}

TEST_F(CrashTest, PackedTableHoldsTheOldOrTheNewRecords) {
  Figures f;
  for (int k = 0; k < kills_; ++k) {
    const std::string dir = testing::PrivateWorld::Dir("crash_pack_" + std::to_string(k));
    const std::string path = dir + "/" + crash::kTableFile;
    WriterRun run = KillWriterAt("pack", dir, "", Delay());
    ASSERT_TRUE(run.ready && run.killed) << "kill " << k;
    const long last = run.reports.back();
    f.writes += last;
    // Write n leaves n+1..n+W; write n+1 (cut) adds n+1+W, then drops n+1.
    std::vector<long> numbers;
    int32_t count = 0;
    bool ok = ListNumbers(path, &numbers, &count);
    std::set<long> found(numbers.begin(), numbers.end());
    bool unique = found.size() == numbers.size() && count == static_cast<int32_t>(numbers.size());
    bool in_range = !found.empty() && *found.begin() >= last + 1 &&
                    *found.rbegin() <= last + 1 + crash::kPackWindow;
    bool complete = true;
    for (long n = last + 2; n <= last + crash::kPackWindow; ++n) complete &= found.count(n) == 1;
    Outcome o = !(ok && unique && in_range && complete) ? Outcome::kBad
                : found.count(last + 1)                  ? Outcome::kOld
                                                         : Outcome::kNew;
    EXPECT_NE(o, Outcome::kBad) << "kill " << k << ": last reported " << last << ", opened " << ok
                                << " unique " << unique << " in range " << in_range
                                << " complete " << complete;
    f.Count(o);
    // The library goes on with the table after the crash.
    CIncomingCallList list;
    ASSERT_TRUE(list.Open(path)) << "kill " << k;
    CIncomingCall call;
    call.number = "7";
    EXPECT_TRUE(list.Add(call)) << "kill " << k;
    EXPECT_EQ(list.Count(), count + 1) << "kill " << k;
  }
  f.Print("pack");
}

TEST_F(CrashTest, LcrSourceHoldsTheOldOrTheNewSave) {
  const std::string dir = testing::PrivateWorld::Dir("crash_lcr");
  const std::string path = dir + "/" + crash::kLcrFile;
  Figures f;
  for (int k = 0; k < kills_; ++k) {
    WriterRun run = KillWriterAt("lcr", dir, "", Delay());
    ASSERT_TRUE(run.ready && run.killed) << "kill " << k;
    const long last = run.reports.back();
    f.writes += last + 1;
    CLcrSource read;
    bool ok = read.Load(path) && read.Areas().size() == 60;
    long which = -1;
    for (long n : {last, last + 1}) {
      if (ok && read.Name() == crash::LcrName(n)) which = n;
    }
    for (const auto& area : read.Areas()) ok &= area.name == crash::LcrAreaName(which);
    Outcome o = !ok || which < 0 ? Outcome::kBad : which == last ? Outcome::kOld : Outcome::kNew;
    EXPECT_NE(o, Outcome::kBad) << "kill " << k << ": last reported " << last << ", name \""
                                << read.Name() << "\", " << read.Areas().size() << " areas";
    f.Count(o);
  }
  f.Print("lcr");
}

}  // namespace
}  // namespace nb
