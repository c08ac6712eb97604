/*
 * Checks the name before joining it to the package folder, so a refused name throws before any
 * file is touched, while an absent file gives nullopt.
 */
#include "platform/assets/BuiltinResources.h"

#include <stdexcept>

#include "platform/assets/ContentFiles.h"
#include "platform/assets/PathRules.h"
#include "platform/assets/AssetSettings.h"

std::optional<std::string> BuiltinResources::LoadText(const std::string& name) {
  const Result<void> safe = PathRules::CheckSafeName(name);
  if (!safe) throw std::invalid_argument("built-in resource name '" + name + "' " + safe.error());
  return ContentFiles::ReadIfExists(AssetSettings::PackageFolder() + "/" + name);
}
