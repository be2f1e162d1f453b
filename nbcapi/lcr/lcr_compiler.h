// The LCR table compiler: reads an LCR source file, checks that every area
// the number tree uses has a time table naming defined providers, builds the
// binary table and writes it, once per output name, as a table file beside
// the source ("<base>.dat", or "<base><name>.dat" when there are several
// output names).
//
// Messages go to the reporter, one per failure, plus one line per file
// written; the line-numbered ones come from reading.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "nbcapi/lcr/lcr_format.h"
#include "nbcapi/lcr/lcr_reader.h"
#include "nbcapi/lcr/lcr_reporter.h"

namespace nb::lcr {

// One compiler's tables and output buffer, reset at the start of every
// compilation and left filled afterwards. Not thread-safe: one compilation
// per object at a time (Make_LCRTable serialises its shared instance).
class LcrCompiler {
 public:
  // The whole compilation of the source file `file_name` (tried as given,
  // then with ".lcr" appended). Returns an LcrResult: 0 every output file
  // written, 1 source not found, 2 an output file not written (files written
  // before stay), 10 tree full, 12 number given twice, 13 syntax or value
  // error, 14 an area or provider used by the tree missing. Nothing is
  // written unless reading and checking succeed.
  int Compile(const std::string& file_name, LcrReporter* reporter);

  // The steps, for callers that have the text in memory. Parse resets the
  // tables and reads `content`; Check verifies the tree's references; Build
  // fills the table buffer and returns the table size.
  int Parse(std::string_view content, const std::string& file_name, LcrReporter* reporter);
  int Check(const std::string& file_name, LcrReporter* reporter) const;
  size_t Build();

  const LcrTables& tables() const { return tables_; }
  const uint8_t* table() const { return buffer_.data(); }
  size_t table_size() const { return table_size_; }

 private:
  int WriteOutputs(const std::string& file_name, LcrReporter* reporter);

  LcrTables tables_;
  std::array<uint8_t, kTableBufferSize> buffer_{};
  size_t table_size_ = 0;
};

// True when `name` (ANSI bytes from the source) may become part of a file
// name: not "." or "..", and no '/', '\\' or control character.
bool IsSafeOutputName(std::string_view name);

// Compiles with the library's one shared compiler; calls from several
// threads run one after the other. Messages go to standard error, or to
// `reporter`. Returns the LcrResult of LcrCompiler::Compile.
int Make_LCRTable(const char* file_name);
int Make_LCRTable(const std::string& file_name, LcrReporter* reporter);

}  // namespace nb::lcr
