/*
 * Exposes Material, Rect and Vector4 to script code as values, the canvas update phases as an
 * enum, and the mesh being filled as a lent object. The small functions exist so that the binding
 * builder can take their addresses as template arguments. Value types offer their data as fields,
 * while mesh calls go through Borrowed and its Get() each time.
 */
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/adapters/UiValueArgs.h"

namespace {
Material NewMaterial(const std::string& name) { return Material{name}; }
Rect NewRect(float x, float y, float w, float h) { return Rect{x, y, w, h}; }
Vector4 NewVector4(float x, float y, float z, float w) { return Vector4{x, y, z, w}; }
// The two counts only read, so they take the wrapper by const reference, and the calls that change
// the mesh take it by plain reference.
int VertCount(const Borrowed<VertexHelper>& v) { return v.Get().CurrentVertCount(); }
int IndexCount(const Borrowed<VertexHelper>& v) { return v.Get().CurrentIndexCount(); }
void Clear(Borrowed<VertexHelper>& v) { v.Get().Clear(); }
void AddVert(Borrowed<VertexHelper>& v, Vector3 p, Color c, Vector2 uv) { v.Get().AddVert(p, c, uv); }
void AddTriangle(Borrowed<VertexHelper>& v, int a, int b, int c) { v.Get().AddTriangle(a, b, c); }
}  // namespace

void BindUiValueTypes() {
  ScriptBinding<Material>().Summary("a material by name (a copy)").Static<&NewMaterial>("new").Field<&Material::name>("name");
  ScriptBinding<Rect>()
      .Summary("a rectangle (a copy)")
      .Static<&NewRect>("new")
      .Field<&Rect::x>("x")
      .Field<&Rect::y>("y")
      .Field<&Rect::width>("width")
      .Field<&Rect::height>("height");
  ScriptBinding<Vector4>()
      .Summary("four-component vector (a copy)")
      .Static<&NewVector4>("new")
      .Field<&Vector4::x>("x")
      .Field<&Vector4::y>("y")
      .Field<&Vector4::z>("z")
      .Field<&Vector4::w>("w");
  // No "new" is bound here, unlike for the value types above: script code gets this object as the
  // argument of its OnPopulateMesh override, and must not keep it for use after that call returns.
  ScriptBinding<Borrowed<VertexHelper>>()
      .Summary("the mesh being filled, valid during OnPopulateMesh")
      .Property<&VertCount>("currentVertCount")
      .Property<&IndexCount>("currentIndexCount")
      .Method<&Clear>("Clear")
      .Method<&AddVert>("AddVert")
      .Method<&AddTriangle>("AddTriangle");
  ScriptEnum<CanvasUpdate>("CanvasUpdate")
      .Value("Prelayout", CanvasUpdate::Prelayout)
      .Value("Layout", CanvasUpdate::Layout)
      .Value("PostLayout", CanvasUpdate::PostLayout)
      .Value("PreRender", CanvasUpdate::PreRender)
      .Value("LatePreRender", CanvasUpdate::LatePreRender);
}
