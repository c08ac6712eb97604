// The entrance's registration: delegate adapters and converters, the JSON mapper, and script
// classes derived from the image and the event trigger, driven by host code.
#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/script/Delegates.h"
#include "platform/script/ScriptEvents.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventDispatch.h"
#include "platform/ui/Slider.h"
#include "script/DelegateRegistrations.h"
#include "script/ILEntrance.h"
#include "script/adapters/EventTriggerAdapter.h"
#include "script/adapters/ImageAdapter.h"
#include "script/adapters/InheritanceAdapters.h"
#include "script/bindings/AssetLoads.h"
#include "script/bindings/BindingTable.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/UITestSupport.h"

namespace {
// A domain registered the way the entrance does it, with `module` run after the registration.
std::shared_ptr<ScriptDomain> RegisteredDomain(const std::string& module) {
  auto domain = ScriptDomain::Create();
  // Compiling runs nothing, so it may come before the registration. The chunk itself may not: a
  // line such as class("Game.Clicker", EventTrigger) reads the host global while it runs and would
  // find nil.
  ScriptMethod chunk = domain->CompileModule(module, "registration");
  ILEntrance::RegisterHostApi(*domain);
  domain->Invoke(chunk, {});
  return domain;
}

// Converts a global to a host type. The callback has to keep the Lua function alive by itself,
// since its stack slot is popped before the return. Get runs outside a protected call here, so use
// this only for conversions that succeed; the unregistered signature below goes through
// ProtectedCall instead.
template <class T>
T FromLua(ScriptDomain& domain, const std::string& global) {
  lua_State* L = domain.State();
  lua_getglobal(L, global.c_str());
  T value = LuaArg<T>::Get(L, -1);
  lua_pop(L, 1);
  return value;
}
}  // namespace

TEST(Delegates, RowsAreRegisteredInOrder) {
  auto domain = RegisteredDomain("");
  const auto& rows = domain->Delegates().Rows();
  ASSERT_EQ(rows.size(), 51u);  // 50 rows and the parameterless-action converter after row 8
  // The extra converter shifts the numbering: rows 1 to 8 sit at index n - 1, the converter at
  // index 8, and rows 9 to 50 at index n. So index 7 is row 8, and index 50 is row 50.
  EXPECT_EQ(rows[0].signature, "action(operation handle of a resource locator)");
  EXPECT_EQ(rows[7].signature, "UI action(UI event data)");
  EXPECT_EQ(rows[8].signature, "action()");
  EXPECT_EQ(rows[8].kind, DelegateRegistry::Row::Kind::Converter);
  EXPECT_EQ(rows[14].signature, "action(scene object, float)");
  EXPECT_EQ(rows[48].signature, "predicate(scene object)");
  EXPECT_EQ(rows[50].signature, "UI action(int)");
  // Every row names its C++ callback type, and every converter row has its function.
  for (const auto& row : rows) {
    EXPECT_TRUE(row.type) << row.signature;
    if (row.kind == DelegateRegistry::Row::Kind::Converter) {
      EXPECT_NE(row.converter, nullptr) << row.signature;
    }
  }
  EXPECT_EQ(rows[21].signature, "action(operation handle of an engine object asset)");
  EXPECT_EQ(rows[22].signature, "action(async result)");
  EXPECT_EQ(rows[23].signature, "async callback");
  // The converter functions are made once and shared by every domain.
  auto second = RegisteredDomain("");
  // Compares the converters themselves, not their results, so a registration that built new ones
  // for each domain would fail here.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].converter, second->Delegates().Rows()[i].converter);
}

TEST(Delegates, LuaFunctionsBecomeCallbacksOfRegisteredSignaturesOnly) {
  TestEngine test;
  auto domain = RegisteredDomain(R"(
    seen = {}
    onObjectFloat = function(o, f) seen[#seen + 1] = o.name .. " " .. f end
    isEven = function(i) return i % 2 == 0 end
    onBool = function(b) seen[#seen + 1] = tostring(b) end
    wrong = function() return "not a bool" end
  )");
  SceneObject* object = SceneObject::Create("thing");
  // The same kind of Lua function can back several C++ callback types; the type asked for picks
  // the registered row, and with it how arguments and results are converted.
  auto action = FromLua<std::function<void(SceneObject*, float)>>(*domain, "onObjectFloat");
  action(object, 0.5f);
  auto even = FromLua<Predicate<int>>(*domain, "isEven");
  EXPECT_TRUE(even(4));
  EXPECT_FALSE(even(3));
  auto uiBool = FromLua<Delegate<void(bool)>>(*domain, "onBool");
  uiBool(true);
  EXPECT_EQ(Eval(*domain, "result = table.concat(seen, ', ')"), "thing 0.5, true");
  // A predicate whose script returns another type is a clear script error.
  auto bad = FromLua<Predicate<int>>(*domain, "wrong");
  EXPECT_THROW(bad(1), ScriptError);
  // A signature nobody registered.
  lua_State* L = domain->State();
  lua_getglobal(L, "onBool");
  // Get raises a Lua error for an unknown signature, and that needs a protected call around it.
  // Wrapping the conversion in a C function lets ProtectedCall turn the error into a ScriptError.
  lua_pushcfunction(L, [](lua_State* L) {
    (void)LuaArg<std::function<void(double, double)>>::Get(L, 1);
    return 0;
  });
  // A Lua call expects the function below its arguments. The stack holds onBool and then the C
  // function, so the C function is moved underneath, leaving onBool as its one argument.
  lua_insert(L, -2);
  try {
    domain->ProtectedCall(1, 0);
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_NE(e.Message().find("no delegate adapter is registered"), std::string::npos) << e.Message();
  }
}

// The picture load's callback, the async-result action and the async callback made from it.
TEST(Delegates, AssetLoadAndAsyncResultCallbacksTakeLuaFunctions) {
  TestEngine test;
  auto domain = RegisteredDomain(R"(
    seen = {}
    onResult = function(r) seen[#seen + 1] = tostring(r.IsCompleted) .. " " .. tostring(r.CompletedSynchronously) .. " " .. tostring(r.AsyncState) end
    load = Assets.LoadTextureAsync("pictures/none.png")
    load:Completed(function(op)
      seen[#seen + 1] = tostring(op.Status == AsyncOperationStatus.Failed) .. " " .. tostring(op.Result) .. " " .. tostring(#op.OperationException > 0)
    end)
  )");
  // The picture does not exist, so the load ends as failed, and its completion callback runs
  // during these frames. The script then sees a nil Result and a non-empty exception text.
  for (int i = 0; i < 5; ++i) test.Step();
  EXPECT_EQ(Eval(*domain, "result = table.concat(seen, ', ')"), "true nil true");
  // Host code holding callbacks of the async-result row and of its converter.
  auto action = FromLua<std::function<void(AsyncResult)>>(*domain, "onResult");
  // The values are completed, completed synchronously and the caller's state, in that order, which
  // gives "true false login".
  action(AsyncResult{true, false, Value("login")});
  // The same Lua function is now taken as another C++ type, which is served by the converter row
  // built on the async-result action.
  auto callback = FromLua<AsyncCallback>(*domain, "onResult");
  callback(AsyncResult{true, true, Value(7)});
  EXPECT_EQ(Eval(*domain, "result = table.concat(seen, ', ')"), "true nil true, true false login, true true 7");
  // A load's callback taken by host code, called with a load it did not start.
  Eval(*domain, "onLoad = function(op) seen[#seen + 1] = tostring(op:IsDone()) .. ' ' .. op.width end");
  auto onLoad = FromLua<std::function<void(TextureLoad)>>(*domain, "onLoad");
  // A default-constructed load belongs to no request, yet it can be passed to a script: it reports
  // itself done and has width 0.
  onLoad(TextureLoad());
  EXPECT_EQ(Eval(*domain, "result = seen[4]"), "true 0");
  EXPECT_NE(ErrorOf(*domain, "load:Completed(42)").find("Completed"), std::string::npos);
}

TEST(Delegates, AConverterRejectsADelegateOfAnotherTypeWhenCalled) {
  const DelegateConverter converter = MakeConverter<Predicate<int>, std::function<bool(int)>>();
  // std::any matches exact types, so a function taking float is not accepted as one taking int,
  // even though an int argument would convert. The converter does not look at this yet, and the
  // wrapped predicate is still made.
  const std::any made = converter(std::any(std::function<bool(float)>([](float) { return true; })));
  const auto& predicate = std::any_cast<const Predicate<int>&>(made);
  // The mismatch surfaces at the first call, so a wrong delegate can be handed around for some
  // time before it fails.
  EXPECT_THROW(predicate(1), InvalidCastError);
}

TEST(Delegates, WidgetEventsTakeLuaListeners) {
  TestEngine test;
  SceneObject* object = SceneObject::Create("button");
  Button* button = object->AddComponent<Button>();
  Slider* slider = object->AddComponent<Slider>();
  auto domain = RegisteredDomain("clicks = 0 values = {}");
  domain->Push(Value(Handle<Object>(button)));
  lua_setglobal(domain->State(), "button");
  domain->Push(Value(Handle<Object>(slider)));
  lua_setglobal(domain->State(), "slider");
  // onClick is a global because the later RemoveListener has to pass the same function again; the
  // slider's anonymous listener could not be removed that way.
  Eval(*domain, R"(
    onClick = function() clicks = clicks + 1 end
    button.onClick:AddListener(onClick)
    slider.onValueChanged:AddListener(function(v) values[#values + 1] = v end)
  )");
  button->onClick().Invoke();
  // The host setter raises the change event, which reaches the Lua listener. 0.25 has an exact
  // binary form, so it prints unchanged.
  slider->SetValue(0.25f);
  EXPECT_EQ(Eval(*domain, "result = clicks .. ' ' .. values[1]"), "1 0.25");
  // The true shows that the function was recognised as the listener added before, although each
  // call converts it to a callback anew. The count of 0 is read after the removal because Lua
  // evaluates the operands in order.
  EXPECT_EQ(Eval(*domain, "result = tostring(button.onClick:RemoveListener(onClick)) .. button.onClick.listenerCount"),
            "true0");
  button->onClick().Invoke();
  EXPECT_EQ(Eval(*domain, "result = clicks"), "1");
}

TEST(JsonMapper, MapsTextToTablesScriptObjectsAndHostValues) {
  TestEngine test;
  auto domain = RegisteredDomain(R"(
    local Hero = class("Game.Hero")
    function Hero:ctor() self.fromCtor = true end
    function Hero:Title() return self.name .. " lv" .. self.level end
  )");
  // The array has four elements of mixed types, and a JSON null leaves the key absent, so t.b.c
  // reads as nil.
  EXPECT_EQ(Eval(*domain, R"(local t = JsonMapper.ToObject('{"a": [1, 2.5, "x", true], "b": {"c": null}}')
                             result = #t.a .. " " .. t.a[2] .. " " .. t.a[3] .. " " .. tostring(t.a[4]) .. " " .. tostring(t.b.c))"),
            "4 2.5 x true nil");
  // The object gets the class's methods but its ctor is not run, hence the nil for fromCtor.
  // Script classes filled from JSON cannot count on defaults set there.
  EXPECT_EQ(Eval(*domain, R"(local h = JsonMapper.ToObject(Game.Hero, '{"name": "Ann", "level": 3}')
                             result = h:Title() .. " " .. tostring(h.fromCtor))"),
            "Ann lv3 nil");
  // ServerList is not in the text, so it stays nil and causes no error.
  EXPECT_EQ(Eval(*domain, R"(local p = JsonMapper.ToObject(ClientParams, '{"Platform": 2, "AppVersion": "1.0.1"}')
                             result = p.Platform .. " " .. p.AppVersion .. " " .. tostring(p.ServerList))"),
            "2 1.0.1 nil");
  // Keys come out sorted, which makes the text comparable although Lua tables have no fixed order.
  // A sequence such as {1, 2} becomes a JSON array.
  EXPECT_EQ(Eval(*domain, R"(result = JsonMapper.ToJson({list = {1, 2}, name = "n", flag = false}))"),
            R"({"flag":false,"list":[1,2],"name":"n"})");
  // A host value is written through its bound members, including the computed magnitude: the
  // square root of 1 + 4 is about 2.236.
  EXPECT_EQ(Eval(*domain, R"(result = JsonMapper.ToJson(Vector2.new(1, 2)))"), R"({"magnitude":2.2360680103302,"x":1.0,"y":2.0})");
  EXPECT_NE(ErrorOf(*domain, "JsonMapper.ToObject('{\"a\": ')").find("JSON"), std::string::npos);
  EXPECT_NE(ErrorOf(*domain, "JsonMapper.ToObject(ClientParams, '{\"Platform\": \"two\"}')").find("number expected"),
            std::string::npos);
  // A table that contains itself would recurse without end; the depth limit turns that into a
  // script error.
  EXPECT_NE(ErrorOf(*domain, "local t = {} t.self = t JsonMapper.ToJson(t)").find("nested deeper"), std::string::npos);
}

TEST(Adapters, AScriptEventTriggerOverridesOnlyTheClick) {
  UIScene s;
  auto domain = RegisteredDomain(R"(
    seen = {}
    local Clicker = class("Game.Clicker", EventTrigger)
    function Clicker:HandlePointerClick(e)
      seen[#seen + 1] = "click " .. e.clickCount
      EventTrigger.HandlePointerClick(self, e)  -- the base behaviour, once, no recursion
    end
  )");
  SceneObject* target = SceneObject::Create("trigger");
  domain->Push(Value(Handle<Object>(target)));
  lua_setglobal(domain->State(), "target");
  Eval(*domain, "clicker = target:AddComponent(Game.Clicker)");
  auto* adapter = target->GetComponent<EventTriggerAdapterObject>();
  ASSERT_NE(adapter, nullptr);
  // The host sees an adapter component, but a script asking by its own class gets back the very
  // instance that AddComponent returned.
  EXPECT_EQ(Eval(*domain, "result = target:GetComponent(Game.Clicker) == clicker"), "true");
  int entryRuns = 0;
  // This entry runs only if the base click handler is reached. One run after the click proves that
  // the script's explicit base call went to the host code and did not come back into the override.
  adapter->triggers().Add(EventTriggerType::PointerClick).AddListener([&entryRuns](BaseEventData*) { ++entryRuns; });
  LogCapture capture;
  PointerEventData click;
  click.clickCount = 2;
  EXPECT_TRUE(EventDispatch::Execute(target, click, &IPointerClickHandler::HandlePointerClick));
  PointerEventData enter;
  // The script has no enter handler at this point, so the host's own runs: the event still counts
  // as handled and nothing is added to seen.
  EXPECT_TRUE(EventDispatch::Execute(target, enter, &IPointerEnterHandler::HandlePointerEnter));
  EXPECT_EQ(Eval(*domain, "result = table.concat(seen, ', ')"), "click 2");
  EXPECT_EQ(entryRuns, 1);
  EXPECT_EQ(capture.CountOf("error: OnPointerClick================="), 1);
  // Event data lent to the handler cannot be used after it returns.
  Eval(*domain, "function Game.Clicker:HandlePointerEnter(e) kept = e end");
  EXPECT_TRUE(EventDispatch::Execute(target, enter, &IPointerEnterHandler::HandlePointerEnter));
  // The event data is a host object that the script merely borrows for the call. The kept value
  // survives as a Lua value, but reading a member from it has to raise an error, not touch the
  // host object.
  EXPECT_NE(ErrorOf(*domain, "local p = kept.position").find("lent to a script call that has returned"),
            std::string::npos);
}

TEST(Adapters, AScriptImageOverridesMembersHostCodeCalls) {
  UIScene s;
  auto domain = RegisteredDomain(R"(
    local Bar = class("Game.Bar", Image)
    function Bar:preferredWidth() return 42.5 end
    function Bar:color() return Color.new(1, 0, 0, 1) end
    function Bar:OnPopulateMesh(vh)
      vh:Clear()
      vh:AddVert(Vector3.new(0, 0, 0), Color.new(1, 1, 1, 1), Vector2.new(0, 0))
      vh:AddVert(Vector3.new(1, 0, 0), Color.new(1, 1, 1, 1), Vector2.new(1, 0))
      vh:AddVert(Vector3.new(0, 1, 0), Color.new(1, 1, 1, 1), Vector2.new(0, 1))
      vh:AddTriangle(0, 1, 2)
    end
    function Bar:ToString() return "bar" end
  )");
  SceneObject* holder = UIScene::Box("bar", s.root(), 0, 0, 100, 20);
  domain->Push(Value(Handle<Object>(holder)));
  lua_setglobal(domain->State(), "holder");
  Eval(*domain, "bar = holder:AddComponent(Game.Bar)");
  auto* image = holder->GetComponent<ImageAdapterObject>();
  ASSERT_NE(image, nullptr);
  // Called through the base interfaces, as layout and drawing code would, so an override must be
  // reached by virtual dispatch without the caller knowing about scripts.
  ILayoutElement& layout = *image;
  EXPECT_FLOAT_EQ(layout.preferredWidth(), 42.5f);  // overridden
  EXPECT_FLOAT_EQ(layout.minWidth(), 0.0f);         // the image's own
  Graphic& graphic = *image;
  EXPECT_EQ(graphic.color(), (Color{1, 0, 0, 1}));
  // Three AddVert calls and one AddTriangle give 3 vertices and 3 indices.
  graphic.UpdateGeometry();  // the drawing code asks the override for the mesh
  EXPECT_EQ(graphic.mesh().CurrentVertCount(), 3);
  EXPECT_EQ(graphic.mesh().CurrentIndexCount(), 3);
  // Host members are reached on the script instance through its companion.
  Eval(*domain, "bar:SetNativeSize() holder:GetComponent(Image).raycastTarget = false");
  EXPECT_FALSE(graphic.raycastTarget());
}

TEST(Adapters, AScriptComparerSortsInHostCode) {
  TestEngine test;
  auto domain = RegisteredDomain(R"(
    calls = 0
    local ByLength = class("Game.ByLength", nil, IComparer)
    function ByLength:Compare(x, y) calls = calls + 1 return #x - #y end
    class("Game.NoCompare", nil, IComparer)
  )");
  // Lengths decide the order: 1 for "a", 2 for "bb" and "dd", 3 for "ccc". The two of equal length
  // compare as 0 and keep their input order.
  EXPECT_EQ(Eval(*domain, R"(local sorted = Collections.Sort({"ccc", "a", "bb", "dd"}, Game.ByLength.new())
                             result = table.concat(sorted, " ") .. " " .. tostring(calls > 0))"),
            "a bb dd ccc true");
  // Without Compare every pair compares equal: the order stays.
  EXPECT_EQ(Eval(*domain, "result = table.concat(Collections.Sort({'b', 'a'}, Game.NoCompare.new()), ' ')"), "b a");
  // A plain table is refused even for a single element, where no comparison would be needed, so
  // the comparer is checked before the sorting.
  EXPECT_NE(ErrorOf(*domain, "Collections.Sort({1}, {})").find("implementing IComparer expected"), std::string::npos);
  // An error in the script method reaches the host caller and then the script.
  EXPECT_NE(ErrorOf(*domain, "function Game.ByLength:Compare() error('no order') end "
                             "Collections.Sort({'x', 'y'}, Game.ByLength.new())")
                .find("no order"),
            std::string::npos);
}

