#include "script/ILEntrance.h"

#include <lua.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/assets/Assets.h"
#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "script/ScriptSettings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/script/ModuleSignature.h"
#include "platform/script/ScriptDomain.h"
#include "script/ILStaticMethod.h"
#include "script/bindings/BindingTable.h"

const TypeInfo& ILEntrance::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance().Define<ILEntrance, Component>("ILEntrance").Done();
  return type;
}

void ILEntrance::Created() {
  mInstance = Handle<ILEntrance>(this);
  // The connection and the widgets find the hooks through the interface below them.
  EntranceHooks::SetFinder([]() -> EntranceHooks* { return Instance(); });
}

void ILEntrance::UseModuleFile(std::string path) { moduleFile_ = std::move(path); }

void ILEntrance::SetScriptDeadline(std::optional<std::chrono::steady_clock::time_point> deadline, double seconds) {
  deadline_ = deadline;
  deadlineSeconds_ = seconds;
}

void ILEntrance::Started() {
  sceneObject().MarkSurviveSceneChange();
  // An entrance that was given its hooks already (a test double of another subsystem) loads no module.
  if (processNetMessage_ || processAudioSource_ || processServerTime_ || processOpenExplainPanel_) return;
  if (!moduleFile_.empty()) {
    LoadFromFile(moduleFile_);
    return;
  }
  AsyncOperationHandle<Bytes> handle = Assets::LoadBytesAsync(MODULE_KEY);
  if (!handle.IsValid()) return;
  Handle<ILEntrance> self(this);
  handle.Completed([self](const AsyncOperationHandle<Bytes>& done) {
    if (ILEntrance* entrance = self.get()) entrance->OnScriptModuleLoaded(done);
  });
}

void ILEntrance::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the script module file '" + path + "'");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A packed module is known by its trailer, whatever the file is called; anything else is Lua
  // text and runs unsigned, without the fix-up. A packed one runs only once its signature checks.
  const bool packed = bytes.size() >= MODULE_SIGNATURE_TRAILER.size() &&
                      std::equal(MODULE_SIGNATURE_TRAILER.begin(), MODULE_SIGNATURE_TRAILER.end(),
                                 bytes.end() - static_cast<std::ptrdiff_t>(MODULE_SIGNATURE_TRAILER.size()));
  const std::string& key = ScriptSettings().Get("module-key");
  if (packed && !key.empty()) {
    LoadModuleBytes(std::move(bytes), false, true, path);
  } else if (packed) {
    Log::Error("script module rejected: '" + path + "' is a packed (signed) module: give its public key with --module-key");
  } else {
    LoadModuleBytes(std::move(bytes), true, false, path);
  }
}

void ILEntrance::OnScriptModuleLoaded(const AsyncOperationHandle<Bytes>& handle) {
  if (!handle.IsDone() || handle.Status() == AsyncOperationStatus::Failed) {
    const std::string why = handle.OperationException();
    handle.Release();
    Log::Error("AAAA加载资源异常======");
    // The fixed line says only that it failed; operators need the reason.
    if (!why.empty()) Log::Warning("the script module '" + std::string(MODULE_KEY) + "' did not load: " + why);
    return;
  }
  const Bytes& asset = handle.Result();
  if (asset.data.empty()) {
    Log::Error("BBB加载资源异常========");
    return;
  }
  std::vector<std::uint8_t> bytes = asset.data;  // the entrance's own copy
  handle.Release();
  LoadModuleBytes(std::move(bytes), false, true, MODULE_KEY);
}

void ILEntrance::LoadModuleBytes(std::vector<std::uint8_t> bytes, bool trusted, bool fixup,
                                 const std::string& chunkName) {
  if (!trusted) {
    // Downloaded code runs only with a good signature; a module that fails is a failed load.
    const std::string& keyFile = ScriptSettings().Get("module-key");
    try {
      if (keyFile.empty()) throw ModuleRejected("no module key is set (--module-key)");
      std::ifstream in(keyFile, std::ios::binary);
      if (!in) throw ModuleRejected("cannot read the module key file '" + keyFile + "'");
      const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      bytes = ModuleSignature::Verify(bytes, pem);
    } catch (const ModuleRejected& e) {
      Log::Error(std::string("script module rejected: ") + e.what());
      return;
    }
  }
  if (fixup) UndoModuleFixup(bytes);
  auto domain = ScriptDomain::Create();
  if (deadline_) domain->SetDeadline(deadline_, deadlineSeconds_);
  domain->SetCallLimit(ScriptSettings().GetSeconds("script-call-limit"));
  domain->SetMemoryLimit(static_cast<std::size_t>(ScriptSettings().GetInteger("script-memory-limit", 0, std::int64_t{1} << 48)));
  // The module is compiled first (precompiled chunks only from a verified module), the host API
  // registered, and then the module's own top-level code runs, so that it sees the host classes.
  // A module that does not compile leaves the entrance without a domain: it did not load.
  ScriptMethod chunk = domain->CompileModule(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), chunkName, !trusted);
  domain_ = std::move(domain);
  RegisterHostApi(*domain_);
  domain_->Invoke(chunk, {});
  // Each hook is stored as soon as it exists; a missing entry type stops at the first.
  processNetMessage_ = std::make_unique<ILStaticMethod>(domain_, ENTRY_TYPE, "ProcessNetwork", 1);
  processAudioSource_ = std::make_unique<ILStaticMethod>(domain_, ENTRY_TYPE, "ProcessAudioSource", 1);
  processServerTime_ = std::make_unique<ILStaticMethod>(domain_, ENTRY_TYPE, "ProcessServerTime", 1);
  processOpenExplainPanel_ = std::make_unique<ILStaticMethod>(domain_, ENTRY_TYPE, "OpenExplainPanel", 1);
  if (const ScriptType* entry = domain_->FindType(ENTRY_TYPE)) {
    if (ScriptMethod initialize = domain_->FindMethod(*entry, "Initialize", 0)) {
      domain_->Invoke(initialize, {});
      initialized_ = true;
      Log::Info("GameEntrance.Initialize done");
    }
  }
}

std::vector<std::string> ILEntrance::EntryContractWarnings() const {
  std::vector<std::string> warnings;
  if (!domain_) return warnings;
  const ScriptType* entry = domain_->FindType(ENTRY_TYPE);
  if (entry == nullptr) return warnings;
  lua_State* L = domain_->Stack();
  const struct {
    const char* name;
    int count;
  } hooks[] = {{"Initialize", 0}, {"ProcessNetwork", 1}, {"ProcessAudioSource", 1}, {"ProcessServerTime", 1},
               {"OpenExplainPanel", 1}};
  lua_rawgeti(L, LUA_REGISTRYINDEX, entry->ref);
  for (const auto& hook : hooks) {
    lua_getfield(L, -1, hook.name);
    if (lua_isfunction(L, -1)) {
      bool withSelf = false;
      const int count = ScriptDomain::ParameterCount(L, -1, &withSelf);
      if (withSelf) {
        warnings.push_back(std::string("GameEntrance.") + hook.name +
                           " is declared with self (use GameEntrance." + hook.name + ", it is called without an instance)");
      } else if (count != hook.count) {
        warnings.push_back(std::string("GameEntrance.") + hook.name + " takes " + std::to_string(count) +
                           " parameters; the shell calls it with " + std::to_string(hook.count));
      }
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return warnings;
}
