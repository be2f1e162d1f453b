// The library's global state without a JVM: the lifecycle against nbsim,
// under the sanitizers, and calls reported while the state is shut down.
#include "nbcapi/jni/library_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "nbcapi/common/file_utils.h"
#include "nbcapi/jni/config_entries.h"
#include "nbcapi/jni/registry_entries.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/stop_signal.h"
#include "tests/capi/capi_double_control.h"
#include "tests/jni/sim_library_test.h"
#include "tests/support/message_capture.h"
#include "tests/support/nbsim_harness.h"

namespace nb {
namespace {

using testing::NbSim;

class LibraryStateTest : public testing::SimLibraryTest {};

TEST_F(LibraryStateTest, InitPortCreatesEveryObjectAndExitDestroysThemAll) {
  LibraryState& l = Library();
  ASSERT_EQ(l.InitPort(2), 0);
  EXPECT_NE(l.port(), nullptr);
  EXPECT_NE(l.settings(), nullptr);
  EXPECT_NE(l.environment(), nullptr);
  EXPECT_NE(l.calls(), nullptr);
  EXPECT_NE(l.charges(), nullptr);
  EXPECT_EQ(l.model_name(), "Merak Duo SE");
  EXPECT_EQ(RegistryStore().BaseKey(), "Software\\Kemlo\\Merak Duo SE\\");
  EXPECT_EQ(l.settings()->Files.Configuration,
            RegistryStore().SettingsFolder() + "Merak Duo SE.nbd");
  EXPECT_EQ(l.settings()->Files.ChargeFile, RegistryStore().DataFolder() + "Entgelte.dbf");
  EXPECT_EQ(l.settings()->Files.IncomingCallFile, RegistryStore().DataFolder() + "Anrufe.dbf");
  EXPECT_EQ(l.settings()->Files.LcrFile, RegistryStore().DataFolder() + "Merak Duo SE.lcr");

  EXPECT_EQ(l.Exit(), -1);
  EXPECT_EQ(l.port(), nullptr);
  EXPECT_EQ(l.settings(), nullptr);
  EXPECT_EQ(l.environment(), nullptr);
  EXPECT_EQ(l.calls(), nullptr);
  EXPECT_EQ(l.charges(), nullptr);
  EXPECT_NE(l.registry(), nullptr) << "the registry store stays";
  EXPECT_TRUE(FileExists(RegistryStore().SettingsFolder() + "Merak Duo SE.nbd"));
  EXPECT_EQ(l.SaveAllSettings(), -1);
  EXPECT_EQ(l.Exit(), -1);
}

TEST_F(LibraryStateTest, ACapiExceptionIsReportedAndTheComPortsAreSearched) {
  // The CAPI receive thread's abort signal cannot be made: its report is
  // shown, the device is found on COM1, and the settings and tables come as
  // after any other open.
  testing::ScopedCapiDouble capi(NB_CAPI_DOUBLE, "");
  testing::ScopedMessageCapture shown;
  FailNextStopSignalsForTesting(1);
  EXPECT_EQ(Library().InitPort(1), 0);
  FailNextStopSignalsForTesting(0);
  ASSERT_NE(Library().port(), nullptr);
  EXPECT_TRUE(Library().port()->IsLinkOpen());
  EXPECT_FALSE(Library().port()->IsCapiLink());
  ASSERT_EQ(shown.Count(), 1u);
  EXPECT_NE(shown.Messages()[0].text.find("Cannot create abort signal for CAPI RX-thread."),
            std::string::npos);
  // The application was released again and nothing of CAPI stays loaded.
  EXPECT_EQ(capi.Lifecycle(),
            (std::vector<std::string>{"load", "unload", "load", "register 1", "release 1",
                                      "unload"}));
  ASSERT_NE(Library().settings(), nullptr);
  EXPECT_FALSE(Library().settings()->Files.Configuration.empty());
  ASSERT_NE(Library().charges(), nullptr);
  ASSERT_NE(Library().calls(), nullptr);
  EXPECT_TRUE(FileExists(Library().settings()->Files.ChargeFile));
  EXPECT_TRUE(FileExists(Library().settings()->Files.IncomingCallFile));
}

TEST_F(LibraryStateTest, CallsReportedWhileTheStateGoesAreRecordedOrDropped) {
  // Indications keep arriving on the reader thread while Exit destroys the
  // port object and then the lists; none may reach a destroyed list.
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(Library().InitPort(1), 0);
    std::atomic<bool> stop{false};
    std::thread reporter([&] {
      for (int i = 0; !stop.load(); ++i) {
        sim_.Command("ring " + std::to_string(i % 4) + " 030" + std::to_string(i));
        sim_.Command("charge 1 0309 " + std::to_string(i) + " 60");
      }
    });
    Clock::SleepMs(2000);
    EXPECT_GT(Library().calls()->Count() + Library().charges()->Count(), 0);
    EXPECT_EQ(Library().Exit(), -1);
    stop.store(true);
    reporter.join();
  }
}

TEST_F(LibraryStateTest, EntryPointsWithoutTheStateRefuse) {
  ASSERT_EQ(Library().port(), nullptr);
  std::array<std::string, kMsnCells> cells;
  EXPECT_EQ(GetMsns(&cells), kEntryNotInitialised);
  ExtValues v{};
  EXPECT_EQ(SetClipClir(v, v, v, v), kEntryNotInitialised);
  EXPECT_EQ(SetAlleMsn({"1"}), kEntryNotInitialised);
}

}  // namespace
}  // namespace nb
