/*
 * Binds the small value types that UI calls exchange with scripts, and the vertex helper a script
 * fills to build a mesh. Material, Rect and Vector4 cross as copies, so a script's change to one
 * reaches a widget only when the value is assigned back. The vertex helper crosses as a Borrowed
 * wrapper, so calls on it act on the host's own mesh data.
 */
#include "platform/script/Bind.h"
#include "platform/script/ValueTypes.h"
#include "script/adapters/UiValueArgs.h"

namespace {
Material NewMaterial(const std::string& name) { return Material{name}; }
// The braces fill members by position, so the arguments must keep the order in which Rect declares
// them. A rect made from 10, 20, 30, 40 spans x from 10 to 40 and y from 20 to 60.
Rect NewRect(float x, float y, float w, float h) { return Rect{x, y, w, h}; }
Vector4 NewVector4(float x, float y, float z, float w) { return Vector4{x, y, z, w}; }
int VertCount(const Borrowed<VertexHelper>& v) { return v.Get().CurrentVertCount(); }
int IndexCount(const Borrowed<VertexHelper>& v) { return v.Get().CurrentIndexCount(); }
void Clear(Borrowed<VertexHelper>& v) { v.Get().Clear(); }
void AddVert(Borrowed<VertexHelper>& v, Vector3 p, Color c, Vector2 uv) { v.Get().AddVert(p, c, uv); }
void AddTriangle(Borrowed<VertexHelper>& v, int a, int b, int c) { v.Get().AddTriangle(a, b, c); }
}  // namespace

void BindUiValueTypes() {
  ScriptBinding<Material>()
      .Summary("a material by name (a copy)")
      .Static<&NewMaterial>("new")
      .Doc("a material named `name`", {"name"})
      .Field<&Material::name>("name")
      .Doc("the material's name");
  ScriptBinding<Rect>()
      .Summary("a rectangle (a copy)")
      .Static<&NewRect>("new")
      .Doc("a rectangle at (x, y) of the given width and height", {"x", "y", "w", "h"})
      .Field<&Rect::x>("x")
      .Doc("the smallest x")
      .Field<&Rect::y>("y")
      .Doc("the smallest y")
      .Field<&Rect::width>("width")
      .Doc("the width")
      .Field<&Rect::height>("height")
      .Doc("the height");
  ScriptBinding<Vector4>()
      .Summary("four-component vector (a copy)")
      .Static<&NewVector4>("new")
      .Doc("the vector (x, y, z, w)", {"x", "y", "z", "w"})
      .Field<&Vector4::x>("x")
      .Doc("the first component")
      .Field<&Vector4::y>("y")
      .Doc("the second component")
      .Field<&Vector4::z>("z")
      .Doc("the third component")
      .Field<&Vector4::w>("w")
      .Doc("the fourth component");
  // A script must not keep this object after OnPopulateMesh returns, since it refers to the host's
  // helper. A quad of four vertices and two triangles reads back as currentVertCount 4 and
  // currentIndexCount 6.
  ScriptBinding<Borrowed<VertexHelper>>()
      .Summary("the mesh being filled, valid during OnPopulateMesh")
      .Property<&VertCount>("currentVertCount")
      .Doc("the number of vertices added so far")
      .Property<&IndexCount>("currentIndexCount")
      .Doc("the number of triangle indices added so far")
      .Method<&Clear>("Clear")
      .Doc("removes every vertex and triangle")
      .Method<&AddVert>("AddVert")
      .Doc("adds a vertex at `p` with colour `c` and texture coordinate `uv`", {"p", "c", "uv"})
      .Method<&AddTriangle>("AddTriangle")
      .Doc("adds the triangle of the vertices at indices `a`, `b` and `c`", {"a", "b", "c"});
  ScriptEnum<CanvasUpdate>("CanvasUpdate")
      .Value("Prelayout", CanvasUpdate::Prelayout)
      .Value("Layout", CanvasUpdate::Layout)
      .Value("PostLayout", CanvasUpdate::PostLayout)
      .Value("PreRender", CanvasUpdate::PreRender)
      .Value("LatePreRender", CanvasUpdate::LatePreRender);
}
