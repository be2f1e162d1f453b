// CLcrSource: the external restrictions as an LCR source of a fixed shape.
// Every number prefix is an [Area] record of its zone (0 to 9), every zone
// has a [Time] record carrying the zone's name and routing all 48 slots to
// provider 0, and [Restriction] lists the barred zones per port.
//
// The written form (Windows-1252 text, CR LF line ends, fields separated by
// one tab):
//   [Version] / 999999;
//   [Name] / name;
//   [Area]        number <tab> zone <tab> name;
//   [Provider]    number <tab> predial <tab> name;
//   [Restriction] port then " zone" per barred zone, ";" (ports 1 to 4)
//   [FlagsTimer]  area <tab> value;   (areas whose value is not 0)
//   [Time]        "### name", then area and slots 0..23 each followed by a
//                 tab, then a tab and slots 24..47 each followed by a tab, ";"
//   [End]
// Texts are UTF-8 in memory; a ';' or a line end inside a text is written
// as a space, since either would break the record it stands in.
//
// One object per call on the calling thread; no locking.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace nb {

class CSettings;

class CLcrSource {
 public:
  static constexpr size_t kMaxAreaName = 60;
  static constexpr size_t kMaxAreaNumber = 20;
  static constexpr size_t kMaxProviderNumber = 3;
  static constexpr size_t kMaxPredial = 22;
  static constexpr size_t kMaxProviderName = 30;
  static constexpr size_t kMaxTimeArea = 2;
  static constexpr size_t kMaxCell = 3;
  static constexpr size_t kMaxTimeName = 30;
  static constexpr size_t kMaxLoadedName = 10;
  static constexpr size_t kMaxLine = 511;
  static constexpr size_t kMaxFileSize = 1 << 20;

  struct AreaEntry {
    std::string zone;    // one digit
    std::string name;    // at most 60 bytes in the file's code page
    std::string number;  // at most 20
  };
  struct Provider {
    std::string number;   // at most 3
    std::string predial;  // at most 22
    std::string name;     // at most 30 bytes in the file's code page
    uint8_t index = 0;    // position when added
  };
  struct TimeEntry {
    std::string area;                  // at most 2
    std::array<std::string, 48> cells;  // provider numbers, at most 3 each
    std::string name;                  // at most 30 bytes in the file's code page
  };

  CLcrSource() = default;

  void SetName(const std::string& name) { name_ = name; }
  const std::string& Name() const { return name_; }

  // Append entries; texts longer than their limits are cut (on characters).
  // A zone outside 0 to 9 is stored as 1.
  void AddArea(const std::string& name, const std::string& number, int zone);
  void AddProvider(const std::string& name, const std::string& predial,
                   const std::string& number);
  // The first entry whose area has the numeric value of `area`; if none, a
  // new one with that area text, all cells "0" and an empty name, put first.
  // The reference stays valid for the object's life.
  TimeEntry& FindOrAddTime(const std::string& area);

  const std::vector<AreaEntry>& Areas() const { return areas_; }
  const std::vector<Provider>& Providers() const { return providers_; }
  const std::list<TimeEntry>& Times() const { return times_; }

  // barred[port - 1][zone]: the port may not call into the zone.
  std::array<std::array<bool, 10>, 4> barred{};
  // One flag value per area, 0 when unset.
  std::array<uint32_t, 64> flag_values{};

  void SetDirty() { dirty_ = true; }
  bool IsDirty() const { return dirty_; }
  bool IsLoaded() const { return loaded_; }

  // Sorts the entries (areas by zone, providers by number, time entries by
  // area, equal ones keeping their order) and writes the file through
  // "<name minus its last three characters>tmp", which then replaces it.
  // True and dirty cleared on success; false otherwise, with the previous
  // file unchanged and no temporary file left.
  bool Save(const std::string& file_name);

  // Reads a file of the written form into the (empty) object. False when the
  // file cannot be read, does not start with "[Version]" (after '#' lines),
  // has its sections in another order or an unknown one, or holds a line or
  // field beyond the limits, or is larger than 1 MiB; the object's content
  // is then unspecified.
  bool Load(const std::string& file_name);
  bool LoadText(std::string_view text);

  // Only when dirty (otherwise nothing happens): replaces the zones' prefix
  // lists and the per-port words of settings->Restrictions, the provider
  // lists, up to ten provider blocks (one per time entry in list order, the
  // block's area being its position) and the flag table of
  // settings->Provider; a time entry for area 0 to 9 also names that zone.
  // Then marks the settings modified and clears dirty.
  void CopyToSettings(CSettings* settings);

 private:
  std::string Text() const;

  std::string name_;
  std::vector<AreaEntry> areas_;
  std::vector<Provider> providers_;
  std::list<TimeEntry> times_;
  bool dirty_ = false;
  bool loaded_ = true;
};

}  // namespace nb
