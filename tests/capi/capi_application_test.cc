/*
 * Drives an application through opening, sending, receiving and closing against a test double of
 * the CAPI library. ScopedCapiDouble chooses the library and the way it misbehaves, and its
 * lifecycle record shows which steps were taken and undone; CapiDoubleControl changes the
 * behaviour while the application is open. Open loads the library, registers and starts a receive
 * thread, Send puts a request and may wait for the confirmation that thread brings in, and Close
 * goes back down in reverse. Time limits are measured on the scaled Clock, while "at once" is
 * measured in real time.
 */
#include "nbcapi/capi/capi_application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "nbcapi/capi/capi_exception.h"
#include "nbcapi/capi/capi_format.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/dynamic_library.h"
#include "tests/capi/capi_double_control.h"
#include "tests/support/eventually.h"
#include "tests/support/message_capture.h"

namespace nb {
namespace {

using testing::CapiDoubleControl;
using testing::ScopedCapiDouble;
using Lines = std::vector<std::string>;
using testing::Eventually;
using testing::RealMsSince;

// The manufacturer text the test double reports.
class TestApplication : public CCapiApplication {
 public:
  // Closing happens here, while the derived part still exists. In the base class destructor a
  // virtual call such as ExpectedManufacturer would no longer reach this override.
  ~TestApplication() override { ForceClose(); }

 protected:
  // Open compares this with the text the library reports and gives the registration back if they
  // differ.
  std::string ExpectedManufacturer() const override { return "Kemlo NB"; }
};

// A listen request for controller 1, the plain request used wherever a test needs something to be
// confirmed.
CapiMessage ListenReq() {
  CapiMessage m;
  m.command = capi::kListen;
  m.address = 1;
  m.cip_mask = 0x400;
  return m;
}



// With scale 0.1 the Clock runs ten times as fast as real time: a limit of 2000 ms passes in about
// 200 ms. TearDown ends the scaling, so it does not reach into other tests.
class CapiApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetScaleForTesting(0.1); }
  void TearDown() override { Clock::SetScaleForTesting(0); }
};

TEST_F(CapiApplicationTest, OpenFailsCleanlyAndLeavesNothingLoaded) {
  struct Case {
    const char* name;
    std::string library;
    std::string mode;
    Lines lifecycle;  // the double's events from load to unload
  };
  // The cases fail at ever later steps of Open. Up to the refused registration there is nothing to
  // release, so load is followed directly by unload; after a successful registration the release
  // must come before the unload.
  const Case cases[] = {
      {"library missing", "/nonexistent/libcapi20.so.3", "", {}},
      {"an entry point missing", NB_CAPI_DOUBLE_INCOMPLETE, "", {"load", "unload"}},
      {"not installed", NB_CAPI_DOUBLE, "not-installed", {"load", "unload"}},
      {"no controller", NB_CAPI_DOUBLE, "no-controller", {"load", "unload"}},
      {"registration refused", NB_CAPI_DOUBLE, "register-refused", {"load", "unload"}},
      // Registered, then released again.
      {"another manufacturer", NB_CAPI_DOUBLE, "other-manufacturer",
       {"load", "register 1", "release 1", "unload"}},
      {"no manufacturer text", NB_CAPI_DOUBLE, "no-manufacturer",
       {"load", "register 1", "release 1", "unload"}},
  };
  for (const Case& c : cases) {
    // Declared before the application and therefore destroyed after it, so the double is still set
    // up while the application closes.
    ScopedCapiDouble capi(c.library, c.mode);
    TestApplication app;
    EXPECT_FALSE(app.Open()) << c.name;
    EXPECT_EQ(app.state(), CCapiApplication::kUnbound) << c.name;
    EXPECT_EQ(app.app_id(), 0) << c.name;
    EXPECT_FALSE(DynamicLibrary::IsLoaded(c.library)) << c.name;
    EXPECT_EQ(capi.Lifecycle(), c.lifecycle) << c.name;
  }
}

TEST_F(CapiApplicationTest, WithoutCapiOpenAndWaitForCapiFailAtOnce) {
  // The world's setting: NBCAPI_CAPI_LIBRARY is empty.
  TestApplication app;
  // Real time is taken here, because the point is that no retry pauses happen at all.
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(app.Open());
  EXPECT_FALSE(app.WaitForCapi());
  // Retrying would take 25 s (2.5 s real here); a busy machine's delays fit.
  EXPECT_LT(RealMsSince(start), 500.0);
  EXPECT_EQ(app.state(), CCapiApplication::kUnbound);
}

TEST_F(CapiApplicationTest, OpenRegistersAndCloseStepsBackDown) {
  ScopedCapiDouble capi(NB_CAPI_DOUBLE, "");
  TestApplication app;
  ASSERT_TRUE(app.Open());
  EXPECT_EQ(app.state(), CCapiApplication::kReceiving);
  EXPECT_EQ(app.app_id(), 1);
  EXPECT_TRUE(DynamicLibrary::IsLoaded(NB_CAPI_DOUBLE));
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(app.Close());
  // The receive thread waits 10 ms at a time in the library.
  EXPECT_LT(RealMsSince(start), 100.0);
  EXPECT_EQ(app.state(), CCapiApplication::kUnbound);
  EXPECT_EQ(capi.Lifecycle(), (Lines{"load", "register 1", "release 1", "unload"}));
  // Close reports whether there was something to close, whereas ForceClose also returns true on an
  // application that is already down.
  EXPECT_FALSE(app.Close());  // nothing left to close
  EXPECT_TRUE(app.ForceClose());
  // And again: a closed application opens anew.
  ASSERT_TRUE(app.Open());
  EXPECT_TRUE(app.Close());
}

TEST_F(CapiApplicationTest, SendReturnsTheAnswerOfTheConfirmation) {
  struct Case {
    const char* name;
    const char* library;
    const char* mode;
    int expected;
  };
  // Send returns 0 for a confirmed request, the Info value of the confirmation if it is refused,
  // -1 if none comes in time and -3 for an error from the library.
  const Case cases[] = {
      {"confirmed", NB_CAPI_DOUBLE, "", 0},
      {"refused: its Info", NB_CAPI_DOUBLE, "listen-refused", 0x2002},
      {"no confirmation", NB_CAPI_DOUBLE, "listen-silent", -1},
      {"put error", NB_CAPI_DOUBLE, "put-error", -3},
      {"library without a wait call", NB_CAPI_DOUBLE_NOWAIT, "", 0},
  };
  for (const Case& c : cases) {
    ScopedCapiDouble capi(c.library, c.mode);
    TestApplication app;
    ASSERT_TRUE(app.Open()) << c.name;
    int64_t start = Clock::NowMs();
    EXPECT_EQ(app.Send(ListenReq(), 2000), c.expected) << c.name;
    int64_t took = Clock::NowMs() - start;
    // The silent case must use up its 2000 ms, with 100 ms allowed below and 1000 ms above for the
    // scaled clock. The other answers must arrive well before the limit.
    if (c.expected == -1) {
      EXPECT_GE(took, 1900) << c.name;
      EXPECT_LT(took, 3000) << c.name;
    } else {
      EXPECT_LT(took, 1000) << c.name;
    }
    // When the put fails, the library's own error code is kept for the caller. The request without
    // waiting is left out in this case, as its put would fail as well; in the others it gives 0
    // even where the double refuses or stays silent.
    if (c.expected == -3) {
      EXPECT_EQ(app.last_capi_error(), 0x1101) << c.name;
    } else {
      // With time-out 0 nothing is awaited.
      EXPECT_EQ(app.Send(ListenReq(), 0), 0) << c.name;
    }
    EXPECT_TRUE(app.Close()) << c.name;
  }
}

// The injected message is 14 bytes long, as its first two bytes say: application 1, a listen
// confirmation (0x05, 0x81), message number 9, controller 1, Info 7.
TEST_F(CapiApplicationTest, ALateAnswerIsNotTakenForTheNextRequest) {
  ScopedCapiDouble capi(NB_CAPI_DOUBLE, "");
  CapiDoubleControl control(NB_CAPI_DOUBLE);
  ASSERT_TRUE(control.ok());
  TestApplication app;
  ASSERT_TRUE(app.Open());
  // A confirmation with Info 7 arrives while nobody waits.
  control.Inject({0x0E, 0x00, 0x01, 0x00, 0x05, 0x81, 0x09, 0x00, 0x01, 0, 0, 0, 0x07, 0x00});
  // The receive thread needs a moment to fetch the message before the next request goes out;
  // otherwise the answer would not be a late one.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // With the double silent, the old confirmation is the one answer Send could pick up. It must
  // time out with -1 and not return 7. The request after it must then get its own 0.
  control.SetMode("listen-silent");
  EXPECT_EQ(app.Send(ListenReq(), 2000), -1);
  control.SetMode("");
  EXPECT_EQ(app.Send(ListenReq(), 2000), 0);
  EXPECT_TRUE(app.Close());
}

// A get error wakes the waiting sender with -3 and the thread goes on. If CAPI is gone or the
// connection is lost, the thread ends with 0x1109, and a later request finds nobody to bring its
// confirmation and times out with -1.
TEST_F(CapiApplicationTest, ReceiveErrorsWakeTheSenderOrEndTheThread) {
  struct Case {
    const char* name;
    const char* mode;
    int send_result;      // of a request sent after the fault began
    unsigned exit_code;   // of the receive thread (running: 0)
    bool thread_ends;
  };
  const Case cases[] = {
      {"get error", "get-error", -3, 0, false},
      {"CAPI not installed any more", "gone", -1, 0x1109, true},
      {"connection lost: ready but empty", "lost", -1, 0x1109, true},
  };
  for (const Case& c : cases) {
    ScopedCapiDouble capi(NB_CAPI_DOUBLE, "");
    CapiDoubleControl control(NB_CAPI_DOUBLE);
    ASSERT_TRUE(control.ok()) << c.name;
    TestApplication app;
    ASSERT_TRUE(app.Open()) << c.name;
    control.SetMode(c.mode);
    // Waiting for the thread to end first makes the result of Send certain; a request sent earlier
    // could still meet a running thread.
    if (c.thread_ends) {
      ASSERT_TRUE(Eventually([&] { return app.receive_exit_code() == c.exit_code; }, 1000))
          << c.name;
    }
    EXPECT_EQ(app.Send(ListenReq(), 2000), c.send_result) << c.name;
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(app.Close()) << c.name;
    EXPECT_LT(RealMsSince(start), 100.0) << c.name;
    // Even after a fault the registration must be given back, and exactly once.
    EXPECT_EQ(control.Released(), 1) << c.name;
  }
}

TEST_F(CapiApplicationTest, AHangingReceiveIsLeftBehindAndTheLibraryStaysLoaded) {
  ScopedCapiDouble capi(NB_CAPI_DOUBLE, "hang");
  {
    TestApplication app;
    ASSERT_TRUE(app.Open());
    // Gives the receive thread time to get into the call that hangs, so that Close really meets a
    // thread it cannot stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int64_t start = Clock::NowMs();
    EXPECT_TRUE(app.Close());
    int64_t took = Clock::NowMs() - start;
    // Close waits about 2000 ms on the scaled clock for the thread, then goes on without it and
    // still reports success.
    EXPECT_GE(took, 1900);
    EXPECT_LT(took, 3000);
    EXPECT_EQ(app.state(), CCapiApplication::kUnbound);
  }
  // Released, but not unloaded while the thread is inside. The double's own
  // record tells: a probe of the loader could itself drop the last reference.
  EXPECT_EQ(capi.Lifecycle(), (Lines{"load", "register 1", "release 1"}));
  // Once its call returns, the thread ends and the library goes.
  capi.Unhang();
  EXPECT_TRUE(Eventually(
      [&] { return capi.Lifecycle() == Lines{"load", "register 1", "release 1", "unload"}; },
      2000))
      << ::testing::PrintToString(capi.Lifecycle());
}

// A call that hangs inside the library cannot be broken off, so Open stops waiting after
// kCallLimitMs and leaves it behind. The library must stay loaded until that call returns, and
// whatever the late call obtained has to be given back then.
TEST_F(CapiApplicationTest, AnOpenCallThatNeverReturnsIsGivenUp) {
  struct Case {
    const char* name;
    const char* mode;
    Lines while_inside;  // the double's events while the call is inside
    Lines after;         // and once it has returned
  };
  const Case cases[] = {
      {"installed check", "installed-hangs", {"load"}, {"load", "unload"}},
      {"profile", "profile-hangs", {"load"}, {"load", "unload"}},
      // The registration that comes too late is released again.
      {"registration", "register-hangs", {"load"}, {"load", "register 1", "release 1", "unload"}},
      // The release waits for the call inside to come out.
      {"manufacturer", "manufacturer-hangs", {"load", "register 1"},
       {"load", "register 1", "release 1", "unload"}},
  };
  for (const Case& c : cases) {
    ScopedCapiDouble capi(NB_CAPI_DOUBLE, c.mode);
    {
      TestApplication app;
      int64_t start = Clock::NowMs();
      EXPECT_FALSE(app.Open()) << c.name;
      int64_t took = Clock::NowMs() - start;
      EXPECT_GE(took, CapiLibrary::kCallLimitMs) << c.name;
      EXPECT_LT(took, CapiLibrary::kCallLimitMs + 2000) << c.name;
      EXPECT_EQ(app.state(), CCapiApplication::kUnbound) << c.name;
      EXPECT_TRUE(app.capi_hung()) << c.name;
      // Nothing waits for the call inside again: not this application, not
      // a new one, not the destructor.
      auto again = std::chrono::steady_clock::now();
      // While a call is left behind, new attempts are refused straight away; otherwise every one
      // of them could wait for the full limit again.
      EXPECT_FALSE(app.Open()) << c.name;
      EXPECT_FALSE(app.WaitForCapi()) << c.name;
      TestApplication other;
      EXPECT_FALSE(other.Open()) << c.name;
      // The flag on the application concerns its own call, which this second one did not make.
      // CallLeftBehind answers for the whole process.
      EXPECT_FALSE(other.capi_hung()) << c.name;
      EXPECT_TRUE(CapiLibrary::CallLeftBehind()) << c.name;
      EXPECT_LT(RealMsSince(again), 200.0) << c.name;
    }
    EXPECT_EQ(capi.Lifecycle(), c.while_inside) << c.name;
    capi.Unhang();
    EXPECT_TRUE(Eventually([&] { return capi.Lifecycle() == c.after; }, 2000))
        << c.name << ": " << ::testing::PrintToString(capi.Lifecycle());
    EXPECT_FALSE(CapiLibrary::CallLeftBehind()) << c.name;
    // Once it has come out, CAPI is tried again.
    TestApplication later;
    EXPECT_TRUE(later.Open()) << c.name;
    EXPECT_TRUE(later.Close()) << c.name;
  }
}

// Four threads send 25 requests each while the receive thread keeps asking for messages. The
// double counts how many calls are inside it at once, and a maximum of 1 shows that they take
// turns.
TEST_F(CapiApplicationTest, CallsIntoTheLibraryNeverOverlap) {
  ScopedCapiDouble capi(NB_CAPI_DOUBLE, "");
  CapiDoubleControl control(NB_CAPI_DOUBLE);
  ASSERT_TRUE(control.ok());
  TestApplication app;
  ASSERT_TRUE(app.Open());
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&app] {
      for (int i = 0; i < 25; ++i) EXPECT_EQ(app.Send(ListenReq(), 0), 0);
    });
  }
  // All senders must be done before Close, or a late request would meet an application that is
  // already down and return something other than 0.
  for (auto& s : senders) s.join();
  EXPECT_TRUE(app.Close());
  EXPECT_EQ(control.MostOverlapping(), 1);
  // Four times 25 requests make 100 puts; a smaller number would mean a lost request.
  EXPECT_EQ(capi.Puts().size(), 100u);
}

TEST_F(CapiApplicationTest, WaitForCapiTriesEvery100MsFor25Seconds) {
  {
    // When CAPI is there, the first try is enough. It loads the library to look and unloads it
    // again without registering.
    ScopedCapiDouble capi(NB_CAPI_DOUBLE, "");
    TestApplication app;
    EXPECT_TRUE(app.WaitForCapi());
    EXPECT_EQ(capi.Lifecycle(), (Lines{"load", "unload"}));
  }
  ScopedCapiDouble capi(NB_CAPI_DOUBLE, "not-installed");
  TestApplication app;
  int64_t start = Clock::NowMs();
  EXPECT_FALSE(app.WaitForCapi());
  int64_t took = Clock::NowMs() - start;
  EXPECT_GE(took, 25000);
  EXPECT_LT(took, 27000);
  // One try per pause: about 250, never a busy loop.
  size_t loads = 0;
  // Every try loads the library once, so the loads count the tries: 25000 ms at 100 ms each make
  // about 250. The lower bound leaves room for tries that take time themselves on a busy machine,
  // the upper one catches a missing pause.
  for (const std::string& l : capi.Lifecycle()) loads += l == "load";
  EXPECT_GE(loads, 150u);
  EXPECT_LE(loads, 252u);
}

TEST(CapiExceptionTest, CodeOneShowsTheAbortSignalText) {
  // The capture has to exist before Report is called, so that the message lands in it and can be
  // counted and read.
  testing::ScopedMessageCapture shown;
  CCapiException(CCapiException::kNoAbortSignal).Report();
  ASSERT_EQ(shown.Count(), 1u);
  EXPECT_NE(shown.Messages()[0].text.find("Cannot create abort signal for CAPI RX-thread."),
            std::string::npos);
}

}  // namespace
}  // namespace nb
