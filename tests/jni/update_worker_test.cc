// The update worker slot under the sanitizers: a restriction update whose
// device stays silent past the entry point's wait, then exit while the
// stopped worker may still be in its step; and the version comparison.
#include <gtest/gtest.h>

#include <string>

#include "nbcapi/jni/library_state.h"
#include "nbcapi/jni/restriction_entries.h"
#include "nbcapi/jni/update_entries.h"
#include "nbcapi/platform/clock.h"
#include "tests/jni/sim_library_test.h"
#include "tests/support/nbsim_harness.h"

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

}  // namespace
}  // namespace nb
