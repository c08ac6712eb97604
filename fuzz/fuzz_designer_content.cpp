// Feeds arbitrary bytes to the sprite atlas and scene-object template readers (the first byte
// picks which). They may refuse them with FormatError, the one error they document; any other
// exception or a crash is a finding. An accepted template must also build a copy.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/core/Texture.h"
#include "platform/ui/SceneTemplate.h"
#include "platform/ui/SpriteAtlas.h"
#include "ui/UIWidgetTypes.h"

namespace {

const std::string& Picture() {
  static const std::string png = Texture(16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 128)).EncodePng();
  return png;
}

const char* const ATLAS = R"({"format":1,"texture":"p.png","sprites":[{"name":"a","rect":[0,0,8,8]}]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (UIWidgetTypes::RegisterAll(), true);
  (void)registered;
  if (size == 0) return 0;
  const std::string_view document(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto readPicture = [](const std::string&) { return Picture(); };
  try {
    if (data[0] % 2 == 0) {
      SpriteAtlas::FromJson(document, "fuzz", readPicture);
      return 0;
    }
    std::shared_ptr<SceneTemplate> made = SceneTemplate::FromJson(document, "fuzz", [&](const std::string&) {
      return std::shared_ptr<SpriteAtlas>(SpriteAtlas::FromJson(ATLAS, "atlas", readPicture));
    });
    Engine engine(std::make_unique<ManualClock>());
    try {
      made->Instantiate();
    } catch (const FormatError&) {
      // A value its field refuses: documented.
    }
    engine.RunFrame();
  } catch (const FormatError&) {
  }
  return 0;
}
