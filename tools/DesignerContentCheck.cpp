/*
 * Parses the atlases and templates of one folder from bytes already in memory; an index by name
 * stands in for the file system. A template asks for its atlas, which is parsed in turn and asks
 * for its own files. The parsed objects are dropped, since what counts is that no parser throws.
 * The first failure ends the check.
 */
#include "tools/DesignerContentCheck.h"

#include <map>
#include <stdexcept>

#include "platform/assets/EntryPath.h"
#include "platform/core/Errors.h"
#include "platform/ui/SceneTemplate.h"
#include "platform/ui/SpriteAtlas.h"
#include "ui/UIWidgetTypes.h"

namespace {

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

int CheckDesignerContent(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& entries) {
  UIWidgetTypes::RegisterAll();
  std::map<std::string, const std::string*> byName;
  // The map points into `entries`, which outlives this call. If a name occurs twice, lookups find
  // the later entry.
  for (const auto& [name, bytes] : entries) byName[name] = &bytes;
  const auto read = [&](const std::string& from, const std::string& relative) -> const std::string& {
    const std::string entry = EntryPath::Resolve(from, relative);
    auto it = byName.find(entry);
    if (it == byName.end()) throw FormatError("the folder has no file '" + entry + "'");
    return *it->second;
  };
  // `entry` is the base for the atlas's own references, so they resolve against the atlas and not
  // against the template that asked for it.
  const auto readAtlas = [&](const std::string& entry, const std::string& document) {
    return std::shared_ptr<SpriteAtlas>(SpriteAtlas::FromJson(document, folder + "/" + entry, [&](const std::string& path) {
      return read(entry, path);
    }));
  };
  int checked = 0;
  for (const auto& entry : entries) {
    // Named copies, not structured bindings: clang 14 cannot capture bindings in a lambda.
    const std::string& name = entry.first;
    const std::string& bytes = entry.second;
    try {
      if (EndsWith(name, ".atlas.json")) {
        readAtlas(name, bytes);
        ++checked;
      } else if (EndsWith(name, ".template.json")) {
        SceneTemplate::FromJson(bytes, folder + "/" + name, [&](const std::string& path) {
          return readAtlas(EntryPath::Resolve(name, path), read(name, path));
        });
        ++checked;
      }
    } catch (const std::exception& e) {
      // Names the entry being checked, so an error in an atlas reached through a template is
      // reported under the template.
      throw std::runtime_error("'" + folder + "/" + name + "': " + e.what());
    }
  }
  return checked;
}
