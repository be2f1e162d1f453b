// Messages raised on the library's own threads while the Java program's
// event dispatch thread is inside an entry point that later waits for those
// threads: the message must be shown on that thread (the only one that can),
// never handed to the hook, which would wait for it in return. The hook of
// DialogThread counts such a wait that came to nothing as a deadlock.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "nbcapi/common/messages.h"
#include "nbcapi/device/deferred_messages.h"
#include "nbcapi/jni/library_state.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/event.h"
#include "nbcapi/platform/message_presenter.h"
#include "nbcapi/update/update_thread.h"
#include "tests/robustness/fault_files.h"
#include "tests/support/dialog_thread.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

using namespace std::chrono_literals;

// The time an entry point spends in work that serves no message (closing a
// link, converting a wave file, compiling an LCR source), long enough for
// the other thread to have raised its message meanwhile.
constexpr auto kWorkWithoutServing = 300ms;

// The text ProgError shows for `number`.
std::vector<std::string> Shown(int number) {
  return {MessageText(number) + "\n\n" + MessageText(number + 1000)};
}

// Exit closes the link; a status indication that came just before raised
// 10903 on the deferred-message thread. Exit then destroys the
// DeferredMessages, which joins that thread.
TEST(DialogThreadTest, DeferredMessageRaisedWhileExitClosesTheLink) {
  testing::DialogThread edt;
  edt.RunEntry([] {
    auto deferred = std::make_unique<DeferredMessages>();
    std::thread reader([&] { deferred->Post(10903, kMbIconExclamation); });
    reader.join();
    std::this_thread::sleep_for(kWorkWithoutServing);
    deferred.reset();
  });
  EXPECT_EQ(edt.Deadlocks(), 0);
  EXPECT_EQ(edt.Shown(), Shown(10903));
}

// The device stays in a step past the stop request, and its reset then fails.
class SlowStepPort : public UpdatePort {
 public:
  Event in_step{Event::Reset::kManual};
  Event step_ends{Event::Reset::kManual};

  bool IsCapiMode() override { return false; }
  bool InitUpdate(uint8_t) override { return true; }
  bool InitUpdateQuiet(uint8_t) override { return true; }
  bool UpdateLine(const uint8_t*, size_t) override { return true; }
  bool ResetController() override { return false; }
  bool WaitForDevice() override {
    in_step.Set();
    step_ends.Wait(-1);
    return false;
  }
  bool Identify() override { return true; }
  bool IsBluetooth() override { return false; }
  void ShutDownChannel() override {}
  void StopCapi() override {}
  bool WaitForCapi() override { return true; }
  bool RegisterCapi() override { return true; }
  bool OpenWithRetry() override { return true; }
};

// SetExternSperre ends an update whose device step outlasts the stop wait:
// the worker is kept aside. Then an update of music on hold converts its wave
// file while that step ends and the worker raises 10405; the new update then
// joins the workers kept aside.
TEST(DialogThreadTest, WorkerKeptAsideRaisesWhileTheNextUpdateConverts) {
  Clock::SetScaleForTesting(0.1);
  SlowStepPort port;
  LibraryState slot;
  testing::DialogThread edt;
  const std::string file =
      testing::WriteFirmwareFile(testing::PrivateWorld::Dir("dialog_thread"), 2);
  edt.RunEntry([&] {
    auto worker = std::make_unique<CUpdateThread>(file, CUpdateThread::kRestrictionTable, &port);
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(port.in_step.Wait(100000));
    slot.SetUpdateWorker(std::move(worker));
    slot.EndUpdateWorker();
    EXPECT_EQ(slot.update_worker(), nullptr) << "kept aside, the slot is empty";
  });
  edt.RunEntry([&] {
    port.step_ends.Set();
    std::this_thread::sleep_for(kWorkWithoutServing);
    slot.JoinStoppedWorkers();
  });
  Clock::SetScaleForTesting(0);
  EXPECT_EQ(edt.Deadlocks(), 0);
  EXPECT_EQ(edt.Shown(), Shown(CUpdateThread::kMsgResetFailed));
}

}  // namespace
}  // namespace nb
