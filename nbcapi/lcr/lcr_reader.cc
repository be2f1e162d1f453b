/*
 * Reads LCR source text into an LcrTables. Run takes physical lines from an LcrLineSource, lets
 * headers select the section, and joins the other lines until a ';' completes a record. Record
 * then hands the text to the section's handler, which takes its numbers one by one from a Values
 * cursor, checks their range and stores them. The first error is reported and ends the run with
 * its result code, leaving what was stored before. Reading starts from whatever the tables hold,
 * so LcrTables::Reset has to run first.
 */
#include "nbcapi/lcr/lcr_reader.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace nb::lcr {

const std::array<const char*, 8> kBuiltInOutputNames = {
    "Orbis-V", "ORB-V2", "ORB-USB", "KOBOLD1", "KOBOLD3", "ORB-V3", "KOBOLD-BT_AP", "ORB-BT_AP"};

void LcrTables::Reset() {
  output_names.assign(kBuiltInOutputNames.begin(), kBuiltInOutputNames.end());
  version = "999999";
  for (Provider& p : providers) p = Provider{};
  restriction_masks.fill(0);
  flag_values.fill(0);
  for (TimeTable& t : time_tables) t = TimeTable{};
  tree.Reset();
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One decimal digit run of a record.
struct Number {
  bool present = false;
  std::string_view digits;
  int value = 0;          // saturated at INT_MAX, for range checks and messages
  uint32_t wrapped = 0;   // modulo 2^32, for flag values
};

// Reads the values of a record one by one: blanks, then a digit run.
class Values {
 public:
  Values(std::string_view record, size_t pos) : s_(record), pos_(pos) {}

  // The digit run at the current position, without skipping blanks first.
  Number Here() {
    Number n;
    size_t start = pos_;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) {
      int d = s_[pos_] - '0';
      // The limit is tested before multiplying, so the int never overflows: 2147483647 is kept
      // exactly, 2147483648 becomes INT_MAX, and once there further digits leave it unchanged.
      n.value = n.value > (INT_MAX - d) / 10 ? INT_MAX : n.value * 10 + d;
      n.wrapped = n.wrapped * 10u + static_cast<uint32_t>(d);
      ++pos_;
    }
    n.present = pos_ > start;
    n.digits = s_.substr(start, pos_ - start);
    return n;
  }

  // The next value after blanks; absent when the next character is none.
  Number Next() {
    while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
    // An absent number has value 0 and no digits. The position then stays on the character that is
    // no digit, so later calls are absent too; in "030 5 Berlin;" the values end before the name.
    return Here();
  }

 private:
  std::string_view s_;
  size_t pos_;
};

enum class Section {
  // Before the first header, unknown headers, after the [Version] record and
  // after the tenth name: records are dropped but still obey the line rules.
  kIgnore,
  kArea,
  kProvider,
  kTime,
  kName,
  kVersion,
  kRestriction,
  kFlagsTimer,
  kEnd,
};

struct Header {
  std::string_view text;
  Section section;
};
constexpr Header kHeaders[] = {
    {"[Provider]", Section::kProvider}, {"[Area]", Section::kArea},
    {"[Time]", Section::kTime},         {"[Version]", Section::kVersion},
    {"[Name]", Section::kName},         {"[Restriction]", Section::kRestriction},
    {"[FlagsTimer]", Section::kFlagsTimer}, {"[End]", Section::kEnd},
};

class Reader {
 public:
  Reader(const std::string& file_name, LcrTables* tables, LcrReporter* reporter)
      : file_(file_name), t_(tables), reporter_(reporter) {}

  int Run(LcrLineSource* source) {
    std::string record;
    // Room for the longest record: at most 511 characters carried over, one space and a piece of
    // up to 511 make 1023, so appending does not reallocate.
    record.reserve(2 * kRecordLimit);
    char buffer[kReadChunk];
    for (;;) {
      size_t n = source->Next(buffer);
      // A piece shorter than 511 characters without a line end is the last
      // line of the file without its line end: it is not read.
      if (n == 0 || (buffer[n - 1] != '\n' && n < kReadChunk)) break;
      std::string_view line(buffer, n);
      ++line_;

      // The record is left alone, so a comment may stand between the lines of one record.
      if (line[0] == '#') continue;
      if (line[0] == '[') {
        record.clear();
        section_ = Section::kIgnore;
        for (const Header& h : kHeaders) {
          if (line.substr(0, h.text.size()) == h.text) section_ = h.section;
        }
        if (section_ == Section::kEnd) break;
        // Names given in the source replace the built-in ones. Each [Name] header clears the list,
        // so a later section discards the names of an earlier one.
        if (section_ == Section::kName) t_->output_names.clear();
        continue;
      }

      while (!line.empty() && (line.back() == '\n' || line.back() == '\r' ||
                               line.back() == '\t' || line.back() == ' ')) {
        line.remove_suffix(1);
      }
      // The space keeps the last number of one line apart from the first of the next: "01" and
      // "23;" give " 01 23;", two numbers.
      record += ' ';
      record.append(line.data(), line.size());
      size_t semi = record.find(';');
      if (semi != std::string::npos && semi + 1 != record.size()) {
        return Fail(Format("ERROR %s,%d: line illegal (more then one ';' or char's after ';' on "
                           "previous line)\n",
                           file_.c_str(), line_));
      }
      if (semi == std::string::npos) {
        // The length limit applies to unfinished records only. Empty lines add their space too, so
        // they count towards it.
        if (record.size() >= kRecordLimit) {
          return Fail(
              Format("ERROR %s,%d: line illegal (to long or no ';')\n", file_.c_str(), line_));
        }
        continue;
      }
      int result = Record(record);
      // Cleared only after Record returns, because the handlers work on a view of this string.
      record.clear();
      if (result != kLcrOk) return result;
    }
    return kLcrOk;
  }

 private:
  int Fail(const std::string& message, int result = kLcrSyntax) {
    reporter_->Report(message);
    return result;
  }

  // A word of [Version] or [Name]: up to `max` characters up to the first
  // blank, line end or ';'.
  static std::string Word(std::string_view record, size_t pos, size_t max) {
    size_t end = pos;
    while (end < record.size() && end - pos < max) {
      char c = record[end];
      if (IsBlank(c) || c == '\r' || c == '\n' || c == ';') break;
      ++end;
    }
    return std::string(record.substr(pos, end - pos));
  }

  int Record(std::string_view record) {
    size_t pos = 0;
    while (pos < record.size() && IsBlank(record[pos])) ++pos;
    // A name or version may begin with any character, other records need a digit. The numeric
    // handlers rely on this: their first Here() is present. It also holds for ignored records, so
    // after the version record a further "abc;" fails.
    bool words = section_ == Section::kName || section_ == Section::kVersion;
    if (!words && (pos >= record.size() || !IsDigit(record[pos]))) {
      return Fail(Format("ERROR %s,%d: line illegal (chars at begin)\n", file_.c_str(), line_));
    }
    Values v(record, pos);
    switch (section_) {
      case Section::kVersion: {
        t_->version = Word(record, pos, kMaxVersionLength);
        if (t_->version.size() != kVersionLength) {
          reporter_->Report(Format("ERROR %s,%d: [Verison] Version length=%d illegal (should be 6)\n",
                                   file_.c_str(), line_, static_cast<int>(t_->version.size())));
        }
        section_ = Section::kIgnore;
        return kLcrOk;
      }
      case Section::kName:
        t_->output_names.push_back(Word(record, pos, kMaxOutputNameLength));
        if (static_cast<int>(t_->output_names.size()) >= kMaxOutputNames) {
          section_ = Section::kIgnore;
        }
        return kLcrOk;
      case Section::kArea:
        return AreaRecord(&v);
      case Section::kProvider:
        return ProviderRecord(&v);
      case Section::kTime:
        return TimeRecord(&v);
      case Section::kRestriction:
        return RestrictionRecord(&v);
      case Section::kFlagsTimer: {
        Number area = v.Here();
        if (area.value >= kAreaCount) {
          return Fail(Format("ERROR %s,%d: [TimerFlags] Area=%d illegal\n", file_.c_str(), line_,
                             area.value));
        }
        Number value = v.Next();
        // A record with an area but no value leaves the stored flag as it is. The wrapped number
        // is taken, so a large value is reduced modulo 2^32 instead of refused: 4294967297 gives
        // 1.
        if (value.present) t_->flag_values[static_cast<size_t>(area.value)] = value.wrapped;
        return kLcrOk;
      }
      case Section::kIgnore:
      case Section::kEnd:
        return kLcrOk;
    }
    return kLcrOk;
  }

  int AreaRecord(Values* v) {
    Number number = v->Here();
    // The digits are kept as text, so leading zeros count: 030 and 30 go to the tree as different
    // numbers.
    std::string digits(number.digits);
    if (digits.size() > kMaxAreaNumberDigits) {
      return Fail(Format("ERROR %s,%d: [Area] Number %s illegal (more than %d digits)\n",
                         file_.c_str(), line_, digits.c_str(),
                         static_cast<int>(kMaxAreaNumberDigits)));
    }
    Number area = v->Next();
    // The limit also makes the cast to uint8_t below lossless and keeps kNoArea out of the tree. A
    // missing area has value 0 and is entered as area 0.
    if (area.value >= kAreaCount) {
      return Fail(
          Format("ERROR %s,%d: [Area] Area value=%d illegal\n", file_.c_str(), line_, area.value));
    }
    switch (t_->tree.Insert(digits, static_cast<uint8_t>(area.value))) {
      case LcrTree::InsertResult::kOk:
        return kLcrOk;
      case LcrTree::InsertResult::kFull:
        return Fail(Format("ERROR %s,%d: Telefon locate tree too large\n", file_.c_str(), line_),
                    kLcrTreeFull);
      case LcrTree::InsertResult::kDuplicateSameArea:
        return Fail(Format("ERROR %s,%d: duplikate Entry for number %s\n", file_.c_str(), line_,
                           digits.c_str()),
                    kLcrDuplicateNumber);
      case LcrTree::InsertResult::kDuplicateOtherArea:
        return Fail(Format("ERROR %s,%d: duplikate Entry for number %s with different Areas\n",
                           file_.c_str(), line_, digits.c_str()),
                    kLcrDuplicateNumber);
    }
    return kLcrOk;
  }

  int ProviderRecord(Values* v) {
    Number number = v->Here();
    int p = number.value;
    if (p >= kProviderCount) {
      return Fail(
          Format("ERROR %s,%d: [Provider] Number=%d illegal\n", file_.c_str(), line_, p));
    }
    // The mark is also set for the slot a long predial took: after provider 5 got 12 digits, a
    // record for provider 6 ends here.
    if (t_->providers[static_cast<size_t>(p)].defined) {
      return Fail(
          Format("ERROR %s,%d: [Provider] Number=%d used twice\n", file_.c_str(), line_, p));
    }
    Number predial = v->Next();
    size_t length = predial.digits.size();
    if (length > kMaxLongPredial) {
      return Fail(Format("ERROR %s,%d: [Provider: %d] predial length =%d illegal\n", file_.c_str(),
                         line_, p, static_cast<int>(kMaxLongPredial)));
    }
    // A slot of 11 bytes holds 10 digits and the terminating 0, so from 11 digits on the next slot
    // is needed as well. Provider 239 has no next slot and can only take a short predial.
    bool long_predial = length > kMaxShortPredial;
    if (long_predial &&
        (p + 1 >= kProviderCount || t_->providers[static_cast<size_t>(p + 1)].defined)) {
      return Fail(Format(
          "ERROR %s,%d: [Provider: %d] predial length =%d illegal (Provider %d not free)\n",
          file_.c_str(), line_, p, static_cast<int>(kMaxShortPredial), p + 1));
    }
    t_->providers[static_cast<size_t>(p)].defined = true;
    t_->providers[static_cast<size_t>(p)].predial.assign(predial.digits);
    if (long_predial) t_->providers[static_cast<size_t>(p + 1)].defined = true;
    return kLcrOk;
  }

  int TimeRecord(Values* v) {
    Number area = v->Here();
    if (area.value >= kAreaCount) {
      return Fail(
          Format("ERROR %s,%d: [Time] Area value=%d illegal\n", file_.c_str(), line_, area.value));
    }
    LcrTables::TimeTable& table = t_->time_tables[static_cast<size_t>(area.value)];
    if (table.defined) {
      return Fail(Format("ERROR %s,%d: [Time] Area value=%d used twice\n", file_.c_str(), line_,
                         area.value));
    }
    // Slots without a value keep 0, so "5 3;" gives area 5 provider 3 in slot 0 and provider 0 in
    // slots 1 to 47. Values after the forty-eighth are not read. Whether the providers are defined
    // is not tested here, since [Provider] may come later in the file; that is left to
    // LcrCompiler::Check.
    for (int slot = 0; slot < kTimeSlots; ++slot) {
      Number provider = v->Next();
      if (!provider.present) break;
      if (provider.value >= kProviderCount) {
        return Fail(Format("ERROR %s,%d: [Time] Provider value=%d illegal (position %d)\n",
                           file_.c_str(), line_, provider.value, slot));
      }
      table.provider[static_cast<size_t>(slot)] = static_cast<uint8_t>(provider.value);
    }
    // Set last: after a bad value the slots before it are stored, but the table does not count as
    // defined.
    table.defined = true;
    return kLcrOk;
  }

  int RestrictionRecord(Values* v) {
    Number port = v->Here();
    if (port.value < 1 || port.value > kPortCount) {
      return Fail(Format("ERROR %s,%d: [Restriction] Port=%d illegal\n", file_.c_str(), line_,
                         port.value));
    }
    for (int i = 0; i < kMaxRestrictionAreas; ++i) {
      Number area = v->Next();
      if (!area.present) break;
      if (area.value >= kAreaCount) {
        return Fail(Format("ERROR %s,%d: [Restriction] Port=%d Area=%d illegal\n", file_.c_str(),
                           line_, port.value, area.value));
      }
      // Ports add up across records: port 1 sets 1 and port 3 sets 4, so an area named by both has
      // mask 5.
      t_->restriction_masks[static_cast<size_t>(area.value)] |=
          static_cast<uint8_t>(1u << (port.value - 1));
    }
    return kLcrOk;
  }

  const std::string& file_;
  LcrTables* t_;
  LcrReporter* reporter_;
  Section section_ = Section::kIgnore;
  int line_ = 0;
};

}  // namespace

size_t LcrTextLines::Next(char* out) {
  size_t n = 0;
  // The line feed counts towards the 511 characters: a line of 511 followed by a line feed arrives
  // as two pieces, the second just the line feed.
  while (pos_ < text_.size() && n < kReadChunk) {
    char c = text_[pos_++];
    out[n++] = c;
    if (c == '\n') break;
  }
  return n;
}

size_t LcrFileLines::Next(char* out) {
  size_t n = 0;
  int c;
  // The count is tested first, so no character is taken from the file and lost when the buffer is
  // full. c is an int because a byte of 0xFF must differ from EOF.
  while (n < kReadChunk && (c = std::getc(file_)) != EOF) {
    out[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  return n;
}

int ReadLcrSource(LcrLineSource* source, const std::string& file_name, LcrTables* tables,
                  LcrReporter* reporter) {
  return Reader(file_name, tables, reporter).Run(source);
}

int ReadLcrSource(std::string_view content, const std::string& file_name, LcrTables* tables,
                  LcrReporter* reporter) {
  LcrTextLines lines(content);
  return ReadLcrSource(&lines, file_name, tables, reporter);
}

}  // namespace nb::lcr
