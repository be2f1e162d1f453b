/*
 * Converts CAPI messages between CapiMessage and their little-endian byte form. The encoder
 * appends header, address and parameters through Writer and fills in the total length last; the
 * decoder checks that length first, then walks the parameters with a bounds-checked Reader. Both
 * pick the parameter layout from command and subcommand, so a layout changed on one side must
 * change on the other.
 */
#include "nbcapi/capi/capi_message.h"

#include "nbcapi/capi/capi_format.h"
#include "nbcapi/common/little_endian.h"

namespace nb {

// The first letter sits in the lowest byte, so the value 0x214D454B is written little-endian as
// the bytes K, E, M, ! in reading order.
const uint32_t kKemManuId = static_cast<uint32_t>('K') | (static_cast<uint32_t>('E') << 8) |
                            (static_cast<uint32_t>('M') << 16) |
                            (static_cast<uint32_t>('!') << 24);

CapiMessage::CapiMessage()
    : command(capi::kManufacturer), subcommand(capi::kReq), manu_id(kKemManuId) {}

// Also compares fields that the command's byte form leaves out, so a message may differ from its
// own encoded and decoded copy.
bool CapiMessage::operator==(const CapiMessage& o) const {
  return app_id == o.app_id && command == o.command && subcommand == o.subcommand &&
         number == o.number && address == o.address && info == o.info &&
         info_mask == o.info_mask && cip_mask == o.cip_mask && cip_mask2 == o.cip_mask2 &&
         manu_id == o.manu_id && klass == o.klass && function == o.function &&
         calling_party_number == o.calling_party_number &&
         calling_party_subaddress == o.calling_party_subaddress && manu_data == o.manu_data;
}

namespace {

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>* out) : out_(out) {}
  void U8(uint8_t v) { out_->push_back(v); }
  void U16(uint16_t v) {
    uint8_t b[2];
    StoreLe16(b, v);
    out_->insert(out_->end(), b, b + 2);
  }
  void U32(uint32_t v) {
    uint8_t b[4];
    StoreLe32(b, v);
    out_->insert(out_->end(), b, b + 4);
  }
  void Struct(const std::vector<uint8_t>& s) {
    // 254 bytes take the prefix FE; 255 bytes take FF FF 00, since a lone FF would read as the
    // long-form mark.
    if (s.size() >= capi::kLongStructMin) {
      U8(capi::kLongStructMark);
      U16(static_cast<uint16_t>(s.size()));
    } else {
      U8(static_cast<uint8_t>(s.size()));
    }
    out_->insert(out_->end(), s.begin(), s.end());
  }

 private:
  std::vector<uint8_t>* out_;
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t length) : data_(data), length_(length) {}
  bool U16(uint16_t* v) {
    if (!Need(2)) return false;
    *v = LoadLe16(data_ + pos_);
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t* v) {
    if (!Need(4)) return false;
    *v = LoadLe32(data_ + pos_);
    pos_ += 4;
    return true;
  }
  bool Struct(std::vector<uint8_t>* s) {
    if (!Need(1)) return false;
    size_t n = data_[pos_++];
    if (n == capi::kLongStructMark) {
      uint16_t len;
      if (!U16(&len)) return false;
      n = len;
    }
    if (!Need(n)) return false;
    s->assign(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return true;
  }
  void Seek(size_t pos) { pos_ = pos; }

 private:
  // The first test guards the subtraction: Seek may go past the end, as for a 12-byte DATA_B3_CONF
  // sought to 14, and 12 - 14 would wrap to a huge size_t.
  bool Need(size_t n) const { return pos_ <= length_ && length_ - pos_ >= n; }
  const uint8_t* data_;
  size_t length_;
  size_t pos_ = 0;
};

bool Fail(std::string* error, const char* what) {
  if (error != nullptr) *error = what;
  return false;
}

}  // namespace

bool EncodeCapiMessage(const CapiMessage& m, std::vector<uint8_t>* out) {
  std::vector<uint8_t> buf;
  buf.reserve(64);
  Writer w(&buf);
  w.U16(0);  // length, filled in below
  w.U16(m.app_id);
  w.U8(m.command);
  w.U8(m.subcommand);
  w.U16(m.number);
  w.U32(m.address);
  if (m.command == capi::kListen && m.subcommand == capi::kReq) {
    w.U32(m.info_mask);
    w.U32(m.cip_mask);
    w.U32(m.cip_mask2);
    w.Struct(m.calling_party_number);
    w.Struct(m.calling_party_subaddress);
  } else if (m.command == capi::kListen && m.subcommand == capi::kConf) {
    w.U16(m.info);
  } else if (m.command == capi::kManufacturer) {
    w.U32(m.manu_id);
    w.U32(m.klass);
    w.U32(m.function);
    w.Struct(m.manu_data);
  }
  // Checked before *out is replaced, so a refused message leaves the caller's buffer as it was.
  if (buf.size() > capi::kMaxMessageSize || m.manu_data.size() > 0xFFFF ||
      m.calling_party_number.size() > 0xFFFF || m.calling_party_subaddress.size() > 0xFFFF) {
    return false;
  }
  StoreLe16(buf.data(), static_cast<uint16_t>(buf.size()));
  *out = std::move(buf);
  return true;
}

// A failed length check leaves *m as it was, but a parameter cut short leaves it partly filled, so
// its fields count only after true.
bool DecodeCapiMessage(const uint8_t* data, size_t length, CapiMessage* m, std::string* error) {
  if (data == nullptr || length < capi::kParamsOffset) {
    return Fail(error, "shorter than header and address");
  }
  size_t total = LoadLe16(data);
  if (total < capi::kParamsOffset) return Fail(error, "length field below header and address");
  if (total > length) return Fail(error, "length field beyond the bytes received");
  *m = CapiMessage();
  m->app_id = LoadLe16(data + 2);
  m->command = data[4];
  m->subcommand = data[5];
  m->number = LoadLe16(data + 6);
  m->address = LoadLe32(data + capi::kAddressOffset);
  // Bounded by the length field, not by the bytes received, so trailing bytes are never taken for
  // parameters.
  Reader r(data, total);
  r.Seek(capi::kParamsOffset);
  if (m->command == capi::kListen && m->subcommand == capi::kReq) {
    if (!r.U32(&m->info_mask) || !r.U32(&m->cip_mask) || !r.U32(&m->cip_mask2) ||
        !r.Struct(&m->calling_party_number) || !r.Struct(&m->calling_party_subaddress)) {
      return Fail(error, "LISTEN_REQ cut short");
    }
  } else if (m->command == capi::kManufacturer) {
    // Tested ahead of the CONF branch, so MANUFACTURER_CONF is read with this layout and not as a
    // bare Info word.
    if (!r.U32(&m->manu_id) || !r.U32(&m->klass) || !r.U32(&m->function) ||
        !r.Struct(&m->manu_data)) {
      return Fail(error, "MANUFACTURER message cut short");
    }
  } else if (m->subcommand == capi::kConf) {
    // Info follows the address (after the data handle for DATA_B3_CONF).
    if (m->command == capi::kListen) {
      if (!r.U16(&m->info)) return Fail(error, "LISTEN_CONF cut short");
    } else {
      if (m->command == capi::kDataB3) r.Seek(capi::kParamsOffset + 2);
      // Unlike LISTEN_CONF, a confirmation too short to hold Info is accepted and reads as 0.
      if (!r.U16(&m->info)) m->info = 0;
    }
  }
  return true;
}

}  // namespace nb
