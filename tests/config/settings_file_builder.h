// Hand-built settings files for the tests: the layout written out element by
// element from its description, independent of the library's archive.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace nb::test {

// Appends elements to a byte string in little-endian order. Each call returns the object itself,
// so a record can be written as one chain in file order.
class Bytes {
 public:
  Bytes& U8(uint8_t v) {
    s_.push_back(static_cast<char>(v));
    return *this;
  }
  // Low byte first: 0x1234 is appended as 34 12. The wider forms build on this one.
  Bytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Bytes& F32(float f) {
    uint32_t u;
    // Copies the bit pattern instead of converting the number: 0.25f is 0x3E800000 and comes out
    // as 00 00 80 3E.
    std::memcpy(&u, &f, 4);
    return U32(u);
  }
  Bytes& F64(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return U32(static_cast<uint32_t>(u)).U32(static_cast<uint32_t>(u >> 32));
  }
  // A text of 8-bit bytes with its length prefix.
  Bytes& Text(const std::string& bytes) {
    // Up to 254 bytes the length is one byte; up to 0xFFFD it is FF and 16 bits; beyond that FF FF
    // FF and 32 bits. 0xFFFE cannot be a 16-bit length, because FF FE FF announces wide
    // characters.
    size_t n = bytes.size();
    if (n < 255) {
      U8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
      U8(0xFF).U16(static_cast<uint16_t>(n));
    } else {
      U8(0xFF).U16(0xFFFF).U32(static_cast<uint32_t>(n));
    }
    s_ += bytes;
    return *this;
  }
  Bytes& List(const std::vector<std::string>& texts) {
    // The count always takes 32 bits, so an empty list is four zero bytes.
    U32(static_cast<uint32_t>(texts.size()));
    for (const std::string& t : texts) Text(t);
    return *this;
  }
  // No length is written, so a reader has to know the size: 240 bytes for the MSN table, 226 for a
  // provider block.
  Bytes& Block(const std::string& bytes) {
    s_ += bytes;
    return *this;
  }
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

// The contents of the test files, in file form (8-bit texts).
struct FileContent {
  std::string configuration = "/old/where.nbd";
  std::string address_file = "/no/such/address.dbf";
  std::string company = "Firma M\xFCller";  // Windows-1252
  std::string further = "F\x81\x9D";         // undefined Windows-1252 bytes
  std::string msn_table[10];                 // one per copy; filled by the constructor
  std::string provider_block[10];

  FileContent() {
    // Four entries of three cells with 20 bytes each, zero-filled behind the digits. Entry 2, slot
    // 2 holds 700 + 20 + 2 = "722" and starts at (2 * 3 + 2) * 20 = 160.
    std::string table(240, '\0');
    for (int e = 0; e < 4; ++e) {
      for (int slot = 0; slot < 3; ++slot) {
        std::string n = std::to_string(700 + 10 * e + slot);
        table.replace((e * 3 + slot) * 20, n.size(), n);
      }
    }
    for (std::string& t : msn_table) t = table;
    for (int b = 0; b < 10; ++b) {
      std::string block(226, '\0');
      // Adding b makes every position differ between blocks, so a block read into the wrong place
      // is noticed. Block 9 begins with byte 9.
      for (int i = 0; i < 226; ++i) block[i] = static_cast<char>((i * 7 + b) & 0xFF);
      provider_block[b] = block;
    }
  }
};

// A settings file of `version` holding `c`, element by element.
inline std::string BuildSettingsFile(uint32_t version, const FileContent& c) {
  Bytes b;
  // The version leads, because it decides which of the later elements exist. Elements carry no
  // tags, so one too many or too few shifts everything after it.
  b.U32(version);
  // General
  b.U32(7).U32(1);
  b.U32(10).U32(20).U32(30).U32(40);
  b.U32(0xABCD).Text(c.company);
  for (int e = 0; e < 4; ++e) b.Text("S" + std::to_string(e)).Text("G" + std::to_string(e));
  for (int i = 0; i < 5; ++i) b.Text("L" + std::to_string(i));
  b.Text("N").Text("SN").Text("0");
  if (version > 7) b.Text(c.further + "0").Text("F1").Text("F2").Text("011").Text("41");
  // CtrlGeneral
  b.U32(3).U32(2);
  for (uint32_t e = 0; e < 4; ++e) b.U32(e % 2).U32(1).U32(1).U32(0).U32(1).U32(0).U32(e);
  // Charges
  if (version >= 7) {
    b.F32(0.25f);
    for (int i = 0; i < 5; ++i) b.F64(i + 0.5);
  }
  // Files
  b.Text(c.configuration).Text(c.address_file);
  for (const char* p : {"/x/export", "/x/Entgelte.dbf", "/x/a.lcr", "/x/hot", "/x/Anrufe.dbf",
                        "/x/proto", "/x/upd", "/x/hol"}) {
    b.Text(p);
  }
  if (version > 8) b.Text("/w/1.wav").Text("/w/2.wav").Text("/w/MOH1.dat").Text("/w/MOH2.dat");
  // MSN
  for (int k = 0; k < 10; ++k) {
    b.Text("MSN" + std::to_string(k));
    // The same table follows each of the ten names, once per name, rather than standing once
    // behind them.
    if (version > 4) b.Block(c.msn_table[k]);
  }
  if (version >= 2) {
    for (int i = 0; i < 20; ++i) b.Text(i == 0 ? c.further : "P" + std::to_string(i));
  }
  // Diversion
  for (uint32_t e = 0; e < 4; ++e) b.U32(e + 1).Text("D" + std::to_string(e));
  for (uint32_t i = 0; i < 10; ++i) {
    b.U32(i % 5).Text("T" + std::to_string(i)).Text("S" + std::to_string(i));
  }
  for (int i = 0; i < 8; ++i) b.Text("M" + std::to_string(i));
  // CtrlMisc
  for (uint32_t e = 0; e < 4; ++e) {
    b.U8(e).U8(e + 1).U8(e + 2).U32(0x1000 + e).U32(0x2000 + e).U8(1).U32(60 * e).U8(1).U8(0);
  }
  b.Text("TS");
  // Provider
  for (uint32_t e = 0; e < 4; ++e) b.U32(e + 10);
  b.Block(c.provider_block[0]);
  if (version > 3) {
    for (int i = 1; i < 10; ++i) b.Block(c.provider_block[i]);
  }
  // The order in the file is not the order of the names: the first list written is read into List2
  // and the third into List1.
  b.List({"n2a", "n2b"}).List({"p3"}).List({"1a", "1b", "1c"});
  if (version > 4) b.List({c.further + "4"}).List({});
  if (version >= 7) {
    // Entry 63 becomes 189, the value the version test looks for.
    for (uint32_t i = 0; i < 64; ++i) b.U32(i * 3);
  }
  // Version
  b.Text("Ctl").Text("LU").Text("UT").Text("V").Text("VD");
  // Restrictions
  for (uint32_t e = 0; e < 4; ++e) b.U32(1u << e);
  for (int z = 0; z < 10; ++z) {
    std::string n = std::to_string(z);
    b.Text("Z" + n).List({"0" + n + "1", "0" + n + "2"}).List({"name" + n});
  }
  return b.str();
}

}  // namespace nb::test
