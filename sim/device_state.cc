/*
 * Keeps each configuration record as a raw byte array and moves it in and out in two ways: whole
 * records as bytes, and named fields as JSON. Data() maps a record to its array for Read and
 * Write, while the JSON functions and AddCharge reach into the arrays by offset, so a layout
 * change has to be made in both JSON directions as well. External diversions are a list instead,
 * in which SetOne adds, replaces and removes the entries. Loading JSON runs every value through
 * Loader into a copy of the state and takes the copy over only when all of it was accepted.
 */
#include "sim/device_state.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "nbcapi/common/text_codec.h"

namespace nb::sim {
namespace {

using rec::GetU32;
using rec::PutU32;

// A zero-terminated ANSI field as UTF-8.
std::string Text(const uint8_t* field, size_t size) {
  // The size bound matters as much as the zero: a text that fills its field has no terminator, so
  // 20 digits in a 20-byte cell end at the bound.
  size_t n = 0;
  while (n < size && field[n] != 0) ++n;
  return AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(field), n));
}

// The stride is the distance between fields and the size the part of each that holds text. They
// differ for the diversion numbers (21 and 20), where a type byte sits between two texts.
Json TextArray(const uint8_t* base, size_t count, size_t stride, size_t size) {
  Json a = Json::Array();
  for (size_t i = 0; i < count; ++i) a.Push(Text(base + i * stride, size));
  return a;
}

Json ByteArray(const uint8_t* base, size_t count) {
  Json a = Json::Array();
  for (size_t i = 0; i < count; ++i) a.Push(static_cast<int>(base[i]));
  return a;
}

// Loading helpers: each checks one value and reports it by its path.
class Loader {
 public:
  explicit Loader(std::string* error) : error_(error) {}

  // Returns false so that a caller can report and leave in one statement. The error text is
  // written only here, so a successful load leaves the caller's string as it was.
  bool Fail(const std::string& path, const std::string& what) {
    *error_ = path + ": " + what;
    return false;
  }

  // The field is written only after all checks have passed, so a refused text leaves the old one
  // in place.
  bool PutText(const Json& v, const std::string& path, uint8_t* field, size_t size) {
    if (!v.IsString()) return Fail(path, "must be a text");
    std::string ansi = Utf8ToAnsi(v.AsString());
    // The limit applies to the converted ANSI bytes, not to the UTF-8 input, which may be longer.
    // A text of exactly `size` bytes is accepted and stored without a terminator.
    if (ansi.size() > size) return Fail(path, "longer than " + std::to_string(size) + " bytes");
    // A zero inside the text would end it early when the field is read back, losing the rest
    // without notice.
    if (ansi.find('\0') != std::string::npos) return Fail(path, "holds a zero byte");
    // Clears what the old text leaves behind: writing "12" over "98765" would otherwise read back
    // as "12765".
    std::memset(field, 0, size);
    std::memcpy(field, ansi.data(), ansi.size());
    return true;
  }

  // Both bounds are included, and *out is set only on success. Callers narrow the result to a byte
  // or a u32 and rely on the bounds for that.
  bool Number(const Json& v, const std::string& path, int64_t lo, int64_t hi, int64_t* out) {
    if (!v.IsInt() || v.AsInt() < lo || v.AsInt() > hi) {
      return Fail(path, "must be a whole number from " + std::to_string(lo) + " to " +
                            std::to_string(hi));
    }
    *out = v.AsInt();
    return true;
  }

  bool Array(const Json& v, const std::string& path, size_t n) {
    if (!v.IsArray() || v.size() != n) {
      return Fail(path, "must be an array of " + std::to_string(n) + " elements");
    }
    return true;
  }

  // Four bytes from an array of four numbers in [lo, hi], each turned by `map`.
  template <typename Map>
  bool Bytes4(const Json& rec, const char* key, const std::string& path, uint8_t* dest,
              int64_t lo, int64_t hi, Map map) {
    const Json* v = rec.Find(key);
    // An absent key is no error: the destination keeps its bytes, which lets a record be loaded in
    // part.
    if (v == nullptr) return true;
    std::string p = path + "." + key;
    if (!Array(*v, p, 4)) return false;
    // Elements are stored as they pass, so a failure at index 2 leaves 0 and 1 already changed.
    // Callers therefore hand in the working copy or a local array, not the live state.
    for (size_t i = 0; i < 4; ++i) {
      int64_t x = 0;
      if (!Number((*v)[i], p + "[" + std::to_string(i) + "]", lo, hi, &x)) return false;
      dest[i] = map(x);
    }
    return true;
  }

  // The counterpart of Bytes4 for text fields: an absent key changes nothing, a present one must
  // hold exactly `count` texts, and a failure may leave the earlier ones written.
  bool Texts(const Json& rec, const char* key, const std::string& path, uint8_t* base,
             size_t count, size_t stride, size_t size) {
    const Json* v = rec.Find(key);
    if (v == nullptr) return true;
    std::string p = path + "." + key;
    if (!Array(*v, p, count)) return false;
    for (size_t i = 0; i < count; ++i) {
      if (!PutText((*v)[i], p + "[" + std::to_string(i) + "]", base + i * stride, size)) {
        return false;
      }
    }
    return true;
  }

 private:
  std::string* error_;
};

// Needs a value from 0 to 255, which the bounds given to Bytes4 ensure; a larger one would lose
// its high bits.
uint8_t Same(int64_t x) { return static_cast<uint8_t>(x); }
// CLIP, CLIR, COLP and misc switch 1 travel inverted: 0 on the wire means on.
uint8_t Inverted(int64_t x) { return x == 0 ? 1 : 0; }
// The reading side of Inverted. Any nonzero byte reads as 0, so a raw byte of 5 becomes 0 in JSON
// and comes back as 1 when that JSON is loaded.
int NotByte(uint8_t b) { return b == 0 ? 1 : 0; }

}  // namespace

// Must agree with the array that Data() returns for the same record, since Read and Write copy
// this many bytes from or to it.
size_t RecordSize(Record r) {
  switch (r) {
    case Record::kMsn: return rec::kMsnSize;
    case Record::kPreferedDialtone:
    case Record::kCallWaitingTone:
    case Record::kRingCircuit: return rec::kSwitchSize;
    case Record::kHotDialList: return rec::kHotDialSize;
    case Record::kDivertData: return rec::kDivertSize;
    case Record::kClipClir: return rec::kClipClirSize;
    case Record::kMisc: return rec::kMiscSize;
    case Record::kRingLock: return rec::kRingLockSize;
    case Record::kChargeScore: return rec::kChargeScoreSize;
  }
  return 0;
}

// These names are also the keys that RecordsJson writes and LoadRecordsJson compares against, each
// spelled out there again; a renamed record has to change in all three places.
const char* RecordName(Record r) {
  switch (r) {
    case Record::kMsn: return "msn";
    case Record::kPreferedDialtone: return "prefereddialtone";
    case Record::kCallWaitingTone: return "callwaitingtone";
    case Record::kRingCircuit: return "ringcircuit";
    case Record::kHotDialList: return "hotdiallist";
    case Record::kDivertData: return "divertdata";
    case Record::kClipClir: return "clipclir";
    case Record::kMisc: return "misc";
    case Record::kRingLock: return "ringlock";
    case Record::kChargeScore: return "chargescore";
  }
  return "";
}

DeviceState::DeviceState() { FactoryReset(); }

// The MSNs of the line are not touched: they belong to the line and not to the records, and stay
// valid across a reset.
void DeviceState::FactoryReset() {
  msn_.fill(0);
  prefered_dialtone_.fill(1);
  call_waiting_tone_.fill(1);
  ring_circuit_.fill(1);
  hot_dial_.fill(0);
  divert_.fill(0);
  // CLIP on, CLIR and COLP off, COLR 0.
  clip_clir_.fill(0);
  // Bytes 4 to 11 cover two groups at once, CLIR and COLP. Both are inverted on the wire, so 1 is
  // off, while the zeros left in bytes 0 to 3 mean CLIP is on.
  std::fill(clip_clir_.begin() + 4, clip_clir_.begin() + 12, 1);
  misc_.fill(0);
  std::fill(misc_.begin() + 4, misc_.begin() + 8, 1);    // ring signal type 1
  std::fill(misc_.begin() + 12, misc_.begin() + 16, 1);  // switch 1 off (inverted)
  std::fill(misc_.begin() + 16, misc_.begin() + 20, 1);  // switch 2 on
  ring_lock_.fill(0);
  charge_score_.fill(0);
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_mon counts from 0 and the record from 1, so January is stored as 1. The month comes from
  // the local time at the reset, and AddCharge books to the stored month without looking at the
  // clock.
  charge_score_[rec::kChargeMonth] = static_cast<uint8_t>(tm.tm_mon + 1);
  ext_div_.clear();
}

// The const overload casts constness away to call this one, so it must do no more than pick a
// pointer.
uint8_t* DeviceState::Data(Record r) {
  switch (r) {
    case Record::kMsn: return msn_.data();
    case Record::kPreferedDialtone: return prefered_dialtone_.data();
    case Record::kCallWaitingTone: return call_waiting_tone_.data();
    case Record::kRingCircuit: return ring_circuit_.data();
    case Record::kHotDialList: return hot_dial_.data();
    case Record::kDivertData: return divert_.data();
    case Record::kClipClir: return clip_clir_.data();
    case Record::kMisc: return misc_.data();
    case Record::kRingLock: return ring_lock_.data();
    case Record::kChargeScore: return charge_score_.data();
  }
  return nullptr;
}

// Returns a copy, so later changes to the state don't reach bytes already handed out.
Bytes DeviceState::Read(Record r) const {
  const uint8_t* p = Data(r);
  return Bytes(p, p + RecordSize(r));
}

bool DeviceState::Write(Record r, const uint8_t* data, size_t size) {
  // The exact match keeps the copy inside the array. Only the size is checked, not the content, so
  // code that uses a stored byte as an index has to check its range first.
  if (size != RecordSize(r)) return false;
  std::memcpy(Data(r), data, size);
  return true;
}

namespace {

// Stops at a zero or at the smaller of the two limits. A 21-byte diversion field with a limit of
// 20 thus never yields its last byte, even when no terminator is there. The bytes stay ANSI,
// unlike the result of Text.
std::string Field(const uint8_t* p, size_t field, size_t max) {
  size_t n = 0;
  while (n < field && n < max && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

bool DeviceState::SetExternalDiversion(const uint8_t* data, size_t size) {
  // The size is tested first, so the kind byte and both texts are read only from a record long
  // enough to hold them.
  if (size < rec::kExtDivSetSize || data[0] > 2) return false;
  std::string msn = Field(data + rec::kExtDivMsn, rec::kExtDivField, rec::kExtDivMaxText);
  std::string target = Field(data + rec::kExtDivTarget, rec::kExtDivField, rec::kExtDivMaxText);
  // With no MSNs known for the line there is nothing to spread an empty served number over, so the
  // diversion is kept under the empty number itself.
  if (!msn.empty() || line_msns_.empty()) {
    SetOne(data[0], msn, target);
  } else {
    // For line MSNs "11" and "22", one record with an empty served number and target "500" stores
    // two entries, each of which can later be changed or cleared alone.
    for (const std::string& m : line_msns_) SetOne(data[0], m, target);
  }
  return true;
}

// Keeps at most one entry per pair of kind and served number. A replaced target stays at its place
// in the list and a new pair goes to the end, which gives the reports their order.
void DeviceState::SetOne(uint8_t kind, const std::string& msn, const std::string& target) {
  auto it = std::find_if(ext_div_.begin(), ext_div_.end(), [&](const ExternalDiversion& d) {
    return d.kind == kind && d.msn == msn;
  });
  if (target.empty()) {
    // Clearing a diversion that isn't set does nothing and is not an error.
    if (it != ext_div_.end()) ext_div_.erase(it);
  } else if (it != ext_div_.end()) {
    it->target = target;
  } else {
    ext_div_.push_back(ExternalDiversion{kind, msn, target});
  }
}

Bytes DeviceState::ExternalDiversionReport(uint8_t kind, const std::string& msn,
                                           const std::string& target) {
  // Starting from zeros supplies the terminators: at most 20 bytes are copied to offsets 2 and 23,
  // so bytes 22 and 43 stay zero even for full-length texts.
  Bytes r(rec::kExtDivReportSize, 0);
  r[0] = kind;
  std::memcpy(&r[rec::kExtDivMsn], msn.data(), std::min(msn.size(), rec::kExtDivMaxText));
  std::memcpy(&r[rec::kExtDivTarget], target.data(),
              std::min(target.size(), rec::kExtDivMaxText));
  return r;
}

std::vector<Bytes> DeviceState::ExternalDiversionReports() const {
  std::vector<Bytes> out;
  for (const auto& d : ext_div_) out.push_back(ExternalDiversionReport(d.kind, d.msn, d.target));
  return out;
}

void DeviceState::AddCharge(uint8_t slot, uint32_t units) {
  // A slot above 3 has no place in the record, and its units are dropped.
  if (slot > 3) return;
  uint8_t* total = &charge_score_[rec::kChargeTotals + 4 * slot];
  // The sum is a u32 and wraps to 0 past 4294967295, as does the month slot below.
  PutU32(total, GetU32(total) + units);
  int month = charge_score_[rec::kChargeMonth];
  // The month may have come from a raw Write, so it is checked before it is used as an index. A 0
  // for extension 0 would otherwise address bytes 26 to 29 and overwrite the month itself. Out of
  // range, only the total grows.
  if (month >= 1 && month <= 12) {
    // For extension 2 in March the slot is 12*2+2 = 26, at byte 30+4*26 = 134.
    uint8_t* m = &charge_score_[rec::kChargeSlots + 4 * (12 * slot + (month - 1))];
    PutU32(m, GetU32(m) + units);
  }
}

Json DeviceState::RecordsJson() const {
  Json r = Json::Object();
  Json msn = Json::Array();
  // Extension e owns 60 bytes, three cells of 20, so extension 1, slot 2 is read from byte 100.
  for (size_t e = 0; e < 4; ++e) msn.Push(TextArray(&msn_[60 * e], 3, rec::kMsnCell, rec::kMsnCell));
  r.Set("msn", Json::Object().Set("MsnTable", std::move(msn)));
  r.Set("prefereddialtone",
        Json::Object().Set("PreferedDialtones", ByteArray(prefered_dialtone_.data(), 4)));
  r.Set("callwaitingtone",
        Json::Object().Set("CallWaitingTone", ByteArray(call_waiting_tone_.data(), 4)));
  r.Set("ringcircuit", Json::Object().Set("RingCircuit", ByteArray(ring_circuit_.data(), 4)));
  r.Set("hotdiallist",
        Json::Object().Set("HotDialList", TextArray(hot_dial_.data(), rec::kHotDialEntries,
                                                    rec::kHotDialEntry, rec::kHotDialEntry)));
  Json types = Json::Array();
  // The type is the first byte of each 21-byte entry, with its number right behind it; that is why
  // the texts below start at offset 1.
  for (size_t n = 0; n < 4; ++n) types.Push(static_cast<int>(divert_[rec::kDivertStride * n]));
  r.Set("divertdata",
        Json::Object()
            .Set("DivertType", std::move(types))
            .Set("DivertNumber", TextArray(&divert_[1], 4, rec::kDivertStride, rec::kDivertNumber)));
  Json clip = Json::Object();
  const char* groups[] = {"CLIP", "CLIR", "COLP", "COLR"};
  for (size_t g = 0; g < 4; ++g) {
    Json a = Json::Array();
    for (size_t n = 0; n < 4; ++n) {
      uint8_t b = clip_clir_[4 * g + n];
      // Only the first three groups are inverted on the wire; COLR passes through unchanged.
      a.Push(g < 3 ? NotByte(b) : static_cast<int>(b));
    }
    clip.Set(groups[g], std::move(a));
  }
  r.Set("clipclir", std::move(clip));
  Json sw1 = Json::Array();
  for (size_t n = 0; n < 4; ++n) sw1.Push(NotByte(misc_[12 + n]));
  r.Set("misc", Json::Object()
                    .Set("CallWaitingToneType", ByteArray(&misc_[0], 4))
                    .Set("RingSignalType", ByteArray(&misc_[4], 4))
                    .Set("FlashType", ByteArray(&misc_[8], 4))
                    .Set("MiscSwitch1", std::move(sw1))
                    .Set("MiscSwitch2", ByteArray(&misc_[16], 4))
                    .Set("Text1", Text(&misc_[rec::kMiscText1], rec::kMiscTextSize))
                    .Set("Text2", Text(&misc_[rec::kMiscText2], rec::kMiscTextSize)));
  Json lock = Json::Object().Set("RingLock", ByteArray(&ring_lock_[0], 4));
  const char* times[] = {"StartHour", "StartMinute", "EndHour", "EndMinute"};
  for (size_t k = 0; k < 4; ++k) {
    Json a = Json::Array();
    // The record groups the four times by extension, the JSON groups the extensions by time, so
    // the two indexes swap roles. The end hour (k = 2) of extension 1 comes from byte 4+4+2 = 10.
    for (size_t n = 0; n < 4; ++n) a.Push(static_cast<int>(ring_lock_[4 + 4 * n + k]));
    lock.Set(times[k], std::move(a));
  }
  r.Set("ringlock", std::move(lock));
  Json totals = Json::Array();
  Json months = Json::Array();
  for (size_t n = 0; n < 4; ++n) {
    totals.Push(GetU32(&charge_score_[rec::kChargeTotals + 4 * n]));
    Json m = Json::Array();
    for (size_t j = 0; j < 12; ++j) m.Push(GetU32(&charge_score_[rec::kChargeSlots + 4 * (12 * n + j)]));
    months.Push(std::move(m));
  }
  r.Set("chargescore", Json::Object()
                           .Set("Total", std::move(totals))
                           .Set("CurrentMonth", static_cast<int>(charge_score_[rec::kChargeMonth]))
                           .Set("Months", std::move(months)));
  Json ext = Json::Array();
  // The stored texts are ANSI and are converted only here; LoadRecordsJson turns them back through
  // PutText.
  for (const auto& d : ext_div_) {
    ext.Push(Json::Object()
                 .Set("Kind", static_cast<int>(d.kind))
                 .Set("ExtServedNumber", AnsiToUtf8(d.msn))
                 .Set("ExtDivertNumber", AnsiToUtf8(d.target)));
  }
  r.Set("externaldiversion", std::move(ext));
  return r;
}

bool DeviceState::LoadRecordsJson(const Json& records, std::string* error) {
  if (!records.IsObject()) {
    *error = "records: must be an object";
    return false;
  }
  // All changes go to this copy, which replaces the state at the very end. A bad value in the last
  // record therefore also undoes the records already read before it.
  DeviceState next = *this;
  Loader l(error);
  for (const auto& [name, value] : records.Members()) {
    std::string path = "records." + name;
    if (name == "externaldiversion") {
      if (!value.IsArray()) return l.Fail(path, "must be an array");
      // This list replaces the old one as a whole, while the other records keep any field that
      // isn't named. An empty array thus removes every diversion.
      next.ext_div_.clear();
      for (size_t i = 0; i < value.size(); ++i) {
        std::string p = path + "[" + std::to_string(i) + "]";
        const Json& d = value[i];
        if (!d.IsObject()) return l.Fail(p, "must be an object");
        int64_t kind = 0;
        if (!l.Number(d["Kind"], p + ".Kind", 0, 2, &kind)) return false;
        // These buffers have no room for a terminator when a text is 20 bytes long, so the length
        // is taken with Field and its bound, not by looking for a zero alone.
        uint8_t msn[rec::kExtDivMaxText] = {};
        uint8_t target[rec::kExtDivMaxText] = {};
        if (!l.PutText(d["ExtServedNumber"], p + ".ExtServedNumber", msn, sizeof msn)) return false;
        if (!l.PutText(d["ExtDivertNumber"], p + ".ExtDivertNumber", target, sizeof target)) {
          return false;
        }
        std::string t = Field(target, sizeof target, sizeof target);
        // SetOne takes an empty target as an order to clear, so such an entry would remove an
        // earlier one with the same key instead of being stored.
        if (t.empty()) return l.Fail(p + ".ExtDivertNumber", "must not be empty");
        // Goes straight to SetOne, so an empty served number is stored as it is and not spread
        // over the line's MSNs. If a kind and number appear twice, the later target wins.
        next.SetOne(static_cast<uint8_t>(kind), Field(msn, sizeof msn, sizeof msn), t);
      }
      // Skips the object check below, which holds for every record but this one.
      continue;
    }
    if (!value.IsObject()) return l.Fail(path, "must be an object");
    if (name == "msn") {
      if (const Json* t = value.Find("MsnTable")) {
        if (!l.Array(*t, path + ".MsnTable", 4)) return false;
        for (size_t e = 0; e < 4; ++e) {
          std::string p = path + ".MsnTable[" + std::to_string(e) + "]";
          if (!l.Array((*t)[e], p, 3)) return false;
          for (size_t s = 0; s < 3; ++s) {
            if (!l.PutText((*t)[e][s], p + "[" + std::to_string(s) + "]",
                           &next.msn_[60 * e + 20 * s], rec::kMsnCell)) {
              return false;
            }
          }
        }
      }
    } else if (name == "prefereddialtone") {
      if (!l.Bytes4(value, "PreferedDialtones", path, next.prefered_dialtone_.data(), 0, 255, Same)) return false;
    } else if (name == "callwaitingtone") {
      if (!l.Bytes4(value, "CallWaitingTone", path, next.call_waiting_tone_.data(), 0, 255, Same)) return false;
    } else if (name == "ringcircuit") {
      if (!l.Bytes4(value, "RingCircuit", path, next.ring_circuit_.data(), 0, 255, Same)) return false;
    } else if (name == "hotdiallist") {
      if (!l.Texts(value, "HotDialList", path, next.hot_dial_.data(), rec::kHotDialEntries,
                   rec::kHotDialEntry, rec::kHotDialEntry)) {
        return false;
      }
    } else if (name == "divertdata") {
      // The types lie 21 bytes apart, but Bytes4 fills four bytes in a row, so they pass through a
      // local array. It starts with the current types so that an absent "DivertType" writes the
      // same values back.
      uint8_t types[4];
      for (size_t n = 0; n < 4; ++n) types[n] = next.divert_[rec::kDivertStride * n];
      if (!l.Bytes4(value, "DivertType", path, types, 0, 255, Same)) return false;
      for (size_t n = 0; n < 4; ++n) next.divert_[rec::kDivertStride * n] = types[n];
      // Number n starts at 21*n+1, so number 2 is at byte 43, and 20 bytes from there end just
      // before the next type.
      if (!l.Texts(value, "DivertNumber", path, &next.divert_[1], 4, rec::kDivertStride,
                   rec::kDivertNumber)) {
        return false;
      }
    } else if (name == "clipclir") {
      // The inverted groups take only 0 and 1, as their wire form has no room for other values;
      // COLR takes any byte.
      if (!l.Bytes4(value, "CLIP", path, &next.clip_clir_[0], 0, 1, Inverted) ||
          !l.Bytes4(value, "CLIR", path, &next.clip_clir_[4], 0, 1, Inverted) ||
          !l.Bytes4(value, "COLP", path, &next.clip_clir_[8], 0, 1, Inverted) ||
          !l.Bytes4(value, "COLR", path, &next.clip_clir_[12], 0, 255, Same)) {
        return false;
      }
    } else if (name == "misc") {
      if (!l.Bytes4(value, "CallWaitingToneType", path, &next.misc_[0], 0, 255, Same) ||
          !l.Bytes4(value, "RingSignalType", path, &next.misc_[4], 0, 255, Same) ||
          !l.Bytes4(value, "FlashType", path, &next.misc_[8], 0, 255, Same) ||
          !l.Bytes4(value, "MiscSwitch1", path, &next.misc_[12], 0, 1, Inverted) ||
          !l.Bytes4(value, "MiscSwitch2", path, &next.misc_[16], 0, 255, Same)) {
        return false;
      }
      if (const Json* t = value.Find("Text1")) {
        if (!l.PutText(*t, path + ".Text1", &next.misc_[rec::kMiscText1], rec::kMiscTextSize)) return false;
      }
      if (const Json* t = value.Find("Text2")) {
        if (!l.PutText(*t, path + ".Text2", &next.misc_[rec::kMiscText2], rec::kMiscTextSize)) return false;
      }
    } else if (name == "ringlock") {
      if (!l.Bytes4(value, "RingLock", path, &next.ring_lock_[0], 0, 255, Same)) return false;
      const char* times[] = {"StartHour", "StartMinute", "EndHour", "EndMinute"};
      for (size_t k = 0; k < 4; ++k) {
        uint8_t v[4];
        // Gathers one time of all four extensions, which lie 4 bytes apart, with the current
        // values as the default for an absent key. The loop after Bytes4 spreads them out again.
        for (size_t n = 0; n < 4; ++n) v[n] = next.ring_lock_[4 + 4 * n + k];
        if (!l.Bytes4(value, times[k], path, v, 0, 255, Same)) return false;
        for (size_t n = 0; n < 4; ++n) next.ring_lock_[4 + 4 * n + k] = v[n];
      }
    } else if (name == "chargescore") {
      if (const Json* t = value.Find("Total")) {
        if (!l.Array(*t, path + ".Total", 4)) return false;
        for (size_t n = 0; n < 4; ++n) {
          int64_t x = 0;
          // The upper bound is the largest u32, so the cast that follows loses nothing.
          if (!l.Number((*t)[n], path + ".Total[" + std::to_string(n) + "]", 0, 0xFFFFFFFFLL, &x)) return false;
          PutU32(&next.charge_score_[rec::kChargeTotals + 4 * n], static_cast<uint32_t>(x));
        }
      }
      if (const Json* m = value.Find("CurrentMonth")) {
        int64_t x = 0;
        // Keeps the month within the range AddCharge needs to book a monthly slot.
        if (!l.Number(*m, path + ".CurrentMonth", 1, 12, &x)) return false;
        next.charge_score_[rec::kChargeMonth] = static_cast<uint8_t>(x);
      }
      if (const Json* m = value.Find("Months")) {
        if (!l.Array(*m, path + ".Months", 4)) return false;
        for (size_t n = 0; n < 4; ++n) {
          std::string p = path + ".Months[" + std::to_string(n) + "]";
          // Each extension needs all 12 months, counted from January at index 0 whatever the
          // current month is.
          if (!l.Array((*m)[n], p, 12)) return false;
          for (size_t j = 0; j < 12; ++j) {
            int64_t x = 0;
            if (!l.Number((*m)[n][j], p + "[" + std::to_string(j) + "]", 0, 0xFFFFFFFFLL, &x)) return false;
            PutU32(&next.charge_score_[rec::kChargeSlots + 4 * (12 * n + j)], static_cast<uint32_t>(x));
          }
        }
      }
    } else {
      // An unknown record name fails the whole load. An unknown field inside a known record is
      // passed over, since only the expected keys are looked up.
      return l.Fail(path, "unknown record");
    }
  }
  *this = std::move(next);
  return true;
}

}  // namespace nb::sim
