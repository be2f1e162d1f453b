// nbctl table list FILE.dbf   the live records in index order as CSV (UTF-8)
// nbctl table check FILE.dbf  header, columns, record count and index state
//
// Both only read: a missing or invalid index is reported, never rebuilt.
#include <cstdio>
#include <memory>
#include <string>

#include "nbcapi/common/text_codec.h"
#include "nbcapi/platform/dbase_table.h"
#include "tools/verb.h"

namespace nb::tool {
namespace {

// Gives a text for the error code of a failed open. A code without a text of its own keeps its
// number in the message.
std::string Describe(int code) {
  switch (code) {
    case dbase::kNoOpen: return "no such file";
    case dbase::kErrLock: return "the table is open exclusively elsewhere";
    case dbase::kErrData: return "not a dBASE table, or a damaged one";
    case dbase::kErrOpen: return "cannot be opened";
    default: return "cannot be opened (code " + std::to_string(code) + ")";
  }
}

// Quotes a cell only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a"b becomes "a""b".
std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The field as stored, without the padding: texts lose trailing blanks,
// other types blanks at both ends. Texts are converted from CP850.
std::string CellText(const dbase::Field& f) {
  // A field has no terminator, so its width sets the length.
  std::string raw(reinterpret_cast<const char*>(f.Ptr()), f.Width());
  // "AB  " gives end = 1 and is cut from position 2. A field of blanks only gives npos and is cut
  // from 0, which leaves it empty.
  size_t end = raw.find_last_not_of(' ');
  raw.erase(end == std::string::npos ? 0 : end + 1);
  // Leading blanks can belong to a text and stay there. In other types they are padding: "  12.50"
  // becomes "12.50". An empty string again gives npos, and nothing is left to erase.
  if (f.type() != 'C') raw.erase(0, raw.find_first_not_of(' ') == std::string::npos
                                        ? raw.size()
                                        : raw.find_first_not_of(' '));
  return OemToUtf8(raw);
}

// Returns null after printing the reason, and sets *exit_code only then. A locked table gets the
// failure status, since the file itself may be fine; other errors get the usage status.
std::unique_ptr<dbase::Table> OpenTable(dbase::Context* ctx, const std::string& path,
                                        int* exit_code) {
  auto t = dbase::Table::Open(ctx, path);
  if (!t) {
    int code = ctx->error_code();
    std::fprintf(stderr, "nbctl: %s: %s\n", path.c_str(), Describe(code).c_str());
    *exit_code = code == dbase::kErrLock ? kExitFailed : kExitUsage;
  }
  return t;
}

int List(const std::string& path) {
  // The table is opened with a pointer to ctx, so ctx is declared first and destroyed last.
  // Read-only mode is set before the open.
  dbase::Context ctx;
  ctx.set_read_only(true);
  int exit_code = kExitOk;
  auto t = OpenTable(&ctx, path, &exit_code);
  if (!t) return exit_code;
  if (dbase::Index* idx = t->OpenIndex()) {
    // The selected tag decides the order in which Top and Skip walk the records; with none
    // selected they follow the file.
    t->SelectTag(idx->tag());
  } else {
    std::fprintf(stderr, "nbctl: %s: %s; records in file order\n", path.c_str(),
                 ctx.error_code() == dbase::kNoOpen ? "no index" : "invalid index");
  }
  std::string line;
  for (const auto& f : t->fields()) line += (line.empty() ? "" : ",") + CsvCell(f->name());
  std::printf("%s\n", line.c_str());
  int rc = t->Top();
  if (rc < 0) {
    // The index failed a check while it was read: list in file order.
    std::fprintf(stderr, "nbctl: %s: invalid index; records in file order\n", path.c_str());
    // The column line is already out, so only the walk starts again, now without the index. This
    // is possible because no record has been printed yet; an error later in the walk ends the
    // listing instead.
    t->SelectTag(nullptr);
    rc = t->Top();
  }
  // 0 means there is a current record, a negative value is an error, and anything else is the end
  // of the table.
  for (; rc == 0; rc = t->Skip()) {
    if (t->Deleted()) continue;
    line.clear();
    // A flag is needed because the first cell may be empty: an empty cell and "x" must give ",x",
    // which a test for an empty line would miss.
    bool first = true;
    for (const auto& f : t->fields()) {
      line += (first ? "" : ",") + CsvCell(CellText(*f));
      first = false;
    }
    std::printf("%s\n", line.c_str());
  }
  if (rc < 0) {
    std::fprintf(stderr, "nbctl: %s: read failed (code %d)\n", path.c_str(), rc);
    return kExitFailed;
  }
  // Output may still be buffered, so a write error such as a full disk can show up only in this
  // flush.
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

int Check(const std::string& path) {
  dbase::Context ctx;
  ctx.set_read_only(true);
  int exit_code = kExitOk;
  auto t = OpenTable(&ctx, path, &exit_code);
  if (!t) return exit_code;
  long count = t->RecCount();
  long deleted = 0;
  // No tag is selected yet, so this count runs in file order and does not depend on the state of
  // the index.
  for (int rc = t->Top(); rc == 0; rc = t->Skip()) deleted += t->Deleted() ? 1 : 0;
  std::printf("table: %s\n", path.c_str());
  std::printf("version: 0x%02X, language: 0x%02X%s, updated: %04d-%02d-%02d\n", t->version(),
              t->language(), t->language() == 0x02 ? " (code page 850)" : "", t->updated()[0],
              t->updated()[1], t->updated()[2]);
  std::printf("records: %ld (%ld deleted)\n", count, deleted);
  std::printf("record width: %zu\n", t->RecWidth());
  std::printf("columns: %zu\n", t->fields().size());
  for (const auto& f : t->fields()) {
    std::printf("  %-10s %c %3zu %d\n", f->name().c_str(), f->type(), f->Width(), f->Decimals());
  }
  std::string index_path = dbase::Table::IndexPathFor(path);
  dbase::Index* idx = t->OpenIndex();
  if (!idx) {
    // The context's error code tells a missing index from an invalid one; only the invalid one
    // counts as a failure.
    bool missing = ctx.error_code() == dbase::kNoOpen;
    std::printf("index: %s %s\n", index_path.c_str(),
                missing ? "missing (made on the next open)" : "invalid (rebuilt on the next open)");
    return missing ? kExitOk : kExitFailed;
  }
  std::string reason;
  // An index that opens can still be inconsistent, so it has to pass the full check before it is
  // reported as ok.
  if (idx->FullCheck(&reason) != 0) {
    std::printf("index: %s invalid: %s (rebuilt on the next open)\n", index_path.c_str(),
                reason.c_str());
    return kExitFailed;
  }
  const dbase::TagDesc& tag = idx->tag()->desc();
  // The temporary filter string lives until the end of the whole printf statement, so its c_str()
  // stays valid for the call.
  std::printf("index: %s ok, tag %s, key %s%s%s, %u keys\n", index_path.c_str(), tag.name.c_str(),
              tag.expression.c_str(), tag.unique ? ", unique" : "",
              tag.filter.empty() ? "" : (", filter " + tag.filter).c_str(), idx->KeyCount());
  return kExitOk;
}

int RunTable(const Args& args) {
  if (args.words.size() != 2 || (args.words[0] != "list" && args.words[0] != "check")) {
    return UsageError("usage: table list FILE.dbf | table check FILE.dbf");
  }
  // The test above has left only two commands, so anything but "list" is "check".
  return args.words[0] == "list" ? List(args.words[1]) : Check(args.words[1]);
}

}  // namespace

NB_NBCTL_VERB(table, "table list FILE.dbf | table check FILE.dbf", RunTable);

}  // namespace nb::tool
