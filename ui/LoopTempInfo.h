#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Value.h"

// One data entry of a recycling scroll list: the data index it belongs to and the objects handed
// to the cell update callback unchanged (none is a null array).
class LoopTempInfo {
 public:
  std::int32_t index = 0;
  std::optional<std::vector<Value>> data;

  static LoopTempInfo GetData(std::int32_t index, std::optional<std::vector<Value>> data) {
    LoopTempInfo info;
    info.index = index;
    info.data = std::move(data);
    return info;
  }
};
