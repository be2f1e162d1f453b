/*
 * Builds the prefix tree digit by digit, taking nodes from the pool in order and marking the last
 * one with the area.
 */
#include "nbcapi/lcr/lcr_tree.h"

namespace nb::lcr {

bool LcrTree::NewNode(uint16_t* index) {
  if (count_ >= kTreePoolSize) return false;
  // Reset only sets the count to 0, so a reused slot still holds old links and must be cleared
  // here.
  pool_[static_cast<size_t>(count_)] = Node{};
  *index = static_cast<uint16_t>(count_++);
  return true;
}

LcrTree::InsertResult LcrTree::Insert(std::string_view digits, uint8_t area) {
  uint16_t at = 0;
  if (count_ == 0 && !NewNode(&at)) return InsertResult::kFull;
  for (char c : digits) {
    uint16_t& link = pool_[at].child[static_cast<size_t>(c - '0')];
    if (link == 0) {
      uint16_t created;
      if (!NewNode(&created)) return InsertResult::kFull;
      link = created;
    }
    at = link;
  }
  Node& last = pool_[at];
  if (last.area != kNoArea) {
    return last.area == area ? InsertResult::kDuplicateSameArea
                             : InsertResult::kDuplicateOtherArea;
  }
  last.area = area;
  return InsertResult::kOk;
}

}  // namespace nb::lcr
