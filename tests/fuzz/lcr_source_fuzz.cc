// Arbitrary bytes as an LCR source: the compiler's reader and checks give a
// result, a table that compiles survives its file form unchanged, and the
// restriction loader and the table file decoder accept or refuse the same
// bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "nbcapi/lcr/lcr_compiler.h"
#include "nbcapi/lcr/lcr_source.h"
#include "nbcapi/lcr/lcr_table_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nb::lcr;
  static auto* compiler = std::make_unique<LcrCompiler>().release();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int result = compiler->Parse(text, "fuzz.lcr", NullReporter());
  if (result == kLcrOk) result = compiler->Check("fuzz.lcr", NullReporter());
  if (result != kLcrOk && result != kLcrTreeFull && result != kLcrDuplicateNumber &&
      result != kLcrSyntax && result != kLcrMissingReference) {
    std::abort();
  }
  if (result == kLcrOk) {
    size_t table_size = compiler->Build();
    if (table_size > kMaxTableSize) std::abort();
    const std::string name =
        compiler->tables().output_names.empty() ? "" : compiler->tables().output_names[0];
    std::string file = EncodeLcrTableFile(name, compiler->tables().version, compiler->table(),
                                          table_size, BaseAddressFor(name));
    LcrTableFile decoded;
    LcrTableContents contents;
    std::string error;
    if (!DecodeLcrTableFile(file, &decoded, &error) || !DecodeLcrTable(decoded.table, &contents, &error) ||
        decoded.table.size() != table_size ||
        !std::equal(decoded.table.begin(), decoded.table.end(), compiler->table())) {
      std::abort();
    }
  }
  nb::CLcrSource source;
  source.LoadText(text);
  // The same bytes as a table file, as nbctl lcr dump reads one.
  LcrTableFile as_file;
  LcrTableContents contents;
  std::string error;
  if (DecodeLcrTableFile(text, &as_file, &error)) DecodeLcrTable(as_file.table, &contents, &error);
  return 0;
}
