/*
 * Collects a mesh as a vertex list and an index list that refers to it by position. Vertices must
 * be added before the triangles that name them, because AddTriangle checks against the current
 * count.
 */
#include "platform/ui/VertexHelper.h"

#include <string>

#include "platform/core/Errors.h"

void VertexHelper::Clear() {
  vertices_.clear();
  indices_.clear();
}

void VertexHelper::AddTriangle(int a, int b, int c) {
  // All three indices are checked before the first is stored, so a refused triangle leaves no
  // partial triple behind.
  for (int i : {a, b, c}) {
    if (i < 0 || i >= CurrentVertCount()) {
      throw ArgumentOutOfRangeError("triangle index " + std::to_string(i) + " names no vertex (" +
                                    std::to_string(CurrentVertCount()) + " vertices)");
    }
  }
  indices_.push_back(static_cast<std::uint32_t>(a));
  indices_.push_back(static_cast<std::uint32_t>(b));
  indices_.push_back(static_cast<std::uint32_t>(c));
}

void VertexHelper::AddQuad(const UIVertex (&corners)[4]) {
  const int start = CurrentVertCount();
  for (const UIVertex& v : corners) vertices_.push_back(v);
  // The two triangles share the diagonal between corners 0 and 2. With 4 vertices already present,
  // the indices are 4,5,6 and 6,7,4.
  AddTriangle(start, start + 1, start + 2);
  AddTriangle(start + 2, start + 3, start);
}

const UIVertex& VertexHelper::Vertex(int index) const {
  if (index < 0 || index >= CurrentVertCount()) {
    throw IndexOutOfRangeError("vertex " + std::to_string(index) + " is out of range (" +
                               std::to_string(CurrentVertCount()) + " vertices)");
  }
  return vertices_[static_cast<std::size_t>(index)];
}

void VertexHelper::SetVertex(int index, const UIVertex& vertex) {
  Vertex(index);  // range check
  vertices_[static_cast<std::size_t>(index)] = vertex;
}
