#include "flow/ClientConfigReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "flow/CClientInfo.h"
#include "platform/core/Errors.h"
#include "platform/core/JsonValue.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/TypeRegistry.h"

using ::testing::HasSubstr;

namespace {

// A record with every field set, to see which ones a document changes.
ClientParams Preset() {
  ClientParams p;
  p.ConfigList = "old-config";
  p.CenterServerURL = "old-center";
  p.ServerList = "old-servers";
  p.Platform = 77;
  p.Channel = 88;
  p.AppVersion = "old-version";
  return p;
}

std::string ApplyError(const std::string& text, ClientParams& params) {
  try {
    ClientConfigReader::Apply(text, params);
  } catch (const FormatError& error) {
    return error.what();
  }
  ADD_FAILURE() << "no FormatError for " << text;
  return {};
}

}  // namespace

// --- Records -----------------------------------------------------------------------------------

TEST(ClientParams, StartsWithNoStringsAndZeroNumbers) {
  const ClientParams p;
  EXPECT_EQ(p.ConfigList, std::nullopt);
  EXPECT_EQ(p.CenterServerURL, std::nullopt);
  EXPECT_EQ(p.ServerList, std::nullopt);
  EXPECT_EQ(p.Platform, 0);
  EXPECT_EQ(p.Channel, 0);
  EXPECT_EQ(p.AppVersion, std::nullopt);
}

TEST(CClientInfoAsset, IsRegisteredWithItsSixDesignerFieldsInOrder) {
  const TypeInfo& type = CClientInfo::StaticType();
  EXPECT_EQ(type.Name(), "CClientInfo");
  EXPECT_EQ(TypeRegistry::Instance().Find("CClientInfo"), &type);
  EXPECT_TRUE(type.IsA(Object::StaticType()));
  std::vector<std::string> names;
  for (const FieldInfo& f : type.Fields()) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ConfigList", "CenterServerURL", "ServerList", "Platform", "Channel",
                                             "AppVersion"}));

  CClientInfo info;
  EXPECT_EQ(&info.Type(), &type);
  EXPECT_EQ(info.ConfigList, std::nullopt);
  EXPECT_EQ(info.Platform, 0);
}

TEST(CClientInfoAsset, FieldsReadAndWriteThroughTheRegistry) {
  const TypeInfo& type = CClientInfo::StaticType();
  CClientInfo info;
  type.FindField("ConfigList")->set(info, Value("http://list"));
  type.FindField("Platform")->set(info, Value(std::int64_t{-5}));
  type.FindField("Channel")->set(info, Value(std::int64_t{2147483647}));
  EXPECT_EQ(info.ConfigList, "http://list");
  EXPECT_EQ(info.Platform, -5);
  EXPECT_EQ(info.Channel, 2147483647);
  EXPECT_EQ(type.FindField("ConfigList")->get(info), Value("http://list"));
  EXPECT_TRUE(type.FindField("AppVersion")->get(info).IsNil());

  type.FindField("ConfigList")->set(info, Value());
  EXPECT_EQ(info.ConfigList, std::nullopt);
  EXPECT_THROW(type.FindField("Channel")->set(info, Value(std::int64_t{2147483648})), ArgumentOutOfRangeError);
  EXPECT_EQ(info.Channel, 2147483647);

  CClientInfo copy;
  for (const FieldInfo* f : type.AllFields()) f->copy(info, copy, [](Object* o) { return o; });
  EXPECT_EQ(copy.ConfigList, std::nullopt);
  EXPECT_EQ(copy.Platform, -5);
  EXPECT_EQ(copy.Channel, 2147483647);
}

// --- Reading -----------------------------------------------------------------------------------

TEST(ClientConfigReader, ReadsEveryField) {
  ClientParams p;
  ClientConfigReader::Apply(R"({"ConfigList": "https://cdn.example/list", "CenterServerURL": "https://center",
                                "ServerList": "https://servers", "Platform": 2, "Channel": "15",
                                "AppVersion": "1.4.0", "Unknown": [1, 2]})",
                            p);
  EXPECT_EQ(p.ConfigList, "https://cdn.example/list");
  EXPECT_EQ(p.CenterServerURL, "https://center");
  EXPECT_EQ(p.ServerList, "https://servers");
  EXPECT_EQ(p.Platform, 2);
  EXPECT_EQ(p.Channel, 15);
  EXPECT_EQ(p.AppVersion, "1.4.0");
}

TEST(ClientConfigReader, AbsentAndMiscasedKeysLeaveFieldsAlone) {
  for (const char* text : {"{}", R"({"configlist": "x", "PLATFORM": 3, "channel": 4, " AppVersion": "y"})"}) {
    ClientParams p = Preset();
    ClientConfigReader::Apply(text, p);
    EXPECT_EQ(p, Preset()) << text;
  }
  ClientParams p = Preset();
  ClientConfigReader::Apply(R"({"ServerList": "new"})", p);
  ClientParams expected = Preset();
  expected.ServerList = "new";
  EXPECT_EQ(p, expected);
}

TEST(ClientConfigReader, StringFieldsTakeOnlyJsonStrings) {
  struct Case {
    const char* json;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"\"value\"", "value"}, {"\"\"", ""},   {"\"none\"", "none"}, {"5", std::nullopt},
      {"1.5", std::nullopt},  {"true", std::nullopt}, {"null", std::nullopt}, {"{}", std::nullopt},
      {"[\"a\"]", std::nullopt},
  };
  for (const char* key : {"ConfigList", "CenterServerURL", "ServerList", "AppVersion"}) {
    for (const Case& c : cases) {
      ClientParams p = Preset();
      ClientConfigReader::Apply(std::string("{\"") + key + "\": " + c.json + "}", p);
      const std::optional<std::string>& field = std::string(key) == "ConfigList"        ? p.ConfigList
                                                : std::string(key) == "CenterServerURL" ? p.CenterServerURL
                                                : std::string(key) == "ServerList"      ? p.ServerList
                                                                                        : p.AppVersion;
      EXPECT_EQ(field, c.expected) << key << ": " << c.json;
    }
  }
}

TEST(ClientConfigReader, NumberFieldsConvertToInt32) {
  struct Case {
    const char* json;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"12", 12},
      {"-7", -7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"\"12\"", 12},
      {"\"+12\"", 12},
      {"\"-12\"", -12},
      {"\"007\"", 7},
      {"\"-0\"", 0},
      {"\"2147483647\"", 2147483647},
      {"\"-2147483648\"", -2147483647 - 1},
      {"\"0000000000000000000000042\"", 42},
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"0.5", 0},
      {"1.5", 2},
      {"2.4", 2},
      {"2.6", 3},
      {"-0.4", 0},
      {"1e1", 10},
      {"2147483647.4", 2147483647},
      {"2147483646.5", 2147483646},
      {"-2147483648.5", -2147483647 - 1},
      {"true", 1},
      {"false", 0},
      {"null", 0},
  };
  for (const char* key : {"Platform", "Channel"}) {
    for (const Case& c : cases) {
      ClientParams p = Preset();
      ClientConfigReader::Apply(std::string("{\"") + key + "\": " + c.json + "}", p);
      EXPECT_EQ(std::string(key) == "Platform" ? p.Platform : p.Channel, c.expected) << key << ": " << c.json;
    }
  }
}

TEST(ClientConfigReader, UnconvertibleNumbersAreErrorsNamingKeyAndValue) {
  struct Case {
    const char* json;
    const char* described;
  };
  const Case cases[] = {
      {"\"abc\"", "\"abc\""},
      {"\"\"", "\"\""},
      {"\" 12\"", "\" 12\""},
      {"\"12 \"", "\"12 \""},
      {"\"1.5\"", "\"1.5\""},
      {"\"1e3\"", "\"1e3\""},
      {"\"+\"", "\"+\""},
      {"\"-\"", "\"-\""},
      {"\"--1\"", "\"--1\""},
      {"\"+-1\"", "\"+-1\""},
      {"\"0x10\"", "\"0x10\""},
      {"\"2147483648\"", "\"2147483648\""},
      {"\"-2147483649\"", "\"-2147483649\""},
      {"\"99999999999999999999999\"", "\"99999999999999999999999\""},
      {"2147483648", "2147483648"},
      {"-2147483649", "-2147483649"},
      {"2147483647.5", "2147483647.5"},
      {"-2147483648.6", "-2147483648.6"},
      {"1e20", "1e+20"},
      {"-1e20", "-1e+20"},
      {"9223372036854775808", "9.223372036854776e+18"},
      {"{}", "a dictionary"},
      {"[1]", "a list"},
  };
  for (const char* key : {"Platform", "Channel"}) {
    for (const Case& c : cases) {
      ClientParams p = Preset();
      const std::string message = ApplyError(std::string("{\"") + key + "\": " + c.json + "}", p);
      EXPECT_THAT(message, HasSubstr(std::string("\"") + key + "\"")) << c.json;
      EXPECT_THAT(message, HasSubstr(c.described)) << c.json;
      EXPECT_EQ(p, Preset()) << key << ": " << c.json;
    }
  }
}

TEST(ClientConfigReader, ErrorEndsReadingButKeepsFieldsSetBeforeIt) {
  ClientParams p = Preset();
  ApplyError(R"({"Channel": 9, "Platform": "x", "ConfigList": "new", "AppVersion": 1})", p);
  // Strings come before Platform, Channel after it.
  EXPECT_EQ(p.ConfigList, "new");
  EXPECT_EQ(p.AppVersion, std::nullopt);
  EXPECT_EQ(p.CenterServerURL, "old-center");
  EXPECT_EQ(p.Platform, 77);
  EXPECT_EQ(p.Channel, 88);

  p = Preset();
  ApplyError(R"({"Platform": 3, "Channel": [], "ServerList": "new"})", p);
  EXPECT_EQ(p.ServerList, "new");
  EXPECT_EQ(p.Platform, 3);
  EXPECT_EQ(p.Channel, 88);
}

TEST(ClientConfigReader, RefusesDocumentsThatAreNotAnObject) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "invalid JSON at line 1"},
      {"{\"ConfigList\": \"x\"", "invalid JSON at line 1"},
      {"{\"ConfigList\": \"x\"} trailing", "invalid JSON at line 1"},
      {"\xFF\xFE{}", "invalid JSON at line 1"},
      {"[]", "must be a JSON object, not a list"},
      {"\"ConfigList\"", "must be a JSON object, not a string"},
      {"null", "must be a JSON object, not null"},
      {"42", "must be a JSON object, not an integer"},
  };
  for (const Case& c : cases) {
    ClientParams p = Preset();
    EXPECT_THAT(ApplyError(c.text, p), HasSubstr(c.message)) << c.text;
    EXPECT_EQ(p, Preset()) << c.text;
  }
}

TEST(ClientConfigReader, AppliesAnAlreadyParsedDocument) {
  ClientParams p;
  ClientConfigReader::Apply(JsonValue::Parse(R"({"Platform": 3.5, "AppVersion": "2.0", "AppVersion": "2.1"})"), p);
  EXPECT_EQ(p.Platform, 4);
  EXPECT_EQ(p.AppVersion, "2.1");
  EXPECT_THROW(ClientConfigReader::Apply(JsonValue(), p), FormatError);
}
