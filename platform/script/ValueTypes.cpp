/*
 * Makes the math types usable from Lua with fields, constructors and operators. The functions in
 * the unnamed namespace wrap C++ operators and members as plain functions whose addresses serve as
 * template arguments, and the Register functions attach them under the names scripts use, with
 * Lua's metamethod names for the operators. Multiply alone works on the Lua stack directly, since
 * its operands can come in either order. Each Register function binds its type once, independently
 * of the others.
 */
#include "platform/script/ValueTypes.h"

#include <mutex>

#include "platform/script/Bind.h"

namespace {
// Lua calls __mul whichever side the vector is on: 2 * v arrives with the number at index 1, v * 2
// with it at index 2. Both are computed as v * 2, so V needs just the one operator.
template <class V>
int Multiply(lua_State* L) {
  return script_host::Guarded(L, [](lua_State* L) {
    if (lua_type(L, 1) == LUA_TNUMBER) {
      LuaArg<V>::Push(L, LuaArg<V>::Get(L, 2) * static_cast<float>(lua_tonumber(L, 1)));
    } else {
      LuaArg<V>::Push(L, LuaArg<V>::Get(L, 1) * LuaArg<float>::Get(L, 2));
    }
    return 1;
  });
}
template <class V>
V Add(const V& a, const V& b) { return a + b; }
template <class V>
V Subtract(const V& a, const V& b) { return a - b; }
// The vector has to stand on the left: v / 2 fits, while 2 / v would hand the number to the
// parameter meant for the vector.
template <class V>
V Divide(const V& a, float s) { return a / s; }
// Lua passes the operand of a unary minus twice, hence the unused second parameter.
template <class V>
V Negate(const V& a, const V&) { return a * -1.0f; }
// Lua asks __eq only when both operands are userdata or both are tables, and they are not the same
// object, so v == 5 is false without coming here. Table keys ignore __eq: two equal vectors are
// still two different keys.
template <class V>
bool Equal(const V& a, const V& b) { return a == b; }
template <class V>
float Magnitude(const V& a) { return a.Magnitude(); }

Vector2 NewVector2(float x, float y) { return {x, y}; }
Vector3 NewVector3(float x, float y, float z) { return {x, y, z}; }
Quaternion NewQuaternion(float x, float y, float z, float w) { return {x, y, z, w}; }
Color NewColor(float r, float g, float b, float a) { return {r, g, b, a}; }
// Bound under the same name as NewColor: Color.new(1, 0, 0) gives (1, 0, 0, 1), while a fourth
// argument sets the opacity.
Color NewColorRgb(float r, float g, float b) { return {r, g, b, 1}; }
Quaternion Euler(float x, float y, float z) { return Quaternion::Euler(x, y, z); }
Quaternion Identity() { return Quaternion::Identity(); }
// Returns a new vector at each read, so q.eulerAngles.x = 90 changes that temporary and leaves q
// as it was.
Vector3 EulerAngles(const Quaternion& q) { return q.EulerAngles(); }
Vector3 Rotate(const Quaternion& q, const Vector3& v) { return q.Rotate(v); }
// Keeps the operands in the script's order, because quaternion products do not commute: a * b and
// b * a are in general different rotations.
Quaternion Compose(const Quaternion& a, const Quaternion& b) { return a * b; }
// Fills the place of vector times vector, as `*` takes a number: (1, 2, 3) scaled by (2, 0, 1) is
// (2, 0, 3).
Vector3 Scaled(const Vector3& a, const Vector3& b) { return a.Scaled(b); }
// Bound as a function, so scripts write Vector3.One() and get a fresh copy they may change.
Vector3 One() { return Vector3::One(); }
Color Lerp(const Color& a, const Color& b, float t) { return Color::Lerp(a, b, t); }

// std::to_string prints six decimals: (1, 0.5) becomes "(1.000000, 0.500000)", and 0.0000001 shows
// as 0.000000. The text is for reading, not for restoring a value exactly.
std::string Vector2Text(const Vector2& v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")"; }
std::string Vector3Text(const Vector3& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
std::string QuaternionText(const Quaternion& q) {
  return "(" + std::to_string(q.x) + ", " + std::to_string(q.y) + ", " + std::to_string(q.z) + ", " +
         std::to_string(q.w) + ")";
}
// Components print on the 0..1 scale, not 0..255: opaque red is "RGBA(1.000000, 0.000000,
// 0.000000, 1.000000)".
std::string ColorText(const Color& c) {
  return "RGBA(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}
}  // namespace

void RegisterVector2Binder() {
  static std::once_flag once;
  // Later calls do nothing, and a concurrent one waits for the first to finish. Should the binding
  // throw, the flag stays unset and the next call tries again.
  std::call_once(once, [] {
    // Scripts hold copies, so writing v.x changes the script's own vector and not the C++ object
    // it was read from.
    ScriptBinding<Vector2>()
        .Summary("two-component vector (a copy)")
        .Static<&NewVector2>("new")
        .Doc("a vector of these components", {"x", "y"})
        .Field<&Vector2::x>("x")
        .Doc("the x component")
        .Field<&Vector2::y>("y")
        .Doc("the y component")
        .Property<&Magnitude<Vector2>>("magnitude")
        .Doc("the length")
        .Method<&Add<Vector2>>("__add")
        .Method<&Subtract<Vector2>>("__sub")
        .Raw("__mul", ScriptMember::Kind::Method, &Multiply<Vector2>, 1, {"number"}, "Vector2")
        .Method<&Divide<Vector2>>("__div")
        .Method<&Negate<Vector2>>("__unm")
        .Method<&Equal<Vector2>>("__eq")
        .Method<&Vector2Text>("__tostring");
  });
}

void RegisterVector3Binder() {
  static std::once_flag once;
  std::call_once(once, [] {
    ScriptBinding<Vector3>()
        .Summary("three-component vector (a copy)")
        .Static<&NewVector3>("new")
        .Doc("a vector of these components", {"x", "y", "z"})
        .Static<&One>("One")
        .Doc("the vector (1, 1, 1)")
        .Field<&Vector3::x>("x")
        .Doc("the x component")
        .Field<&Vector3::y>("y")
        .Doc("the y component")
        .Field<&Vector3::z>("z")
        .Doc("the z component")
        .Property<&Magnitude<Vector3>>("magnitude")
        .Doc("the length")
        .Method<&Scaled>("Scaled")
        .Doc("this vector multiplied component by component by `scale`", {"scale"})
        .Method<&Add<Vector3>>("__add")
        .Method<&Subtract<Vector3>>("__sub")
        .Raw("__mul", ScriptMember::Kind::Method, &Multiply<Vector3>, 1, {"number"}, "Vector3")
        .Method<&Divide<Vector3>>("__div")
        .Method<&Negate<Vector3>>("__unm")
        .Method<&Equal<Vector3>>("__eq")
        .Method<&Vector3Text>("__tostring");
  });
}

void RegisterQuaternionBinder() {
  static std::once_flag once;
  std::call_once(once, [] {
    // `*` joins two quaternions here and does not turn a vector; scripts call q:Rotate(v) for
    // that.
    ScriptBinding<Quaternion>()
        .Summary("rotation quaternion (a copy)")
        .Static<&NewQuaternion>("new")
        .Doc("a quaternion of these components", {"x", "y", "z", "w"})
        .Static<&Euler>("Euler")
        .Doc("the rotation by these angles in degrees about the axes", {"x", "y", "z"})
        .Static<&Identity>("Identity")
        .Doc("the rotation that changes nothing")
        .Field<&Quaternion::x>("x")
        .Doc("the x component")
        .Field<&Quaternion::y>("y")
        .Doc("the y component")
        .Field<&Quaternion::z>("z")
        .Doc("the z component")
        .Field<&Quaternion::w>("w")
        .Doc("the w component")
        .Property<&EulerAngles>("eulerAngles")
        .Doc("the rotation as angles in degrees about the axes")
        .Method<&Rotate>("Rotate")
        .Doc("`vector` turned by this rotation", {"vector"})
        .Method<&Compose>("__mul")
        .Method<&Equal<Quaternion>>("__eq")
        .Method<&QuaternionText>("__tostring");
  });
}

void RegisterColorBinder() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Binds no arithmetic, unlike the vectors: scripts mix colours with Lerp or through the
    // fields.
    ScriptBinding<Color>()
        .Summary("colour with components r g b a in 0..1 (a copy)")
        .Static<&NewColor>("new")
        .Doc("a colour of these components", {"r", "g", "b", "a"})
        .Static<&NewColorRgb>("new")
        .Doc("an opaque colour of these components", {"r", "g", "b"})
        .Static<&Lerp>("Lerp")
        .Doc("the colour `t` of the way from `a` to `b` (`t` is not held to 0..1)", {"a", "b", "t"})
        .Field<&Color::r>("r")
        .Doc("red, 0..1")
        .Field<&Color::g>("g")
        .Doc("green, 0..1")
        .Field<&Color::b>("b")
        .Doc("blue, 0..1")
        .Field<&Color::a>("a")
        .Doc("opacity, 0..1")
        .Method<&Equal<Color>>("__eq")
        .Method<&ColorText>("__tostring");
  });
}
