/*
 * Moves the device's records between a DeviceState and a JSON file. Loading parses and checks the
 * whole text before the state is touched. Saving builds the full text in memory first, then writes
 * it beside the target and renames it into place.
 */
#include "sim/state_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace nb::sim {

bool LoadStateFile(const std::string& path, DeviceState* state, bool* existed, std::string* error) {
  *existed = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return true;
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  *existed = true;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = path + ": read error";
    return false;
  }
  Json doc;
  std::string why;
  if (!Json::Parse(text, &doc, &why)) {
    *error = path + ": " + why;
    return false;
  }
  if (!doc.IsObject()) {
    *error = path + ": not a JSON object";
    return false;
  }
  const Json* records = doc.Find("records");
  // A JSON object without this member still counts as loaded: *existed is true and the state keeps
  // its records.
  if (records == nullptr) return true;
  if (!state->LoadRecordsJson(*records, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return true;
}

bool SaveStateFile(const std::string& path, const DeviceState& state, std::string* error) {
  std::string text = Json::Object().Set("records", state.RecordsJson()).Pretty() + "\n";
  // Same folder as the target, so the rename stays within one file system. The process id
  // separates processes, but overlapping saves within one process would share this name.
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) {
    *error = tmp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose flushes buffered bytes, so a write error may show only here; it runs first so that the
  // file is closed even after a short write.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    *error = path + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace nb::sim
