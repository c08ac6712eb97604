#pragma once
#include <functional>
#include <optional>
#include <string>

// Scene builders registered by name (shared by every engine of the process), and one engine's
// active and requested scene.
// Frame thread only. A requested name is always registered; the last request of a frame wins.
class SceneRegistry {
 public:
  using Builder = std::function<void()>;

  static void Register(const std::string& name, Builder builder);
  static bool Has(const std::string& name);
  // A copy of the named builder; std::invalid_argument for an unregistered name.
  [[nodiscard]] static Builder BuilderOf(const std::string& name);

  // Asks for a switch at the end of the frame; std::invalid_argument for an unregistered name.
  void Request(const std::string& name);
  // The requested scene, if any; the request is cleared.
  [[nodiscard]] std::optional<std::string> TakeRequest();
  void SetActive(const std::string& name) { active_ = name; }
  const std::string& Active() const { return active_; }

 private:
  std::optional<std::string> pending_;
  std::string active_;
};
