#pragma once
// Helpers shared by the script host suites: a domain with the VM's own bindings, and running
// snippets of Lua that leave results in globals.
#include <lauxlib.h>
#include <lua.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/script/ScriptDomain.h"
#include "platform/script/VmBindings.h"

inline std::shared_ptr<ScriptDomain> NewDomain() {
  RegisterVmBindings();
  auto domain = ScriptDomain::Create();
  domain->InstallBindings();
  return domain;
}

// Runs `code` and returns the global `result` as text (nil → "nil").
inline std::string Eval(ScriptDomain& domain, const std::string& code) {
  domain.LoadModule(code, "test");
  lua_State* L = domain.State();
  lua_getglobal(L, "result");
  std::string text = luaL_tolstring(L, -1, nullptr);
  lua_pop(L, 2);
  return text;
}

// The message of the script error `code` raises, or "no error".
inline std::string ErrorOf(ScriptDomain& domain, const std::string& code) {
  try {
    domain.LoadModule(code, "test");
  } catch (const ScriptError& e) {
    return e.Message();
  }
  return "no error";
}

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/core/Log.h"
#include "platform/script/ModuleSignature.h"

// Every log line written while it exists, as "level: text".
class LogCapture {
 public:
  LogCapture() : handler_([this](const std::string& text, const std::string&, LogType type) {
    lines_.push_back(Log::LevelName(type) + ": " + text);
  }) {
    Log::Hook().Add(handler_);
  }
  ~LogCapture() { Log::Hook().Remove(handler_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<std::string>& Lines() const { return lines_; }
  int CountOf(const std::string& line) const {
    int n = 0;
    for (const std::string& l : lines_) n += l == line ? 1 : 0;
    return n;
  }
  bool Contains(const std::string& fragment) const {
    for (const std::string& l : lines_) {
      if (l.find(fragment) != std::string::npos) return true;
    }
    return false;
  }

 private:
  Log::Handler handler_;
  std::vector<std::string> lines_;
};

// One key pair for the whole test program (generating one costs little, but keys are shared so
// tampering tests can mix them).
inline const ModuleSignature::KeyPair& TestKeys() {
  static const ModuleSignature::KeyPair keys = ModuleSignature::Generate();
  return keys;
}

inline std::string WriteTempFile(const std::string& name, const std::string& bytes) {
  const auto path = std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + name);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// A module as the packer ships it: fix-up applied, then signed.
inline std::string PackModule(const std::string& source, const std::string& privatePem = TestKeys().privatePem) {
  std::vector<std::uint8_t> body(source.begin(), source.end());
  if (body.size() >= 3) ApplyModuleFixup(body);
  const std::vector<std::uint8_t> packed = ModuleSignature::Pack(body, privatePem);
  return std::string(packed.begin(), packed.end());
}
