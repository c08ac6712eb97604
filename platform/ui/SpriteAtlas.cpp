/*
 * Builds a set of uniquely named sprites over one shared texture, by hand through Add or from a
 * JSON document through FromJson. FromJson parses, checks the header fields, decodes the picture,
 * then passes each entry to Add, so both ways meet the same checks. Failures in parsing, decoding
 * or an entry are rethrown as a FormatError carrying the atlas name, and the half-built atlas is
 * dropped.
 */
#include "platform/ui/SpriteAtlas.h"

#include <stdexcept>

#include "platform/core/Errors.h"
#include "platform/core/JsonValue.h"
#include "platform/core/TypeRegistry.h"

const TypeInfo& SpriteAtlas::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<SpriteAtlas, Object>("SpriteAtlas").Done();
  return type;
}

SpriteAtlas::SpriteAtlas(std::string name, std::shared_ptr<Texture> texture)
    : name_(std::move(name)), texture_(std::move(texture)) {}

Sprite& SpriteAtlas::Add(const std::string& spriteName, Rect rect, Vector2 pivot, Vector4 border) {
  if (spriteName.empty()) throw std::invalid_argument("a sprite of an atlas needs a name");
  // Both name checks and Sprite::Create come before the list grows, so an Add that they refuse
  // leaves the atlas as it was. The search is linear in the number of sprites.
  if (GetSprite(spriteName) != nullptr) throw std::invalid_argument("the atlas already has a sprite '" + spriteName + "'");
  sprites_.push_back(Sprite::Create(Handle<Texture>(texture_.get()), rect, pivot, border, spriteName));
  // The vector holds pointers, so this reference stays valid when later sprites make it
  // reallocate.
  return *sprites_.back();
}

Sprite* SpriteAtlas::GetSprite(const std::string& spriteName) const {
  for (const auto& s : sprites_) {
    if (s->name() == spriteName) return s.get();
  }
  return nullptr;
}

std::vector<Sprite*> SpriteAtlas::GetSprites() const {
  std::vector<Sprite*> all;
  all.reserve(sprites_.size());
  for (const auto& s : sprites_) all.push_back(s.get());
  return all;
}

namespace {

// A missing field gives the fallback unless it is required, but a field that is present with the
// wrong length or a non-number throws even when optional. A list read from the document therefore
// has exactly count entries, which lets FromJson index the result without checking.
std::vector<float> Numbers(const JsonValue& sprite, const char* field, std::size_t count, bool required,
                           std::vector<float> fallback) {
  const JsonValue* value = sprite.Find(field);
  if (value == nullptr) {
    if (required) throw FormatError(std::string("has no \"") + field + "\"");
    return fallback;
  }
  if (!value->IsList() || value->Size() != count) {
    throw FormatError(std::string("\"") + field + "\" must be a list of " + std::to_string(count) + " numbers");
  }
  std::vector<float> numbers;
  for (const JsonValue& n : value->Elements()) {
    if (!n.IsNumber()) throw FormatError(std::string("\"") + field + "\" must be a list of numbers");
    numbers.push_back(static_cast<float>(n.AsNumber()));
  }
  return numbers;
}

// Cuts at the first dot after the last slash, so "art/icons.v2.png" gives "icons". A name that
// begins with a dot is kept whole.
std::string StemOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.find('.');
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

}  // namespace

std::unique_ptr<SpriteAtlas> SpriteAtlas::FromJson(std::string_view document, const std::string& name,
                                                   const PictureReader& readPicture) {
  const auto fail = [&](const std::string& why) { return FormatError("sprite atlas '" + name + "': " + why); };
  JsonValue root;
  try {
    root = JsonValue::Parse(document);
  } catch (const FormatError& e) {
    throw fail(e.what());
  }
  if (!root.IsDictionary()) throw fail("the document must be a JSON object");
  const JsonValue* format = root.Find("format");
  if (format == nullptr || !format->IsInteger() || format->AsInteger() != 1) throw fail("\"format\" must be 1");
  const JsonValue* picture = root.Find("texture");
  if (picture == nullptr || !picture->IsString() || picture->AsString().empty()) {
    throw fail("\"texture\" must name the atlas picture");
  }
  std::shared_ptr<Texture> texture;
  try {
    texture = std::shared_ptr<Texture>(Texture::DecodePng(readPicture(picture->AsString())));
  } catch (const std::exception& e) {
    throw fail("texture '" + picture->AsString() + "': " + e.what());
  }
  // Has to come before the move below, which leaves texture null.
  texture->SetName(StemOf(picture->AsString()));
  auto atlas = std::make_unique<SpriteAtlas>(name, std::move(texture));
  const JsonValue* sprites = root.Find("sprites");
  if (sprites == nullptr || !sprites->IsList()) throw fail("\"sprites\" must be a list");
  for (std::size_t i = 0; i < sprites->Size(); ++i) {
    const JsonValue& s = sprites->At(i);
    try {
      if (!s.IsDictionary()) throw FormatError("must be a JSON object");
      const JsonValue* spriteName = s.Find("name");
      if (spriteName == nullptr || !spriteName->IsString()) throw FormatError("needs a \"name\"");
      const auto r = Numbers(s, "rect", 4, true, {});
      const auto p = Numbers(s, "pivot", 2, false, {0.5f, 0.5f});
      const auto b = Numbers(s, "border", 4, false, {0, 0, 0, 0});
      atlas->Add(spriteName->AsString(), Rect{r[0], r[1], r[2], r[3]}, Vector2{p[0], p[1]}, Vector4{b[0], b[1], b[2], b[3]});
    } catch (const std::exception& e) {
      // Entries are counted from 1 in messages: a fault at i = 0 reads "sprite 1".
      throw fail("sprite " + std::to_string(i + 1) + ": " + e.what());
    }
  }
  return atlas;
}
