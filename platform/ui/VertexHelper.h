#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/MathTypes.h"

struct UIVertex {
  Vector3 position;
  Color color;
  Vector2 uv0;
  bool operator==(const UIVertex&) const = default;
};

// Builds a graphic's mesh: vertices in the graphic's local space and triangles as index triples.
class VertexHelper {
 public:
  void Clear();
  int CurrentVertCount() const { return static_cast<int>(vertices_.size()); }
  int CurrentIndexCount() const { return static_cast<int>(indices_.size()); }

  void AddVert(const UIVertex& vertex) { vertices_.push_back(vertex); }
  void AddVert(Vector3 position, Color color, Vector2 uv0) { vertices_.push_back({position, color, uv0}); }
  // ArgumentOutOfRangeError unless all three indices name vertices already added.
  void AddTriangle(int a, int b, int c);
  // Four corners in order bottom-left, top-left, top-right, bottom-right; two triangles.
  void AddQuad(const UIVertex (&corners)[4]);

  // IndexOutOfRangeError outside [0, CurrentVertCount()).
  const UIVertex& Vertex(int index) const;
  void SetVertex(int index, const UIVertex& vertex);
  const std::vector<UIVertex>& Vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& Indices() const { return indices_; }

 private:
  std::vector<UIVertex> vertices_;
  std::vector<std::uint32_t> indices_;
};
