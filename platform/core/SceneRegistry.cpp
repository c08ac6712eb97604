/*
 * Keeps the process-wide map of scene builders, and a pending scene name that Request sets and
 * TakeRequest hands over once.
 */
#include "platform/core/SceneRegistry.h"

#include <map>
#include <stdexcept>

namespace {
std::map<std::string, SceneRegistry::Builder>& Scenes() {
  // Created on first use, so registration also works during static initialisation.
  static std::map<std::string, SceneRegistry::Builder> scenes;
  return scenes;
}

void RequireRegistered(const std::string& name) {
  if (!SceneRegistry::Has(name)) throw std::invalid_argument("no scene named '" + name + "' is registered");
}
}  // namespace

// Registering a name again replaces its builder.
void SceneRegistry::Register(const std::string& name, Builder builder) { Scenes()[name] = std::move(builder); }

bool SceneRegistry::Has(const std::string& name) { return Scenes().count(name) != 0; }

SceneRegistry::Builder SceneRegistry::BuilderOf(const std::string& name) {
  RequireRegistered(name);
  return Scenes().at(name);
}

void SceneRegistry::Request(const std::string& name) {
  RequireRegistered(name);
  pending_ = name;
}

std::optional<std::string> SceneRegistry::TakeRequest() {
  std::optional<std::string> name = std::move(pending_);
  // A moved-from optional still holds a value, so the reset is what clears the request.
  pending_.reset();
  return name;
}
