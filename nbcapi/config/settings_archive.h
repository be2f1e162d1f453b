// The archive the settings records are written into and read from, one call
// per element in both directions (settings_file_format.h gives the elements).
//
// A loading archive reads from a byte string; the first element that does not
// fit (truncated data, a malformed text prefix) marks it failed, and every
// later element is left as it is. A storing archive appends to a byte string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nb {

class SettingsArchive {
 public:
  // A storing archive of the given format version.
  static SettingsArchive ForStoring(uint32_t version);
  // A loading archive over `bytes` (which must outlive it); the version is
  // set by the caller once it has been read.
  static SettingsArchive ForLoading(std::string_view bytes);

  bool IsStoring() const { return storing_; }
  bool IsLoading() const { return !storing_; }
  uint32_t version() const { return version_; }
  void set_version(uint32_t v) { version_ = v; }
  // False once a load ran out of data or met a malformed element.
  bool ok() const { return !failed_; }
  // Where loading stopped or failed, and why (empty while ok).
  size_t offset() const { return pos_; }
  const std::string& error() const { return error_; }
  // The bytes stored so far.
  const std::string& bytes() const { return out_; }

  void U8(uint8_t* v);
  void U32(uint32_t* v);
  void I32(int32_t* v);
  void F32(float* v);
  void F64(double* v);
  void Block(uint8_t* data, size_t size);
  // A text: UTF-8 in memory, Windows-1252 in the file.
  void Text(std::string* utf8);
  // A text whose bytes are kept as they are (paths).
  void RawText(std::string* bytes);
  // A list of texts; loading empties the list first.
  void TextList(std::vector<std::string>* list);

 private:
  explicit SettingsArchive(bool storing) : storing_(storing) {}
  bool Take(size_t n, const char** p);
  void Fail(const std::string& why);
  void PutRaw(uint32_t v, int bytes);
  uint64_t GetRaw(int bytes);

  bool storing_;
  uint32_t version_ = 0;
  bool failed_ = false;
  std::string error_;
  std::string out_;
  std::string_view in_;
  size_t pos_ = 0;
};

}  // namespace nb
