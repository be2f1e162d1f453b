/*
 * Turns settings elements into little-endian bytes and back through one set of methods, so the
 * same calling code serves saving and loading. Storing appends to out_; loading moves pos_ through
 * in_, and the storing_ flag picks the branch inside each element. The first failed read latches
 * failed_, after which reads leave their targets alone, so a caller can run a whole sequence and
 * check ok() once at the end.
 */
#include "nbcapi/config/settings_archive.h"

#include <cstring>

#include "nbcapi/common/text_codec.h"
#include "nbcapi/config/settings_file_format.h"

namespace nb {

SettingsArchive SettingsArchive::ForStoring(uint32_t version) {
  SettingsArchive a(true);
  a.version_ = version;
  return a;
}

SettingsArchive SettingsArchive::ForLoading(std::string_view bytes) {
  SettingsArchive a(false);
  a.in_ = bytes;
  return a;
}

void SettingsArchive::Fail(const std::string& why) {
  if (failed_) return;
  failed_ = true;
  error_ = why + " at offset " + std::to_string(pos_);
}

bool SettingsArchive::Take(size_t n, const char** p) {
  if (failed_) return false;
  // pos_ never passes the end of in_, so the subtraction cannot wrap, whereas pos_ + n could for a
  // huge length taken from the file.
  if (in_.size() - pos_ < n) {
    Fail("the file ends early");
    return false;
  }
  *p = in_.data() + pos_;
  pos_ += n;
  return true;
}

void SettingsArchive::PutRaw(uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint64_t SettingsArchive::GetRaw(int bytes) {
  const char* p;
  if (!Take(static_cast<size_t>(bytes), &p)) return 0;
  uint64_t v = 0;
  // Starts at the last byte because the lowest comes first in the file: 2C 01 gives 1, then 1 x
  // 256 + 0x2C = 300.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return v;
}

void SettingsArchive::U8(uint8_t* v) {
  if (storing_) {
    PutRaw(*v, 1);
  } else if (!failed_) {
    uint64_t r = GetRaw(1);
    if (ok()) *v = static_cast<uint8_t>(r);
  }
}

void SettingsArchive::U32(uint32_t* v) {
  if (storing_) {
    PutRaw(*v, 4);
  } else if (!failed_) {
    uint64_t r = GetRaw(4);
    if (ok()) *v = static_cast<uint32_t>(r);
  }
}

void SettingsArchive::I32(int32_t* v) {
  uint32_t u = static_cast<uint32_t>(*v);
  U32(&u);
  *v = static_cast<int32_t>(u);
}

void SettingsArchive::F32(float* v) {
  uint32_t u;
  std::memcpy(&u, v, 4);
  U32(&u);
  std::memcpy(v, &u, 4);
}

void SettingsArchive::F64(double* v) {
  uint64_t u;
  std::memcpy(&u, v, 8);
  uint32_t lo = static_cast<uint32_t>(u), hi = static_cast<uint32_t>(u >> 32);
  // Low word first keeps the eight bytes little-endian: 1.0 is stored as 00 00 00 00 00 00 F0 3F.
  U32(&lo);
  U32(&hi);
  u = static_cast<uint64_t>(hi) << 32 | lo;
  std::memcpy(v, &u, 8);
}

void SettingsArchive::Block(uint8_t* data, size_t size) {
  if (storing_) {
    out_.append(reinterpret_cast<const char*>(data), size);
    return;
  }
  const char* p;
  if (Take(size, &p)) std::memcpy(data, p, size);
}

void SettingsArchive::RawText(std::string* bytes) {
  if (storing_) {
    uint64_t n = bytes->size();
    // Length 254 takes one byte, FE; 300 becomes FF 2C 01; 65534 already needs the u32 form,
    // because FFFE and FFFF are reserved as u16 values.
    if (n < kTextShortLimit) {
      PutRaw(static_cast<uint32_t>(n), 1);
    } else if (n < kTextU16Limit) {
      PutRaw(kTextLongPrefix, 1);
      PutRaw(static_cast<uint32_t>(n), 2);
    } else {
      PutRaw(kTextLongPrefix, 1);
      PutRaw(kTextU32Marker, 2);
      PutRaw(static_cast<uint32_t>(n), 4);
    }
    out_ += *bytes;
    return;
  }
  if (failed_) return;
  uint64_t n = GetRaw(1);
  if (ok() && n == kTextLongPrefix) {
    n = GetRaw(2);
    if (ok() && n == kTextU16Limit) {
      Fail("a text of wide characters");
      return;
    }
    if (ok() && n == kTextU32Marker) n = GetRaw(4);
  }
  const char* p;
  if (ok() && Take(n, &p)) bytes->assign(p, n);
}

void SettingsArchive::Text(std::string* utf8) {
  if (storing_) {
    // Converted before the prefix is written, since the length counts the file's bytes and not the
    // UTF-8 ones.
    std::string bytes = Utf8ToAnsi(*utf8);
    RawText(&bytes);
    return;
  }
  std::string bytes;
  RawText(&bytes);
  if (ok()) *utf8 = AnsiToUtf8(bytes);
}

void SettingsArchive::TextList(std::vector<std::string>* list) {
  uint32_t count = static_cast<uint32_t>(list->size());
  U32(&count);
  if (storing_) {
    for (std::string& t : *list) Text(&t);
    return;
  }
  if (failed_) return;
  list->clear();
  // Read as signed, so a count of FFFFFFFF is -1 and gives an empty list. A count larger than the
  // data ends at the first text that fails.
  int32_t n = static_cast<int32_t>(count);
  for (int32_t i = 0; i < n && ok(); ++i) {
    std::string t;
    Text(&t);
    if (ok()) list->push_back(std::move(t));
  }
}

}  // namespace nb
