/*
 * Holds the contents of an LCR source file for editing and converts them to and from its text.
 * Text writes the sections in a fixed order, and LoadText accepts them only in that order,
 * returning false at the first line that breaks a rule. Strings are kept as UTF-8, but the file is
 * ANSI, so lengths are limited by their ANSI bytes. LoadText adds to the lists without clearing
 * them, and entries read before a failure stay, so a load should start from an empty object. Save
 * sorts the lists, replaces the file and clears dirty_.
 */
#include "nbcapi/lcr/lcr_source.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "nbcapi/common/text_codec.h"
#include "nbcapi/platform/file_io.h"

namespace nb {
namespace {

constexpr char kCrLf[] = "\r\n";

// `text` cut so that its form in the file has at most `max` bytes.
std::string Cut(const std::string& text, size_t max) {
  return AnsiToUtf8(FromUtf8Cut(text, CodePage::kAnsi, max));
}

// The file's bytes of a text; ';' and line ends become spaces.
std::string FileText(const std::string& text) {
  std::string out = Utf8ToAnsi(text);
  for (char& c : out) {
    // These characters end a record or a line, so one inside a field would split it when read
    // back; "A;B" is written as "A B".
    if (c == ';' || c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

// Numeric value of the leading digits (0 when there are none).
unsigned long LeadingValue(std::string_view text) {
  unsigned long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Growth stops above 100000000, so the result is at most 1000000009 and fits a 32-bit unsigned
    // long. Longer numbers are cut: 1234567890 gives 123456789.
    v = v > 100000000UL ? v : v * 10 + static_cast<unsigned long>(c - '0');
  }
  return v;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsNumeric(std::string_view s) {
  // all_of is true for an empty range, so the empty string needs its own test.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Case-insensitive: does `line` start with `header`?
bool IsHeader(std::string_view line, std::string_view header) {
  if (line.size() < header.size()) return false;
  for (size_t i = 0; i < header.size(); ++i) {
    char a = line[i], b = header[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Splits a record line: fields separated by blanks; Rest() is what is left
// up to the final ';'.
class Fields {
 public:
  // False unless the line ends in ';' (trailing blanks allowed) with no other ';'.
  bool Init(std::string_view line) {
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line.empty() || line.back() != ';') return false;
    line.remove_suffix(1);
    if (line.find(';') != std::string_view::npos) return false;
    s_ = line;
    return true;
  }
  void SkipBlanks() {
    while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
  }
  std::string_view Field() {
    SkipBlanks();
    size_t start = pos_;
    while (pos_ < s_.size() && !IsBlank(s_[pos_])) ++pos_;
    return s_.substr(start, pos_ - start);
  }
  // A field right after one separator, possibly empty.
  std::string_view FieldAfterOneSeparator() {
    // Needed for the predial, which may be empty: with "12", two tabs and "Name", Field would skip
    // both tabs and return the name.
    if (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
    size_t start = pos_;
    while (pos_ < s_.size() && !IsBlank(s_[pos_])) ++pos_;
    return s_.substr(start, pos_ - start);
  }
  std::string_view Rest() {
    SkipBlanks();
    std::string_view rest = s_.substr(pos_);
    while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
    pos_ = s_.size();
    return rest;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= s_.size();
  }

 private:
  std::string_view s_;
  size_t pos_ = 0;
};

// The order of the enumerators is the order of the sections in the file; LoadText compares them
// with <=, so it has to match what Text writes.
enum class Section { kNone, kVersion, kName, kArea, kProvider, kRestriction, kFlags, kTime, kEnd };

struct HeaderName {
  std::string_view text;
  Section section;
};
constexpr HeaderName kHeaders[] = {
    {"[Version]", Section::kVersion},       {"[Name]", Section::kName},
    {"[Area]", Section::kArea},             {"[Provider]", Section::kProvider},
    {"[Restriction]", Section::kRestriction}, {"[FlagsTimer]", Section::kFlags},
    {"[Time]", Section::kTime},             {"[End]", Section::kEnd},
};

}  // namespace

void CLcrSource::AddArea(const std::string& name, const std::string& number, int zone) {
  if (zone < 0 || zone > 9) zone = 1;
  areas_.push_back(AreaEntry{std::string(1, static_cast<char>('0' + zone)),
                             Cut(name, kMaxAreaName), Cut(number, kMaxAreaNumber)});
  // An addition marks the object dirty only while loaded_ is true; LoadText switches loaded_ off
  // while it runs and on when it ends.
  if (loaded_) dirty_ = true;
}

void CLcrSource::AddProvider(const std::string& name, const std::string& predial,
                             const std::string& number) {
  // The last member is the position at which the provider was added, counted from 0; Save reorders
  // the list without renumbering it.
  Provider p{Cut(number, kMaxProviderNumber), Cut(predial, kMaxPredial),
             Cut(name, kMaxProviderName), static_cast<uint8_t>(providers_.size())};
  providers_.push_back(std::move(p));
  if (loaded_) dirty_ = true;
}

// Areas match by number, so "5" finds an entry for "05", and a text without leading digits counts
// as 0. A new entry starts with "0" in all 48 cells. The reference is to the stored entry, so what
// the caller writes there is what Text puts out.
CLcrSource::TimeEntry& CLcrSource::FindOrAddTime(const std::string& area) {
  unsigned long value = LeadingValue(area);
  for (TimeEntry& t : times_) {
    if (LeadingValue(t.area) == value) return t;
  }
  TimeEntry entry;
  entry.area = Cut(area, kMaxTimeArea);
  entry.cells.fill("0");
  times_.push_front(std::move(entry));
  if (loaded_) dirty_ = true;
  return times_.front();
}

std::string CLcrSource::Text() const {
  std::string out;
  // The version is always written as 999999, which has the six characters the table compiler
  // expects. LoadText skips the lines of this section, so another version in a loaded file is not
  // kept.
  out.append("[Version]").append(kCrLf).append("999999;").append(kCrLf);
  out.append("[Name]").append(kCrLf).append(FileText(name_)).append(";").append(kCrLf);
  out.append("[Area]").append(kCrLf);
  for (const AreaEntry& a : areas_) {
    out.append(FileText(a.number)).append("\t").append(FileText(a.zone)).append("\t");
    out.append(FileText(a.name)).append(";").append(kCrLf);
  }
  out.append("[Provider]").append(kCrLf);
  for (const Provider& p : providers_) {
    out.append(FileText(p.number)).append("\t").append(FileText(p.predial)).append("\t");
    out.append(FileText(p.name)).append(";").append(kCrLf);
  }
  out.append("[Restriction]").append(kCrLf);
  for (int port = 0; port < 4; ++port) {
    out.append(std::to_string(port + 1));
    for (int zone = 0; zone < 10; ++zone) {
      if (barred[static_cast<size_t>(port)][static_cast<size_t>(zone)]) {
        out.append(" ").append(std::to_string(zone));
      }
    }
    out.append(";").append(kCrLf);
  }
  out.append("[FlagsTimer]").append(kCrLf);
  for (size_t area = 0; area < flag_values.size(); ++area) {
    if (flag_values[area] == 0) continue;
    out.append(std::to_string(area)).append("\t").append(std::to_string(flag_values[area]));
    out.append(";").append(kCrLf);
  }
  out.append("[Time]").append(kCrLf);
  for (const TimeEntry& t : times_) {
    // The name goes on a line of its own that begins with '#': ReadLcrSource skips it as a
    // comment, LoadText takes it back as the entry's name.
    out.append("### ").append(FileText(t.name)).append(kCrLf);
    out.append(FileText(t.area)).append("\t");
    for (size_t i = 0; i < 24; ++i) out.append(FileText(t.cells[i])).append("\t");
    out.append(kCrLf).append("\t");
    for (size_t i = 24; i < 48; ++i) out.append(FileText(t.cells[i])).append("\t");
    out.append(";").append(kCrLf);
  }
  out.append("[End]").append(kCrLf);
  return out;
}

bool CLcrSource::Save(const std::string& file_name) {
  // The sort is stable, so areas of one zone keep their order. It changes the object itself, also
  // when saving then fails.
  std::stable_sort(areas_.begin(), areas_.end(), [](const AreaEntry& a, const AreaEntry& b) {
    return LeadingValue(a.zone) < LeadingValue(b.zone);
  });
  std::stable_sort(providers_.begin(), providers_.end(),
                   [](const Provider& a, const Provider& b) {
                     return LeadingValue(a.number) < LeadingValue(b.number);
                   });
  times_.sort([](const TimeEntry& a, const TimeEntry& b) {
    return LeadingValue(a.area) < LeadingValue(b.area);
  });
  if (file_name.size() < 3) return false;
  // A new file of a unique name beside the target, renamed over it: the
  // target is never missing or half written, and no fixed temporary name
  // can be planted beforehand as a link elsewhere.
  if (ReplaceFileAtomically(file_name, Text(), kKeepModeElsePrivate) != 0) return false;
  dirty_ = false;
  return true;
}

bool CLcrSource::Load(const std::string& file_name) {
  std::ifstream in(file_name, std::ios::binary);
  if (!in) return false;
  // Far beyond any file of the written form; a device that never ends is
  // refused rather than read whole.
  std::string text(kMaxFileSize + 1, '\0');
  // One byte more than allowed is asked for, so a file over the limit shows by its size. A shorter
  // file sets eofbit and failbit, which is normal here; that is why only bad() is tested.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return false;
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxFileSize) return false;
  return LoadText(text);
}

bool CLcrSource::LoadText(std::string_view text) {
  // Additions while reading do not make the object dirty.
  struct LoadingScope {
    explicit LoadingScope(bool* loaded) : loaded_(loaded) { *loaded_ = false; }
    // Runs on every return, so loaded_ is true after a failed load too.
    ~LoadingScope() { *loaded_ = true; }
    bool* loaded_;
  } loading(&loaded_);
  Section section = Section::kNone;
  bool have_name = false;
  int restriction_lines = 0;
  bool have_time_name = false;
  std::string time_name;
  std::string time_record;  // lines of a [Time] record not yet ended by ';'

  auto time_record_done = [&]() -> bool {
    Fields f;
    if (!f.Init(time_record)) return false;
    TimeEntry entry;
    std::string_view area = f.Field();
    if (area.empty() || area.size() > kMaxTimeArea) return false;
    entry.area = AnsiToUtf8(area);
    // Exactly 48 cells are required: a missing one is an empty field, and a forty-ninth fails the
    // AtEnd test below.
    for (std::string& cell : entry.cells) {
      std::string_view c = f.Field();
      if (c.empty() || c.size() > kMaxCell) return false;
      cell = AnsiToUtf8(c);
    }
    if (!f.AtEnd() || time_name.size() > kMaxTimeName) return false;
    entry.name = AnsiToUtf8(time_name);
    // Stored only when the whole record is valid. The fields are views into time_record, so they
    // have to be converted before it is cleared for the next record.
    times_.push_back(std::move(entry));
    time_record.clear();
    time_name.clear();
    have_time_name = false;
    return true;
  };

  size_t pos = 0;
  while (pos < text.size() && section != Section::kEnd) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(pos, end - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLine) return false;

    if (!line.empty() && line[0] == '[') {
      if (!time_record.empty()) return false;
      // Sections may be left out but not repeated or moved back: after [Area], [Time] is accepted
      // and a second [Area] is not.
      Section next = Section::kNone;
      for (const HeaderName& h : kHeaders) {
        if (IsHeader(line, h.text)) next = h.section;
      }
      // Known headers only, "[Version]" first, the others in written order.
      if (next == Section::kNone || next <= section ||
          (section == Section::kNone && next != Section::kVersion)) {
        return false;
      }
      section = next;
      continue;
    }
    // Has to come before the general '#' test, which would drop the name. Two names without a
    // record between them are refused.
    if (section == Section::kTime && line.substr(0, 3) == "###") {
      if (!time_record.empty() || have_time_name) return false;
      std::string_view name = line.substr(3);
      if (!name.empty() && name[0] == ' ') name.remove_prefix(1);
      time_name = std::string(name);
      have_time_name = true;
      continue;
    }
    if (!line.empty() && line[0] == '#') continue;
    if (time_record.empty() &&
        std::all_of(line.begin(), line.end(), [](char c) { return IsBlank(c); })) {
      continue;
    }

    switch (section) {
      case Section::kNone:
        return false;  // text before "[Version]"
      case Section::kVersion:
      case Section::kEnd:
        break;
      case Section::kName:
        if (!have_name) {
          std::string_view name = line.substr(0, kMaxLoadedName);
          name = name.substr(0, name.find(';'));
          name_ = AnsiToUtf8(name);
          have_name = true;
        }
        break;
      case Section::kArea: {
        Fields f;
        if (!f.Init(line)) return false;
        std::string_view first = f.Field();
        std::string_view second = f.Field();
        std::string_view number, zone, name;
        // An area without a number is written with an empty first field, so its zone comes first.
        // A second field that is not all digits tells this form: "5" and "Bonn" give zone 5 and
        // name Bonn, while "030", "5" and "Berlin" give number 030, zone 5 and name Berlin.
        if (!second.empty() && !IsNumeric(second)) {
          zone = first;
          // Field and Rest return parts of line, so pointer differences give offsets into it, and
          // blanks inside the name are kept as they stand.
          std::string_view rest = f.Rest();
          // The name is the second field and whatever follows it.
          name = rest.empty() ? second
                              : line.substr(static_cast<size_t>(second.data() - line.data()),
                                            static_cast<size_t>(rest.data() + rest.size() -
                                                                second.data()));
        } else {
          number = first;
          zone = second;
          name = f.Rest();
        }
        if (number.size() > kMaxAreaNumber || name.size() > kMaxAreaName) return false;
        // 10 stands for an unusable zone and, like any value above 9, becomes 1, as in AddArea:
        // "07" gives 7, "12" gives 1.
        unsigned long z = IsNumeric(zone) && zone.size() <= 2 ? LeadingValue(zone) : 10;
        areas_.push_back(AreaEntry{std::string(1, static_cast<char>('0' + (z <= 9 ? z : 1))),
                                   AnsiToUtf8(name), AnsiToUtf8(number)});
        break;
      }
      case Section::kProvider: {
        Fields f;
        if (!f.Init(line)) return false;
        std::string_view number = f.Field();
        std::string_view predial = f.FieldAfterOneSeparator();
        std::string_view name = f.Rest();
        if (number.empty() || number.size() > kMaxProviderNumber ||
            predial.size() > kMaxPredial || name.size() > kMaxProviderName) {
          return false;
        }
        providers_.push_back(Provider{AnsiToUtf8(number), AnsiToUtf8(predial), AnsiToUtf8(name),
                                      static_cast<uint8_t>(providers_.size())});
        break;
      }
      case Section::kRestriction: {
        Fields f;
        if (!f.Init(line) || ++restriction_lines > 4) return false;
        std::string_view port = f.Field();
        if (port.size() != 1 || port[0] < '1' || port[0] > '4') return false;
        for (std::string_view zone = f.Field(); !zone.empty(); zone = f.Field()) {
          if (zone.size() != 1 || zone[0] < '0' || zone[0] > '9') return false;
          // Loading only sets bars and never removes one; port '3' and zone '7' set barred[2][7].
          barred[static_cast<size_t>(port[0] - '1')][static_cast<size_t>(zone[0] - '0')] = true;
        }
        break;
      }
      case Section::kFlags: {
        Fields f;
        if (!f.Init(line)) return false;
        std::string_view area = f.Field();
        std::string_view value = f.Field();
        if (!IsNumeric(area) || area.size() > 2 || LeadingValue(area) >= flag_values.size() ||
            !IsNumeric(value) || value.size() > 10 || !f.AtEnd()) {
          return false;
        }
        // std::stoull cannot throw here: the text is 1 to 10 digits, at most 9999999999. The
        // 32-bit limit is tested afterwards, so 4294967295 is accepted and 4294967296 refused.
        unsigned long long v = std::stoull(std::string(value));
        if (v > 0xFFFFFFFFull) return false;
        flag_values[LeadingValue(area)] = static_cast<uint32_t>(v);
        break;
      }
      case Section::kTime: {
        if (line.empty() && time_record.empty()) break;
        if (time_record.size() + line.size() + 1 > 2 * kMaxLine) return false;
        if (!time_record.empty()) time_record += ' ';
        time_record.append(line.data(), line.size());
        std::string_view trimmed = line;
        while (!trimmed.empty() && IsBlank(trimmed.back())) trimmed.remove_suffix(1);
        // Only a ';' at the end of a line completes the record; one elsewhere stays in the text
        // and makes Init refuse it.
        if (!trimmed.empty() && trimmed.back() == ';' && !time_record_done()) return false;
        break;
      }
    }
  }
  // Text without any section fails, and so does a time record still open at the end; [End] itself
  // is not required.
  return section != Section::kNone && time_record.empty();
}

}  // namespace nb
