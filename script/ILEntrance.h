#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/AsyncOperationHandle.h"
#include "platform/core/Component.h"
#include "platform/core/EntranceHooks.h"
#include "platform/core/Handle.h"
#include "platform/core/IStaticMethod.h"
#include "platform/core/Value.h"

class ScriptDomain;

// The component that brings the script module to life in the game scene and holds its four entry
// hooks, which the classes below the script host reach as EntranceHooks::Current(). The hooks are
// none until the module has loaded; callers check before running one.
//
// Start: mark the object to survive scene changes, load the asset "FixData" as bytes; when it
// arrives: verify the signature (--module-key), undo the fix-up of the third byte, load the module
// into a fresh domain, register redirections, adapters and the binding table, make the hooks and
// call GameEntrance.Initialize. Nothing on that path catches: a failure leaves the completion.
class ILEntrance : public Component, public EntranceHooks {
  SHELL_OBJECT_TYPE(ILEntrance)

 public:
  static constexpr const char* MODULE_KEY = "FixData";
  static constexpr const char* ENTRY_TYPE = "GameEntrance";

  // The entrance created last; missing before any was created.
  static ILEntrance* Instance() { return mInstance.get(); }

  IStaticMethod* ProcessNetMessage() const override { return processNetMessage_.get(); }
  IStaticMethod* ProcessAudioSource() const override { return processAudioSource_.get(); }
  IStaticMethod* ProcessServerTime() const override { return processServerTime_.get(); }
  IStaticMethod* ProcessOpenExplainPanel() const override { return processOpenExplainPanel_.get(); }

  // The loaded domain, or nullptr before the load.
  const std::shared_ptr<ScriptDomain>& Domain() const { return domain_; }
  // Whether GameEntrance.Initialize has been called and returned.
  bool Initialized() const { return initialized_; }

  // Host-method redirections of the domain: the JSON mapper's, then the scene object's component
  // operations in table order.
  static void SetupRedirections(ScriptDomain& domain);
  // The whole host API in its fixed order: redirections, then the adapters, binders and delegate
  // rows, then the binding table. Earlier registrations win for the same host method.
  static void RegisterHostApi(ScriptDomain& domain);

  // Where the module comes from in this process. By default the asset "FixData", signed. A file
  // named by its author (shell run-module) replaces it: Lua text, unsigned and without the
  // fix-up, unless it ends in the packed module's trailer (then it is verified like the asset).
  static void UseModuleFile(std::string path);
  // Script code of entrances started from now on is stopped at this point in time.
  static void SetScriptDeadline(std::optional<std::chrono::steady_clock::time_point> deadline, double seconds);

  // Runs the load path on module bytes as they came from the asset service (signed unless
  // `trusted`), for the completion handler and for run-module.
  void LoadModuleBytes(std::vector<std::uint8_t> bytes, bool trusted, bool fixup, const std::string& chunkName);

  // Warnings about the entry class for authors: hook names declared with `self` or with another
  // parameter count.
  std::vector<std::string> EntryContractWarnings() const;

 protected:
  void Created() override;
  void Started() override;

  // The hooks are written only by the module load (and by entrances that supply their own hooks).
  void SetProcessNetMessage(std::unique_ptr<IStaticMethod> hook) { processNetMessage_ = std::move(hook); }
  void SetProcessAudioSource(std::unique_ptr<IStaticMethod> hook) { processAudioSource_ = std::move(hook); }
  void SetProcessServerTime(std::unique_ptr<IStaticMethod> hook) { processServerTime_ = std::move(hook); }
  void SetProcessOpenExplainPanel(std::unique_ptr<IStaticMethod> hook) {
    processOpenExplainPanel_ = std::move(hook);
  }

 private:
  void OnScriptModuleLoaded(const AsyncOperationHandle<Bytes>& handle);
  static void RegisterScriptBindings(ScriptDomain& domain);
  void LoadFromFile(const std::string& path);

  static inline Handle<ILEntrance> mInstance;
  static inline std::string moduleFile_;
  static inline std::optional<std::chrono::steady_clock::time_point> deadline_;
  static inline double deadlineSeconds_ = 0;
  std::shared_ptr<ScriptDomain> domain_;  // never released: the hooks and script objects live in it
  bool initialized_ = false;
  std::unique_ptr<IStaticMethod> processNetMessage_;
  std::unique_ptr<IStaticMethod> processAudioSource_;
  std::unique_ptr<IStaticMethod> processServerTime_;
  std::unique_ptr<IStaticMethod> processOpenExplainPanel_;
};
