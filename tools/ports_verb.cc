// nbctl ports [--json]          every COM number with what stands behind it
// nbctl ports map COMn DEVICE   the user's own mapping: COMn is DEVICE
// nbctl ports unmap COMn        COMn is numbered automatically again
#include <cstdio>
#include <string>

#include "nbcapi/common/json.h"
#include "nbcapi/platform/com_ports.h"
#include "nbcapi/platform/serial_device.h"
#include "tools/device_link.h"
#include "tools/verb.h"

namespace nb::tool {
namespace {

const char kUsage[] = "ports [--json] | ports map COMn DEVICE | ports unmap COMn";

// One word or phrase for whether the port can be used now.
std::string State(const ComPortInfo& p) {
  if (!p.present) return "missing";
  if (!p.may_open) return "permission denied" + PermissionAdvice(p.group);
  if (p.held) return "held by another program";
  return "ready";
}

int List(bool json) {
  std::vector<ComPortInfo> ports = ListComPorts();
  if (json) {
    Json list = Json::Array();
    for (const ComPortInfo& p : ports) {
      list.Push(Json::Object()
                    .Set("port", "COM" + std::to_string(p.number))
                    .Set("number", Json(p.number))
                    .Set("device", p.device)
                    .Set("by_id", p.by_id)
                    .Set("user_mapped", Json(p.user_mapped))
                    .Set("present", Json(p.present))
                    .Set("may_open", Json(p.may_open))
                    .Set("group", p.group)
                    .Set("held", Json(p.held)));
    }
    std::printf("%s\n", list.Pretty().c_str());
    return kExitOk;
  }
  if (ports.empty()) std::fprintf(stderr, "no COM ports\n");
  for (const ComPortInfo& p : ports) {
    std::printf("COM%d\t%s\t%s\t%s%s\n", p.number, p.device.c_str(),
                p.by_id.empty() ? "-" : p.by_id.c_str(), State(p).c_str(),
                p.user_mapped ? " (mapped)" : "");
  }
  return kExitOk;
}

int RunPorts(const Args& args) {
  const std::vector<std::string>& w = args.words;
  if (w.empty() || (w.size() == 1 && w[0] == "--json")) return List(!w.empty());
  if (w[0] == "map" && w.size() == 3) {
    int n = ParseComPort(w[1]);
    if (n == 0) return UsageError("ports map takes COM1 to COM9, not " + w[1]);
    if (w[2].empty()) return UsageError("ports map COMn DEVICE: the device is empty");
    long rc = MapComPort(n, w[2]);
    if (rc != 0) {
      std::fprintf(stderr, "nbctl: the mapping cannot be written (%ld)\n", rc);
      return kExitFailed;
    }
    if (!SerialDevice::Exists(w[2])) {
      std::fprintf(stderr, "nbctl: note: %s does not exist (yet)\n", w[2].c_str());
    }
    return kExitOk;
  }
  if (w[0] == "unmap" && w.size() == 2) {
    int n = ParseComPort(w[1]);
    if (n == 0) return UsageError("ports unmap takes COM1 to COM9, not " + w[1]);
    long rc = UnmapComPort(n);
    if (rc == 2) {
      std::fprintf(stderr, "nbctl: COM%d has no mapping of this user's\n", n);
      return kExitFailed;
    }
    if (rc != 0) {
      std::fprintf(stderr, "nbctl: the mapping cannot be removed (%ld)\n", rc);
      return kExitFailed;
    }
    return kExitOk;
  }
  return UsageError(kUsage);
}

}  // namespace

NB_NBCTL_VERB(ports, "ports [--json] | ports map COMn DEVICE | ports unmap COMn", RunPorts);

}  // namespace nb::tool
