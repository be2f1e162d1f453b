#include "nbcapi/platform/com_ports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/registry_hive.h"
#include "nbcapi/serial/serial_port.h"
#include "tests/serial/pty_pair.h"
#include "tests/serial/recording_receiver.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

using testing::PrivateWorld;

constexpr char kPorts[] = "Software\\Kemlo\\Ports";

class ComPortsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Back to the world's dead mapping and an empty machine-wide key.
    PrivateWorld::MapComPorts({});
    RegKey machine;
    if (RegKey::Open(HiveRoot::kLocalMachine, kPorts, RegAccess::kWrite, &machine) == kRegOk) {
      machine.DeleteTree("");
    }
  }

  static void SetMachineWide(const std::string& name, const std::string& path) {
    RegKey key;
    ASSERT_EQ(RegKey::Create(HiveRoot::kLocalMachine, kPorts, &key), kRegOk);
    ASSERT_EQ(key.SetString(name, path), kRegOk);
  }
  static void PerUser(RegKey* key) {
    ASSERT_EQ(RegKey::Open(HiveRoot::kCurrentUser, kPorts, RegAccess::kWrite, key), kRegOk);
  }
};

TEST_F(ComPortsTest, PerUserMappingFirstThenMachineWideThenTheDefault) {
  PrivateWorld::MapComPorts({{1, "/dev/ttyUSB0"}, {2, "/dev/user-two"}});
  SetMachineWide("COM2", "/dev/machine-two");
  SetMachineWide("COM5", "/dev/machine-five");
  SetMachineWide("com6", "/dev/machine-six");  // names compare without case
  RegKey user;
  PerUser(&user);
  for (const char* gone : {"COM5", "COM6", "COM7", "COM8"}) {
    ASSERT_EQ(user.DeleteValue(gone), kRegOk) << gone;
  }
  // A mapping that is no string does not count.
  ASSERT_EQ(user.SetDword("COM8", 7), kRegOk);
  struct Case {
    int number;
    std::string expected;
  };
  const Case cases[] = {
      {1, "/dev/ttyUSB0"},
      {2, "/dev/user-two"},                  // per-user wins
      {3, PrivateWorld::DeadPortPath(3)},    // the world's own mapping
      {5, "/dev/machine-five"},              // only machine-wide has it
      {6, "/dev/machine-six"},
      {7, PrivateWorld::Root() + "/dev/ttyS6"},  // no mapping anywhere: the UART
      {8, PrivateWorld::Root() + "/dev/ttyS7"},
      {9, PrivateWorld::Root() + "/dev/ttyS8"},
      {0, ""},
      {-1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComPortDevicePath(c.number), c.expected) << "COM" << c.number;
  }
}

TEST_F(ComPortsTest, CountReachesTheHighestNumberWhoseDeviceExists) {
  // In the world every COM number maps to a dead path.
  EXPECT_EQ(CountComPorts(), 0);
  testing::PtyPair a, b;
  ASSERT_TRUE(a.ok() && b.ok());
  std::string plain = PrivateWorld::Dir("count") + "/device";
  std::ofstream(plain) << "";
  // The user's gaps stay: the search of 1 to the count must still reach COM8.
  PrivateWorld::MapComPorts({{2, a.slave_path()}, {5, b.slave_path()}, {8, plain}});
  EXPECT_EQ(CountComPorts(), 8);
  std::filesystem::remove(plain);  // its device disappears
  EXPECT_EQ(CountComPorts(), 5);
  b.CloseMaster();
  EXPECT_EQ(CountComPorts(), 2);
}

TEST_F(ComPortsTest, APortOpensTheDeviceItsNumberMapsTo) {
  Clock::SetScaleForTesting(0.1);
  testing::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  PrivateWorld::MapComPorts({{3, pty.slave_path()}});
  testing::RecordingReceiver receiver;
  CSerialPort wrong(2, 19200, 1, &receiver);
  EXPECT_EQ(wrong.Open(), kPortCannotOpen);  // COM2 is a dead path
  CSerialPort port(3, 19200, 1, &receiver);
  ASSERT_EQ(port.Open(), kPortOpened);
  ASSERT_TRUE(pty.Write({0x09, testing::RecordingReceiver::kEnd}));
  EXPECT_TRUE(port.frame_received().Wait(2000));
  port.Close();
  Clock::SetScaleForTesting(0);
}

}  // namespace
}  // namespace nb
