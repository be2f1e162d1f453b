// The reader of LCR source files: turns the text into the tables the table
// compiler builds from.
//
// Lines and records: a physical line is at most 511 characters (a longer line
// is read as several); one starting with '#' is a comment, one starting with
// '[' a section header (compared over the header's own length); every other
// line, stripped of trailing line ends, tabs and spaces, is appended to the
// record being collected after one space, and a record is complete when it
// ends with ';'. "[End]" ends reading. A last line without a line end is not
// read. Texts are kept as the file's 8-bit bytes (ANSI).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "nbcapi/lcr/lcr_format.h"
#include "nbcapi/lcr/lcr_reporter.h"
#include "nbcapi/lcr/lcr_tree.h"

namespace nb::lcr {

// Results of reading and compiling.
enum LcrResult {
  kLcrOk = 0,
  kLcrNotFound = 1,
  kLcrOutputFailed = 2,
  kLcrTreeFull = 10,
  kLcrDuplicateNumber = 12,
  kLcrSyntax = 13,
  kLcrMissingReference = 14,
};

// The eight output names used when the source has no [Name] section.
extern const std::array<const char*, 8> kBuiltInOutputNames;

struct LcrTables {
  struct Provider {
    bool defined = false;  // also set for the slot a long predial runs into
    std::string predial;   // ASCII digits, at most 21
  };
  struct TimeTable {
    bool defined = false;
    std::array<uint8_t, kTimeSlots> provider{};
  };

  // Back to the state before reading: no providers, masks, flags or time
  // tables, an empty tree, version "999999", the built-in output names.
  void Reset();

  std::vector<std::string> output_names;  // at most 10, each at most 39 bytes
  std::string version;                    // at most 10 bytes
  std::array<Provider, kProviderCount> providers;
  std::array<uint8_t, kAreaCount> restriction_masks{};
  std::array<uint32_t, kAreaCount> flag_values{};
  std::array<TimeTable, kAreaCount> time_tables;
  LcrTree tree;
};

// Physical lines as the reader takes them: up to 511 characters, ending
// after a line feed; 0 at the end of the input.
class LcrLineSource {
 public:
  virtual ~LcrLineSource() = default;
  // Fills `out` (room for 511 characters) and returns the count.
  virtual size_t Next(char* out) = 0;
};

class LcrTextLines : public LcrLineSource {
 public:
  explicit LcrTextLines(std::string_view text) : text_(text) {}
  size_t Next(char* out) override;

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Reads an open file as it goes, so a file that never ends (a device) is cut
// short by the first error rather than read whole. Does not own the file.
class LcrFileLines : public LcrLineSource {
 public:
  explicit LcrFileLines(FILE* file) : file_(file) {}
  size_t Next(char* out) override;

 private:
  FILE* file_;
};

// Reads `source` (or `content`) into `tables` (which the caller has reset). `file_name` is
// used in the messages only. Returns kLcrOk, or at the first error, after
// its one message, kLcrSyntax, kLcrDuplicateNumber or kLcrTreeFull; the
// tables then hold what was read before the error. A [Version] word of the
// wrong length is reported and reading goes on (the word is kept as read).
int ReadLcrSource(LcrLineSource* source, const std::string& file_name, LcrTables* tables,
                  LcrReporter* reporter);
int ReadLcrSource(std::string_view content, const std::string& file_name, LcrTables* tables,
                  LcrReporter* reporter);

}  // namespace nb::lcr
