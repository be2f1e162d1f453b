// CLcrSource::CopyToSettings: the restriction source into the settings'
// ProviderRecord and RestrictionZoneRecord.
#include <algorithm>

#include "nbcapi/common/text_codec.h"
#include "nbcapi/config/settings.h"
#include "nbcapi/lcr/lcr_source.h"

namespace nb {
namespace {

// `text` in the file code page, cut to `size` bytes and zero-padded into
// `out[0..size)`.
void PutText(uint8_t* out, size_t size, const std::string& text) {
  // Filling before copying matters: a text shorter than the field leaves zeros behind it, not the
  // tail of an older one. "12" in three bytes becomes '1', '2', 0.
  std::string bytes = FromUtf8Cut(text, CodePage::kAnsi, size);
  std::fill(out, out + size, 0);
  std::copy(bytes.begin(), bytes.end(), out);
}

// Zone 0 to 9 of a text of one or two digits, -1 otherwise.
int ZoneOf(const std::string& text) {
  // The length limit keeps the sum small. "07" gives 7, while "12" adds up to 12 and is turned
  // away at the end.
  if (text.empty() || text.size() > 2) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= 9 ? value : -1;
}

}  // namespace

void CLcrSource::CopyToSettings(CSettings* settings) {
  if (!dirty_ || settings == nullptr) return;
  RestrictionZoneRecord& zones = settings->Restrictions;
  ProviderRecord& provider = settings->Provider;

  // The loops below only append, so without this a second copy would double the prefixes.
  for (RestrictionZoneRecord::Zone& zone : zones.Zones) {
    zone.Prefixes.clear();
    zone.PrefixNames.clear();
  }
  for (const AreaEntry& area : areas_) {
    int z = ZoneOf(area.zone);
    if (z < 0) continue;
    // Both lists grow together, so the same index in each belongs to one area.
    zones.Zones[static_cast<size_t>(z)].Prefixes.push_back(area.number);
    zones.Zones[static_cast<size_t>(z)].PrefixNames.push_back(area.name);
  }

  provider.List1.clear();
  provider.List2.clear();
  provider.List3.clear();
  for (const Provider& p : providers_) {
    provider.List1.push_back(p.number);
    provider.List2.push_back(p.name);
    provider.List3.push_back(p.predial);
  }

  for (size_t port = 0; port < barred.size() && port < zones.Words.size(); ++port) {
    uint32_t word = 0;
    for (size_t z = 0; z < barred[port].size(); ++z) {
      // Bit z stands for zone z: with zones 0 and 3 barred the word is 1 + 8 = 9.
      if (barred[port][z]) word |= 1u << z;
    }
    zones.Words[port] = word;
  }

  int position = 0;
  for (const TimeEntry& t : times_) {
    if (position >= ProviderRecord::kBlocks) break;
    auto& block = provider.Blocks[static_cast<size_t>(position)];
    // Also supplies the terminator of each cell, as PutText gets one byte less than the cell size.
    block.fill(0);
    block[ProviderRecord::kAreaOffset] = static_cast<uint8_t>('0' + position);
    for (int c = 0; c < ProviderRecord::kCells; ++c) {
      // A cell holds up to three characters and a terminating zero.
      PutText(block.data() + ProviderRecord::kCellsOffset + c * ProviderRecord::kCellSize,
              ProviderRecord::kCellSize - 1, t.cells[static_cast<size_t>(c)]);
    }
    PutText(block.data() + ProviderRecord::kNameOffset, ProviderRecord::kNameSize, t.name);
    // The entry's own area only chooses the zone to name; if two entries share a zone, the later
    // name stays.
    int z = ZoneOf(t.area);
    if (z >= 0) zones.Zones[static_cast<size_t>(z)].Name = t.name;
    ++position;
  }

  for (int area = 0; area < static_cast<int>(flag_values.size()); ++area) {
    provider.SetTableEntry(area, flag_values[static_cast<size_t>(area)]);
  }

  settings->SetzeGeaendert();
  // Further calls do nothing until SetDirty is called again.
  dirty_ = false;
}

}  // namespace nb
