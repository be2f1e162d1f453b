// COM numbers on Linux, as Windows would give them.
//
// Without a mapping of the user's, COM1 to COM4 are the UARTs /dev/ttyS0 to
// ttyS3 that have hardware behind them (the kernel reports a port type other
// than 0, unknown, in /sys/class/tty/ttyS<i>/type). Serial adapters
// (ttyUSB*, ttyACM*), in the order of their names in /dev/serial/by-id and
// then those without such a name, take the numbers that are still free,
// lowest first: a number remembered for an adapter goes back to it, and a new
// adapter avoids the numbers remembered for others while there is room.
// Adapters are remembered by their by-id name, which stays the same on any
// ttyUSB index.
//
// The roots are NBCAPI_DEV_ROOT (default /dev) and NBCAPI_SYS_ROOT (/sys), so
// tests build a tree of their own.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "nbcapi/platform/com_port_mappings.h"
#include "nbcapi/platform/com_ports.h"
#include "nbcapi/platform/serial_device.h"

namespace nb {
namespace {

namespace fs = std::filesystem;

constexpr int kUarts = 4;

std::string Root(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  return v != nullptr && *v != '\0' ? v : fallback;
}
std::string DevRoot() { return Root("NBCAPI_DEV_ROOT", "/dev"); }
std::string SysRoot() { return Root("NBCAPI_SYS_ROOT", "/sys"); }

// The file at the end of every link; the path itself when that fails.
std::string Resolved(const std::string& path) {
  std::error_code ec;
  fs::path real = fs::canonical(path, ec);
  return ec ? path : real.string();
}

bool UartHasHardware(int index) {
  std::ifstream in(SysRoot() + "/class/tty/ttyS" + std::to_string(index) + "/type");
  int type = 0;
  return in >> type && type != 0;
}

struct Adapter {
  std::string device;  // $DEV/ttyUSB0
  std::string by_id;   // its name in $DEV/serial/by-id, or empty
};

bool IsAdapterName(const std::string& name) {
  for (const char* prefix : {"ttyUSB", "ttyACM"}) {
    size_t n = std::char_traits<char>::length(prefix);
    if (name.size() > n && name.compare(0, n, prefix) == 0 &&
        std::all_of(name.begin() + n, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return true;
    }
  }
  return false;
}

// ttyACM before ttyUSB, then by index: ttyUSB2 before ttyUSB10.
bool AdapterNameLess(const std::string& a, const std::string& b) {
  if (a.compare(0, 6, b, 0, 6) != 0) return a < b;
  return std::atol(a.c_str() + 6) < std::atol(b.c_str() + 6);
}

std::vector<Adapter> Adapters() {
  std::vector<Adapter> adapters;
  std::set<std::string> seen;
  const fs::path by_id_dir = DevRoot() + "/serial/by-id";
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(by_id_dir, ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // The link names the device node (../../ttyUSB0); follow that one step
    // only, since the node itself may be a link too.
    fs::path target = fs::read_symlink(by_id_dir / name, ec);
    if (ec) continue;
    if (target.is_relative()) target = by_id_dir / target;
    std::string device = target.lexically_normal().string();
    if (!IsAdapterName(fs::path(device).filename().string()) || !SerialDevice::Exists(device)) {
      continue;
    }
    if (seen.insert(Resolved(device)).second) adapters.push_back({device, name});
  }
  std::vector<std::string> plain;
  for (const auto& entry : fs::directory_iterator(DevRoot(), ec)) {
    std::string name = entry.path().filename().string();
    if (IsAdapterName(name)) plain.push_back(name);
  }
  std::sort(plain.begin(), plain.end(), AdapterNameLess);
  for (const std::string& name : plain) {
    std::string device = DevRoot() + "/" + name;
    if (SerialDevice::Exists(device) && seen.insert(Resolved(device)).second) {
      adapters.push_back({device, ""});
    }
  }
  return adapters;
}

// What each COM number stands for: index 0 is COM1.
struct Numbering {
  std::array<ComPortInfo, kComPortsCounted> ports;
  bool Taken(int number) const { return !ports[number - 1].device.empty(); }
};

Numbering Number() {
  Numbering numbering;
  std::set<std::string> used;  // resolved devices already numbered
  for (int n = 1; n <= kComPortsCounted; ++n) {
    ComPortInfo& port = numbering.ports[n - 1];
    port.number = n;
    if (UserComMapping(n, &port.device)) {
      port.user_mapped = true;
      used.insert(Resolved(port.device));
    }
  }
  for (int i = 0; i < kUarts; ++i) {
    std::string device = DevRoot() + "/ttyS" + std::to_string(i);
    if (numbering.Taken(i + 1) || !UartHasHardware(i) || !SerialDevice::Exists(device) ||
        !used.insert(Resolved(device)).second) {
      continue;
    }
    numbering.ports[i].device = device;
  }
  std::vector<Adapter> waiting;
  for (Adapter& a : Adapters()) {
    if (used.count(Resolved(a.device)) == 0) waiting.push_back(std::move(a));
  }
  // Remembered numbers first, while they are free.
  std::map<std::string, int> remembered = RememberedAdapterNumbers();
  std::set<int> reserved;
  for (const auto& entry : remembered) reserved.insert(entry.second);
  std::vector<Adapter> fresh;
  for (Adapter& a : waiting) {
    auto it = a.by_id.empty() ? remembered.end() : remembered.find(a.by_id);
    if (it != remembered.end() && it->second <= kComPortsCounted && !numbering.Taken(it->second)) {
      numbering.ports[it->second - 1].device = a.device;
      numbering.ports[it->second - 1].by_id = a.by_id;
    } else {
      fresh.push_back(std::move(a));
    }
  }
  // Then the lowest free number, one that no other adapter holds while any is left.
  for (Adapter& a : fresh) {
    int chosen = 0;
    for (int pass = 0; pass < 2 && chosen == 0; ++pass) {
      for (int n = 1; n <= kComPortsCounted && chosen == 0; ++n) {
        if (!numbering.Taken(n) && (pass == 1 || reserved.count(n) == 0)) chosen = n;
      }
    }
    if (chosen == 0) break;  // every number is given
    numbering.ports[chosen - 1].device = a.device;
    numbering.ports[chosen - 1].by_id = a.by_id;
    if (!a.by_id.empty()) RememberAdapterNumber(a.by_id, chosen);
  }
  return numbering;
}

// The name in $DEV/serial/by-id that leads to `device`, for a user's mapping.
std::string ByIdNameOf(const std::string& device) {
  std::string real = Resolved(device);
  for (const Adapter& a : Adapters()) {
    if (!a.by_id.empty() && Resolved(a.device) == real) return a.by_id;
  }
  return "";
}

// True when a process other than this one holds a flock on `device`
// (/proc/locks: "1: FLOCK  ADVISORY  WRITE 4711 00:19:8 0 EOF", the device
// as major:minor in hex and the inode).
bool HeldElsewhere(const std::string& device) {
  struct stat st;
  if (stat(device.c_str(), &st) != 0) return false;
  std::ifstream in("/proc/locks");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string id, kind, mode, access, file;
    long pid = 0;
    if (!(words >> id >> kind >> mode >> access >> pid >> file) || kind != "FLOCK") continue;
    unsigned major_no = 0, minor_no = 0;
    unsigned long long inode = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &major_no, &minor_no, &inode) != 3) continue;
    if (major_no == major(st.st_dev) && minor_no == minor(st.st_dev) && inode == st.st_ino &&
        pid != getpid()) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string ComPortDevicePath(int number) {
  if (number < 1) return std::string();
  std::string device;
  if (UserComMapping(number, &device)) return device;
  if (number <= kComPortsCounted) {
    Numbering numbering = Number();
    if (numbering.Taken(number)) return numbering.ports[number - 1].device;
  }
  return DevRoot() + "/ttyS" + std::to_string(number - 1);
}

int CountComPorts() {
  Numbering numbering = Number();
  for (int n = kComPortsCounted; n >= 1; --n) {
    if (numbering.Taken(n) && SerialDevice::Exists(numbering.ports[n - 1].device)) return n;
  }
  return 0;
}

std::vector<ComPortInfo> ListComPorts() {
  std::vector<ComPortInfo> list;
  for (ComPortInfo& port : Number().ports) {
    if (port.device.empty()) continue;
    port.present = SerialDevice::Exists(port.device);
    if (port.user_mapped && port.present) port.by_id = ByIdNameOf(port.device);
    if (port.present) {
      port.may_open = access(port.device.c_str(), R_OK | W_OK) == 0;
      if (!port.may_open && (errno == EACCES || errno == EPERM)) {
        port.group = SerialDevice::AccessGroup(port.device);
      }
      port.held = HeldElsewhere(port.device);
    }
    list.push_back(std::move(port));
  }
  return list;
}

}  // namespace nb
