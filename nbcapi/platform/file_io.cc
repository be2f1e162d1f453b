#include "nbcapi/platform/file_io.h"

#include <atomic>
#include <mutex>

#include "nbcapi/platform/file_system.h"

// The test seams both twins pass.
namespace nb {
namespace {

std::atomic<int> g_fault_countdown{0};
std::atomic<bool> g_fault_persistent{false};
std::atomic<int> g_faults_injected{0};
std::mutex g_deny_mu;
std::string g_deny_path;
std::string g_deny_read_path;

// True when `path` is `denied` or lies below it.
bool Below(const std::string& path, const std::string& denied) {
  if (denied.empty()) return false;
  return path.compare(0, denied.size(), denied) == 0 &&
         (path.size() == denied.size() || platform::IsPathSeparator(path[denied.size()]) ||
          platform::IsPathSeparator(denied.back()));
}

}  // namespace

namespace file_io_internal {

// The fault point every mutating call passes. True: fail this call.
bool InjectFault() {
  // Persistent failure starts only after the countdown has injected its first fault; until then
  // calls pass as usual.
  if (g_fault_persistent.load() && g_faults_injected.load() > 0) {
    ++g_faults_injected;
    return true;
  }
  int n = g_fault_countdown.load();
  if (n <= 0) return false;
  // Armed with 3, two calls pass and lower the count to 1; the third takes it to 0 and fails. With
  // racing threads only the one that takes 1 to 0 fails, and a count pushed below zero reads as
  // disarmed.
  if (g_fault_countdown.fetch_sub(1) == 1) {
    ++g_faults_injected;
    return true;
  }
  return false;
}

bool WritesDenied(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_deny_mu);
  return Below(path, g_deny_path);
}

bool ReadsDenied(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_deny_mu);
  return Below(path, g_deny_read_path);
}

}  // namespace file_io_internal

void SetFileFaultForTesting(int nth, bool persistent) {
  // The old count is cleared first, since a persistent flag seen beside it would fail calls before
  // the countdown ran out.
  g_faults_injected = 0;
  g_fault_persistent = persistent;
  g_fault_countdown = nth;
}

int FileFaultsInjectedForTesting() { return g_faults_injected.load(); }

void DenyWritesForTesting(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_deny_mu);
  g_deny_path = path;
}

void DenyReadsForTesting(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_deny_mu);
  g_deny_read_path = path;
}

}  // namespace nb
