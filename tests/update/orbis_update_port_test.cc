// The CAPI steps of the update procedure's port over a CAPI path.
#include "nbcapi/update/orbis_update_port.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nbcapi/capi/capi_exception.h"

namespace nb {
namespace {

// Stands in for the CAPI path: it notes the calls that matter in order and answers with whatever
// the test has put in its fields.
class RecordingCapi : public CapiPath {
 public:
  // Starts as open, so the first shutdown finds a channel to close.
  int state = kChannelOpen;
  bool throw_on_open = false;
  bool open_ok = true, capi_back = true, channel_ok = true;
  std::vector<std::string> calls;

  void SetReceiver(Receiver) override {}
  int State() const override { return state; }
  bool OpenApplication() override {
    calls.push_back("OpenApplication");
    // Thrown after the call was noted, so calls lists failed attempts too.
    if (throw_on_open) throw CCapiException(1);
    return open_ok;
  }
  bool OpenChannelWithRetry() override {
    calls.push_back("OpenChannelWithRetry");
    return channel_ok;
  }
  int SendFrameBytes(const uint8_t*, size_t) override { return 0; }
  void CloseChannel() override { calls.push_back("CloseChannel"); }
  void StopListening() override { calls.push_back("StopListening"); }
  void CloseApplication() override { calls.push_back("CloseApplication"); }
  void ForceCloseApplication() override { calls.push_back("ForceCloseApplication"); }
  bool WaitForCapi() override {
    calls.push_back("WaitForCapi");
    return capi_back;
  }
};

TEST(OrbisUpdatePortTest, CapiSteps) {
  auto owned = std::make_unique<RecordingCapi>();
  // Taken before the move. The move hands over the pointer, not the object, so the reference holds
  // while port keeps the object.
  RecordingCapi& capi = *owned;
  COrbisPort port(1, std::move(owned));
  COrbisUpdatePort update(&port);
  update.ShutDownChannel();
  capi.state = CapiPath::kListening;
  update.ShutDownChannel();  // a channel that is not open is not closed
  update.StopCapi();
  // Comparing the whole list also fixes the order and rules out extra calls: one CloseChannel for
  // two shutdowns, CloseApplication last and no ForceCloseApplication.
  EXPECT_EQ(capi.calls, (std::vector<std::string>{"CloseChannel", "StopListening", "StopListening",
                                                  "CloseApplication"}));
  EXPECT_TRUE(update.WaitForCapi());
  EXPECT_TRUE(update.RegisterCapi());
  // The same call succeeded a line earlier, so the exception alone makes the difference.
  capi.throw_on_open = true;
  EXPECT_FALSE(update.RegisterCapi()) << "a CAPI exception is a failed registration";
  capi.channel_ok = false;
  EXPECT_FALSE(update.OpenWithRetry());
  EXPECT_FALSE(update.IsCapiMode()) << "no link is open";
}

TEST(OrbisUpdatePortTest, WithoutCapiTheCapiStepsFail) {
  // No CAPI path is given, so the steps without a result must simply return and the others report
  // failure.
  COrbisPort port(1);
  COrbisUpdatePort update(&port);
  update.ShutDownChannel();
  update.StopCapi();
  EXPECT_FALSE(update.WaitForCapi());
  EXPECT_FALSE(update.RegisterCapi());
  EXPECT_FALSE(update.OpenWithRetry());
}

}  // namespace
}  // namespace nb
