// Helpers of the call-data tests: whole-file bytes and the index beside a table.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "nbcapi/platform/dbase_table.h"

namespace nb::testing {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string IndexOf(const std::string& table) {
  return dbase::Table::IndexPathFor(table);
}

// Standard output of a command (stderr too), or "<failed>".
inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return "<failed>";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (rc != 0) out += "<exit " + std::to_string(rc) + ">";
  return out;
}

}  // namespace nb::testing
