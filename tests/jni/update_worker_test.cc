// The update entry points against the simulated device: firmware files that
// exist but cannot be read; the update worker slot under the sanitizers (a
// restriction update whose device stays silent past the entry point's wait,
// then exit while the stopped worker may still be in its step); and the
// version comparison.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "nbcapi/common/file_utils.h"
#include "nbcapi/jni/library_state.h"
#include "nbcapi/jni/restriction_entries.h"
#include "nbcapi/jni/update_entries.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/file_io.h"
#include "tests/jni/sim_library_test.h"
#include "tests/robustness/fault_files.h"
#include "tests/support/message_capture.h"
#include "tests/support/nbsim_harness.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

using testing::NbSim;

TEST(VersionValueTest, ReadsThreeNumbersAtPositionsZeroThreeAndSix) {
  struct Case {
    const char* text;
    long value;
  } cases[] = {
      {"29.03.31", 290331},
      {"29.03.32.", 290332},
      {"1.2.3", 10000 /* ".3" and "" read as 0 */},
      {"", 0},
      {"29", 290000},
      {"29.0", 290000},
      {"x9.03.31", 331},
      {" 2. -1.07", 20000 - 100 /* ".07" reads as 0 */},
      {"99.99.99", 999999},
      {"29.03.3", 290303},
  };
  for (const Case& c : cases) EXPECT_EQ(VersionValue(c.text), c.value) << c.text;
}

class UpdateWorkerTest : public testing::SimLibraryTest {};

TEST_F(UpdateWorkerTest, ExitRightAfterAStoppedRestrictionUpdateJoinsTheWorker) {
  ASSERT_EQ(Library().InitPort(1), 0);
  ExternRestrictions r;
  r.zone_names[0] = "Ort";
  r.prefixes[0] = "030";
  r.prefix_names[0] = "Berlin";
  r.barred[1] = 1;
  // Silent for longer than the 20 s the entry point waits.
  ASSERT_EQ(sim_.Command("restart-ms 60000"), "ok");
  EXPECT_EQ(SetExternSperre(r), 20);
  EXPECT_EQ(Library().update_worker(), nullptr) << "the slot is empty afterwards";
  // The worker kept aside still uses the port; Exit must end it first.
  EXPECT_EQ(Library().Exit(), -1);
  EXPECT_EQ(Library().port(), nullptr);
  // And the library starts again over the same link.
  ASSERT_EQ(sim_.Command("restart-ms 1000"), "ok");
  EXPECT_EQ(Library().InitPort(1), 0);
}

int64_t FramesIn(NbSim& sim) { return sim.State()["counters"]["frames_in"].AsInt(); }
size_t UpdateBlocks(NbSim& sim) { return sim.State()["updates"].size(); }

// An update file that exists but cannot be read never becomes ready: the
// update fails with nothing sent, neither a record nor the identification
// that follows the device's restart.
TEST_F(UpdateWorkerTest, FirmwareFileThatCannotBeReadFailsWithNothingSent) {
  ASSERT_EQ(Library().InitPort(1), 0);
  const std::string dir = testing::PrivateWorld::Dir("unreadable_firmware");
  const std::string folder = dir + "/folder.hex";
  const std::string fifo = dir + "/fifo.hex";
  const std::string denied = testing::WriteFirmwareFile(testing::PrivateWorld::Dir("denied"));
  const std::string large = testing::WriteFirmwareFile(testing::PrivateWorld::Dir("large"));
  const std::string dangling = dir + "/dangling.hex";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(truncate(large.c_str(), static_cast<off_t>(kMaxWholeFile) + 1), 0);  // sparse
  ASSERT_EQ(symlink((dir + "/gone.hex").c_str(), dangling.c_str()), 0);
  // Tests run as root, who reads every file: the read is refused at the seam.
  DenyReadsForTesting(denied);

  for (const std::string& path : {folder, fifo, denied, large, dangling}) {
    SCOPED_TRACE(path);
    const int64_t frames = FramesIn(sim_);
    const size_t blocks = UpdateBlocks(sim_);
    EXPECT_EQ(Update(path, 1), -1);
    EXPECT_EQ(FramesIn(sim_), frames) << "nothing reached the device";
    EXPECT_EQ(UpdateBlocks(sim_), blocks);
  }

  // The same file, readable again, goes through.
  DenyReadsForTesting("");
  const size_t blocks = UpdateBlocks(sim_);
  EXPECT_GE(Update(denied, 1), 2);
  EXPECT_EQ(UpdateBlocks(sim_), blocks + 1);
}

// A file that holds no sound is refused before anything is sent: no block
// of silence goes to the device, and no copy is written.
TEST_F(UpdateWorkerTest, MusicOnHoldWithoutSoundIsRefusedWithNothingSent) {
  ASSERT_EQ(Library().InitPort(1), 0);
  const std::string dir = testing::PrivateWorld::Dir("no_sound");
  const std::string random = dir + "/random.wav";
  {
    std::ofstream out(random, std::ios::binary);
    uint32_t x = 20;
    for (int i = 0; i < 40000; ++i) {
      x = x * 1664525u + 1013904223u;
      out.put(static_cast<char>(x >> 24));
    }
  }
  const std::string empty = testing::WriteWaveFile(testing::PrivateWorld::Dir("empty_wave"), 0);
  // A data chunk reaching past the RIFF size: the question whether to load
  // it anyway is answered No.
  const std::string damaged = testing::WriteWaveFile(testing::PrivateWorld::Dir("damaged"), 4000);
  {
    std::fstream f(damaged, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(4);
    f.write("\x30\0\0\0", 4);
  }
  const std::string moh = JoinPath(Library().registry()->DataFolder(), "MOH.dat");
  testing::ScopedMessageCapture shown({kIdNo});
  for (const std::string& path : {random, empty, damaged}) {
    SCOPED_TRACE(path);
    const int64_t frames = FramesIn(sim_);
    const size_t blocks = UpdateBlocks(sim_);
    EXPECT_EQ(Update(path, 5), -2);
    EXPECT_EQ(Update(path, 115), -2);
    EXPECT_EQ(FramesIn(sim_), frames) << "nothing reached the device";
    EXPECT_EQ(UpdateBlocks(sim_), blocks);
    EXPECT_FALSE(FileExists(moh)) << "no copy of a block that was not sent";
  }
  EXPECT_EQ(shown.Numbers(), (std::vector<int>{0, 0})) << "the damaged file was asked about";
}

// A music-on-hold copy that cannot be written is reported, in a message and
// in the debug log, and the update goes on.
TEST_F(UpdateWorkerTest, MusicOnHoldCopyThatCannotBeWrittenIsReported) {
  const std::string log = testing::PrivateWorld::Dir("moh_log") + "/debug.log";
  RegistryStore().SetModelName(ModelName(1));
  ASSERT_EQ(RegistryStore().WriteText("Files", "Debug", log), 0);
  ASSERT_EQ(Library().InitPort(1), 0);
  // A folder where the copy belongs: no file can be renamed over it.
  const std::string moh = JoinPath(Library().registry()->DataFolder(), "MOH.dat");
  ASSERT_EQ(mkdir(moh.c_str(), 0700), 0);
  const std::string wave = testing::WriteWaveFile(testing::PrivateWorld::Dir("moh_wave"), 4000);

  testing::ScopedMessageCapture shown;
  const size_t blocks = UpdateBlocks(sim_);
  EXPECT_GE(Update(wave, 5), 2);
  EXPECT_EQ(UpdateBlocks(sim_), blocks + 1) << "the update went on";
  auto messages = shown.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].text.find(moh), std::string::npos) << messages[0].text;
  EXPECT_EQ(messages[0].flags, kMbIconExclamation);
  std::ifstream in(log, std::ios::binary);
  const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(lines.find("Datei " + moh + " kann nicht geschrieben werden: "), std::string::npos)
      << lines;
}

}  // namespace
}  // namespace nb
