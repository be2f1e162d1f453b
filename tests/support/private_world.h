// The private world every test runs in.
//
// Before the first test, the test main makes a temporary folder and points
// NBCAPI_USER_HIVE, NBCAPI_MACHINE_HIVE, XDG_CONFIG_HOME, XDG_DATA_HOME and HOME
// into it, empties NBCAPI_CAPI_LIBRARY (CAPI is off unless a test binds one), and
// maps COM1 to COM8 to paths inside the folder where no device exists (and
// points the device and sysfs roots of COM numbering inside it), so that no
// test can reach a real serial port or write outside its folder. It refuses to
// run the tests if any of that did not take.
#pragma once

#include <map>
#include <string>

namespace nb::testing {

class PrivateWorld {
 public:
  // Creates the world and sets the environment; aborts the process on failure.
  static void Enter();
  // Removes the folder (kept when NBCAPI_KEEP_WORLD is set).
  static void Leave();

  // The world's root folder.
  static const std::string& Root();
  // A fresh folder below the root, created on demand.
  static std::string Dir(const std::string& name);

  // Rewrites the per-user hive's port mapping: COM<n> -> device path. Ports
  // not named keep their dead default inside the world. Call before the code
  // under test reads the mapping, or let the hive re-read the changed file.
  static void MapComPorts(const std::map<int, std::string>& ports);

  // The same with only the ports named mapped: the others are numbered
  // automatically from the world's device tree (NBCAPI_DEV_ROOT, Dir("dev"))
  // and sysfs tree (NBCAPI_SYS_ROOT, Dir("sys")). Remembered adapter numbers
  // are forgotten by both.
  static void MapOnlyComPorts(const std::map<int, std::string>& ports);

  // The dead path COM<n> maps to by default.
  static std::string DeadPortPath(int n);

 private:
  static void WritePortsHive(const std::map<int, std::string>& ports, bool others_dead);
};

}  // namespace nb::testing
