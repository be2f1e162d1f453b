// Automatic COM numbering over a device tree of the world's own: links to
// pseudo-terminals named as the kernel names UARTs and USB adapters.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "nbcapi/platform/com_ports.h"
#include "nbcapi/platform/hive_format.h"
#include "nbcapi/platform/registry_hive.h"
#include "tests/serial/pty_pair.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

namespace fs = std::filesystem;
using testing::PrivateWorld;

// The world's /dev and /sys, emptied for each test.
class ComNumberingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tree : {"dev", "sys"}) {
      fs::remove_all(PrivateWorld::Root() + "/" + tree);
      fs::create_directories(PrivateWorld::Root() + "/" + tree);
    }
    fs::create_directories(Dev("serial/by-id"));
    PrivateWorld::MapOnlyComPorts({});
  }
  void TearDown() override { PrivateWorld::MapComPorts({}); }

  static std::string Dev(const std::string& name) { return PrivateWorld::Root() + "/dev/" + name; }

  // ttyS<index> with the port type the kernel reports (0: no hardware).
  void Uart(int index, int type) {
    std::string name = "ttyS" + std::to_string(index);
    fs::create_directories(PrivateWorld::Root() + "/sys/class/tty/" + name);
    std::ofstream(PrivateWorld::Root() + "/sys/class/tty/" + name + "/type") << type << "\n";
    Plug(name);
  }
  // A device node `name` (a link to a fresh pseudo-terminal), with a by-id
  // link to it when `by_id` is given.
  void Plug(const std::string& name, const std::string& by_id = "") {
    auto pty = std::make_unique<testing::PtyPair>();
    ASSERT_TRUE(pty->ok());
    fs::remove(Dev(name));
    fs::create_symlink(pty->slave_path(), Dev(name));
    ptys_[name] = std::move(pty);
    if (!by_id.empty()) Link(by_id, name);
  }
  void Link(const std::string& by_id, const std::string& name) {
    fs::remove(Dev("serial/by-id/" + by_id));
    fs::create_symlink("../../" + name, Dev("serial/by-id/" + by_id));
  }
  void Unplug(const std::string& name, const std::string& by_id) {
    fs::remove(Dev(name));
    if (!by_id.empty()) fs::remove(Dev("serial/by-id/" + by_id));
    ptys_.erase(name);
  }

  // COM number -> "device by-id" of every port listed.
  static std::map<int, std::string> Listed() {
    std::map<int, std::string> out;
    for (const ComPortInfo& p : ListComPorts()) {
      out[p.number] = fs::path(p.device).filename().string() + (p.by_id.empty() ? "" : " " + p.by_id);
    }
    return out;
  }

  std::map<std::string, std::unique_ptr<testing::PtyPair>> ptys_;
};

constexpr char kAlpha[] = "usb-Alpha_Serial_A1-if00-port0";
constexpr char kBeta[] = "usb-Beta_Serial_B2-if00-port0";
constexpr char kGamma[] = "usb-Gamma_Modem_C3-if00";
constexpr char kDelta[] = "usb-Delta_Serial_D4-if00-port0";

TEST_F(ComNumberingTest, UartsWithHardwareKeepTheirNumberAdaptersFillTheRestDensely) {
  Uart(0, 0);  // no hardware behind it: COM1 is free
  Uart(1, 4);  // a 16550A: COM2
  Plug("ttyUSB0", kBeta);
  Plug("ttyUSB1", kAlpha);  // first in by-id order
  EXPECT_EQ(Listed(), (std::map<int, std::string>{
                          {1, std::string("ttyUSB1 ") + kAlpha},
                          {2, "ttyS1"},
                          {3, std::string("ttyUSB0 ") + kBeta},
                      }));
  EXPECT_EQ(CountComPorts(), 3);
  EXPECT_EQ(ComPortDevicePath(1), Dev("ttyUSB1"));
  EXPECT_EQ(ComPortDevicePath(2), Dev("ttyS1"));
  EXPECT_EQ(ComPortDevicePath(3), Dev("ttyUSB0"));
  EXPECT_EQ(ComPortDevicePath(4), Dev("ttyS3"));  // stands for nothing
  // The adapters' numbers are remembered by their by-id names.
  RegKey key;
  ASSERT_EQ(RegKey::Open(HiveRoot::kCurrentUser, "Software\\Kemlo\\Ports\\Adapters",
                         RegAccess::kRead, &key), kRegOk);
  uint32_t type = 0, value = 0, size = sizeof value;
  ASSERT_EQ(key.QueryValue(kAlpha, &type, &value, &size), kRegOk);
  EXPECT_EQ(type, kRegTypeDword);
  EXPECT_EQ(value, 1u);
  ASSERT_EQ(key.QueryValue(kBeta, &type, &value, &size), kRegOk);
  EXPECT_EQ(value, 3u);
}

TEST_F(ComNumberingTest, AnAdapterKeepsItsNumberOnAnotherIndexAndAfterBeingAway) {
  Uart(0, 0);
  Uart(1, 4);
  Plug("ttyUSB0", kBeta);
  Plug("ttyUSB1", kAlpha);
  ASSERT_EQ(CountComPorts(), 3);  // Alpha COM1, Beta COM3
  // Plugged in again the other way round, with a third adapter whose name sorts first.
  Link(kAlpha, "ttyUSB0");
  Link(kBeta, "ttyUSB1");
  Plug("ttyACM0", kGamma);
  Plug("ttyUSB7", "");  // no by-id name: numbered last, remembered by nothing
  EXPECT_EQ(Listed(), (std::map<int, std::string>{
                          {1, std::string("ttyUSB0 ") + kAlpha},
                          {2, "ttyS1"},
                          {3, std::string("ttyUSB1 ") + kBeta},
                          {4, std::string("ttyACM0 ") + kGamma},
                          {5, "ttyUSB7"},
                      }));
  // Alpha away: its COM1 waits for it, a new adapter takes the next number,
  // and the count still reaches every port.
  Unplug("ttyUSB0", kAlpha);
  Unplug("ttyUSB7", "");
  Plug("ttyUSB3", kDelta);
  EXPECT_EQ(Listed(), (std::map<int, std::string>{
                          {2, "ttyS1"},
                          {3, std::string("ttyUSB1 ") + kBeta},
                          {4, std::string("ttyACM0 ") + kGamma},
                          {5, std::string("ttyUSB3 ") + kDelta},
                      }));
  EXPECT_EQ(CountComPorts(), 5);
  Plug("ttyUSB0", kAlpha);
  EXPECT_EQ(ComPortDevicePath(1), Dev("ttyUSB0"));
}

TEST_F(ComNumberingTest, AMappingTheUserWroteAlwaysWins) {
  Uart(0, 4);
  Plug("ttyUSB0", kAlpha);
  ASSERT_EQ(ComPortDevicePath(2), Dev("ttyUSB0"));  // remembered as COM2
  std::string elsewhere = PrivateWorld::Dir("user") + "/my-port";
  std::ofstream(elsewhere) << "";
  // A REGEDIT4 value the user wrote: COM1 (the UART's) and COM2 (Alpha's).
  ASSERT_EQ(MapComPort(1, elsewhere), kRegOk);
  ASSERT_EQ(MapComPort(2, Dev("ttyS0")), kRegOk);
  EXPECT_EQ(Listed(), (std::map<int, std::string>{
                          {1, "my-port"},
                          {2, "ttyS0"},
                          {3, std::string("ttyUSB0 ") + kAlpha},  // the next free one
                      }));
  // The user maps an adapter's device: it is listed there, once, by-id name and all.
  ASSERT_EQ(MapComPort(7, Dev("ttyUSB0")), kRegOk);
  std::map<int, std::string> listed = Listed();
  EXPECT_EQ(listed.count(3), 0u);
  EXPECT_EQ(listed[7], std::string("ttyUSB0 ") + kAlpha);
  // Unmapped, the numbers come back; an unmapped number twice is not found.
  ASSERT_EQ(UnmapComPort(7), kRegOk);
  ASSERT_EQ(UnmapComPort(1), kRegOk);
  ASSERT_EQ(UnmapComPort(2), kRegOk);
  EXPECT_EQ(UnmapComPort(2), kRegNotFound);
  EXPECT_EQ(Listed(), (std::map<int, std::string>{
                          {1, "ttyS0"},
                          {3, std::string("ttyUSB0 ") + kAlpha},  // remembered since
                      }));
  // Numbers outside 1 to 9 and empty devices are refused.
  EXPECT_EQ(MapComPort(0, elsewhere), kRegInvalidParameter);
  EXPECT_EQ(MapComPort(10, elsewhere), kRegInvalidParameter);
  EXPECT_EQ(MapComPort(3, ""), kRegInvalidParameter);
  EXPECT_EQ(UnmapComPort(0), kRegInvalidParameter);
}

TEST_F(ComNumberingTest, AListedPortTellsWhetherAnotherProgramHoldsIt) {
  Plug("ttyUSB0", kAlpha);
  Plug("ttyUSB1", kBeta);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    // Another program: takes the link's lock on Beta's device and waits.
    int fd = open(Dev("ttyUSB1").c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  std::vector<ComPortInfo> list = ListComPorts();
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FALSE(list[0].held);
  EXPECT_TRUE(list[1].held);
  for (const ComPortInfo& p : list) {
    EXPECT_TRUE(p.present && !p.user_mapped) << p.number;
    // The tests run as root, or as the owner of their pseudo-terminals.
    EXPECT_TRUE(p.may_open) << p.number;
  }
  // This process's own lock is no other program's.
  int fd = open(Dev("ttyUSB0").c_str(), O_RDWR | O_NOCTTY);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(ListComPorts()[0].held);
  close(fd);
}

}  // namespace
}  // namespace nb
