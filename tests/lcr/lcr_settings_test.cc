// CLcrSource::CopyToSettings: what the settings' provider and restriction
// records hold afterwards.
#include <gtest/gtest.h>

#include <string>

#include "nbcapi/config/settings.h"
#include "nbcapi/lcr/lcr_source.h"

namespace nb {
namespace {

TEST(LcrSettingsTest, CopyToSettings) {
  CSettings settings(std::string(), nullptr);
  settings.Restrictions.Zones[3].Prefixes = {"stale"};
  settings.modified = 0;

  CLcrSource src;
  src.AddProvider("Telvana", "", "0");
  src.AddProvider("Fern", "01019", "7");
  src.AddArea("Berlin", "0301", 2);
  src.AddArea("Potsdam", "0331", 2);
  src.AddArea("Zwölf", "012", 12);  // stored as zone 1
  src.barred[0][2] = true;
  src.barred[3][9] = true;
  src.barred[3][0] = true;
  src.flag_values[5] = 77;
  src.flag_values[63] = 0xFFFFFFFF;
  // Eleven time entries; FindOrAddTime puts each new one first, so the list
  // runs from area 10 down to area 0.
  for (int a = 0; a <= 10; ++a) {
    CLcrSource::TimeEntry& t = src.FindOrAddTime(std::to_string(a));
    t.name = a == 4 ? "Zone Ä" : "Z" + std::to_string(a);
    t.cells[47] = std::to_string(a);
  }
  src.SetDirty();
  src.CopyToSettings(&settings);
  EXPECT_FALSE(src.IsDirty());
  EXPECT_EQ(settings.modified, 1);

  const RestrictionZoneRecord& r = settings.Restrictions;
  EXPECT_EQ(r.Zones[2].Prefixes, (std::vector<std::string>{"0301", "0331"}));
  EXPECT_EQ(r.Zones[2].PrefixNames, (std::vector<std::string>{"Berlin", "Potsdam"}));
  EXPECT_EQ(r.Zones[1].Prefixes, (std::vector<std::string>{"012"}));
  EXPECT_EQ(r.Zones[1].PrefixNames, (std::vector<std::string>{"Zwölf"}));
  EXPECT_TRUE(r.Zones[3].Prefixes.empty());
  EXPECT_EQ(r.Words[0], 1u << 2);
  EXPECT_EQ(r.Words[1], 0u);
  EXPECT_EQ(r.Words[3], (1u << 9) | 1u);
  // Only the first ten entries (areas 10 to 1) are copied; area 10 names no zone.
  EXPECT_EQ(r.Zones[4].Name, "Zone Ä");
  EXPECT_EQ(r.Zones[1].Name, "Z1");
  EXPECT_EQ(r.Zones[0].Name, "");

  const ProviderRecord& p = settings.Provider;
  EXPECT_EQ(p.List1, (std::vector<std::string>{"0", "7"}));
  EXPECT_EQ(p.List2, (std::vector<std::string>{"Telvana", "Fern"}));
  EXPECT_EQ(p.List3, (std::vector<std::string>{"", "01019"}));
  EXPECT_EQ(p.Table[5], 77u);
  EXPECT_EQ(p.Table[63], 0xFFFFFFFFu);
  EXPECT_EQ(p.Table[0], 0u);
  for (int b = 0; b < 10; ++b) {
    SCOPED_TRACE(b);
    const auto& block = p.Blocks[b];
    const int area = 10 - b;  // the entry copied into block b
    std::array<uint8_t, 226> want{};
    want[0] = static_cast<uint8_t>('0' + b);  // the block's position, not the area
    for (int c = 0; c < 48; ++c) want[3 + 4 * c] = '0';
    std::string last = std::to_string(area);
    for (size_t k = 0; k < last.size(); ++k) want[3 + 4 * 47 + k] = static_cast<uint8_t>(last[k]);
    std::string name = area == 4 ? "Zone \xC4" : "Z" + std::to_string(area);
    for (size_t k = 0; k < name.size(); ++k) want[195 + k] = static_cast<uint8_t>(name[k]);
    EXPECT_EQ(block, want);
  }
}

TEST(LcrSettingsTest, NothingHappensUnlessDirty) {
  CSettings settings(std::string(), nullptr);
  settings.modified = 0;
  settings.Provider.List1 = {"keep"};
  CLcrSource loaded;  // what Load fills is not dirty
  ASSERT_TRUE(loaded.LoadText("[Version]\r\n999999;\r\n[Name]\r\nN;\r\n[Provider]\r\n1\t2\tx;\r\n"));
  ASSERT_FALSE(loaded.IsDirty());
  loaded.CopyToSettings(&settings);
  EXPECT_EQ(settings.Provider.List1, (std::vector<std::string>{"keep"}));
  EXPECT_EQ(settings.modified, 0);
}

}  // namespace
}  // namespace nb
