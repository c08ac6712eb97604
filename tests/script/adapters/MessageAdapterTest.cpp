// Script message classes written, sized and merged by host code through the message adaptor.
#include "platform/proto/ProtoOutputStream.h"
#include "platform/script/Delegates.h"
#include "script/adapters/AdaptedTypes.h"
#include "script/adapters/Adapt_IMessage.h"
#include "tests/support/AdapterTestSupport.h"

namespace {

// field 1: int32 id, field 2: string name (proto3 wire format).
const char* kLoginClass = R"(
  local Login = class("Game.Proto.Login", nil, IMessage)
  function Login:ctor(id, name) self.id, self.name = id or 0, name or "" end
  function Login:WriteTo(out)
    if self.id ~= 0 then out:WriteTag(1, 0); out:WriteInt32(self.id) end
    if self.name ~= "" then out:WriteTag(2, 2); out:WriteString(self.name) end
  end
  function Login:CalculateSize()
    local size = 0
    if self.id ~= 0 then size = size + ProtoSize.Tag(1) + ProtoSize.Int32(self.id) end
    if self.name ~= "" then size = size + ProtoSize.Tag(2) + ProtoSize.String(self.name) end
    return size
  end
  function Login:MergeFrom(input)
    while true do
      local tag = input:ReadTag()
      if tag == 0 then break
      elseif tag == 8 then self.id = input:ReadInt32()
      elseif tag == 18 then self.name = input:ReadString()
      else input:SkipLastField() end
    end
  end
)";

// The bytes make a full round trip: written by one Login, then merged into an empty one. The added
// bytes 0x18 0x05 are field 3 as a varint with value 5, which MergeFrom does not know and passes
// to SkipLastField.
TEST(MessageAdapter, HostCodeWritesSizesAndMergesAScriptMessage) {
  auto domain = RegisteredDomain(std::string(kLoginClass) + R"(
    login = Game.Proto.Login.new(150, "neo")
    bytes = IMessage.ToByteArray(login)
    copy = Game.Proto.Login.new()
    IMessage.MergeFrom(copy, bytes .. "\x18\x05")  -- an unknown field is skipped
    result = copy.id .. " " .. copy.name .. " " .. IMessage.CalculateSize(login)
  )");
  // Size 8 is 1 tag byte and 2 bytes for 150, plus 1 tag byte, 1 length byte and 3 letters.
  EXPECT_EQ(Eval(*domain, ""), "150 neo 8");
  // The lambda pushes the global and returns its index -1, so the value is on the stack by the
  // time FromScript runs.
  std::shared_ptr<IMessage> login = Adapt_IMessage::FromScript(domain->State(), [&] {
    lua_getglobal(domain->State(), "login");
    return -1;
  }());
  // Removes the pushed global; the shared pointer goes on working without the stack slot.
  lua_pop(domain->State(), 1);
  ASSERT_NE(login, nullptr);
  // 150 does not fit in 7 bits: the low seven, 0x16, get the continuation bit and become 0x96, and
  // the rest follows as 0x01. 0x12 is field 2 with wire type 2, followed by the length 3.
  const std::vector<std::uint8_t> expected{0x08, 0x96, 0x01, 0x12, 0x03, 'n', 'e', 'o'};
  EXPECT_EQ(login->ToByteArray(), expected);
  // Nested in a host message: length-prefixed by its CalculateSize.
  ProtoOutputStream out;
  out.WriteTag(5, WireType::LengthDelimited);
  out.WriteMessage(*login);
  // 0x2A is field 5 with wire type 2 (5 * 8 + 2 = 42), and 0x08 is the size reported by the
  // script. A CalculateSize that disagreed with WriteTo would put a wrong length here.
  std::vector<std::uint8_t> nested{0x2A, 0x08};
  nested.insert(nested.end(), expected.begin(), expected.end());
  EXPECT_EQ(out.Take(), nested);
  // The lent stream cannot be kept past the call. (An adaptor keeps the method it resolved
  // first, so the changed WriteTo is seen by a new instance.)
  EXPECT_NE(ErrorOf(*domain, R"(
    function Game.Proto.Login:WriteTo(out) keptStream = out end
    IMessage.ToByteArray(Game.Proto.Login.new())
    keptStream:WriteInt32(1))").find("lent"),
            std::string::npos);
}

// The message names the class of the object that was called, so a method missing from both classes
// is reported under Derived when a Derived is used, and under Half for a Half.
TEST(MessageAdapter, AMissingMethodIsNamedOnEveryCallAndLookedUpAgain) {
  auto domain = RegisteredDomain(R"(
    local Half = class("Game.Proto.Half", nil, IMessage)
    function Half:CalculateSize() return 0 end
    local Derived = class("Game.Proto.Derived", Half)
    half, derived = Half.new(), Derived.new()
  )");
  // paramCount leaves out self: WriteTo(out) counts as 1, and the WriteTo() defined further down
  // counts as 0 and is passed over.
  const std::string expected = "can't find the method: Game.Proto.Half.WriteTo:IMessage, paramCount=1";
  // Run twice to show that a failed lookup is reported again in full and not remembered as an
  // answer.
  for (int i = 0; i < 2; ++i) EXPECT_NE(ErrorOf(*domain, "IMessage.ToByteArray(half)").find(expected), std::string::npos);
  EXPECT_NE(ErrorOf(*domain, "IMessage.MergeFrom(derived, '')")
                .find("can't find the method: Game.Proto.Derived.MergeFrom:IMessage, paramCount=1"),
            std::string::npos);
  // A method of the wrong parameter count is not the one.
  EXPECT_NE(ErrorOf(*domain, "function Game.Proto.Half:WriteTo() end IMessage.ToByteArray(half)").find(expected),
            std::string::npos);
  // Defined later, the next call finds it (inherited methods included).
  EXPECT_EQ(Eval(*domain, R"(
    function Game.Proto.Half:WriteTo(out) out:WriteTag(1, 0); out:WriteInt32(7) end
    function Game.Proto.Half:CalculateSize() return 2 end
    result = #IMessage.ToByteArray(derived))"),
            "2");
}

// CalculateSize returns the global answer as it is at the time of the call, so one object serves
// all the cases.
TEST(MessageAdapter, CalculateSizeMustAnswerAThirtyTwoBitInteger) {
  auto domain = RegisteredDomain(R"(
    local Sized = class("Game.Proto.Sized", nil, IMessage)
    function Sized:CalculateSize() return answer end
    sized = Sized.new()
  )");
  struct Case {
    const char* answer;
    const char* error;
  };
  // The string '12' is refused although it reads as a number. 2^40 // 1 is a whole number held as
  // a float, far beyond 32 bits. -1 does pass as a 32-bit integer and is turned down separately as
  // a size.
  const Case cases[] = {
      {"nil", "CalculateSize returned nil"},
      {"'12'", "not a 32-bit integer"},
      {"1.5", "not a 32-bit integer"},
      {"2^40 // 1", "not a 32-bit integer"},
      {"-1", "a negative size"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(ErrorOf(*domain, std::string("answer = ") + c.answer + "; IMessage.CalculateSize(sized)").find(c.error),
              std::string::npos)
        << c.answer;
  }
  // The same object answers normally after all the failed calls.
  EXPECT_EQ(Eval(*domain, "answer = 12; result = IMessage.CalculateSize(sized)"), "12");
}

// Script functions over script messages become host callbacks of the registered message signatures.
TEST(MessageAdapter, ScriptFunctionsOverMessagesBecomeHostCallbacks) {
  auto domain = RegisteredDomain(std::string(kLoginClass) + R"(
    first, second = Game.Proto.Login.new(1, "a"), Game.Proto.Login.new(2, "b")
    isB = function(m) return m.name == "b" end
    byId = function(x, y) return x.id - y.id end
    make = function() return Game.Proto.Login.new(3, "c") end
  )");
  lua_State* L = domain->State();
  // The pointer argument is there only so that T can be deduced; the callers pass null and it is
  // never read. The value is converted before the pop, while it is still on the stack.
  auto global = [&]<class T>(const char* name, T*) {
    lua_getglobal(L, name);
    T value = LuaArg<T>::Get(L, -1);
    lua_pop(L, 1);
    return value;
  };
  const auto first = global("first", static_cast<std::shared_ptr<IMessage>*>(nullptr));
  const auto second = global("second", static_cast<std::shared_ptr<IMessage>*>(nullptr));
  const auto isB = global("isB", static_cast<Predicate<std::shared_ptr<IMessage>>*>(nullptr));
  EXPECT_FALSE(isB(first));
  // isB reads m.name, so a host message pointer has to arrive in Lua as the original script object
  // with its fields.
  EXPECT_TRUE(isB(second));
  const auto byId = global("byId", static_cast<Comparison<std::shared_ptr<IMessage>>*>(nullptr));
  // The ids give 1 - 2 = -1 here and 2 - 1 = 1 the other way round.
  EXPECT_LT(byId(first, second), 0);
  EXPECT_GT(byId(second, first), 0);
  const auto make = global("make", static_cast<std::function<std::shared_ptr<IMessage>()>*>(nullptr));
  // The new Login is not stored in any Lua variable, so the returned pointer has to keep it alive
  // for the calls below.
  const std::shared_ptr<IMessage> made = make();
  ASSERT_NE(made, nullptr);
  // Id 3 fits in one varint byte, and the name is the length 1 followed by 'c'.
  EXPECT_EQ(made->ToByteArray(), (std::vector<std::uint8_t>{0x08, 0x03, 0x12, 0x01, 'c'}));
}

}  // namespace
