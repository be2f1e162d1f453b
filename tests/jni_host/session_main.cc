// nbcapi_test_host LIBRARY WAVE: loads NbCapi's library into the strict VM
// stand-in (strict_jni.h) and runs one configurator session through its
// exports, as the Java configurator would: InitPort, Ident, the MSNs and
// CLIP/CLIR written and read back, a value with umlauts in the registry, a
// call and a charge the device reports, music on hold from WAVE, Exit.
//
// The device side is driven by whoever runs the host: at "step NAME" on
// standard output the host waits for one line on standard input (after the
// driver made the device do NAME). Each check prints "ok NAME" or
// "FAIL NAME: why"; the last line is "N passed, N failed"; the exit status
// is 0 only when every check passed.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/jni_host/native_library.h"
#include "tests/jni_host/strict_jni.h"

namespace jnihost {
namespace {

int g_passed = 0, g_failed = 0;

void Check(bool ok, const std::string& name, const std::string& detail = "") {
  (ok ? g_passed : g_failed)++;
  if (ok) {
    std::printf("ok %s\n", name.c_str());
  } else {
    std::printf("FAIL %s: %s\n", name.c_str(), detail.c_str());
  }
  std::fflush(stdout);
}

void Step(const std::string& name) {
  std::printf("step %s\n", name.c_str());
  std::fflush(stdout);
  std::string line;
  std::getline(std::cin, line);
}

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : ",") + s;
  return out;
}

// The entry points, called as a VM calls a native method.
class Session {
 public:
  Session(const NativeLibrary& library, StrictVm& vm) : library_(library), vm_(vm) {}

  template <typename... Args>
  jint Call(const std::string& method, Args... args) {
    using Entry = jint(JNICALL*)(JNIEnv*, jobject, Args...);
    // Every Java argument here (int, boolean as int, reference) takes 4
    // bytes on a 32-bit stack.
    void* entry = library_.Find("Java_NbCapi_" + method, 4 * static_cast<int>(sizeof...(Args)));
    if (entry == nullptr) {
      Check(false, "export " + method, "no export a VM would bind");
      return -9999;
    }
    return reinterpret_cast<Entry>(entry)(vm_.env(), vm_.NbCapiObject(), args...);
  }

  // Waits up to ten seconds for `count()` to reach `want`.
  template <typename Count>
  bool Await(Count count, jint want) {
    for (int i = 0; i < 200; ++i) {
      if (count() == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  const NativeLibrary& library_;
  StrictVm& vm_;
};

int Run(const std::string& path, const std::string& wave) {
  StrictVm vm;
  NativeLibrary library(path);
  Check(library.ok(), "load", library.error());
  if (!library.ok()) return 1;
  using OnLoad = jint(JNICALL*)(JavaVM*, void*);
  auto on_load = reinterpret_cast<OnLoad>(library.Find("JNI_OnLoad", 0));
  Check(on_load != nullptr, "JNI_OnLoad exported");
  if (on_load == nullptr) return 1;
  jint version = on_load(vm.vm(), nullptr);
  Check(version >= JNI_VERSION_1_2 && version <= JNI_VERSION_10, "JNI_OnLoad",
        "version " + std::to_string(version));
  Check(vm.found_class() && vm.found_show_message(), "showMessage looked up");

  Session s(library, vm);
  jint init = s.Call("InitPort", jint{1}, jint{0});
  Check(init == 0, "InitPort", "result " + std::to_string(init));
  if (init != 0) return 1;

  jobjectArray fields = vm.NewStringArray(std::vector<std::string>(7, "-"));
  jint ident = s.Call("Ident", fields);
  std::vector<std::string> got = vm.Strings(fields);
  bool has_version = false;
  for (const std::string& f : got) has_version |= f == "29.03.31";
  Check(ident == 0 && has_version, "Ident", std::to_string(ident) + " " + Join(got));

  // Two extensions, three MSN cells each; SetMsns counts the cells set.
  std::vector<std::string> cells = {"5551001", "", "", "5551002", "5551003", ""};
  jint set_msns = s.Call("SetMsns", vm.NewStringArray(cells));
  jobjectArray read_cells = vm.NewStringArray(std::vector<std::string>(12, "-"));
  jint get_msns = s.Call("GetMsns", read_cells);
  got = vm.Strings(read_cells);
  got.resize(cells.size());
  Check(set_msns == 3 && get_msns == 6 && got == cells, "MSNs",
        std::to_string(set_msns) + "/" + std::to_string(get_msns) + " " + Join(got));

  std::vector<std::vector<bool>> clip_clir = {{true, false}, {false, true}, {true, true}, {false, false}};
  jint set_clip = s.Call("SetClipClir", vm.NewBooleanArray(clip_clir[0]),
                         vm.NewBooleanArray(clip_clir[1]), vm.NewBooleanArray(clip_clir[2]),
                         vm.NewBooleanArray(clip_clir[3]));
  std::vector<jbooleanArray> read(4);
  for (auto& a : read) a = vm.NewBooleanArray({true, true});
  jint get_clip = s.Call("GetClipClir", read[0], read[1], read[2], read[3]);
  bool same = true;
  for (int i = 0; i < 4; ++i) same &= vm.Booleans(read[i]) == clip_clir[i];
  Check(set_clip == 0 && get_clip == 0 && same, "CLIP/CLIR",
        std::to_string(set_clip) + "/" + std::to_string(get_clip));
  Step("check-records");

  jint stored = s.Call("SpeichereNbString", jboolean{1}, vm.NewString("Java\\Prefs"),
                       vm.NewString("Farbe"), vm.NewString("grün Ölberg ß"));
  Check(stored == 0, "registry value with umlauts", "result " + std::to_string(stored));
  Step("check-registry");

  jint calls = s.Call("GetAnzahlAnrufer");
  Step("ring");
  bool rang = s.Await([&] { return s.Call("GetAnzahlAnrufer"); }, calls + 1);
  jintArray slot = vm.NewIntArray({-9});
  jobjectArray times = vm.NewStringArray({"-"}), numbers = vm.NewStringArray({"-"});
  jint list = s.Call("GetAnruferListe", slot, jintArray{}, times, jintArray{}, numbers);
  Check(rang && list == 0 && vm.Ints(slot)[0] == 0 && vm.Strings(numbers)[0] == "0301234567",
        "rung call in the call list",
        std::to_string(list) + " slot " + std::to_string(vm.Ints(slot)[0]) + " " +
            vm.Strings(numbers)[0] + " at " + vm.Strings(times)[0]);

  jint connections = s.Call("GetAnzahlVerbindungsdaten");
  Step("charge");
  bool charged = s.Await([&] { return s.Call("GetAnzahlVerbindungsdaten"); }, connections + 1);
  jintArray slots = vm.NewIntArray({1}), units = vm.NewIntArray({-1});
  jobjectArray when = vm.NewStringArray({"-"}), durations = vm.NewStringArray({"-"}),
               called = vm.NewStringArray({"-"});
  jint charge_list = s.Call("GetVerbindungsdaten", slots, units, when, durations, called);
  Check(charged && charge_list >= 0 && vm.Ints(units)[0] == 4 && vm.Strings(called)[0] == "0307654321",
        "charge in the connection list",
        std::to_string(charge_list) + " units " + std::to_string(vm.Ints(units)[0]) + " " +
            vm.Strings(called)[0] + " " + vm.Strings(durations)[0]);

  jint seconds = s.Call("Update", vm.NewString(wave), jint{5});
  Check(seconds >= 2, "music on hold", "result " + std::to_string(seconds));
  Step("check-update");

  jint exit = s.Call("Exit");
  Check(exit == -1, "Exit", "result " + std::to_string(exit));
  Step("check-saved");
  return 0;
}

}  // namespace
}  // namespace jnihost

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: nbcapi_test_host LIBRARY WAVE\n");
    return 2;
  }
  jnihost::Run(argv[1], argv[2]);
  std::printf("%d passed, %d failed\n", jnihost::g_passed, jnihost::g_failed);
  return jnihost::g_failed == 0 && jnihost::g_passed > 0 ? 0 : 1;
}
