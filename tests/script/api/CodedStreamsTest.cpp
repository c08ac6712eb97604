// The coded streams, the heartbeat messages and script messages as script code uses them, in one
// script domain with the whole binding table; bytes are checked against libprotobuf's own
// CodedOutputStream.
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <lauxlib.h>
#include <lua.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>
#include <string>

#include "net/NetMessage.h"
#include "net/UserheartV2.h"
#include "platform/script/ScriptDomain.h"
#include "script/ILEntrance.h"
#include "script/adapters/InheritanceAdapters.h"
#include "script/bindings/BindingTable.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/ProgramRun.h"

namespace {
using google::protobuf::io::CodedOutputStream;
using google::protobuf::io::StringOutputStream;

std::string Reference(const std::function<void(CodedOutputStream&)>& write) {
  std::string out;
  {
    StringOutputStream stream(&out);
    CodedOutputStream coded(&stream);
    write(coded);
  }
  return out;
}

struct CodedStreams : ::testing::Test {
  std::shared_ptr<ScriptDomain> domain = ScriptDomain::Create();
  void SetUp() override {
    // The whole host API, so that script classes implementing IMessage get their adaptor.
    ILEntrance::RegisterHostApi(*domain);
  }
  // Runs `code`, which leaves a Lua string in `result`; returns its bytes.
  std::string Bytes(const std::string& code) {
    domain->LoadModule(code, "test");
    lua_State* L = domain->State();
    lua_getglobal(L, "result");
    std::size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    std::string out = s ? std::string(s, n) : "<not a string>";
    lua_pop(L, 1);
    return out;
  }
};
}  // namespace

TEST_F(CodedStreams, EveryKindWritesWhatLibprotobufWritesAndReadsBack) {
  struct Case {
    const char* write;  // Lua, on output stream o
    const char* read;   // Lua expression on input stream i, compared with `expect`
    const char* expect;
    std::function<void(CodedOutputStream&)> reference;
  };
  const Case cases[] = {
      {"o:WriteInt32(-1)", "i:ReadInt32()", "-1", [](auto& c) { c.WriteVarint64(static_cast<std::uint64_t>(-1)); }},
      {"o:WriteInt64(-9007199254740993)", "i:ReadInt64()", "-9007199254740993",
       [](auto& c) { c.WriteVarint64(static_cast<std::uint64_t>(-9007199254740993LL)); }},
      {"o:WriteUInt32(4294967295)", "i:ReadUInt32()", "4294967295", [](auto& c) { c.WriteVarint32(4294967295u); }},
      {"o:WriteUInt64(-1)", "i:ReadUInt64()", "-1", [](auto& c) { c.WriteVarint64(UINT64_MAX); }},
      {"o:WriteSInt32(-2)", "i:ReadSInt32()", "-2", [](auto& c) { c.WriteVarint32(3); }},
      {"o:WriteSInt64(-3)", "i:ReadSInt64()", "-3", [](auto& c) { c.WriteVarint64(5); }},
      {"o:WriteFixed32(4000000000)", "i:ReadFixed32()", "4000000000",
       [](auto& c) { c.WriteLittleEndian32(4000000000u); }},
      {"o:WriteFixed64(1099511627776)", "i:ReadFixed64()", "1099511627776",
       [](auto& c) { c.WriteLittleEndian64(1099511627776ull); }},
      {"o:WriteSFixed32(-7)", "i:ReadSFixed32()", "-7", [](auto& c) { c.WriteLittleEndian32(static_cast<std::uint32_t>(-7)); }},
      {"o:WriteSFixed64(-8)", "i:ReadSFixed64()", "-8", [](auto& c) { c.WriteLittleEndian64(static_cast<std::uint64_t>(-8)); }},
      {"o:WriteFloat(1.5)", "i:ReadFloat()", "1.5", [](auto& c) {
         float f = 1.5f;
         std::uint32_t bits;
         std::memcpy(&bits, &f, 4);
         c.WriteLittleEndian32(bits);
       }},
      {"o:WriteDouble(-0.1)", "i:ReadDouble()", "-0.1", [](auto& c) {
         double d = -0.1;
         std::uint64_t bits;
         std::memcpy(&bits, &d, 8);
         c.WriteLittleEndian64(bits);
       }},
      {"o:WriteBool(true)", "i:ReadBool()", "true", [](auto& c) { c.WriteVarint32(1); }},
      {"o:WriteEnum(-1)", "i:ReadEnum()", "-1", [](auto& c) { c.WriteVarint64(static_cast<std::uint64_t>(-1)); }},
      {"o:WriteString('中文')", "i:ReadString()", "中文", [](auto& c) {
         c.WriteVarint32(6);
         c.WriteString("中文");
       }},
      {"o:WriteBytes('a\\0b')", "i:ReadBytes() == 'a\\0b'", "true", [](auto& c) {
         c.WriteVarint32(3);
         c.WriteRaw("a\0b", 3);
       }},
      {"o:WriteTag(5, WireType.Fixed32)", "ProtoInputStream.FieldNumberOf(i:ReadTag()) .. ' ' .. i.LastTag", "5 45",
       [](auto& c) { c.WriteTag(45); }},
      {"o:WriteTag(ProtoOutputStream.MakeTag(2, WireType.LengthDelimited))", "i:ReadTag()", "18",
       [](auto& c) { c.WriteTag(18); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    const std::string lua = std::string("local o = ProtoOutputStream.new() ") + c.write + " result = o:ToBytes()";
    const std::string bytes = Bytes(lua);
    EXPECT_EQ(bytes, Reference(c.reference));
    const std::string back = Eval(*domain, std::string("local o = ProtoOutputStream.new() ") + c.write +
                                               " local i = ProtoInputStream.new(o:ToBytes()) result = tostring(" +
                                               c.read + ") .. (i:IsAtEnd() and '' or ' (bytes left)')");
    EXPECT_EQ(back, c.expect);
  }
}

TEST_F(CodedStreams, NestedLengthsAndSkippingUnknownFields) {
  // Field 1: a nested message {field 1 = 7}; then unknown fields of every wire type; then field 9.
  const std::string reader = Eval(*domain, R"(
    local o = ProtoOutputStream.new()
    o:WriteTag(1, WireType.LengthDelimited) o:WriteLength(2) o:WriteTag(1, WireType.Varint) o:WriteInt32(7)
    o:WriteTag(20, WireType.Varint) o:WriteInt64(-1)
    o:WriteTag(21, WireType.Fixed64) o:WriteDouble(2)
    o:WriteTag(22, WireType.LengthDelimited) o:WriteString("skip me")
    o:WriteTag(23, WireType.Fixed32) o:WriteFloat(3)
    o:WriteTag(9, WireType.Varint) o:WriteBool(true)
    local i = ProtoInputStream.new(o:ToBytes())
    local seen = {}
    while true do
      local tag = i:ReadTag()
      if tag == 0 then break end
      local field = ProtoInputStream.FieldNumberOf(tag)
      if field == 1 then
        local limit = i:PushLimit(i:ReadLength())
        i:ReadTag()
        seen[#seen + 1] = "inner=" .. i:ReadInt32()
        seen[#seen + 1] = "innerEnd=" .. tostring(i:ReadTag() == 0)
        i:PopLimit(limit)
      elseif field == 9 then seen[#seen + 1] = "nine=" .. tostring(i:ReadBool())
      else seen[#seen + 1] = "skip" .. field i:SkipLastField() end
    end
    result = table.concat(seen, " ") .. " at " .. i.Position
  )");
  EXPECT_EQ(reader, "inner=7 innerEnd=true skip20 skip21 skip22 skip23 nine=true at 44");
}

TEST_F(CodedStreams, MalformedInputIsAScriptErrorNotAValue) {
  EXPECT_NE(ErrorOf(*domain, "ProtoInputStream.new('\\128'):ReadInt32()"), "no error");
  EXPECT_NE(ErrorOf(*domain, "local i = ProtoInputStream.new('\\10\\5ab') i:ReadTag() i:ReadString()"), "no error");
  EXPECT_NE(ErrorOf(*domain, "ProtoOutputStream.new():WriteTag(0, WireType.Varint)"), "no error");
  EXPECT_NE(ErrorOf(*domain, "ProtoOutputStream.new():WriteUInt32(-1)"), "no error");
}

TEST_F(CodedStreams, HeartbeatMessagesRoundTripAndMatchTheHostEncoding) {
  UserheartV2::ResHeart host;
  host.SetNowTime(1798057709659);
  host.SetClientTime(-5);
  const std::vector<std::uint8_t> hostBytes = host.ToByteArray();
  const std::string lua = Bytes(R"(
    local r = UserheartV2.ResHeart.new()
    r.NowTime = 1798057709659
    r.ClientTime = -5
    assert(r:CalculateSize() == #r:ToByteArray())
    local o = ProtoOutputStream.new()
    r:WriteTo(o)
    local back = UserheartV2.ResHeart.Parser:ParseFrom(o:ToBytes())
    assert(back.NowTime == r.NowTime and back.ClientTime == -5 and back:Equals(r))
    local merged = UserheartV2.ResHeart.new()
    merged:MergeFrom(ProtoInputStream.new(r:ToByteArray()))
    assert(merged:Equals(r))
    assert(UserheartV2.ResHeart.NowTimeFieldNumber == 1 and UserheartV2.ResHeart.ClientTimeFieldNumber == 2)
    assert(UserheartV2.ReqHeart.ClientTimeFieldNumber == 1)
    result = r:ToByteArray()
  )");
  EXPECT_EQ(lua, std::string(hostBytes.begin(), hostBytes.end()));
}

TEST_F(CodedStreams, ScriptMessagesWorkAsHostMessages) {
  // A script message nested in a stream through the message interface, sized by the host.
  const std::string bytes = Bytes(R"(
    class("Game.Point", nil, IMessage)
    function Game.Point:ctor(x, y) self.x = x or 0 self.y = y or 0 end
    function Game.Point:WriteTo(o)
      o:WriteTag(1, WireType.Varint) o:WriteSInt32(self.x)
      o:WriteTag(2, WireType.Varint) o:WriteSInt32(self.y)
    end
    function Game.Point:CalculateSize() return 2 + ProtoSize.SInt32(self.x) + ProtoSize.SInt32(self.y) end
    function Game.Point:MergeFrom(i)
      while true do
        local tag = i:ReadTag()
        if tag == 0 then break end
        local f = ProtoInputStream.FieldNumberOf(tag)
        if f == 1 then self.x = i:ReadSInt32() elseif f == 2 then self.y = i:ReadSInt32() else i:SkipLastField() end
      end
    end
    local o = ProtoOutputStream.new()
    o:WriteTag(3, WireType.LengthDelimited)
    o:WriteMessage(Game.Point.new(-1, 300))
    assert(ProtoSize.Message(Game.Point.new(-1, 300)) == 1 + 5)
    local encoded = o:ToBytes()
    local i = ProtoInputStream.new(encoded)
    i:ReadTag()
    local p = Game.Point.new()
    i:ReadMessage(p)
    assert(p.x == -1 and p.y == 300, "merged " .. p.x .. "," .. p.y)
    result = encoded
  )");
  const std::string expected = Reference([](CodedOutputStream& c) {
    c.WriteTag(26);
    c.WriteVarint32(5);
    c.WriteTag(8);
    c.WriteVarint32(1);
    c.WriteTag(16);
    c.WriteVarint32(600);
  });
  EXPECT_EQ(bytes, expected);

  // A missing method names the class, the method and its parameter count.
  EXPECT_NE(ErrorOf(*domain, R"(
    class("Game.NoWrite", nil, IMessage)
    function Game.NoWrite:CalculateSize() return 0 end
    ProtoOutputStream.new():WriteMessage(Game.NoWrite.new())
  )").find("can't find the method: Game.NoWrite.WriteTo:IMessage, paramCount=1"),
            std::string::npos);
  // A stream lent to WriteTo is not usable after the call.
  EXPECT_NE(ErrorOf(*domain, R"(
    class("Game.Keeper", nil, IMessage)
    function Game.Keeper:WriteTo(o) Game.kept = o end
    function Game.Keeper:CalculateSize() return 0 end
    ProtoOutputStream.new():WriteMessage(Game.Keeper.new())
    Game.kept:WriteInt32(1)
  )").find("lent to a WriteTo call that has returned"),
            std::string::npos);
}

TEST_F(CodedStreams, NetMessagesReachScriptsWithTheirBodies) {
  lua_State* L = domain->State();
  domain->Push(Value::Box(NetMessage{257, std::nullopt}));
  lua_setglobal(L, "status");
  domain->Push(Value::Box(NetMessage{4001, std::vector<std::uint8_t>{'a', 0, 'b'}}));
  lua_setglobal(L, "data");
  domain->Push(Value::Box(NetMessage{4002, std::vector<std::uint8_t>{}}));
  lua_setglobal(L, "empty");
  EXPECT_EQ(Eval(*domain, "result = tostring(status.messageID) .. ' ' .. tostring(status.messageBody)"), "257 nil");
  EXPECT_EQ(Eval(*domain, "result = data.messageID .. ' ' .. #data.messageBody .. ' ' .. tostring(data.messageBody == 'a\\0b')"),
            "4001 3 true");
  EXPECT_EQ(Eval(*domain, "result = '[' .. empty.messageBody .. ']'"), "[]");
}

TEST(ScriptApiAnnotations, ListTheBoundClassesAsLoadableLua) {
  const std::string out = (std::filesystem::temp_directory_path() / ("api-" + std::to_string(::getpid()) + ".lua")).string();
  ASSERT_EQ(test_support::RunProgram(SHELL_TOOL_PATH, {"lua-api", out}), 0);
  std::ifstream in(out);
  const std::string api((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(out);
  for (const char* expected :
       {"---@class CNetwork : Component", "function CNetwork:Connect(host, port) end", "---@class NetMessage",
        "---@field messageBody string?", "---@class UserheartV2.ResHeart", "---@field NowTime integer",
        "---@class ProtoOutputStream", "function ProtoInputStream:SkipLastField() end", "---@class AndroidFunc",
        "---@class CSDKCallBack : Component", "---@field SDKLoginCallback fun(text: string)?",
        "---@field UserName string (static)", "---@class SDKLoginMessage", "function UtilityEncrypt.GeneraKey(origion) end",
        "---@class HttpRequestLocalMgr", "function COutLogManager:RegLogEvent() end", "---@class ButtonWithParams",
        "---@class ScrollRect : Component", "function EventSystem:Click(x, y) end", "---@class UGUIEventListener"}) {
    EXPECT_NE(api.find(expected), std::string::npos) << expected;
  }
  // The file is Lua an editor (and Lua itself) can load, dotted names included.
  auto bare = ScriptDomain::Create();
  EXPECT_NO_THROW(bare->LoadModule(api, "api"));
}
