/*
 * Compiles an LCR source into a binary table and writes it as one or more .dat files beside the
 * source. Compile runs the stages in order: it opens the source, has it parsed into tables_,
 * checks the references, builds the image in buffer_ and writes the outputs. A stage that fails
 * ends the run with its code, so a source with a missing reference produces no file. The
 * Make_LCRTable functions share one compiler behind a mutex, since the stages hand their results
 * on through its members.
 */
#include "nbcapi/lcr/lcr_compiler.h"

#include <cstdio>
#include <memory>

#include "nbcapi/common/little_endian.h"
#include "nbcapi/common/text_codec.h"
#include "nbcapi/lcr/lcr_table_file.h"
#include "nbcapi/platform/file_io.h"
#include "nbcapi/platform/mutex.h"

namespace nb::lcr {
namespace {

// The file opened for reading, or null when it cannot be opened or read
// (a folder opens but does not read).
struct FileCloser {
  // unique_ptr calls this only for a non-null pointer, so a failed fopen needs no check here.
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

FilePtr OpenReadable(const std::string& path) {
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) return f;
  int c = std::getc(f.get());
  // EOF without an error is just an empty file, which counts as readable. Otherwise the byte read
  // as a test is pushed back, so that parsing starts at the first one.
  if (c == EOF && std::ferror(f.get())) return nullptr;
  if (c != EOF) std::ungetc(c, f.get());
  return f;
}

// Replaces the file in one step: a crash or a full disk leaves the old table.
bool WriteWholeFile(const std::string& path, const std::string& text) {
  return ReplaceFileAtomically(path, text, kKeepModeElsePrivate) == 0;
}

// The source name up to the last '.' of its last path component.
std::string BasePath(const std::string& file_name) {
  size_t slash = file_name.rfind('/');
  size_t dot = file_name.rfind('.');
  // A dot before the last slash belongs to a folder: "/a.b/src" stays whole, while "/a/src.lcr"
  // becomes "/a/src".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file_name;
  return file_name.substr(0, dot);
}

}  // namespace

// Judges the raw bytes of the name, before they are converted to UTF-8. An empty name passes, as
// it adds nothing to the path.
bool IsSafeOutputName(std::string_view name) {
  if (name == "." || name == "..") return false;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    // The five bytes Windows-1252 leaves undefined decode to C1 controls.
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == 0x81 || c == 0x8D || c == 0x8F ||
        c == 0x90 || c == 0x9D) {
      return false;
    }
  }
  return true;
}

// Fills the tables only; Check and Build are not run. The size goes back to 0 so that an earlier
// image is not taken for one of the new tables.
int LcrCompiler::Parse(std::string_view content, const std::string& file_name,
                       LcrReporter* reporter) {
  tables_.Reset();
  table_size_ = 0;
  return ReadLcrSource(content, file_name, &tables_, reporter);
}

// Follows each tree node to its area's timetable and from there to the provider of each time slot,
// and stops at the first gap. Areas that no node uses are not checked, so they may lack a
// timetable.
int LcrCompiler::Check(const std::string& file_name, LcrReporter* reporter) const {
  const LcrTree& tree = tables_.tree;
  for (int i = 0; i < tree.size(); ++i) {
    uint8_t area = tree.node(i).area;
    if (area == kNoArea) continue;
    const LcrTables::TimeTable& time = tables_.time_tables[area];
    if (!time.defined) {
      reporter->Report(Format("ERROR %s: Area %d timetable does not exist (Tree point %d)\n",
                              file_name.c_str(), area, i));
      return kLcrMissingReference;
    }
    for (int slot = 0; slot < kTimeSlots; ++slot) {
      uint8_t provider = time.provider[static_cast<size_t>(slot)];
      if (!tables_.providers[provider].defined) {
        reporter->Report(Format(
            "ERROR %s: Provider value %d does not exist\n(Tree point %d, Area value %d, Time %d)\n",
            file_name.c_str(), provider, i, area, slot));
        return kLcrMissingReference;
      }
    }
  }
  return kLcrOk;
}

// Lays the tables out at fixed offsets in a cleared buffer, so whatever is undefined stays 0. The
// tree comes last because its length varies, and the table size follows from it.
size_t LcrCompiler::Build() {
  buffer_.fill(0);
  uint8_t* t = buffer_.data();
  StoreLe32(t + kOffFormat, kFormatNumber);
  // A predial longer than kMaxShortPredial runs on into the next slot: a long one for provider 3
  // fills slots 3 and 4, and the loop goes on at 5.
  for (int p = 0; p < kProviderCount; ++p) {
    const LcrTables::Provider& provider = tables_.providers[static_cast<size_t>(p)];
    if (!provider.defined) continue;
    // The terminating 0 is already there: the buffer was cleared.
    provider.predial.copy(reinterpret_cast<char*>(t + kOffProviders + kProviderSlotSize * p),
                          kMaxLongPredial);
    if (provider.predial.size() > kMaxShortPredial) ++p;  // its slot p + 1 is taken
  }
  for (int a = 0; a < kAreaCount; ++a) {
    size_t i = static_cast<size_t>(a);
    t[kOffFlags + i] = static_cast<uint8_t>(tables_.flag_values[i]);
    t[kOffMasks + i] = tables_.restriction_masks[i];
    if (tables_.time_tables[i].defined) {
      const auto& slots = tables_.time_tables[i].provider;
      std::copy(slots.begin(), slots.end(), t + kOffTimes + kTimeSlots * i);
    }
  }
  const LcrTree& tree = tables_.tree;
  uint8_t* node_out = t + kOffTree;
  for (int n = 0; n < tree.size(); ++n, node_out += kNodeSize) {
    const LcrTree::Node& node = tree.node(n);
    node_out[0] = node.area;
    // The area byte comes first, then ten 16-bit little-endian links, one for each digit: the link
    // for digit 4 occupies bytes 9 and 10 of the node.
    for (size_t d = 0; d < 10; ++d) StoreLe16(node_out + 1 + 2 * d, node.child[d]);
  }
  // Counts only the nodes in use, so the unused end of the buffer is not written out.
  table_size_ = kOffTree + kNodeSize * static_cast<size_t>(tree.size());
  return table_size_;
}

// Writes the same image once for each output name. A failure ends the loop, and files already
// written for earlier names stay in place.
int LcrCompiler::WriteOutputs(const std::string& file_name, LcrReporter* reporter) {
  const std::vector<std::string>& names = tables_.output_names;
  auto fail = [&] {
    reporter->Report(Format("ERROR %s: No or wrong outputfile(s)!\n", file_name.c_str()));
    return kLcrOutputFailed;
  };
  if (names.empty()) return fail();
  const std::string base = BasePath(file_name);
  for (const std::string& name : names) {
    // Names come from the source file: one that could lead out of the
    // source's folder or hold a line end is never used.
    if (!IsSafeOutputName(name)) return fail();
    std::string path = base;
    // A single output takes the source's base name alone. With the names "A" and "B",
    // "/x/k200.lcr" gives "/x/k200A.dat" and "/x/k200B.dat".
    if (names.size() > 1) path += AnsiToUtf8(name);
    if (path.size() > kMaxPathLength) return fail();
    std::string text =
        EncodeLcrTableFile(name, tables_.version, buffer_.data(), table_size_, BaseAddressFor(name));
    if (!WriteWholeFile(path + ".dat", text)) return fail();
    reporter->Report(Format("%d Bytes LCR Table for '%s' written (%d tree entries used)\n",
                            static_cast<int>(table_size_), AnsiToUtf8(name).c_str(),
                            tables_.tree.size()));
  }
  return kLcrOk;
}

// Tries the name as given and then with ".lcr" added. The extended name is kept from there on, so
// the messages and the output path refer to the file really opened: "k200" may open "k200.lcr" and
// yield "k200.dat".
int LcrCompiler::Compile(const std::string& file_name, LcrReporter* reporter) {
  tables_.Reset();
  table_size_ = 0;
  // Names beyond the limit are refused, never cut: a cut name is another file.
  std::string name = file_name;
  FilePtr file;
  if (name.size() <= kMaxPathLength) file = OpenReadable(name);
  if (!file) {
    name += ".lcr";
    if (name.size() <= kMaxPathLength) file = OpenReadable(name);
  }
  if (!file) {
    reporter->Report(Format("ERROR %s: does not exist!\n", name.c_str()));
    return kLcrNotFound;
  }
  LcrFileLines lines(file.get());
  int result = ReadLcrSource(&lines, name, &tables_, reporter);
  // Closes the source before the outputs are written. lines still holds the raw pointer and must
  // not be used after this.
  file.reset();
  if (result == kLcrOk) result = Check(name, reporter);
  if (result != kLcrOk) return result;
  Build();
  return WriteOutputs(name, reporter);
}

namespace {

struct SharedCompiler {
  Mutex mu;
  LcrCompiler compiler GUARDED_BY(mu);
};

// The static is built on the first call, and C++ guarantees that this happens once even when
// threads race for it.
SharedCompiler& Shared() {
  static SharedCompiler shared;
  return shared;
}

}  // namespace

int Make_LCRTable(const std::string& file_name, LcrReporter* reporter) {
  SharedCompiler& shared = Shared();
  // Held for the whole compile, file writes included, because the compiler's tables and buffer
  // serve one run at a time. The reporter is therefore called with the lock held.
  MutexLock lock(&shared.mu);
  return shared.compiler.Compile(file_name, reporter != nullptr ? reporter : StderrReporter());
}

// A null name becomes an empty one, for which Compile goes on to try ".lcr".
int Make_LCRTable(const char* file_name) {
  return Make_LCRTable(std::string(file_name != nullptr ? file_name : ""), StderrReporter());
}

}  // namespace nb::lcr
