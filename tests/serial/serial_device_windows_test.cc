// The Windows serial device against nbsim through Wine's COM1 (the fixture
// wine_nbsim maps it to the simulator's pseudo-terminal), and the pipe that
// stands in for a device under CAPI.
//
// tests/support/wine/with_nbsim.sh names the simulator and its control socket
// (Linux paths) in NBSIM_PATH and NBSIM_CONTROL.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "nbcapi/device/command_set.h"
#include "nbcapi/device/frame_codec.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/com_ports.h"
#include "nbcapi/platform/serial_device.h"
#include "nbcapi/platform/stop_signal.h"
#include "tests/support/real_machine_root_windows.h"

namespace nb {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

std::wstring WindowsPathOf(const std::string& unix_path) {
  std::wstring w = L"Z:";
  for (char c : unix_path) w += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return w;
}

// Runs `nbsim --ctl SOCKET command` (a Linux program, started by Wine as
// such through /bin/sh); true when it exits with 0. Wine gives no waitable
// handle for a Linux process, so its exit status comes back in a file.
bool SimControl(const std::string& command) {
  static int serial = 0;
  std::string nbsim = Env("NBSIM_PATH");
  std::string control = Env("NBSIM_CONTROL");
  if (nbsim.empty() || control.empty()) return false;
  std::string rc_file = control + ".rc" + std::to_string(GetCurrentProcessId()) + "-" +
                        std::to_string(++serial);
  std::string args = "sh -c \"'" + nbsim + "' --ctl '" + control + "' " + command +
                     " >/dev/null 2>&1; echo $? >'" + rc_file + ".tmp'; mv '" + rc_file +
                     ".tmp' '" + rc_file + "'\"";
  std::wstring cmd(args.begin(), args.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<wchar_t> line(cmd.begin(), cmd.end());
  line.push_back(L'\0');
  if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &si, &pi)) {
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::wstring result = WindowsPathOf(rc_file);
  for (int i = 0; i < 200; ++i) {
    HANDLE h = CreateFileW(result.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      char buf[16] = {};
      DWORD n = 0;
      ReadFile(h, buf, sizeof buf - 1, &n, nullptr);
      CloseHandle(h);
      DeleteFileW(result.c_str());
      return std::string(buf, n) == "0\n";
    }
    Sleep(50);
  }
  return false;
}

class CodecReporter : public FrameReporter {
 public:
  void OnPayload(const uint8_t* payload, size_t size) override {
    payloads.emplace_back(payload, payload + size);
  }
  void OnDiscarded() override { ++discarded; }
  std::vector<std::vector<uint8_t>> payloads;
  int discarded = 0;
};

class WindowsSerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Env("NBSIM_CONTROL").empty()) << "run with the simulator (NBSIM)";
    ASSERT_TRUE(SimControl("fault none"));
    SerialOpenResult result;
    device_ = SerialDevice::Open(ComPortDevicePath(1), SerialLineSettings{}, &result);
    ASSERT_NE(device_, nullptr) << "COM1: " << result << " errno " << errno;
    ASSERT_EQ(result, kSerialOpened);
  }

  // Sends one frame of `command` without data.
  void SendRequest(uint8_t command, int64_t deadline_ms = 2000) {
    size_t length = 0;
    const uint8_t* frame = nullptr;
    ASSERT_TRUE(codec_.BuildFrame(FrameCodec::kChannel, 0xFF, command, nullptr, &length, &frame));
    std::vector<uint8_t> bytes(frame, frame + length);
    size_t written = 0;
    ASSERT_EQ(device_->Write(bytes.data(), bytes.size(), &written, stop_, Deadline(deadline_ms)),
              SerialIo::kOk);
    EXPECT_EQ(written, bytes.size());
  }

  // Reads until a frame with `command` is complete or `ms` pass.
  std::vector<uint8_t> AwaitPayload(uint8_t command, int64_t ms) {
    Deadline deadline(ms);
    CodecReporter reporter;
    uint8_t buf[256];
    while (!deadline.Expired()) {
      size_t got = 0;
      SerialIo io = device_->Read(buf, sizeof buf, &got, stop_, deadline);
      if (io != SerialIo::kOk) break;
      codec_.Feed(FrameCodec::kChannel, buf, got, &reporter);
      for (const auto& p : reporter.payloads) {
        if (p.size() >= 2 && p[1] == command) return p;
      }
    }
    return {};
  }

  FrameCodec codec_;
  StopSignal stop_;
  std::unique_ptr<SerialDevice> device_;
};

TEST_F(WindowsSerialTest, IdentificationTravelsThroughCom1) {
  SendRequest(reqIdent);
  std::vector<uint8_t> answer = AwaitPayload(rspIdent, 3000);
  ASSERT_GE(answer.size(), 4u);
  EXPECT_EQ(answer[0], 0xFF);
  EXPECT_EQ(answer[2], 0) << "status";
  std::string text(answer.begin() + 3, answer.end());
  text = text.substr(0, text.find('\0'));
  // The simulator's default identification (docs/nbsim.md).
  EXPECT_EQ(text,
            "$Type: K200$Subtype: DSL$Version: 29.03.31$Date: 17.05.04$Time: 09:30$Update: 1");
}

TEST_F(WindowsSerialTest, OpenFailuresGiveTheirCodes) {
  SerialOpenResult result;
  SerialLineSettings bad_mode;
  bad_mode.flow_control = 3;
  device_.reset();
  EXPECT_EQ(SerialDevice::Open(ComPortDevicePath(1), bad_mode, &result), nullptr);
  EXPECT_EQ(result, kSerialBadFlowMode);
  // COM2 of the test prefix points where no device exists.
  errno = 0;
  EXPECT_EQ(SerialDevice::Open(ComPortDevicePath(2), SerialLineSettings{}, &result), nullptr);
  EXPECT_EQ(result, kSerialCannotOpen);
  EXPECT_EQ(errno, ENOENT) << "a missing port, which the COM search passes over quietly";
}

TEST_F(WindowsSerialTest, AnIdleReadEndsAtItsDeadlineAndAtOnceOnStop) {
  uint8_t buf[16];
  size_t got = 0;
  int64_t start = Clock::NowMs();
  EXPECT_EQ(device_->Read(buf, sizeof buf, &got, stop_, Deadline(300)), SerialIo::kTimedOut);
  int64_t took = Clock::NowMs() - start;
  EXPECT_GE(took, 300);
  EXPECT_LT(took, 1000);

  std::atomic<int64_t> ended{0};
  std::thread reader([&] {
    size_t n = 0;
    uint8_t b[16];
    EXPECT_EQ(device_->Read(b, sizeof b, &n, stop_, Deadline(-1)), SerialIo::kStopped);
    ended.store(Clock::NowMs());
  });
  Clock::SleepMs(500);
  int64_t raised = Clock::NowMs();
  stop_.Set();
  reader.join();
  EXPECT_LT(ended.load() - raised, 100) << "a pending read ends when the stop is raised";
}

TEST_F(WindowsSerialTest, XoffFromTheLineHoldsTheRequestUntilXon) {
  // The simulator sends XOFF now and XON after 1500 ms.
  ASSERT_TRUE(SimControl("fault xoff 1500"));
  Clock::SleepMs(200);
  int64_t start = Clock::NowMs();
  SendRequest(reqIdent, 5000);
  std::vector<uint8_t> answer = AwaitPayload(rspIdent, 5000);
  int64_t took = Clock::NowMs() - start;
  ASSERT_FALSE(answer.empty());
  EXPECT_GE(took, 1000) << "the request went out while the line was held";
  // With the line free again an answer comes at once.
  start = Clock::NowMs();
  SendRequest(reqIdent);
  EXPECT_FALSE(AwaitPayload(rspIdent, 3000).empty());
  EXPECT_LT(Clock::NowMs() - start, 1000);
}

TEST(WindowsComPortsTest, PortsAreTheSpoolersComNames) {
  EXPECT_EQ(ComPortDevicePath(1), "\\\\.\\COM1");
  EXPECT_EQ(ComPortDevicePath(12), "\\\\.\\COM12");
  EXPECT_EQ(ComPortDevicePath(0), "");
  // The spooler reads its port list from the machine-wide registry, which
  // the private world remaps. Wine's lists COM1 to COM4 (and FILE:, LPT1 to
  // LPT3) whatever is mapped; a mapped COM1 exists as a device.
  testing::RealMachineRoot real;
  EXPECT_EQ(CountComPorts(), 4);
  EXPECT_TRUE(SerialDevice::Exists(ComPortDevicePath(1)));
  std::vector<ComPortInfo> ports = ListComPorts();
  ASSERT_EQ(ports.size(), 4u);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(ports[n - 1].number, n);
    EXPECT_EQ(ports[n - 1].device, "\\\\.\\COM" + std::to_string(n));
    EXPECT_TRUE(ports[n - 1].present);
    EXPECT_FALSE(ports[n - 1].user_mapped);
  }
}

TEST(WindowsPipeTest, FedBytesAreReadAndAStopOrTheClosedFeedEndsTheReader) {
  std::unique_ptr<SerialDevice> pipe = SerialDevice::OpenPipe();
  ASSERT_NE(pipe, nullptr);
  EXPECT_TRUE(pipe->IsPipe());
  StopSignal stop;
  const uint8_t bytes[] = {0x7E, 0x11, 0x13, 0x00, 0xFF, 0x7E};
  ASSERT_TRUE(pipe->Feed(bytes, sizeof bytes, Deadline(1000)));
  uint8_t buf[64];
  size_t got = 0;
  ASSERT_EQ(pipe->Read(buf, sizeof buf, &got, stop, Deadline(1000)), SerialIo::kOk);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + got), std::vector<uint8_t>(bytes, bytes + 6));
  size_t written = 0;
  EXPECT_EQ(pipe->Write(bytes, 1, &written, stop, Deadline(100)), SerialIo::kError);

  // A pending read ends at once when the stop is raised.
  std::atomic<int64_t> ended{0};
  std::thread reader([&] {
    size_t n = 0;
    uint8_t b[16];
    EXPECT_EQ(pipe->Read(b, sizeof b, &n, stop, Deadline(-1)), SerialIo::kStopped);
    ended.store(Clock::NowMs());
  });
  Clock::SleepMs(300);
  int64_t raised = Clock::NowMs();
  stop.Set();
  reader.join();
  EXPECT_LT(ended.load() - raised, 100);
  stop.Clear();

  // A feed larger than the pipe's buffer waits for the reader, and a full
  // pipe gives up at the deadline.
  std::vector<uint8_t> big(64 * 1024, 0x55);
  int64_t start = Clock::NowMs();
  EXPECT_FALSE(pipe->Feed(big.data(), big.size(), Deadline(300)));
  EXPECT_GE(Clock::NowMs() - start, 300);

  // What was fed before the feed closed is still read, then the line is lost.
  std::unique_ptr<SerialDevice> second = SerialDevice::OpenPipe();
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->Feed(bytes, 3, Deadline(1000)));
  second->CloseFeed();
  EXPECT_FALSE(second->Feed(bytes, 1, Deadline(100)));
  ASSERT_EQ(second->Read(buf, sizeof buf, &got, stop, Deadline(1000)), SerialIo::kOk);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(second->Read(buf, sizeof buf, &got, stop, Deadline(1000)), SerialIo::kLost);
}

}  // namespace
}  // namespace nb
