// What both registry twins share: the sized query and the typed writes, over
// the whole-value query and SetValue of each twin.
#include "nbcapi/platform/registry_hive.h"

#include <algorithm>

namespace nb {

const char* HiveRootName(HiveRoot root) {
  return root == HiveRoot::kCurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

long RegKey::QueryValue(std::string_view name, uint32_t* type, void* data, uint32_t* size) const {
  std::string bytes;
  uint32_t t = 0;
  long rc = QueryValue(name, &t, &bytes);
  if (rc != kRegOk) return rc;
  if (type != nullptr) *type = t;
  // The capacity must be saved before *size is overwritten with the needed size. For a 10-byte
  // value and *size 4, the caller gets 10 and kRegMoreData. With size null the capacity counts as
  // 0.
  uint32_t have = size != nullptr ? *size : 0;
  if (size != nullptr) *size = static_cast<uint32_t>(bytes.size());
  if (data == nullptr) return kRegOk;
  if (have < bytes.size()) return kRegMoreData;
  std::copy(bytes.begin(), bytes.end(), static_cast<char*>(data));
  return kRegOk;
}

long RegKey::SetString(std::string_view name, std::string_view text) const {
  std::string data(text);
  // The zero is part of the stored data, so "COM1" takes 5 bytes.
  data.push_back('\0');
  return SetValue(name, kRegTypeSz, data);
}

long RegKey::SetDword(std::string_view name, uint32_t value) const {
  char b[4];
  // Lowest byte first whatever the host order: 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return SetValue(name, kRegTypeDword, std::string_view(b, 4));
}

}  // namespace nb
