#include "nbcapi/jni/ports_entries.h"

#include "nbcapi/common/debug_log.h"
#include "nbcapi/jni/library_state.h"

namespace nb {

int ComPortFlagsOf(const ComPortInfo& p) {
  return (p.user_mapped ? kComPortUserMapped : 0) | (p.present ? kComPortPresent : 0) |
         (p.may_open ? kComPortMayOpen : 0) | (p.held ? kComPortHeld : 0);
}

int GetComPorts(int64_t room, std::vector<ComPortInfo>* ports) {
  NbLog("Java_NbCapi_GetComPorts()");
  if (room < kComPortsCounted) return -4;
  *ports = ListComPorts();
  return static_cast<int>(ports->size());
}

int SetComPortMapping(int number, const std::string& device) {
  NbLog("Java_NbCapi_SetComPortMapping(%d)", number);
  if (number < 1 || number > 9) return -4;
  long rc = device.empty() ? UnmapComPort(number) : MapComPort(number, device);
  if (rc == 0) return 0;
  return device.empty() && rc == 2 ? -2 : -1;
}

int InitPortCom(int model, int com_port) {
  if (com_port < 0 || com_port > 9) return -4;
  return Library().InitPort(model, com_port);
}

}  // namespace nb
