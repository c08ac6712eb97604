// The binding table as script code sees it: host objects as weak userdata, properties, overloads,
// argument checks, value types, enumerations and static members.
#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/core/Time.h"
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/bindings/BindingTable.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/ScriptTestSupport.h"

namespace {
// The value 7 is neither Angry's position in the list nor a default, so a binding that handed
// scripts the ordinal 1 instead of the enumerator's value would fail the enumeration test.
enum class Mood : int { Calm = 0, Angry = 7 };

class Gauge : public Component {
  SHELL_OBJECT_TYPE(Gauge)

 public:
  int level = 0;
  std::string label = "g";
  Mood mood = Mood::Calm;
  // Both overloads return the new running level, not the amount added, so a script can tell from
  // consecutive results which one ran.
  int Add(int a) { return level += a; }
  int Add(int a, int b) { return level += a + b; }
  std::string Describe(int v) const { return "int " + std::to_string(v); }
  std::string Describe(const std::string& v) const { return "string " + v; }
  double Half(double v) const { return v / 2; }
  void Fail() { throw IndexOutOfRangeError("gauge index 9 is out of range"); }
  // The body does nothing because the parameter type is what is tested: a script number has to fit
  // 0 to 255 before this is called.
  std::uint8_t Narrow(std::uint8_t v) { return v; }
  Vector3 Offset(Vector3 v) const { return v + Vector3{1, 1, 1}; }
};

// The function-local static makes registration run on the first call only; every later call
// returns the same TypeInfo.
const TypeInfo& Gauge::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<Gauge, Component>("Gauge").Done();
  return type;
}

// These free functions take the object first and give each overload a name of its own. &Gauge::Add
// or &Gauge::Describe alone would be ambiguous as a template argument.
int AddOne(Gauge& g, int a) { return g.Add(a); }
int AddTwo(Gauge& g, int a, int b) { return g.Add(a, b); }
std::string DescribeInt(const Gauge& g, int v) { return g.Describe(v); }
std::string DescribeText(const Gauge& g, const std::string& v) { return g.Describe(v); }
int Twice(int v) { return 2 * v; }

// SetUp calls this before each test, but the declarations belong to the process-wide type, not to
// one domain. The flag keeps a second fixture from declaring the members again.
void BindGauge() {
  static bool done = false;
  if (done) return;
  done = true;
  // Declaring a name twice, as with Add and Describe, builds an overload set under that name.
  ScriptBinding<Gauge>()
      .Field<&Gauge::level>("level")
      .Field<&Gauge::label>("label")
      .Field<&Gauge::mood>("mood")
      .Method<&AddOne>("Add")
      .Method<&AddTwo>("Add")
      .Method<&DescribeInt>("Describe")
      .Method<&DescribeText>("Describe")
      .Method<&Gauge::Half>("Half")
      .Method<&Gauge::Fail>("Fail")
      .Method<&Gauge::Narrow>("Narrow")
      .Method<&Gauge::Offset>("Offset")
      .Static<&Twice>("Twice");
  ScriptEnum<Mood>("Mood").Value("Calm", Mood::Calm).Value("Angry", Mood::Angry);
}

// Members are destroyed in reverse order, so the fixture drops its domain reference before the
// engine goes away. The two raw pointers are borrowed and dangle once a test destroys the holder.
struct BindingFixture : ::testing::Test {
  TestEngine test;
  std::shared_ptr<ScriptDomain> domain;
  SceneObject* object = nullptr;
  Gauge* gauge = nullptr;
  // Types are declared before the domain is created, and each test gets a new domain, so script
  // globals do not carry over.
  void SetUp() override {
    BindGauge();
    RegisterBindingTable();
    domain = NewDomain();
    object = SceneObject::Create("holder");
    gauge = object->AddComponent<Gauge>();
    // Push leaves the value on the Lua stack and lua_setglobal pops it, so the stack is level
    // again after each pair.
    domain->Push(Value(Handle<Object>(gauge)));
    lua_setglobal(domain->State(), "gauge");
    domain->Push(Value(Handle<Object>(object)));
    lua_setglobal(domain->State(), "holder");
  }
};
}  // namespace

TEST_F(BindingFixture, OneUserdataPerLiveObject) {
  EXPECT_EQ(Eval(*domain, "result = gauge == holder:GetComponent(Gauge)"), "true");
  // Table keys ignore any __eq metamethod. A count of 1 therefore shows that both expressions
  // yield the very same userdata, which the == check alone would not prove.
  EXPECT_EQ(Eval(*domain, "local t = {} t[gauge] = 1 t[holder:GetComponent(Gauge)] = 2 "
                          "local n = 0 for _ in pairs(t) do n = n + 1 end result = n"),
            "1");
  EXPECT_EQ(Eval(*domain, "result = gauge.sceneObject == holder and holder.transform == gauge.transform"), "true");
}

TEST_F(BindingFixture, FieldsAndPropertiesReadAndWriteAsFields) {
  EXPECT_EQ(Eval(*domain, "gauge.level = 5 gauge.label = 'x' holder.name = 'renamed' "
                          "result = gauge.level .. gauge.label .. holder.name"),
            "5xrenamed");
  EXPECT_EQ(gauge->level, 5);
  EXPECT_EQ(object->name(), "renamed");
  EXPECT_NE(ErrorOf(*domain, "gauge.nothing = 1").find("cannot assign unknown field 'nothing' of Gauge"),
            std::string::npos);
  EXPECT_NE(ErrorOf(*domain, "holder.activeSelf = false").find("cannot assign unknown field"), std::string::npos);
  // Reading an unknown field gives nil, as with a plain Lua table, while writing one is an error,
  // so a misspelled assignment does not pass silently.
  EXPECT_EQ(Eval(*domain, "result = gauge.nothing"), "nil");
}

TEST_F(BindingFixture, OverloadsResolveByCountThenType) {
  // The level carries over between the calls: 0 + 2 gives 2, then 2 + 1 + 2 gives 5.
  EXPECT_EQ(Eval(*domain, "gauge.level = 0 result = gauge:Add(2) .. ' ' .. gauge:Add(1, 2)"), "2 5");
  EXPECT_EQ(Eval(*domain, "result = gauge:Describe(3) .. ', ' .. gauge:Describe('three')"), "int 3, string three");
  EXPECT_NE(ErrorOf(*domain, "gauge:Add(1, 2, 3)").find("no overload of Gauge.Add takes these 3 arguments"),
            std::string::npos);
  // One argument fits the count of both Describe overloads, but a boolean matches neither the
  // integer nor the string, so resolution fails on type.
  EXPECT_NE(ErrorOf(*domain, "gauge:Describe(true)").find("no overload of Gauge.Describe"), std::string::npos);
}

TEST_F(BindingFixture, IntegerParametersTakeIntegralFloatsOnly) {
  const struct {
    const char* code;
    const char* expected;  // result text, or a fragment of the error
  } cases[] = {
      {"result = gauge:Narrow(7)", "7"},
      {"result = gauge:Narrow(7.0)", "7"},
      {"result = gauge:Narrow(7.5)", "number has no integer representation"},
      {"result = gauge:Narrow(256)", "integer out of range"},
      {"result = gauge:Narrow(-1)", "integer out of range"},
      {"result = gauge:Narrow('x')", "number expected, got string"},
      {"result = gauge:Half(3)", "1.5"},
      {"result = Gauge.Twice(21.0)", "42"},
  };
  // The result text and the error message both land in `got`, so one search serves accepted and
  // refused rows alike. 7.0 converts because it is integral, 7.5 does not, and 256 and -1 are
  // integers that miss the range of uint8_t.
  for (const auto& c : cases) {
    std::string got;
    try {
      got = Eval(*domain, c.code);
    } catch (const ScriptError& e) {
      got = e.Message();
    }
    EXPECT_NE(got.find(c.expected), std::string::npos) << c.code << " gave " << got;
  }
}

TEST_F(BindingFixture, DestroyedObjectsAreScriptErrorsNotCrashes) {
  // Destroying the holder takes its gauge with it, yet both script globals still hold their
  // userdata. From here the test goes through script only, since `object` and `gauge` no longer
  // point at live objects.
  test.engine->DestroyImmediate(object);
  const char* uses[] = {"gauge:Add(1)", "local x = gauge.level", "gauge.level = 1", "holder:SetActive(false)",
                        "local t = holder.transform"};
  for (const char* code : uses) {
    const std::string error = ErrorOf(*domain, code);
    EXPECT_NE(error.find("destroyed"), std::string::npos) << code << ": " << error;
  }
  // tostring is the exception: it still names the type instead of raising an error, so a script
  // can print a dead reference.
  EXPECT_EQ(Eval(*domain, "result = tostring(gauge)"), "Gauge (destroyed)");
}

TEST_F(BindingFixture, HostExceptionsBecomeScriptErrorsWithTheirText) {
  EXPECT_NE(ErrorOf(*domain, "gauge:Fail()").find("gauge index 9 is out of range"), std::string::npos);
  // A pcall in script code sees it like any Lua error.
  EXPECT_EQ(Eval(*domain, "local ok, err = pcall(gauge.Fail, gauge) result = tostring(ok)"), "false");
}

TEST_F(BindingFixture, EnumerationsAreIntegerTables) {
  // Concatenation shows that the field reads back as a plain number, and the next check that the
  // host field received the enumerator.
  EXPECT_EQ(Eval(*domain, "gauge.mood = Mood.Angry result = Mood.Angry .. ' ' .. gauge.mood"), "7 7");
  EXPECT_EQ(gauge->mood, Mood::Angry);
}

TEST_F(BindingFixture, ValueTypesAreCopiesWithArithmetic) {
  // Assignment in Lua shares the userdata, so w.x = 10 also shows through v and v.x prints 10.0.
  // Arithmetic makes new values: sum.z is 3 + 1, and v * 2 and 2 * v both give y = 4. The last
  // comparison is with a separate object, so == must compare components.
  EXPECT_EQ(Eval(*domain, R"(
    local v = Vector3.new(1, 2, 3)
    local w = v
    w.x = 10
    local sum = v + Vector3.new(1, 1, 1)
    result = v.x .. ' ' .. w.x .. ' ' .. sum.z .. ' ' .. (v * 2).y .. ' ' .. (2 * v).y .. ' ' .. tostring(v == Vector3.new(10, 2, 3))
  )"), "10.0 10.0 4.0 4.0 4.0 true");
  // A property returns a copy: changing it leaves the transform alone.
  EXPECT_EQ(Eval(*domain, "local p = holder.transform.localPosition p.x = 5 result = holder.transform.localPosition.x"),
            "0.0");
  // Assigning a whole vector to the property is what reaches the transform.
  EXPECT_EQ(Eval(*domain, "holder.transform.localPosition = Vector3.new(4, 0, 0) result = holder.transform.localPosition.x"),
            "4.0");
  EXPECT_EQ(Eval(*domain, "result = gauge:Offset(Vector3.new(1, 2, 3)).z"), "4.0");
  EXPECT_EQ(Eval(*domain, "local c = Color.new(1, 0, 0) result = c.a .. ' ' .. Quaternion.Identity().w .. ' ' .. Vector2.new(3, 4).magnitude"),
            "1.0 1.0 5.0");
  // A Vector2 is not widened to a Vector3.
  EXPECT_NE(ErrorOf(*domain, "gauge:Offset(Vector2.new(1, 2))").find("Vector3 expected"), std::string::npos);
}

TEST_F(BindingFixture, HostClassesConstructWithNew) {
  EXPECT_EQ(Eval(*domain, "local o = SceneObject.new('made') result = o.name .. ' ' .. tostring(SceneObject.Find('made') == o)"),
            "made true");
  EXPECT_EQ(Eval(*domain, "local c = SceneObject.new('child', holder.transform) result = c.transform.parent == holder.transform"),
            "true");
}

TEST_F(BindingFixture, StaticPropertiesAndFunctions) {
  EXPECT_EQ(Eval(*domain, "Time.scale = 0.5 result = Time.scale"), "0.5");
  EXPECT_EQ(Time::Scale(), 0.5f);
  // The scale is static state that outlives this test's domain, so it is set back to 1 for the
  // tests that follow.
  Time::SetScale(1);
  EXPECT_NE(ErrorOf(*domain, "Time.frameCount = 1").find("cannot assign unknown static member"), std::string::npos);
  EXPECT_EQ(Eval(*domain, "result = type(Time.frame)"), "number");
}

// The class table itself is the argument. Level 3, written through the returned component, is read
// back through GetComponent, so both refer to one component; an empty table names no class and is
// refused.
TEST_F(BindingFixture, HostComponentsAreAddedByClassTable) {
  EXPECT_EQ(Eval(*domain, "local o = SceneObject.new('adder') local g = o:AddComponent(Gauge) g.level = 3 "
                          "result = o:GetComponent(Gauge).level"),
            "3");
  EXPECT_NE(ErrorOf(*domain, "holder:AddComponent({})").find("a bound host class expected"), std::string::npos);
}

namespace {
// A type of its own lets the test below add members without touching the Gauge declarations the
// fixture shares.
struct Dial : Component {
  SHELL_OBJECT_TYPE(Dial)
 public:
  int Turn(int by, int limit) { return by < limit ? by : limit; }
};
const TypeInfo& Dial::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<Dial, Component>("Dial").Done();
  return type;
}
}  // namespace

// A member's declared parameter names and doc line reach its script facet; names that do not fit
// its arity, or a doc with no member to go with, are refused at declaration.
TEST(BindingDocTest, DocNamesTheParametersOfTheMemberDeclaredLast) {
  // This binding has declared no member yet, so Doc has nothing to attach to and throws.
  ScriptBinding<Dial> binding;
  EXPECT_THROW(binding.Doc("nothing declared yet"), std::logic_error);
  binding.Method<&Dial::Turn>("Turn").Doc("turns by `by`, at most `limit`", {"by", "limit"});
  const ScriptMember& turn = Dial::StaticType().Script().members.back();
  EXPECT_EQ(turn.name, "Turn");
  EXPECT_EQ(turn.doc, "turns by `by`, at most `limit`");
  EXPECT_EQ(turn.parameterNames, (std::vector<std::string>{"by", "limit"}));
  // Turn takes two parameters, not counting the object, so a single name is refused. The size
  // check after it shows that the names stored earlier survive the failed call.
  EXPECT_THROW(binding.Doc("one name too few", {"by"}), std::logic_error);
  EXPECT_EQ(Dial::StaticType().Script().members.back().parameterNames.size(), 2u) << "a refused Doc changes nothing";
}
