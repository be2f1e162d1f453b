// Run by capi_real_library_test in a mount namespace of its own: binds the
// CAPI library that NBCAPI_CAPI_LIBRARY names and tries to open the
// manufacturer channel's application, printing
// "bound=<0|1> wait=<0|1> open=<0|1> ms=<real milliseconds of the open>".
#include <chrono>
#include <cstdio>
#include <string>

#include "nbcapi/capi/capi_library.h"
#include "nbcapi/capi/manufacturer_channel.h"

int main() {
  std::string name;
  bool configured = nb::CapiLibrary::ConfiguredName(&name);
  std::string error;
  auto lib = configured ? nb::CapiLibrary::Bind(name, &error) : nullptr;
  bool bound = lib != nullptr;
  bool wait = bound && lib->HasWaitForMessage();
  if (lib == nullptr) std::fprintf(stderr, "not bound: %s\n", error.c_str());
  lib.reset();
  nb::CManufacturerChannel channel;
  auto start = std::chrono::steady_clock::now();
  bool opened = channel.Open();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
  channel.ForceClose();
  std::printf("bound=%d wait=%d open=%d ms=%.0f\n", bound ? 1 : 0, wait ? 1 : 0,
              opened ? 1 : 0, ms);
  return 0;
}
