// Host copies whose size script code chooses (lists, strings, clones) are held to the largest host
// allocation and to the memory budget: refused up front with a script error naming the call and
// the size, never a std::bad_alloc, and the domain goes on.
#include "tests/script/safety/SafetyTestSupport.h"

namespace {
struct HostAllocations : SafetyDomain {
  // The error of `code` run under pcall, or "no error".
  std::string PcallError(const std::string& code) {
    return Eval(*domain, "local ok, e = pcall(function()\n" + code + "\nend) result = ok and 'no error' or tostring(e)");
  }
};
}  // namespace

TEST_F(HostAllocations, HugeCountsAreRefusedBeforeAnythingIsAllocated) {
  Eval(*domain, "grid = SceneObject.new('grid'):AddComponent(UIGridContainer) grid.tempObj = SceneObject.new('cell')");
  const struct {
    const char* code;
    const char* error;
  } cases[] = {
      {"Collections.Sort(setmetatable({}, {__len = function() return 1 << 40 end}), nil)",
       "test:2: not enough memory: argument #1 to 'Sort' (a list of 1099511627776 items) of "},
      {"Collections.Sort(setmetatable({}, {__len = function() return -5 end}), nil)",
       "bad argument #1 to 'Sort' (a list of negative length)"},
      {"grid.MaxCount = 2147483647",
       "test:2: not enough memory: UIGridContainer.MaxCount's clones of 2199023254528 bytes is larger than the "
       "largest host allocation of 1073741824 bytes"},
  };
  for (const auto& c : cases) {
    const std::string error = PcallError(c.code);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
  }
  EXPECT_EQ(Eval(*domain, "result = grid.MaxCount"), "0");
  Eval(*domain, "grid.MaxCount = 3 result = #grid.controlList");
  EXPECT_EQ(Eval(*domain, ""), "3");
}

TEST_F(HostAllocations, HostCopiesCountAgainstTheMemoryBudget) {
  Eval(*domain, "grid = SceneObject.new('grid'):AddComponent(UIGridContainer) grid.tempObj = SceneObject.new('cell') "
                "big = string.rep('x', 6 * 1024 * 1024) list = {} for i = 1, 200000 do list[i] = i end");
  domain->SetMemoryLimit(domain->MemoryUsed() + 4 * 1024 * 1024);
  const struct {
    const char* code;
    const char* error;
  } cases[] = {
      {"grid.MaxCount = 100000", "not enough memory: UIGridContainer.MaxCount's clones of 102400000 bytes would pass the script-memory-limit"},
      {"Log.Info(big)",
       "test:2: not enough memory: argument #1 to 'Info' (a string of 6291456) of 6291456 bytes would pass the script-memory-limit"},
      {"Collections.Sort(list, nil)", "not enough memory: argument #1 to 'Sort' (a list of 200000 items)"},
  };
  for (const auto& c : cases) {
    const std::string error = PcallError(c.code);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
    Eval(*domain, "collectgarbage()");
  }
  // Within the budget the same calls work.
  EXPECT_EQ(PcallError("grid.MaxCount = 5 Log.Info(string.rep('y', 100000))"), "no error");
}
