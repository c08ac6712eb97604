#pragma once
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "script/IStaticMethod.h"

// The component that brings the script module to life in the game scene and holds its four entry
// hooks. The hooks are none until the module has loaded; callers check before running one.
class ILEntrance : public Component {
  SHELL_OBJECT_TYPE(ILEntrance)

 public:
  // The entrance created last; missing before any was created.
  static ILEntrance* Instance() { return mInstance.get(); }

  IStaticMethod* ProcessNetMessage() const { return processNetMessage_.get(); }
  IStaticMethod* ProcessAudioSource() const { return processAudioSource_.get(); }
  IStaticMethod* ProcessServerTime() const { return processServerTime_.get(); }
  IStaticMethod* ProcessOpenExplainPanel() const { return processOpenExplainPanel_.get(); }

 protected:
  void Created() override;

  // The hooks are written only by the module load (and by entrances that supply their own hooks).
  void SetProcessNetMessage(std::unique_ptr<IStaticMethod> hook) { processNetMessage_ = std::move(hook); }
  void SetProcessAudioSource(std::unique_ptr<IStaticMethod> hook) { processAudioSource_ = std::move(hook); }
  void SetProcessServerTime(std::unique_ptr<IStaticMethod> hook) { processServerTime_ = std::move(hook); }
  void SetProcessOpenExplainPanel(std::unique_ptr<IStaticMethod> hook) {
    processOpenExplainPanel_ = std::move(hook);
  }

 private:
  static inline Handle<ILEntrance> mInstance;
  std::unique_ptr<IStaticMethod> processNetMessage_;
  std::unique_ptr<IStaticMethod> processAudioSource_;
  std::unique_ptr<IStaticMethod> processServerTime_;
  std::unique_ptr<IStaticMethod> processOpenExplainPanel_;
};
