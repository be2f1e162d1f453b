// The update procedure's steps, results and messages over a scripted port.
// (The same procedure against the simulated device is tested beside it.)
#include "nbcapi/update/update_thread.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <mutex>

#include "nbcapi/common/messages.h"
#include "nbcapi/platform/clock.h"
#include "tests/support/message_capture.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

using Bytes = std::vector<uint8_t>;

// A port whose answers come from a script; it writes down every call.
class ScriptedPort : public UpdatePort {
 public:
  // Selects the path under test: with false the worker announces with InitUpdate, with true it
  // uses InitUpdateQuiet and rebuilds the link around restarts.
  bool capi = false;
  std::deque<bool> init_answers;  // empty: true
  int refuse_line = -1;           // index of the record that is refused
  std::deque<bool> wait_answers;  // empty: wait_default
  bool wait_default = true;
  bool reset_ok = true;
  std::deque<bool> identify_answers;  // empty: identify_default
  bool identify_default = true;
  bool capi_back = true, register_ok = true, channel_ok = true, bluetooth = false;

  std::vector<std::string> Calls() {
    // The worker appends while the test may be reading, so the list is copied under the lock.
    std::lock_guard<std::mutex> lock(mu_);
    return calls_;
  }
  std::vector<Bytes> Records() {
    std::lock_guard<std::mutex> lock(mu_);
    return records_;
  }
  int64_t TimeOf(const std::string& call, int nth = 0) {
    std::lock_guard<std::mutex> lock(mu_);
    for (size_t i = 0; i < calls_.size(); ++i) {
      // nth counts down only on a match, because && skips its right side otherwise. It starts at
      // 0, so TimeOf("UpdateLine", 2) is the time of the third record; -1 means there was no such
      // call.
      if (calls_[i] == call && nth-- == 0) return times_[i];
    }
    return -1;
  }

  Event* gate = nullptr;  // when set, the worker's first step waits for it
  // This query and IsBluetooth leave no entry, so the expected call lists begin with the
  // announcement.
  bool IsCapiMode() override {
    if (gate != nullptr) gate->Wait(-1);
    return capi;
  }
  bool InitUpdate(uint8_t type) override {
    // Next is evaluated as an argument and has released the lock before Note takes it. Calling it
    // with the lock held would block, since std::mutex cannot be locked twice by one thread.
    return Note("InitUpdate " + std::to_string(type), Next(&init_answers, true));
  }
  bool InitUpdateQuiet(uint8_t type) override {
    return Note("InitUpdateQuiet " + std::to_string(type), Next(&init_answers, true));
  }
  bool UpdateLine(const uint8_t* record, size_t length) override {
    std::lock_guard<std::mutex> lock(mu_);
    // Compared before the record is stored, so the size is this record's index from 0. A refused
    // record is stored and listed as well.
    bool ok = static_cast<int>(records_.size()) != refuse_line;
    records_.emplace_back(record, record + length);
    // Add and not Note, because the lock is already held here.
    Add("UpdateLine");
    return ok;
  }
  bool ResetController() override { return Note("ResetController", reset_ok); }
  bool WaitForDevice() override { return Note("WaitForDevice", Next(&wait_answers, wait_default)); }
  bool Identify() override {
    // The pause comes before the entry, so the noted time is the end of the identification; tests
    // that measure from its start subtract 500.
    Clock::SleepMs(500);  // an identification takes its time-out when unanswered
    return Note("Identify", Next(&identify_answers, identify_default));
  }
  bool IsBluetooth() override { return bluetooth; }
  void ShutDownChannel() override { Note("ShutDownChannel", true); }
  void StopCapi() override { Note("StopCapi", true); }
  bool WaitForCapi() override { return Note("WaitForCapi", capi_back); }
  bool RegisterCapi() override { return Note("RegisterCapi", register_ok); }
  bool OpenWithRetry() override { return Note("OpenWithRetry", channel_ok); }

 private:
  bool Next(std::deque<bool>* answers, bool fallback) {
    std::lock_guard<std::mutex> lock(mu_);
    // Scripted answers are used up in order, then the fallback applies for the rest of the run.
    if (answers->empty()) return fallback;
    bool a = answers->front();
    answers->pop_front();
    return a;
  }
  // Needs mu_ held by the caller. Both lists grow together, so an index in calls_ finds its time
  // in times_.
  void Add(const std::string& call) {
    calls_.push_back(call);
    times_.push_back(Clock::NowMs());
  }
  bool Note(const std::string& call, bool result) {
    std::lock_guard<std::mutex> lock(mu_);
    Add(call);
    return result;
  }
  std::mutex mu_;
  std::vector<std::string> calls_;
  std::vector<int64_t> times_;
  std::vector<Bytes> records_;
};

std::string HexRecord(uint16_t address, const Bytes& data) {
  Bytes bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                 static_cast<uint8_t>(address), 0};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  std::string text = ":";
  char hex[3];
  for (uint8_t b : bytes) {
    sum += b;
    std::snprintf(hex, sizeof hex, "%02X", b);
    text += hex;
  }
  // The outer % 256 keeps the value within two digits when the sum is a multiple of 256. For 3
  // bytes 1, 2, 3 at address 0 the sum is 9 and the checksum F7.
  std::snprintf(hex, sizeof hex, "%02X", (256 - sum % 256) % 256);
  return text + hex + "\r\n";
}

// Block 1: two records; block 2: `last_records` records of 255 data bytes.
std::string TwoBlockFile(int last_records) {
  std::string path = testing::PrivateWorld::Dir("update_thread") + "/fw.hex";
  std::ofstream out(path, std::ios::binary);
  out << ";Merak Duo SE\r\n;290332\r\n" << HexRecord(0x0000, {1, 2, 3}) << HexRecord(0x0003, {4})
      << ";block\r\n";
  // Each of these records is 259 bytes in binary, so the count sets the length of the last block
  // and with it the restart wait. One record gives 259 bytes, 254 give 65786.
  for (int r = 0; r < last_records; ++r) {
    out << HexRecord(static_cast<uint16_t>(0x100 + r), Bytes(255, static_cast<uint8_t>(r)));
  }
  out << ";block\r\n";
  return path;
}

// The checks here do not stop the test, because a function that returns a value cannot use the
// ASSERT forms.
int RunToEnd(CUpdateThread* worker) {
  EXPECT_TRUE(worker->Start());
  EXPECT_TRUE(worker->Join(200000));
  EXPECT_FALSE(worker->IsRunning());
  return worker->GetResult();
}

class UpdateThreadTest : public ::testing::Test {
 protected:
  // Time runs twenty times faster: a wait of 8 seconds takes 0.4 seconds. NowMs is compared with
  // unscaled figures throughout, so limits are written in the procedure's own milliseconds.
  void SetUp() override { Clock::SetScaleForTesting(0.05); }
  void TearDown() override { Clock::SetScaleForTesting(0); }
};

TEST_F(UpdateThreadTest, SerialTwoBlocksInOrderThenRestart) {
  ScriptedPort port;
  testing::ScopedMessageCapture shown;
  CUpdateThread worker(TwoBlockFile(1), CUpdateThread::kFirmware, &port);
  EXPECT_EQ(RunToEnd(&worker), CUpdateThread::kSuccess);
  // Between blocks the worker waits for the device and announces again. After the last block it
  // waits out the restart and identifies the device instead.
  std::vector<std::string> want = {"InitUpdate 1", "UpdateLine", "UpdateLine", "WaitForDevice",
                                   "InitUpdate 1", "UpdateLine", "Identify"};
  EXPECT_EQ(port.Calls(), want);
  ASSERT_EQ(port.Records().size(), 3u);
  // Records reach the port in binary, header and data, without the checksum from the file.
  EXPECT_EQ(port.Records()[0], (Bytes{3, 0x00, 0x00, 0, 1, 2, 3}));
  EXPECT_EQ(port.Records()[1], (Bytes{1, 0x00, 0x03, 0, 4}));
  EXPECT_EQ(port.Records()[2].size(), 259u);
  EXPECT_EQ(shown.Count(), 0u);
  // Restart wait of block 2 (259 bytes): 8 s between the last record and
  // the identification (less the identification's own 0.5 s).
  int64_t waited = port.TimeOf("Identify") - 500 - port.TimeOf("UpdateLine", 2);
  EXPECT_GE(waited, 8000 - 100);
  EXPECT_LT(waited, 8000 + 3000);
  // Progress counts over the whole file: two records of block 1 and one of block 2.
  EXPECT_EQ(worker.GetProgress().records_sent, 3);
  EXPECT_EQ(worker.GetProgress().records_total, 3);
}

TEST_F(UpdateThreadTest, SerialFailures) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the scripts capture nothing and work only on the
    // port passed in.
    void (*script)(ScriptedPort*);
    int result;
    std::vector<int> messages;
    int lines;
    bool reset;
  } cases[] = {
      {"announcement refused", [](ScriptedPort* p) { p->init_answers = {false}; }, 0, {}, 0,
       false},
      {"last record refused", [](ScriptedPort* p) { p->refuse_line = 1; }, 0, {}, 2, true},
      {"device silent after block 1, reset works",
       [](ScriptedPort* p) { p->wait_answers = {false}; }, 0, {}, 2, true},
      {"device silent after block 1, reset fails",
       [](ScriptedPort* p) {
         // The one scripted answer is for the wait after block 1, so two records have been sent.
         // The reset then fails as well, which is what brings up message 10405.
         p->wait_answers = {false};
         p->reset_ok = false;
       },
       0, {10405}, 2, true},
      {"never answers after the restart, reset fails",
       [](ScriptedPort* p) {
         p->identify_default = false;
         // The first answer lets block 1 pass, the second fails the wait that follows the
         // unanswered identification. Both messages appear, the failed reset before the final one,
         // and the result is 1 because all records had been sent.
         p->wait_answers = {true, false};
         p->reset_ok = false;
       },
       1, {10405, 10904}, 3, true},
  };
  for (const Case& c : cases) {
    ScriptedPort port;
    // The answers must be in place before the worker runs, since it reads them without further
    // notice.
    c.script(&port);
    testing::ScopedMessageCapture shown;
    CUpdateThread worker(TwoBlockFile(1), CUpdateThread::kFirmware, &port);
    EXPECT_EQ(RunToEnd(&worker), c.result) << c.name;
    EXPECT_EQ(shown.Numbers(), c.messages) << c.name;
    auto calls = port.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "UpdateLine"), c.lines) << c.name;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ResetController") > 0, c.reset) << c.name;
  }
}

TEST_F(UpdateThreadTest, NeverAnswersAfterRestartTriesForThirtySeconds) {
  ScriptedPort port;
  port.identify_default = false;  // the device keeps reporting but never answers
  testing::ScopedMessageCapture shown;
  CUpdateThread worker(TwoBlockFile(1), CUpdateThread::kFirmware, &port);
  EXPECT_EQ(RunToEnd(&worker), CUpdateThread::kFailedAfter);
  EXPECT_EQ(shown.Numbers(), std::vector<int>{10904});
  auto calls = port.Calls();
  const int64_t first = port.TimeOf("Identify");
  int tries = static_cast<int>(std::count(calls.begin(), calls.end(), "Identify"));
  const int64_t last = port.TimeOf("Identify", tries - 1);
  // Noted times are ends of identifications, so the 500 ms of the first one is added to get the
  // whole span of trying.
  EXPECT_GE(last - first + 500, 30000 - 1000);
  EXPECT_LT(last - first, 30000 + 2000);
}

TEST_F(UpdateThreadTest, NoFileAndUnparsableFile) {
  ScriptedPort port;
  testing::ScopedMessageCapture shown;
  CUpdateThread missing(testing::PrivateWorld::Dir("update_thread") + "/none.hex",
                        CUpdateThread::kFirmware, &port);
  // Known from construction on, before the worker is started.
  EXPECT_FALSE(missing.HasFile());
  int64_t start = Clock::NowMs();
  EXPECT_EQ(RunToEnd(&missing), CUpdateThread::kFailed);
  // A missing file ends the run at once, while one that cannot be parsed fails only after about 11
  // seconds, as checked below.
  EXPECT_LT(Clock::NowMs() - start, 1000);

  std::string bad = testing::PrivateWorld::Dir("update_thread") + "/bad.hex";
  // The right checksum for these bytes is CA, so 9B makes ReadFile fail. The temporary stream
  // closes the file at the end of the statement.
  std::ofstream(bad) << ";T\r\n;29\r\n:0201000011229B\r\n;block\r\n";
  CUpdateThread unparsable(bad, CUpdateThread::kFirmware, &port);
  EXPECT_TRUE(unparsable.HasFile());
  start = Clock::NowMs();
  EXPECT_EQ(RunToEnd(&unparsable), CUpdateThread::kFailed);
  EXPECT_GE(Clock::NowMs() - start, 11000 - 100);
  EXPECT_LT(Clock::NowMs() - start, 11000 + 3000);
  // Covers both workers, since they share the port: neither announced an update or sent a record.
  EXPECT_TRUE(port.Calls().empty());
  EXPECT_EQ(shown.Count(), 0u);
}

TEST_F(UpdateThreadTest, CapiTwoBlocksRebuildsTheLinkOnceAndWaitsForTheLastBlock) {
  ScriptedPort port;
  port.capi = true;
  // The first answer serves block 1. The false one makes the worker rebuild the link again before
  // it repeats the announcement, which then succeeds.
  port.init_answers = {true, false, true};  // block 2's first announcement fails
  testing::ScopedMessageCapture shown;
  // Block 2 of 254 full records (65,786 bytes): a restart wait of 10 s.
  CUpdateThread worker(TwoBlockFile(254), CUpdateThread::kFirmware, &port);
  EXPECT_EQ(RunToEnd(&worker), CUpdateThread::kSuccess);
  std::vector<std::string> want = {"InitUpdateQuiet 1", "UpdateLine", "UpdateLine"};
  // Five rebuilding steps and an announcement, twice over: once for the refused announcement and
  // once for the accepted one.
  for (const char* step : {"ShutDownChannel", "StopCapi", "WaitForCapi", "RegisterCapi",
                           "OpenWithRetry", "InitUpdateQuiet 1", "ShutDownChannel", "StopCapi",
                           "WaitForCapi", "RegisterCapi", "OpenWithRetry", "InitUpdateQuiet 1"}) {
    want.push_back(step);
  }
  for (int r = 0; r < 254; ++r) want.push_back("UpdateLine");
  // After the last block the link is rebuilt a third time, and an identification takes the place
  // of the announcement.
  for (const char* step : {"ShutDownChannel", "StopCapi", "WaitForCapi", "RegisterCapi",
                           "OpenWithRetry", "Identify"}) {
    want.push_back(step);
  }
  EXPECT_EQ(port.Calls(), want);
  // Index 2 is the third rebuild, the one after the last block. The restart wait lies between
  // stopping CAPI and waiting for it to return; 65786 bytes exceed 65536, hence 10 seconds and not
  // 8.
  int64_t waited = port.TimeOf("WaitForCapi", 2) - port.TimeOf("StopCapi", 2);
  EXPECT_GE(waited, 10000 - 100);
  EXPECT_LT(waited, 10000 + 3000);
  EXPECT_EQ(shown.Count(), 0u);
}

TEST_F(UpdateThreadTest, CapiRestartFailures) {
  struct Case {
    const char* name;
    // Music on hold has a single block, so the link is rebuilt only after all records are sent.
    // That is why these failures give 1, or 4 for a Bluetooth device, and why the latter stays
    // without a message.
    void (*script)(ScriptedPort*);
    int result;
    std::vector<int> messages;
  } cases[] = {
      {"capi not back", [](ScriptedPort* p) { p->capi_back = false; }, 1, {10404}},
      {"registration throws", [](ScriptedPort* p) { p->register_ok = false; }, 1, {10404}},
      {"channel not back", [](ScriptedPort* p) { p->channel_ok = false; }, 1, {10403}},
      {"bluetooth channel not back",
       [](ScriptedPort* p) {
         p->channel_ok = false;
         p->bluetooth = true;
       },
       4, {}},
  };
  for (const Case& c : cases) {
    ScriptedPort port;
    port.capi = true;
    c.script(&port);
    testing::ScopedMessageCapture shown;
    Bytes samples(1000, 0x55);
    auto file = std::make_unique<CUpdateFile>(samples.data(), samples.size());
    file->AddWaveUpdate();
    file->AddEndRecords();
    CUpdateThread worker(std::move(file), CUpdateThread::kMusicOnHold, &port);
    EXPECT_EQ(RunToEnd(&worker), c.result) << c.name;
    EXPECT_EQ(shown.Numbers(), c.messages) << c.name;
    // Every row sends the complete block, 257 full records, the one-byte record and the end
    // record, before its failure occurs.
    EXPECT_EQ(port.Records().size(), 259u) << c.name;
    EXPECT_EQ(port.Calls().front(), "InitUpdateQuiet 5") << c.name;
  }
}

TEST_F(UpdateThreadTest, CapiTransferFailureRebuildsTheChannelQuietly) {
  // A refused record resets the device, which drops off CAPI while it
  // restarts; the worker rebuilds the channel before it ends, so the next
  // request of the library finds the device.
  ScriptedPort port;
  port.capi = true;
  port.refuse_line = 1;
  testing::ScopedMessageCapture shown;
  CUpdateThread worker(TwoBlockFile(1), CUpdateThread::kFirmware, &port);
  EXPECT_EQ(RunToEnd(&worker), CUpdateThread::kFailed);
  // The same five rebuilding steps as after a block, but preceded by the reset and followed by no
  // announcement and no identification.
  std::vector<std::string> want = {"InitUpdateQuiet 1", "UpdateLine",   "UpdateLine",
                                   "ResetController",   "ShutDownChannel", "StopCapi",
                                   "WaitForCapi",       "RegisterCapi", "OpenWithRetry"};
  EXPECT_EQ(port.Calls(), want);
  EXPECT_EQ(shown.Count(), 0u);
}

TEST_F(UpdateThreadTest, CapiAnnouncementGivesUpAfterThirtySeconds) {
  ScriptedPort port;
  port.capi = true;
  // There must be more refusals than the worker can use up in its 30 seconds. Once the queue is
  // empty the port answers true, and the update would go through.
  for (int i = 0; i < 1000; ++i) port.init_answers.push_back(false);
  testing::ScopedMessageCapture shown;
  CUpdateThread worker(TwoBlockFile(1), CUpdateThread::kFirmware, &port);
  int64_t start = Clock::NowMs();
  EXPECT_EQ(RunToEnd(&worker), CUpdateThread::kFailed);
  EXPECT_GE(Clock::NowMs() - start, 30000 - 100);
  EXPECT_LT(Clock::NowMs() - start, 30000 + 3000);
  // Without an accepted announcement no record may be sent.
  EXPECT_TRUE(port.Records().empty());
}

TEST_F(UpdateThreadTest, StopEndsTheWorkerAtItsNextStep) {
  ScriptedPort port;
  Event gate;
  // Holds the worker at its first step, so that the check of IsRunning below cannot come too late.
  port.gate = &gate;
  CUpdateThread worker(TwoBlockFile(1), CUpdateThread::kFirmware, &port);
  ASSERT_TRUE(worker.Start());
  EXPECT_TRUE(worker.IsRunning()) << "running from Start on";
  gate.Set();
  // Wait until the restart pause has begun, then stop.
  while (worker.GetProgress().phase != CUpdateThread::Phase::kRestarting) Clock::SleepMs(50);
  // The worker is in its 8-second restart wait now, and the join allows only 500 ms, so the stop
  // has to cut the wait short.
  worker.RequestStop();
  EXPECT_TRUE(worker.Join(500));
  EXPECT_FALSE(worker.IsRunning());
  // A stopped run counts as failed even though all records had been sent.
  EXPECT_EQ(worker.GetResult(), CUpdateThread::kFailed);
  auto calls = port.Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Identify"), 0);
  EXPECT_FALSE(worker.Start()) << "a worker runs once";
}

TEST_F(UpdateThreadTest, ResultIsFinalWhenTheFlagClears) {
  // Repeated because a wrong order of the two writes would show only now and then.
  for (int round = 0; round < 5; ++round) {
    ScriptedPort port;
    Bytes samples(10, 0x55);
    auto file = std::make_unique<CUpdateFile>(samples.data(), samples.size());
    file->AddWaveUpdate();
    file->AddEndRecords();
    CUpdateThread worker(std::move(file), CUpdateThread::kMusicOnHold, &port);
    ASSERT_TRUE(worker.Start());
    // Spins without sleeping, to read the result as soon as possible after the flag clears.
    while (worker.IsRunning()) {
    }
    // Read before the join on purpose: the worker has to store its result before it clears the
    // running flag, as the starter relies on the flag alone.
    EXPECT_EQ(worker.GetResult(), CUpdateThread::kSuccess) << round;
    EXPECT_TRUE(worker.Join(1000));
  }
}

}  // namespace
}  // namespace nb
