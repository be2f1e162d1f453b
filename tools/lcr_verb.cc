// nbctl lcr compile FILE   compiles an LCR source; the compiler's messages go
//                          to standard error, the exit status is its result
//                          (0, 1, 2, 10, 12, 13, 14).
// nbctl lcr dump FILE.dat  decodes a table file: header lines, providers,
//                          flags, restriction masks, time tables and the
//                          number tree as prefix -> area; every record's
//                          checksum is checked (a bad file exits with 2).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "nbcapi/common/text_codec.h"
#include "nbcapi/lcr/lcr_compiler.h"
#include "nbcapi/lcr/lcr_table_file.h"
#include "tools/verb.h"

namespace nb::tool {
namespace {

// Bit p - 1 of the mask stands for port p, so a mask of 0x05 yields " 1 3". Each number brings its
// own leading blank, which is why the caller's format has none before the %s.
std::string Ports(uint8_t mask) {
  std::string out;
  for (int p = 1; p <= lcr::kPortCount; ++p) {
    if (mask & (1u << (p - 1))) out += " " + std::to_string(p);
  }
  return out;
}

int Dump(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "nbctl: cannot read %s\n", path.c_str());
    return kExitFailed;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. The stream is binary, so the decoder gets the bytes exactly as stored.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  lcr::LcrTableFile file;
  lcr::LcrTableContents contents;
  std::string error;
  // The second step decodes the table that the first one took out of the file. When the first step
  // fails, || skips the second, so the error text comes from the step that failed.
  if (!lcr::DecodeLcrTableFile(text, &file, &error) ||
      !lcr::DecodeLcrTable(file.table, &contents, &error)) {
    std::fprintf(stderr, "nbctl: %s: %s\n", path.c_str(), error.c_str());
    return kExitUsage;
  }
  std::printf("name: %s\nversion: %s\nbase: 0x%05X\nsize: %zu bytes\nformat: %u\n",
              AnsiToUtf8(file.name).c_str(), AnsiToUtf8(file.version).c_str(), file.base,
              file.table.size(),
              contents.format);
  for (int p = 0; p < lcr::kProviderCount; ++p) {
    const std::string& predial = contents.predials[static_cast<size_t>(p)];
    if (!predial.empty()) std::printf("provider %d: %s\n", p, predial.c_str());
  }
  // Areas with a zero entry are left out here and in the two loops below, so an area without a
  // line has only zeros.
  for (int a = 0; a < lcr::kAreaCount; ++a) {
    size_t i = static_cast<size_t>(a);
    if (contents.flags[i] != 0) std::printf("flags area %d: %u\n", a, contents.flags[i]);
  }
  for (int a = 0; a < lcr::kAreaCount; ++a) {
    size_t i = static_cast<size_t>(a);
    if (contents.masks[i] != 0) {
      std::printf("restriction area %d: ports%s\n", a, Ports(contents.masks[i]).c_str());
    }
  }
  for (int a = 0; a < lcr::kAreaCount; ++a) {
    const auto& slots = contents.times[static_cast<size_t>(a)];
    // One slot other than zero is enough to print the whole row, zeros included, so that a slot's
    // position in the line stays readable.
    bool any = false;
    for (uint8_t s : slots) any = any || s != 0;
    if (!any) continue;
    std::printf("time area %d:", a);
    for (uint8_t s : slots) std::printf(" %u", s);
    std::printf("\n");
  }
  std::printf("tree: %d nodes\n", contents.node_count);
  for (const auto& [prefix, area] : contents.numbers) {
    std::printf("number %s -> area %d\n", prefix.c_str(), area);
  }
  return kExitOk;
}

int RunLcr(const Args& args) {
  if (args.words.size() != 2) return UsageError("usage: lcr compile FILE | lcr dump FILE.dat");
  // The compiler's return value becomes the exit status unchanged.
  if (args.words[0] == "compile") return lcr::Make_LCRTable(args.words[1], lcr::StderrReporter());
  if (args.words[0] == "dump") return Dump(args.words[1]);
  return UsageError("unknown lcr command " + args.words[0]);
}

}  // namespace
}  // namespace nb::tool

// This stands outside the namespace, so the function needs its qualified name.
NB_NBCTL_VERB(lcr, "lcr compile FILE | lcr dump FILE.dat", nb::tool::RunLcr);
