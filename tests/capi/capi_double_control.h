// The test's handle on the CAPI test double (capi_double.cc): selects it as
// the process's CAPI library, and drives it while the test holds it loaded.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/private_world.h"

namespace nb::testing {

// Points NBCAPI_CAPI_LIBRARY at `library`, NBCAPI_TEST_CAPI at `mode` and the
// double's log into the world; restores "no CAPI" when it ends.
class ScopedCapiDouble {
 public:
  ScopedCapiDouble(const std::string& library, const std::string& mode)
      : log_(PrivateWorld::Dir("capi") + "/double-" + std::to_string(++counter_) + ".log"),
        unhang_(log_ + ".unhang") {
    setenv("NBCAPI_CAPI_LIBRARY", library.c_str(), 1);
    setenv("NBCAPI_TEST_CAPI", mode.c_str(), 1);
    setenv("NBCAPI_TEST_CAPI_LOG", log_.c_str(), 1);
    setenv("NBCAPI_TEST_CAPI_UNHANG", unhang_.c_str(), 1);
  }
  ~ScopedCapiDouble() {
    Unhang();
    setenv("NBCAPI_CAPI_LIBRARY", "", 1);
    unsetenv("NBCAPI_TEST_CAPI");
  }
  ScopedCapiDouble(const ScopedCapiDouble&) = delete;
  ScopedCapiDouble& operator=(const ScopedCapiDouble&) = delete;

  // The double's events so far: "load", "register 1", "put 1c00...", ...
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The events without the "put" lines.
  std::vector<std::string> Lifecycle() const {
    std::vector<std::string> out;
    for (const std::string& l : Log()) {
      if (l.rfind("put ", 0) != 0) out.push_back(l);
    }
    return out;
  }
  // The messages put so far, as bytes.
  std::vector<std::vector<uint8_t>> Puts() const {
    std::vector<std::vector<uint8_t>> out;
    for (const std::string& l : Log()) {
      if (l.rfind("put ", 0) != 0) continue;
      std::vector<uint8_t> bytes;
      for (size_t i = 4; i + 1 < l.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(l.substr(i, 2), nullptr, 16)));
      }
      out.push_back(bytes);
    }
    return out;
  }
  // Lets receive calls blocked by the "hang" fault return.
  void Unhang() const { std::ofstream(unhang_) << "go"; }

 private:
  static inline int counter_ = 0;
  std::string log_;
  std::string unhang_;
};

// Holds the double loaded and reaches its control functions.
class CapiDoubleControl {
 public:
  explicit CapiDoubleControl(const std::string& library) {
    handle_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) return;
    reset_ = reinterpret_cast<void (*)()>(dlsym(handle_, "nbtest_capi_reset"));
    set_mode_ = reinterpret_cast<void (*)(const char*)>(dlsym(handle_, "nbtest_capi_set_mode"));
    inject_ = reinterpret_cast<void (*)(const uint8_t*, size_t)>(
        dlsym(handle_, "nbtest_capi_inject"));
    count_ = reinterpret_cast<int (*)(int)>(dlsym(handle_, "nbtest_capi_count"));
    if (reset_ != nullptr) reset_();
  }
  ~CapiDoubleControl() {
    if (handle_ != nullptr) {
      if (reset_ != nullptr) reset_();
      dlclose(handle_);
    }
  }
  CapiDoubleControl(const CapiDoubleControl&) = delete;
  CapiDoubleControl& operator=(const CapiDoubleControl&) = delete;

  bool ok() const { return handle_ != nullptr && reset_ && set_mode_ && inject_ && count_; }
  void SetMode(const char* mode) { set_mode_(mode); }
  void Inject(const std::vector<uint8_t>& message) { inject_(message.data(), message.size()); }
  int Registered() const { return count_(0); }
  int Released() const { return count_(1); }
  // The most calls that were inside the library at once (outside the
  // receive calls): 1 when the caller keeps them apart.
  int MostOverlapping() const { return count_(2); }

 private:
  void* handle_ = nullptr;
  void (*reset_)() = nullptr;
  void (*set_mode_)(const char*) = nullptr;
  void (*inject_)(const uint8_t*, size_t) = nullptr;
  int (*count_)(int) = nullptr;
};

}  // namespace nb::testing
