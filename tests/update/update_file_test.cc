/*
 * Drives CUpdateFile through both of its sources: a text file in Intel HEX style, read with Load
 * and then ReadFile, and raw samples turned into one block by AddWaveUpdate and AddEndRecords.
 * Expected bytes come from helpers that build a record once as checksummed text and once as plain
 * binary, so the parser is compared with a result computed here. Blocks are read back through
 * GetLine, which moves an offset held by the caller from record to record. The text cases share
 * one scratch file that each parse overwrites, so a parsed object must not depend on it later.
 */
#include "nbcapi/update/update_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/message_capture.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

using Bytes = std::vector<uint8_t>;

// One record in text form with a checksum computed here (two's complement of
// the byte sum, the Intel HEX rule).
std::string HexRecord(uint16_t address, uint8_t type, const Bytes& data) {
  // The length field is one byte, so data may hold at most 255 bytes. {0xFE} at 0x1003 gives 01 10
  // 03 00 FE, which sums to 274; 274 % 256 is 18 and 256 - 18 is 238, so the text is
  // ":01100300FEEE".
  Bytes bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                 static_cast<uint8_t>(address & 0xFF), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  bytes.push_back(static_cast<uint8_t>((256 - sum % 256) % 256));
  std::string text = ":";
  char hex[3];
  for (uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    text += hex;
  }
  return text + "\r\n";
}

// The form in which GetLine hands out a record: the same header bytes and data as in HexRecord,
// but without the checksum.
Bytes Binary(uint16_t address, uint8_t type, const Bytes& data) {
  Bytes bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                 static_cast<uint8_t>(address & 0xFF), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// ReadFile takes the first semicolon line as the name and the second as the version, which it
// splits into pairs with a dot after each: 290332 becomes "29.03.32.".
const std::string kHeader = ";Merak Duo SE\r\n;290332\r\n";

std::string WriteFile(const std::string& name, const std::string& text) {
  std::string path = testing::PrivateWorld::Dir("update") + "/" + name;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a caller loads it. Binary mode keeps the line ends as written.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

struct Parsed {
  bool ok;
  int error;
  std::unique_ptr<CUpdateFile> file;
};

Parsed Parse(const std::string& text) {
  auto file = std::make_unique<CUpdateFile>(WriteFile("u.hex", text));
  // Load has to succeed whatever the text holds, even when it is empty; bad content shows up only
  // in the result of ReadFile.
  EXPECT_TRUE(file->Load());
  bool ok = file->ReadFile();
  int error = file->LastReadError();
  return {ok, error, std::move(file)};
}

Bytes BlockBytes(const CUpdateFile& f, int b) {
  Bytes out;
  // The longest binary record: 4 header bytes plus 255 data bytes.
  uint8_t record[259];
  size_t offset = 0;
  int n;
  while ((n = f.GetLine(b, record, &offset)) > 0) out.insert(out.end(), record, record + n);
  // GetLine returns a record's length and moves the offset past it, so a full walk must end
  // exactly at the block length.
  EXPECT_EQ(offset, f.GetBlockLength(b));
  return out;
}

TEST(UpdateFileTest, TwoBlocksReadInOrderWithHeader) {
  // The first ";block" line closes block 0, and the words after it on the line are ignored. The
  // last marker closes block 1 without opening an empty third block.
  std::string text = kHeader + HexRecord(0x1000, 0, {1, 2, 3}) + HexRecord(0x1003, 0, {0xFE}) +
                     ";block 1 of 2\r\n" + HexRecord(0x2000, 0, {9, 8}) +
                     HexRecord(0, 1, {}) + ";block\r\n";
  Parsed p = Parse(text);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.file->GetName(), "Merak Duo SE");
  EXPECT_EQ(p.file->GetVersion(), "29.03.32.");
  EXPECT_FALSE(p.file->IsBusy());
  ASSERT_EQ(p.file->GetBlockCount(), 2);
  Bytes b0 = Binary(0x1000, 0, {1, 2, 3});
  Bytes r2 = Binary(0x1003, 0, {0xFE});
  b0.insert(b0.end(), r2.begin(), r2.end());
  EXPECT_EQ(BlockBytes(*p.file, 0), b0);
  Bytes b1 = Binary(0x2000, 0, {9, 8});
  Bytes end = Binary(0, 1, {});  // the type-01 end record is carried as it is
  b1.insert(b1.end(), end.begin(), end.end());
  EXPECT_EQ(BlockBytes(*p.file, 1), b1);
  // Lengths count binary bytes: 7 + 5 in the first block and 6 + 4 in the second, 22 together.
  EXPECT_EQ(p.file->GetTotalLength(), b0.size() + b1.size());
  EXPECT_EQ(p.file->GetRecordCount(0), 2);
  uint8_t record[259];
  size_t offset = 0;
  EXPECT_EQ(p.file->GetLine(2, record, &offset), -1);
}

TEST(UpdateFileTest, ReadResultsTable) {
  const std::string rec = HexRecord(0x0100, 0, {0x11, 0x22});
  std::string bad_sum = rec;
  // rec is ":020100001122CA" and a line end, so size() - 3 is the last checksum digit. The
  // condition picks a replacement that differs from the digit already there.
  bad_sum[bad_sum.size() - 3] = bad_sum[bad_sum.size() - 3] == '0' ? '1' : '0';
  std::string bad_digit = rec;
  bad_digit[9] = 'G';  // first data digit pair holds a letter beyond F
  // The first block must be closed by a marker, while a later one may end with the file. An empty
  // block ends the reading without an error, so records after a doubled marker stay unread and an
  // empty first block gives success with 0 blocks. Another word after the semicolon gives -4, but
  // a marker cut off by the end of the file gives -2.
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    int error;
    int blocks;
  } cases[] = {
      {"only marker ends only block", kHeader + rec + ";block\r\n", true, 0, 1},
      {"no marker at all", kHeader + rec, false, -2, 0},
      {"last block ends at end of file", kHeader + rec + ";block\r\n" + rec, true, 0, 2},
      {"second marker ends reading", kHeader + rec + ";block\r\n;block\r\n" + rec + ";block\r\n",
       true, 0, 1},
      {"marker then line ends only", kHeader + rec + ";block\r\n\r\n\r\n;block\r\n" + rec, true, 0, 1},
      {"wrong checksum", kHeader + bad_sum + ";block\r\n", false, -5, 0},
      {"letter beyond F", kHeader + bad_digit + ";block\r\n", false, -3, 0},
      {"record cut short", kHeader + rec.substr(0, 8), false, -3, 0},
      {"marker in capitals", kHeader + rec + ";BLOCK\r\n", false, -4, 0},
      {"marker cut short", kHeader + rec + ";blo", false, -2, 0},
      {"semicolon comment", kHeader + rec + ";note\r\n;block\r\n", false, -4, 0},
      {"lower-case hex", kHeader + ":02010000abcd85\r\n;block\r\n", true, 0, 1},
      {"text between records skipped", kHeader + "  x " + rec + "junk\r\n;block\r\n", true, 0, 1},
      {"marker comment holding a colon", kHeader + rec + ";block: 1\r\n" + rec, true, 0, 2},
      {"empty content", "", false, -2, 0},
      {"header only one line", ";Merak\r\n", false, -2, 0},
      {"header without records", kHeader, false, -2, 0},
      {"empty first block", kHeader + ";block\r\n" + rec, true, 0, 0},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text);
    EXPECT_EQ(p.ok, c.ok) << c.name;
    EXPECT_EQ(p.error, c.error) << c.name;
    if (c.ok) {
      EXPECT_EQ(p.file->GetBlockCount(), c.blocks) << c.name;
    }
    // A successful read clears the busy state; a failed one leaves it set.
    EXPECT_EQ(p.file->IsBusy(), !c.ok) << c.name;
  }
}

TEST(UpdateFileTest, FortyNineBlocksReadFiftyFail) {
  // 49 is the highest accepted count and 50 the first refused one. Each block holds one record
  // whose address and data are the block number, so a misplaced block would show.
  for (int blocks : {49, 50}) {
    std::string text = kHeader;
    for (int b = 0; b < blocks; ++b) {
      text += HexRecord(static_cast<uint16_t>(b), 0, {static_cast<uint8_t>(b)}) + ";block\r\n";
    }
    Parsed p = Parse(text);
    EXPECT_EQ(p.ok, blocks == 49) << blocks;
    if (p.ok) {
      ASSERT_EQ(p.file->GetBlockCount(), 49);
      EXPECT_EQ(BlockBytes(*p.file, 48), Binary(48, 0, {48}));
    } else {
      EXPECT_EQ(p.error, CUpdateFile::kReadTooManyBlocks);
    }
  }
}

TEST(UpdateFileTest, HeaderLimits) {
  // Names are cut at 29 characters and versions at nine pairs. A lone last digit is dropped, so
  // 29033 gives "29.03.". Pairs are copied without checking for digits, and text before the first
  // semicolon is skipped.
  struct Case {
    const char* name;
    std::string header;
    std::string type_name;
    std::string version;
  } cases[] = {
      {"35-character name keeps 29", ";" + std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678") +
                                         "\r\n;290332\r\n",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ012", "29.03.32."},
      {"eleven pairs keep nine", ";T\r\n;0102030405060708091011\r\n", "T",
       "01.02.03.04.05.06.07.08.09."},
      {"odd count loses last", ";T\r\n;29033\r\n", "T", "29.03."},
      {"pairs are not checked", ";T\r\n;a-b \r\n", "T", "a-.b ."},
      {"text before the first semicolon", "garbage\r\n;T\r\n;12\r\n", "T", "12."},
      {"empty lines", ";\r\n;\r\n", "", ""},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.header + HexRecord(0, 0, {1}) + ";block\r\n");
    ASSERT_TRUE(p.ok) << c.name;
    EXPECT_EQ(p.file->GetName(), c.type_name) << c.name;
    EXPECT_EQ(p.file->GetVersion(), c.version) << c.name;
  }
}

// A last block of `bytes` bytes made of records of at most 255 data bytes.
std::string BlockOfLength(size_t bytes) {
  // Needs 0 or at least 4 bytes, because every record starts with a 4-byte header.
  std::string text;
  uint16_t address = 0;
  while (bytes > 0) {
    size_t take = std::min<size_t>(bytes, 259);
    // With 261 bytes left, taking 259 would leave 2, too few for a header. Taking 257 leaves 4,
    // which becomes a record without data.
    if (bytes - take > 0 && bytes - take < 4) take = bytes - 4;  // leave a whole record
    text += HexRecord(address, 0, Bytes(take - 4, 0x5A));
    address = static_cast<uint16_t>(address + take);
    bytes -= take;
  }
  return text;
}

TEST(UpdateFileTest, RestartWait) {
  EXPECT_EQ(CUpdateFile("none").GetRestartWaitSeconds(), 8);
  struct Case {
    size_t length;
    int seconds;
  } cases[] = {{66572, 10}, {1000, 8}, {200000, 14}, {65535, 8}, {65536, 10}};
  // The expected values fit 8 seconds plus 2 for each whole 65536 bytes of the last block: 200000
  // / 65536 is 3, so 8 + 6 = 14. The 5-byte first block must not count, or 65535 + 5 would already
  // give 10.
  for (const Case& c : cases) {
    Parsed p = Parse(kHeader + HexRecord(0, 0, {1}) + ";block\r\n" + BlockOfLength(c.length));
    ASSERT_TRUE(p.ok) << c.length;
    ASSERT_EQ(p.file->GetBlockLength(1), c.length);
    EXPECT_EQ(p.file->GetRestartWaitSeconds(), c.seconds) << c.length;
  }
}

TEST(UpdateFileTest, LoadFailures) {
  CUpdateFile missing(testing::PrivateWorld::Dir("update") + "/missing.hex");
  EXPECT_FALSE(missing.Load());
  EXPECT_FALSE(missing.IsBusy());
  EXPECT_FALSE(missing.ReadFile());
  EXPECT_EQ(missing.LastReadError(), CUpdateFile::kReadNotLoaded);
  // On Linux a directory can be opened for reading and fail only at the read, so Load has to
  // notice the failure there as well.
  CUpdateFile folder(testing::PrivateWorld::Dir("update"));
  EXPECT_FALSE(folder.Load());
}

// Every truncation and every single-byte change of a valid file: never a
// crash, and whatever reads is a prefix of the real blocks.
TEST(UpdateFileTest, TruncationAndMutationSweep) {
  std::string text = kHeader + HexRecord(0x10, 0, {1, 2, 3, 4}) + ";block\r\n" +
                     HexRecord(0x20, 0, {5, 6}) + HexRecord(0, 1, {}) + ";block\r\n";
  Parsed whole = Parse(text);
  ASSERT_TRUE(whole.ok);
  for (size_t cut = 0; cut < text.size(); ++cut) {
    Parsed p = Parse(text.substr(0, cut));
    // A cut that does not parse needs no further check. One right after the first marker does
    // parse, with one block.
    if (!p.ok) continue;
    for (int b = 0; b < p.file->GetBlockCount(); ++b) {
      Bytes got = BlockBytes(*p.file, b);
      Bytes want = BlockBytes(*whole.file, b);
      // This form of std::equal reads as many bytes from want as got holds, so it relies on got
      // being no longer.
      EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin())) << "cut " << cut;
    }
  }
  for (size_t i = 0; i < text.size(); ++i) {
    std::string mutated = text;
    // Flips the lowest bit: '1' becomes '0', and ';' becomes ':', which turns a marker into the
    // start of a record. No such change may produce a third block.
    mutated[i] = static_cast<char>(mutated[i] ^ 0x01);
    Parsed p = Parse(mutated);
    if (p.ok) {
      EXPECT_LE(p.file->GetBlockCount(), 2) << "byte " << i;
    }
  }
}

// The expected music-on-hold block, computed offset by offset from the layout.
Bytes ExpectedMohBlock(const Bytes& samples, int type) {
  // 66572 bytes are 257 full records of 259 bytes (66563), one record with a single data byte (5)
  // and the end record (4). That gives 257 * 255 + 1 = 65536 sample places.
  Bytes block(66572);
  for (size_t o = 0; o < block.size(); ++o) {
    size_t sample_index;
    bool is_sample = false;
    if (o < 257 * 259) {
      size_t rec = o / 259, within = o % 259;
      if (within == 0) {
        block[o] = 0xFF;
      } else if (within == 1) {
        // The address is the index of the record's first sample, high byte first: record 256
        // starts at 256 * 255 = 65280, or 0xFF00.
        block[o] = static_cast<uint8_t>((255 * rec) >> 8);
      } else if (within == 2) {
        block[o] = static_cast<uint8_t>((255 * rec) & 0xFF);
      } else if (within == 3) {
        block[o] = 0;
      } else {
        is_sample = true;
        sample_index = rec * 255 + within - 4;
      }
    } else if (o == 66567) {
      is_sample = true;
      sample_index = 65535;
    } else {
      // The last data record, at address 0xFFFF, followed by the end record. The fifth entry only
      // keeps the indexes right, since offset 66567 is handled by the sample branch above.
      static const uint8_t tail[] = {0x01, 0xFF, 0xFF, 0x00, 0, 0x00, 0x00, 0x00, 0x01};
      block[o] = tail[o - 66563];
    }
    // Places past the end of a short input hold 0xAA; samples from index 65536 on are never looked
    // up.
    if (is_sample) block[o] = sample_index < samples.size() ? samples[sample_index] : 0xAA;
  }
  static const uint8_t markers[4][2] = {{0xAA, 0xAA}, {0xAA, 0xAB}, {0xAB, 0xAA}, {0xAB, 0xAB}};
  // This must come after the loop, because the four bytes replace the first four samples. The
  // first two spell the type in binary, 0xAA for 0 and 0xAB for 1, so type 2 gives AB AA.
  block[4] = markers[type][0];
  block[5] = markers[type][1];
  block[6] = 0xAA;
  block[7] = 0xAA;
  return block;
}

TEST(UpdateFileTest, MusicOnHoldBlockByteForByte) {
  // A partly filled block, an exactly full one, an empty input and one that is too long.
  for (size_t length : {size_t{1000}, size_t{65536}, size_t{0}, size_t{70000}}) {
    Bytes samples(length);
    // i * 7 alone repeats every 256 samples; adding i / 256 changes each run, so data shifted by
    // 256 places would be noticed.
    for (size_t i = 0; i < length; ++i) samples[i] = static_cast<uint8_t>((i * 7 + i / 256) & 0xFF);
    for (int type = 0; type < 4; ++type) {
      CUpdateFile file(samples.data(), samples.size());
      file.SetWaveType(type);
      ASSERT_TRUE(file.AddWaveUpdate());
      file.AddEndRecords();
      ASSERT_EQ(file.GetBlockCount(), 1);
      Bytes want = ExpectedMohBlock(samples, type);
      Bytes got = BlockBytes(file, 0);
      ASSERT_EQ(got.size(), want.size()) << length << " type " << type;
      for (size_t o = 0; o < want.size(); ++o) {
        ASSERT_EQ(got[o], want[o]) << "length " << length << " type " << type << " offset " << o;
      }
      EXPECT_EQ(file.GetRecordCount(0), 259);
      EXPECT_EQ(file.GetRestartWaitSeconds(), 10);
      EXPECT_FALSE(file.AddWaveUpdate()) << "a second block";
    }
  }
}

TEST(UpdateFileTest, WriteBlocksWritesUsedBytes) {
  Bytes samples(1000, 0x33);
  CUpdateFile file(samples.data(), samples.size());
  file.SetWaveType(3);
  ASSERT_TRUE(file.AddWaveUpdate());
  file.AddEndRecords();
  std::string path = testing::PrivateWorld::Dir("update") + "/MOH.dat";
  ASSERT_TRUE(file.WriteBlocks(path));
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, ExpectedMohBlock(samples, 3));
}

TEST(UpdateFileTest, WriteBlocksReportsAFileThatCannotBeWritten) {
  Bytes samples(10, 0x33);
  CUpdateFile file(samples.data(), samples.size());
  ASSERT_TRUE(file.AddWaveUpdate());
  const std::string dir = testing::PrivateWorld::Dir("update_unwritable");
  // The first path is an existing directory, the second lies below directories that do not exist.
  for (const std::string& path : {dir, dir + "/no/such/MOH.dat"}) {
    // A new capture for each path, so that exactly one message can be expected every time.
    testing::ScopedMessageCapture shown;
    EXPECT_FALSE(file.WriteBlocks(path)) << path;
    auto messages = shown.Messages();
    ASSERT_EQ(messages.size(), 1u) << path;
    EXPECT_NE(messages[0].text.find(path), std::string::npos) << messages[0].text;
    EXPECT_EQ(messages[0].flags, kMbIconExclamation) << path;
  }
}

}  // namespace
}  // namespace nb
