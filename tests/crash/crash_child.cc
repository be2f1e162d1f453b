// crash_child KIND DIR: the writer the crash test kills. It writes one kind
// of file in DIR over and over, and after each write has returned success it
// reports the write's number as a line "<n>\n" on descriptor 3 (first "0\n"
// once the starting content is in place). It never ends on its own.
//
// Kinds and what write n leaves behind:
//   settings  the settings file "crash.nbd" with Company = Name = "Firma <n>"
//   hive      the per-user hive with "Counter" = "Check" = "<n>" (one batch)
//   append    the incoming call table "Anrufe.dbf" with a call of number
//             "<BASE + n>" appended (BASE+1..BASE+n present)
//   pack      the table holding the numbers n+1..n+kPackWindow: write n adds
//             n+kPackWindow, then deletes the oldest record and packs
//   lcr       the LCR source "crash.lcr" with [Name] "N<n>" and areas that
//             all carry n in their names
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "nbcapi/calldata/incoming_call_list.h"
#include "nbcapi/config/settings.h"
#include "nbcapi/lcr/lcr_source.h"
#include "nbcapi/platform/registry_hive.h"
#include "tests/crash/crash_kinds.h"

namespace {

void Report(long n) {
  std::string line = std::to_string(n) + "\n";
  if (write(3, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::_Exit(3);
}

[[noreturn]] void Fail(const char* what, long n) {
  std::fprintf(stderr, "crash_child: %s failed at write %ld\n", what, n);
  std::_Exit(4);
}

nb::CIncomingCall Call(long n) {
  nb::CIncomingCall call;
  call.number = std::to_string(n);
  call.SetSlot(static_cast<uint32_t>(n % 4));
  call.time = nb::LocalTime{2026, 1 + static_cast<int>(n % 12), 1 + static_cast<int>(n % 28),
                            static_cast<int>(n % 24), static_cast<int>(n % 60), 0};
  return call;
}

[[noreturn]] void Settings(const std::string& dir) {
  nb::CSettings s("49", nullptr);
  s.Files.Configuration = dir + "/" + nb::crash::kSettingsFile;
  for (long n = 0;; ++n) {
    s.General.Company = s.General.Name = nb::crash::SettingsText(n);
    s.SetzeGeaendert();
    if (!s.SchreibeDatei()) Fail("SchreibeDatei", n);
    Report(n);
  }
}

[[noreturn]] void Hive() {
  nb::RegKey key;
  if (nb::RegKey::Create(nb::HiveRoot::kCurrentUser, nb::crash::kHiveKey, &key) != nb::kRegOk) {
    Fail("RegKey::Create", 0);
  }
  // Some bulk, so that a write takes long enough to be cut.
  for (int i = 0; i < 200; ++i) key.SetString("Fill" + std::to_string(i), std::string(40, 'x'));
  for (long n = 0;; ++n) {
    nb::HiveBatch batch(nb::HiveRoot::kCurrentUser);
    key.SetString("Counter", std::to_string(n));
    key.SetString("Check", std::to_string(n));
    if (batch.Commit() != nb::kRegOk) Fail("HiveBatch::Commit", n);
    Report(n);
  }
}

[[noreturn]] void Append(const std::string& dir, long base) {
  nb::CIncomingCallList list;
  if (!list.Open(dir + "/" + nb::crash::kTableFile)) Fail("Open", 0);
  Report(0);
  for (long n = 1;; ++n) {
    if (!list.Add(Call(base + n))) Fail("Add", n);
    Report(n);
  }
}

[[noreturn]] void Pack(const std::string& dir) {
  nb::CIncomingCallList list;
  if (!list.Open(dir + "/" + nb::crash::kTableFile)) Fail("Open", 0);
  for (long n = 1; n <= nb::crash::kPackWindow; ++n) {
    if (!list.Add(Call(n))) Fail("Add", n);
  }
  Report(0);
  for (long n = 1;; ++n) {
    if (!list.Add(Call(n + nb::crash::kPackWindow))) Fail("Add", n);
    if (!list.Delete(1)) Fail("Delete", n);
    Report(n);
  }
}

[[noreturn]] void Lcr(const std::string& dir) {
  for (long n = 0;; ++n) {
    nb::CLcrSource source;
    source.SetName(nb::crash::LcrName(n));
    for (int i = 0; i < 60; ++i) {
      source.AddArea(nb::crash::LcrAreaName(n), std::to_string(100 + i), i % 10);
    }
    if (!source.Save(dir + "/" + nb::crash::kLcrFile)) Fail("Save", n);
    Report(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: crash_child settings|hive|append|pack|lcr DIR [BASE]\n");
    return 2;
  }
  const std::string kind = argv[1], dir = argv[2];
  if (kind == "settings") Settings(dir);
  if (kind == "hive") Hive();
  if (kind == "append") Append(dir, argc == 4 ? std::atol(argv[3]) : 0);
  if (kind == "pack") Pack(dir);
  if (kind == "lcr") Lcr(dir);
  std::fprintf(stderr, "crash_child: unknown kind %s\n", kind.c_str());
  return 2;
}
