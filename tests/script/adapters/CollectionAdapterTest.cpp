// Script enumerables, byte sequences and collections walked and copied by host code.
#include "script/adapters/CollectionAdapters.h"
#include "tests/support/AdapterTestSupport.h"

namespace {

// Lua classes that implement the host's collection interfaces are loaded into a fresh domain, then
// walked or copied by host code, either through helpers called from Lua or through a C++ pointer
// fetched with Global. An enumerator may be a plain function that returns nil at the end or an
// object with MoveNext and Current. Results come back as text through Eval, where an empty chunk
// just reads the result the module left, and failures come back as messages through ErrorOf.
TEST(CollectionAdapters, HostEnumerationTakesIteratorFunctionsAndEnumeratorObjects) {
  auto domain = RegisteredDomain(R"(
    local Range = class("Game.Range", nil, IEnumerable)
    function Range:ctor(n) self.n = n end
    function Range:GetEnumerator()
      local i = 0
      return function() i = i + 1; if i <= self.n then return i * 10 end end
    end
    local Cursor = class("Game.Cursor")
    function Cursor:ctor(items) self.items, self.i = items, 0 end
    function Cursor:MoveNext() self.i = self.i + 1; return self.i <= #self.items end
    function Cursor:Current() return self.items[self.i] end
    local Words = class("Game.Words", nil, IEnumerable)
    function Words:GetEnumerator() return Cursor.new({"a", "b", "c"}) end
    local Nothing = class("Game.Nothing", nil, IEnumerable)
    result = table.concat(IEnumerable.ToList(Range.new(3)), " ") .. " | " .. table.concat(IEnumerable.ToList(Words.new()), " ")
    nothing = Nothing.new()
    local Endless = class("Game.Endless", nil, IEnumerable)
    function Endless:GetEnumerator() return function() return 1 end end
    endless = Endless.new()
  )");
  EXPECT_EQ(Eval(*domain, ""), "10 20 30 | a b c");
  // A class without GetEnumerator gives no enumerator: a clear error, not a crash.
  EXPECT_NE(ErrorOf(*domain, "IEnumerable.ToList(nothing)").find("GetEnumerator returned no enumerator"),
            std::string::npos);
  auto endless = Global<std::shared_ptr<IEnumerable>>(*domain, "endless");
  ASSERT_NE(endless, nullptr);
  // The iterator never returns nil, so only the limit of 1000 ends the walk, with an exception and
  // not a shortened list.
  EXPECT_THROW(Enumeration::ToList(*endless, 1000), ArgumentOutOfRangeError);
}

// The lent array counts from 0 and Lua lists count from 1, hence index + i - 1 in CopyTo: with
// index 0, "x" goes to slot 0. The table returned by CopyToArray counts from 1 again, so copied[1]
// is "x".
TEST(CollectionAdapters, CollectionsCopyThemselvesIntoAHostArray) {
  auto domain = RegisteredDomain(R"(
    local Bag = class("Game.Bag", nil, ICollection)
    function Bag:ctor(items) self.items = items end
    function Bag:Count() return #self.items end
    function Bag:CopyTo(array, index)
      for i, v in ipairs(self.items) do array:Set(index + i - 1, v) end
      kept = array
    end
    function Bag:IsSynchronized() return true end
    function Bag:SyncRoot() return self end
    function Bag:GetEnumerator() local i = 0; return function() i = i + 1; return self.items[i] end end
    bag = Bag.new({"x", 2, true})
    copied = ICollection.CopyToArray(bag)
    result = tostring(copied[1]) .. tostring(copied[2]) .. tostring(copied[3]) .. #copied
    listed = #IEnumerable.ToList(bag)
    local Liar = class("Game.Liar", nil, ICollection)
    function Liar:Count() return 3 end
    function Liar:CopyTo(array, index) for i = 0, 3 do array:Set(index + i, i) end end
    liar = Liar.new()
    local Negative = class("Game.Negative", nil, ICollection)
    function Negative:Count() return -1 end
    negative = Negative.new()
  )");
  // The three items as text, "x", "2" and "true", followed by the length 3.
  EXPECT_EQ(Eval(*domain, ""), "x2true3");
  EXPECT_EQ(Eval(*domain, "result = listed"), "3");  // the non-generic enumeration forwards too
  // The lent array is gone after the call.
  EXPECT_NE(ErrorOf(*domain, "kept:Set(0, 1)").find("lent"), std::string::npos);
  // A collection that writes past its own count hits the array's bounds.
  EXPECT_NE(ErrorOf(*domain, "ICollection.CopyToArray(liar)").find("index 3 is outside the array of 3"),
            std::string::npos);
  // Negative has no CopyTo, so the message has to come from the count itself.
  EXPECT_NE(ErrorOf(*domain, "ICollection.CopyToArray(negative)").find("out of range: -1"), std::string::npos);

  auto bag = Global<std::shared_ptr<ICollection>>(*domain, "bag");
  ASSERT_NE(bag, nullptr);
  EXPECT_TRUE(bag->IsSynchronized());
  EXPECT_EQ(bag->Count(), 3);
  // SyncRoot returns the Lua object itself, which reaches C++ as a script value.
  EXPECT_EQ(bag->SyncRoot().kind(), Value::Kind::Script);
}

// The result is a Lua string, which may hold any byte. The 0 in third place must not end it, and
// 255 is the largest item allowed.
TEST(CollectionAdapters, ByteSequencesBecomeHostBytes) {
  auto domain = RegisteredDomain(R"(
    local Bytes = class("Game.Bytes", nil, IEnumerableByte)
    function Bytes:ctor(list) self.list = list end
    function Bytes:GetEnumerator() local i = 0; return function() i = i + 1; return self.list[i] end end
    result = IEnumerableByte.ToBytes(Bytes.new({72, 105, 0, 255}))
    bad = Bytes.new({1, 256})
  )");
  // Length 4, then first byte 72 and last byte 255, joined without a space. The right side is
  // worked out before result is overwritten.
  EXPECT_EQ(Eval(*domain, "result = #result .. ':' .. result:byte(1) .. result:byte(4)"), "4:72255");
  // 256 is the second item of the list; the message counts from 0 and calls it item 1.
  EXPECT_NE(ErrorOf(*domain, "IEnumerableByte.ToBytes(bad)").find("item 1 of a byte sequence is not a byte"),
            std::string::npos);
}

}  // namespace
