#include "nbcapi/calldata/phone_book_csv.h"

#include <algorithm>

namespace nb {
namespace {

using Record = std::vector<std::string>;

// Splits RFC 4180 text into records of fields. False at an unclosed quote
// (*line tells where it opened).
bool SplitRecords(std::string_view text, char separator, std::vector<Record>* records,
                  int* line) {
  records->clear();
  Record record;
  std::string field;
  bool quoted = false, any = false;
  int current = 1, opened = 0;
  auto end_record = [&] {
    record.push_back(std::move(field));
    field.clear();
    // A line with nothing on it is no record.
    if (!(record.size() == 1 && record[0].empty() && !any)) records->push_back(std::move(record));
    record.clear();
    any = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++current;
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
      any = true;
      opened = current;
    } else if (c == separator) {
      record.push_back(std::move(field));
      field.clear();
      any = true;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++current;
      end_record();
    } else {
      field += c;
    }
  }
  if (quoted) {
    *line = opened;
    return false;
  }
  if (!field.empty() || !record.empty() || any) end_record();
  return true;
}

// The first column whose cleaned, lower-case header is one of `names`.
int ColumnOf(const Record& header, std::initializer_list<const char*> names) {
  for (size_t i = 0; i < header.size(); ++i) {
    std::string h = AsciiLower(CleanPhoneBookText(header[i]));
    for (const char* n : names) {
      if (h == n) return static_cast<int>(i);
    }
  }
  return -1;
}

bool Columns(const Record& header, int* name, int* number) {
  *name = ColumnOf(header, {"name", "display name", "full name"});
  *number = ColumnOf(header, {"number", "phone", "telephone", "phone number", "phone 1 - value",
                              "telefon", "nummer"});
  return *name >= 0 && *number >= 0;
}

std::string Quoted(const std::string& s) {
  bool plain = s.find_first_of(",\"\r\n") == std::string::npos &&
               (s.empty() || (s.front() != ' ' && s.back() != ' '));
  if (plain) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool ReadPhoneBookCsv(std::string_view text, std::vector<PhoneBookEntry>* entries,
                      std::string* error) {
  entries->clear();
  text = WithoutBom(text);
  std::vector<Record> records;
  int line = 0;
  char separator = ',';
  std::string_view first_line = text.substr(0, text.find_first_of("\r\n"));
  if (first_line.find(',') == std::string_view::npos &&
      first_line.find(';') != std::string_view::npos) {
    separator = ';';
  }
  if (!SplitRecords(text, separator, &records, &line)) {
    *error = "the quoted field begun in line " + std::to_string(line) + " is not closed";
    return false;
  }
  int name = -1, number = -1;
  if (records.empty() || !Columns(records[0], &name, &number)) {
    *error = "the first line names no Name and Number columns";
    return false;
  }
  for (size_t r = 1; r < records.size(); ++r) {
    const Record& rec = records[r];
    auto cell = [&](int i) {
      return i < static_cast<int>(rec.size()) ? CleanPhoneBookText(rec[i]) : std::string();
    };
    entries->push_back({cell(name), cell(number)});
  }
  return true;
}

std::string WritePhoneBookCsv(const std::vector<PhoneBookEntry>& entries) {
  std::string out = "Name,Number\r\n";
  for (const PhoneBookEntry& e : entries) out += Quoted(e.name) + "," + Quoted(e.number) + "\r\n";
  return out;
}

}  // namespace nb
