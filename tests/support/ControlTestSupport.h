#pragma once
// Helpers of the control, list and parameterised-control suites: a log capture, a script entrance
// with a recording audio hook, and stretched rect objects.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/IStaticMethod.h"
#include "platform/core/Log.h"
#include "platform/core/Value.h"
#include "platform/ui/RectTransform.h"
#include "script/ILEntrance.h"
#include "tests/support/UITestSupport.h"

// Collects the log lines of one type while it lives.
class LogCapture {
 public:
  explicit LogCapture(LogType type = LogType::Error)
      : handler_([this, type](const std::string& text, const std::string&, LogType t) {
          if (t == type) lines.push_back(text);
        }) {
    Log::Hook().Add(handler_);
  }
  ~LogCapture() { Log::Hook().Remove(handler_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(lines);
    return out;
  }
  std::vector<std::string> lines;

 private:
  Log::Handler handler_;
};

// A static-method handle that records the arguments of every run.
class RecordingHook : public IStaticMethod {
 public:
  explicit RecordingHook(std::vector<Value>& calls) : calls_(calls) {}
  void Run() override { calls_.emplace_back(); }
  void Run(const Value& a) override { calls_.push_back(a); }
  void Run(const Value& a, const Value&) override { calls_.push_back(a); }

 private:
  std::vector<Value>& calls_;
};

// A script entrance whose audio hook records the sounds asked for (the module load would
// install the real hook).
class SoundEntrance : public ILEntrance {
 public:
  std::vector<Value> sounds;
  void InstallHook() { SetProcessAudioSource(std::make_unique<RecordingHook>(sounds)); }
  void RemoveHook() { SetProcessAudioSource(nullptr); }
  std::vector<std::int64_t> TakeSounds() {
    std::vector<std::int64_t> ids;
    for (const Value& v : sounds) ids.push_back(v.AsInteger());
    sounds.clear();
    return ids;
  }
};

inline SoundEntrance* AddSoundEntrance() {
  auto* entrance = SceneObject::Create("ILEntrance")->AddComponent<SoundEntrance>();
  entrance->InstallHook();
  return entrance;
}

inline RectTransform& RectOf(SceneObject* o) { return static_cast<RectTransform&>(o->transform()); }

// A child that fills its parent.
inline SceneObject* Stretched(const std::string& name, Transform& parent) {
  SceneObject* o = SceneObject::CreateWith<RectTransform>(name, &parent);
  RectTransform& rt = RectOf(o);
  rt.SetAnchorMin({0, 0});
  rt.SetAnchorMax({1, 1});
  rt.SetSizeDelta({0, 0});
  return o;
}
