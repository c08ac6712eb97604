// Script comparers, comparables, equatables and equality comparers reaching host sorting and
// lookups.
#include "script/adapters/ComparerAdapters.h"
#include "tests/support/AdapterTestSupport.h"

namespace {

// Host code that sorts, searches and drops duplicates calls back into Lua classes for each
// decision. A test loads its classes into its own domain, runs the host helpers from Lua and reads
// the outcome from globals; some tests also take the same object as a C++ pointer and call it
// directly. Between them they settle what the host does when the script's answer is large,
// contradictory, failing or absent, and what keeps a script object alive.
TEST(ComparerAdapters, HostSortCallsTheScriptCompareAndTakesItsResultUnchanged) {
  auto domain = RegisteredDomain(R"(
    local ByLength = class("Game.ByLength", nil, IComparer)
    function ByLength:ctor() self.calls = 0 end
    function ByLength:Compare(x, y)
      self.calls = self.calls + 1
      -- large results pass through as they are
      return (#x - #y) * 1000
    end
    byLength = ByLength.new()
    sorted = Collections.Sort({"ccc", "a", "bb", "dddd", "e"}, byLength)
    result = table.concat(sorted, ",")
  )");
  EXPECT_EQ(Eval(*domain, ""), "a,e,bb,ccc,dddd");  // stable: "a" before "e"
  // The counter lives in the Lua object, so a value above 0 shows that the sort went through this
  // very instance.
  EXPECT_EQ(Eval(*domain, "result = byLength.calls > 0"), "true");

  // Host C++ code holding the comparer sees the same results.
  auto comparer = Global<std::shared_ptr<IComparer>>(*domain, "byLength");
  ASSERT_NE(comparer, nullptr);
  // (3 - 1) * 1000 = 2000: the host gets the number itself and not just its sign.
  EXPECT_EQ(comparer->Compare(Value("abc"), Value("a")), 2000);
  EXPECT_EQ(comparer->Compare(Value("a"), Value("abc")), -2000);
}

// Random gives an answer from -1 to 1 that depends on a running state and not on its arguments, so
// the same pair can compare differently twice. That breaks what std::sort demands of a comparer,
// so the host's sort may not lean on a consistent order. The check counts distinct values and the
// total length: 200 for both means nothing was lost or doubled.
TEST(ComparerAdapters, AFailingOrInconsistentComparerLosesNoItem) {
  auto domain = RegisteredDomain(R"(
    local Bad = class("Game.Bad", nil, IComparer)
    function Bad:Compare(x, y) error("no order for " .. tostring(x)) end
    local Random = class("Game.Random", nil, IComparer)
    local n = 7
    function Random:Compare(x, y) n = (n * 1103515245 + 12345) % 2147483648; return (n % 3) - 1 end
    bad, random = Bad.new(), Random.new()
  )");
  EXPECT_NE(ErrorOf(*domain, "Collections.Sort({1, 2}, bad)").find("no order for"), std::string::npos);
  // A comparer that is not an ordering still gives every item back exactly once.
  EXPECT_EQ(Eval(*domain, R"(
    local items = {}
    for i = 1, 200 do items[i] = i end
    local out = Collections.Sort(items, random)
    local seen, count = {}, 0
    for _, v in ipairs(out) do if not seen[v] then seen[v] = true; count = count + 1 end end
    result = count .. "/" .. #out)"),
            "200/200");
  // A plain table is not a comparer.
  EXPECT_NE(ErrorOf(*domain, "Collections.Sort({1}, {})").find("IComparer"), std::string::npos);
}

// The search key is a new object with the same id as one in the list, so only a call to Equals can
// find it; comparing object identity would miss it.
TEST(ComparerAdapters, ComparablesSortThemselvesAndEquatablesAreFoundByEquals) {
  auto domain = RegisteredDomain(R"(
    local Score = class("Game.Score", nil, IComparable)
    function Score:ctor(v) self.v = v end
    function Score:CompareTo(other) return self.v - other.v end
    local Key = class("Game.Key", nil, IEquatable)
    function Key:ctor(id) self.id = id end
    function Key:Equals(other) return other ~= nil and other.id == self.id end
    local list = IComparable.Sort({Score.new(3), Score.new(1), Score.new(2)})
    local parts = {}
    for i, s in ipairs(list) do parts[i] = s.v end
    sorted = table.concat(parts, " ")
    keys = {Key.new("a"), Key.new("b"), Key.new("c")}
    found = IEquatable.IndexOf(keys, Key.new("c"))
    missing = IEquatable.IndexOf(keys, Key.new("z"))
  )");
  EXPECT_EQ(Eval(*domain, "result = sorted"), "1 2 3");
  // Positions count from 0, so 2 is the third key.
  EXPECT_EQ(Eval(*domain, "result = found"), "2");
  EXPECT_EQ(Eval(*domain, "result = missing"), "-1");
}

TEST(ComparerAdapters, EqualityComparersBucketByHashAndConfirmByEquals) {
  auto domain = RegisteredDomain(R"(
    -- Equal within a tenth: numbers hash by their tenth.
    local Near = class("Game.Near", EqualityComparerDouble)
    function Near:ctor() self.equalsCalls = 0 end
    function Near:Equals(x, y) self.equalsCalls = self.equalsCalls + 1; return math.abs(x - y) < 0.1 end
    function Near:GetHashCode(obj) return math.floor(obj * 10) end
    near = Near.new()
    local kept = EqualityComparerDouble.Distinct({1.0, 1.01, 2.5, 1.02, 2.52, 7}, near)
    result = table.concat(kept, " ")
    local NilSame = class("Game.NilSame", EqualityComparerNullableDouble)
    function NilSame:Equals(x, y) return x == y end
    function NilSame:GetHashCode(obj) return 0 end
    nilAt = EqualityComparerNullableDouble.IndexOf({1.5, nil, 3}, nil, NilSame.new())
    -- A class that lacks the members answers false and 0.
    local Empty = class("Game.Empty", EqualityComparerSingle)
    emptyAt = EqualityComparerSingle.IndexOf({1, 2}, 2, Empty.new())
    emptyKept = #EqualityComparerSingle.Distinct({1, 2, 3}, Empty.new())
  )");
  // The integer 7 comes back as 7.0 because the items pass through the host as doubles.
  EXPECT_EQ(Eval(*domain, ""), "1.0 2.5 7.0");
  // 1.0/1.01/1.02 share a bucket, as do 2.5/2.52; 7 meets nobody.
  EXPECT_EQ(Eval(*domain, "result = near.equalsCalls"), "3");
  // Equals is missing and counts as false, so even the 2 that is in the list is not found.
  EXPECT_EQ(Eval(*domain, "result = emptyAt"), "-1");
  // With no GetHashCode all three items hash to 0 and share one bucket; the missing Equals then
  // keeps them apart.
  EXPECT_EQ(Eval(*domain, "result = emptyKept"), "3");

  // Asking for the wrong interface gives a null pointer and does not throw, so callers have to
  // test for it.
  auto nullable = Global<std::shared_ptr<NullableDoubleEqualityComparer>>(*domain, "near");
  EXPECT_EQ(nullable, nullptr) << "a double comparer is not a nullable-double comparer";
}

TEST(ComparerAdapters, TheTextOfAnAdapterObjectIsTheClassNameUnlessOverridden) {
  auto domain = RegisteredDomain(R"(
    local Plain = class("Game.Sorting.Plain", nil, IComparable)
    local Named = class("Game.Sorting.Named", Plain)
    function Named:ToString() return "named comparable" end
    plain, named = Plain.new(), Named.new()
  )");
  using Adapter = IComparable_1_ILTypeInstanceAdapterObject;
  // Global yields the interface pointer; the cast reaches the adapter object, whose ToString is
  // wanted here.
  auto plain = std::dynamic_pointer_cast<Adapter>(Global<std::shared_ptr<IComparableInstance>>(*domain, "plain"));
  auto named = std::dynamic_pointer_cast<Adapter>(Global<std::shared_ptr<IComparableInstance>>(*domain, "named"));
  ASSERT_TRUE(plain && named);
  EXPECT_EQ(plain->ToString(), "Game.Sorting.Plain");
  EXPECT_EQ(named->ToString(), "named comparable");
  // A class without CompareTo answers 0 (an interface member has no host behaviour to fall back on).
  EXPECT_EQ(plain->CompareTo(named), 0);
  // The script base's CompareTo is found through the derived class.
  Eval(*domain, "function Game.Sorting.Plain:CompareTo(other) return 9 end");
  // Named has no CompareTo of its own, and the one on Plain was added after both objects existed,
  // so the lookup follows the class as it is now.
  EXPECT_EQ(named->CompareTo(plain), 9);
}

TEST(ComparerAdapters, HostCodeKeepsTheInstanceAliveAndAnUnheldInstanceIsCollected) {
  auto domain = RegisteredDomain(R"(
    local C = class("Game.Kept", nil, IComparer)
    function C:Compare(x, y) return 42 end
    kept = C.new()
    weak = setmetatable({}, {__mode = "v"})
    weak[1] = C.new()
  )");
  // Taken while the global still holds the object. Once kept is nil, this pointer is the only
  // thing that keeps it from being collected.
  auto comparer = Global<std::shared_ptr<IComparer>>(*domain, "kept");
  // Two full collections, because Lua frees an object with a finalizer only in a cycle after the
  // one that runs the finalizer. The weak table does not count as a holder.
  Eval(*domain, "kept = nil; collectgarbage(); collectgarbage(); result = weak[1]");
  EXPECT_EQ(Eval(*domain, "result = weak[1]"), "nil");  // nothing holds it: collected with its adapter object
  EXPECT_EQ(comparer->Compare(Value(1), Value(2)), 42);  // held by host code: still there
  comparer.reset();
  domain.reset();  // the domain goes last; nothing dangles
}

}  // namespace
