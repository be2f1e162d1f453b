// The digit tree that maps dialled number prefixes to areas. Nodes come from
// one fixed pool; indexes follow the order of creation, the root is 0 and is
// created with the first number. A number may be a prefix of another: both
// nodes then carry areas.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "nbcapi/lcr/lcr_format.h"

namespace nb::lcr {

class LcrTree {
 public:
  struct Node {
    uint8_t area = kNoArea;
    std::array<uint16_t, 10> child{};  // 0 = none (the root is never a child)
  };

  enum class InsertResult { kOk, kFull, kDuplicateSameArea, kDuplicateOtherArea };

  // Empties the tree.
  void Reset() { count_ = 0; }

  // Stores `area` at the node of the last digit of `digits`, creating missing
  // nodes. REQUIRES: `digits` holds one or more of '0'..'9' only. kFull when a
  // node is needed and the whole pool is in use (nodes created before stay);
  // kDuplicate* when that node already carries an area (left unchanged).
  InsertResult Insert(std::string_view digits, uint8_t area);

  int size() const { return count_; }
  const Node& node(int index) const { return pool_[static_cast<size_t>(index)]; }

 private:
  bool NewNode(uint16_t* index);

  std::array<Node, kTreePoolSize> pool_;
  int count_ = 0;
};

}  // namespace nb::lcr
