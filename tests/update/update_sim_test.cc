// The update procedure against the simulated telephone system over a
// pseudo-terminal: what arrives, in which order, and the failure results.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "nbcapi/common/messages.h"
#include "nbcapi/device/orbis_port_dll.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/update/orbis_update_port.h"
#include "nbcapi/update/update_thread.h"
#include "tests/support/message_capture.h"
#include "tests/support/nbsim_harness.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::NbSim;

// A record's 2000 ms answer wait is 200 ms real: a late answer would be a
// repeated record, which the device counts.
constexpr double kScale = 0.1;

// FNV-1a, 64 bits, as the simulator digests each block.
uint64_t Fnv1a64(const std::vector<Bytes>& records) {
  // The product is meant to wrap modulo 2^64. Records are hashed as one run of bytes without
  // separators, so the digest cannot show where one ended; the tests compare the record count as
  // well.
  uint64_t h = 14695981039346656037ULL;
  for (const Bytes& r : records) {
    for (uint8_t b : r) {
      h ^= b;
      h *= 1099511628211ULL;
    }
  }
  return h;
}

Bytes Record(uint16_t address, uint8_t type, const Bytes& data) {
  Bytes r = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
             static_cast<uint8_t>(address), type};
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

std::string Text(const Bytes& r) {
  unsigned sum = 0;
  std::string text = ":";
  char hex[3];
  for (uint8_t b : r) {
    sum += b;
    std::snprintf(hex, sizeof hex, "%02X", b);
    text += hex;
  }
  // When the sum is a multiple of 256, the outer % 256 gives "00"; without it the value 256 would
  // print as "100" and be cut to "10" by the buffer. An end record sums to 1 and gets FF.
  std::snprintf(hex, sizeof hex, "%02X", (256 - sum % 256) % 256);
  return text + hex + "\r\n";
}

// Writes an update file of the given blocks and returns its path.
std::string WriteUpdate(const std::vector<std::vector<Bytes>>& blocks) {
  // Each call overwrites the same file, so a path from an earlier call now leads to the newer
  // blocks.
  std::string path = testing::PrivateWorld::Dir("update_sim") + "/fw.hex";
  std::ofstream out(path, std::ios::binary);
  out << ";Merak Duo SE\r\n;290332\r\n";
  for (const auto& block : blocks) {
    for (const Bytes& r : block) out << Text(r);
    out << ";block\r\n";
  }
  return path;
}

std::vector<std::vector<Bytes>> TwoBlocks() {
  std::vector<Bytes> b1, b2;
  // Block 1 is three records of 20 bytes and an end record of 4: 4 records, 64 bytes.
  for (int i = 0; i < 3; ++i) {
    b1.push_back(Record(static_cast<uint16_t>(i * 16), 0, Bytes(16, static_cast<uint8_t>(i))));
  }
  b1.push_back(Record(0, 1, {}));
  // Block 2 has two records of the greatest size, 259 bytes, and an end record: 3 records, 522
  // bytes. Both blocks together make 7 records.
  for (int i = 0; i < 2; ++i) {
    b2.push_back(Record(static_cast<uint16_t>(0x8000 + i * 255), 0,
                        Bytes(255, static_cast<uint8_t>(0xA0 + i))));
  }
  b2.push_back(Record(0, 1, {}));
  return {b1, b2};
}

// Passes every step to the real port, running a hook before the n-th record
// or the first identification after the transfer.
class HookedPort : public COrbisUpdatePort {
 public:
  using COrbisUpdatePort::COrbisUpdatePort;
  // Counted from 0 across all blocks; -1 matches no record, so the hook stays unused.
  int before_line = -1;
  std::function<void()> hook;
  int lines = 0;
  std::function<void()> identify_hook;  // before the first identification
  bool Identify() override {
    if (identify_hook) {
      identify_hook();
      // Cleared after one run, so repeated identifications go straight to the real port.
      identify_hook = nullptr;
    }
    return COrbisUpdatePort::Identify();
  }
  bool UpdateLine(const uint8_t* record, size_t length) override {
    // The counter moves whether or not a hook is set. The hook runs before the record is sent, so
    // a fault it switches on meets this very record.
    if (lines++ == before_line && hook) hook();
    return COrbisUpdatePort::UpdateLine(record, length);
  }
};

class UpdateSimTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The clock and the simulator get the same scale before the port is opened, so waits on both
    // sides stay in proportion.
    Clock::SetScaleForTesting(kScale);
    NbSim::Options options;
    options.time_scale = kScale;
    std::string error;
    ASSERT_TRUE(sim_.Start(options, &error)) << error;
    sim_.MapTo(1);
    port_ = std::make_unique<COrbisPortDll>(1);
    ASSERT_EQ(port_->Open(1, 0), kOpenConnected);
    update_port_ = std::make_unique<HookedPort>(port_.get());
  }
  void TearDown() override {
    // The port goes first, while the simulator is still there to talk to. The clock scale is
    // shared by the whole process, so it is put back for later tests.
    port_.reset();
    sim_.Stop();
    Clock::SetScaleForTesting(0);
  }

  int Run(CUpdateThread* worker) {
    EXPECT_TRUE(worker->Start());
    // The starter's poll: two seconds first, then once a second.
    Clock::SleepMs(2000);
    while (worker->IsRunning()) Clock::SleepMs(1000);
    // The worker has already reported that it is not running, so the join needs little time, and
    // the result is read only after it.
    EXPECT_TRUE(worker->Join(1000));
    return worker->GetResult();
  }

  // Members are destroyed in reverse order: the update port before the port it was given, and the
  // simulator last.
  NbSim sim_;
  std::unique_ptr<COrbisPortDll> port_;
  std::unique_ptr<HookedPort> update_port_;
};

TEST_F(UpdateSimTest, TwoBlockFirmwareArrivesCompleteAndInOrder) {
  auto blocks = TwoBlocks();
  testing::ScopedMessageCapture shown;
  // Taken before the run so that only the restarts caused by this update are compared.
  const int restarts_before = static_cast<int>(sim_.State()["counters"]["restarts"].AsInt());
  CUpdateThread worker(WriteUpdate(blocks), CUpdateThread::kFirmware, update_port_.get());
  EXPECT_EQ(Run(&worker), CUpdateThread::kSuccess);
  EXPECT_EQ(shown.Count(), 0u);
  Json state = sim_.State();
  const Json& got = state["updates"];
  ASSERT_EQ(got.size(), 2u) << state.Dump();
  for (size_t b = 0; b < 2; ++b) {
    size_t bytes = 0;
    for (const Bytes& r : blocks[b]) bytes += r.size();
    // Sixteen hex digits, padded with zeros, and the terminating null.
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx",
                  static_cast<unsigned long long>(Fnv1a64(blocks[b])));
    EXPECT_EQ(got[b]["type"].AsInt(), 1) << b;
    EXPECT_EQ(got[b]["records"].AsInt(), static_cast<int64_t>(blocks[b].size())) << b;
    EXPECT_EQ(got[b]["bytes"].AsInt(), static_cast<int64_t>(bytes)) << b;
    EXPECT_TRUE(got[b]["complete"].AsBool()) << b;
    EXPECT_EQ(got[b]["fnv1a64"].AsString(), digest) << b;
  }
  // The device restarted after each block and answered afterwards.
  EXPECT_EQ(state["counters"]["restarts"].AsInt() - restarts_before, 2);
  EXPECT_FALSE(state["restarting"].AsBool());
}

TEST_F(UpdateSimTest, MusicOnHoldSendsAllRecords) {
  Bytes samples(65536);
  // 65536 samples fill the block completely, so no padding is sent.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 13);
  auto file = std::make_unique<CUpdateFile>(samples.data(), samples.size());
  file->SetWaveType(3);
  file->AddWaveUpdate();
  file->AddEndRecords();
  // The records are copied out first, because the file is moved into the worker below and the
  // pointer is null afterwards.
  std::vector<Bytes> records;
  uint8_t record[259];
  size_t offset = 0;
  int n;
  while ((n = file->GetLine(0, record, &offset)) > 0) records.emplace_back(record, record + n);
  ASSERT_EQ(records.size(), 259u);
  CUpdateThread worker(std::move(file), CUpdateThread::kMusicOnHold, update_port_.get());
  EXPECT_EQ(Run(&worker), CUpdateThread::kSuccess);
  Json state = sim_.State();
  const Json& got = state["updates"];
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["type"].AsInt(), 5);
  EXPECT_EQ(got[0]["records"].AsInt(), 259);
  EXPECT_EQ(got[0]["bytes"].AsInt(), 66572);
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(Fnv1a64(records)));
  EXPECT_EQ(got[0]["fnv1a64"].AsString(), digest);
}

TEST_F(UpdateSimTest, FailureRows) {
  struct Case {
    const char* name;
    std::function<std::string(UpdateSimTest*)> setup;  // returns the file path
    int result;
    // A refused record counts too, since it did reach the device.
    int records_at_device;  // records the device received
    bool message_10904;
    bool reset;  // the controller was reset
  } cases[] = {
      {"no file",
       [](UpdateSimTest*) { return testing::PrivateWorld::Dir("update_sim") + "/none.hex"; }, 0,
       0, false, false},
      {"file that does not parse",
       [](UpdateSimTest*) {
         // The record bytes sum to 0x36, which calls for the checksum CA, so 9B makes the parse
         // fail before anything is sent.
         std::string p = testing::PrivateWorld::Dir("update_sim") + "/bad.hex";
         std::ofstream(p) << ";T\r\n;29\r\n:0201000011229B\r\n;block\r\n";
         return p;
       },
       0, 0, false, false},
      {"announcement refused",
       [](UpdateSimTest* t) {
         EXPECT_EQ(t->sim_.Command("fault status 7"), "ok");
         return WriteUpdate(TwoBlocks());
       },
       0, 0, false, false},
      {"last record of block 1 refused",
       [](UpdateSimTest* t) {
         // Index 3 is the end record of block 1. The device has then received 4 records, block 2
         // is not started, and the controller is reset.
         t->update_port_->before_line = 3;
         t->update_port_->hook = [t] { t->sim_.Command("fault status 2"); };
         return WriteUpdate(TwoBlocks());
       },
       0, 4, false, true},
      {"device never back after the restart",
       [](UpdateSimTest* t) {
         // The hook fires once all 7 records have been delivered, so the result is 1, for a
         // failure after the transfer, and not 0.
         t->update_port_->identify_hook = [t] { t->sim_.Command("fault silent"); };
         return WriteUpdate(TwoBlocks());
       },
       1, 7, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a newly started simulator, so record and reset counts can be compared without
    // a starting value.
    TearDown();
    SetUp();
    testing::ScopedMessageCapture shown;
    std::string path = c.setup(this);
    CUpdateThread worker(path, CUpdateThread::kFirmware, update_port_.get());
    EXPECT_EQ(Run(&worker), c.result);
    sim_.Command("fault none");
    int accepted = 0;
    Json state = sim_.State();
    const Json& got = state["updates"];
    for (size_t b = 0; b < got.size(); ++b) accepted += static_cast<int>(got[b]["records"].AsInt());
    EXPECT_EQ(accepted, c.records_at_device);
    EXPECT_EQ(state["counters"]["resets"].AsInt() > 0, c.reset);
    auto numbers = shown.Numbers();
    // Only the presence of message 10904 is checked; a row may show others besides it.
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 10904) > 0, c.message_10904);
  }
}

}  // namespace
}  // namespace nb
