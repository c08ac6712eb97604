/*
 * Implements three commands as functions that take the argument list and return the exit status: 2
 * for a usage error, found before any file is touched, 1 for a failure and 0 for success. keygen
 * writes the PEM private key that pack-module later reads to sign a module; lua-api stands apart
 * and needs no key. Results reach the disk through FileIo::WriteFileAtomically and messages go to
 * stderr. The functions at the end pair each handler with its name, summary and help text.
 */
#include "tools/ModuleCommands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/core/FileIo.h"
#include "platform/script/LuaApiDump.h"
#include "platform/script/ModuleSignature.h"
#include "script/bindings/BindingTable.h"

namespace {

int Keygen(const std::vector<std::string>& given) {
  std::vector<std::string> args;
  bool force = false;
  // Options and file names may come in any order. An argument starting with "--" is never taken as
  // a file name, so such a file has to be given with a folder in front, as in "./--key".
  for (const std::string& arg : given) {
    if (arg == "--force") {
      force = true;
    } else if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr, "shell-tool keygen: unknown option '%s' (see --help)\n", arg.c_str());
      return 2;
    } else {
      args.push_back(arg);
    }
  }
  if (args.size() != 2) {
    std::fprintf(stderr, "shell-tool keygen: name the private and the public key file (see --help)\n");
    return 2;
  }
  // A replaced key pair locks out every shell shipped with the old public key: never by accident.
  for (const std::string& path : args) {
    std::error_code ec;
    // symlink_status looks at the link itself, so even a link whose target is gone counts as
    // existing. Both paths are checked before a key is generated: an existing public file also
    // keeps the private one from being written.
    if (!force && std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
      std::fprintf(stderr,
                   "shell-tool keygen: '%s' exists; shells shipped with the old public key would reject what the new "
                   "key signs (give --force to replace it)\n",
                   path.c_str());
      return 1;
    }
  }
  const ModuleSignature::KeyPair keys = ModuleSignature::Generate();
  // Mode 0600 leaves the private key to its owner; the public one below gets 0644 because others
  // need to read it.
  if (!FileIo::WriteFileAtomically(args[0], keys.privatePem, 0600)) {
    std::fprintf(stderr, "shell-tool keygen: cannot write '%s': %s\n", args[0].c_str(), std::strerror(errno));
    return 1;
  }
  if (!FileIo::WriteFileAtomically(args[1], keys.publicPem, 0644)) {
    std::fprintf(stderr, "shell-tool keygen: cannot write '%s': %s\n", args[1].c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("keygen: private key %s (keep it secret), public key %s (the shell's --module-key or --content-key)\n",
              args[0].c_str(), args[1].c_str());
  return 0;
}

int PackModule(const std::vector<std::string>& args) {
  std::vector<std::string> operands;
  std::string keyFile;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A "--key" at the very end has no value, fails this test and is reported by the next branch
    // as an unknown option. When it is given twice, the last one counts.
    if (args[i] == "--key" && i + 1 < args.size()) {
      keyFile = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      std::fprintf(stderr, "shell-tool pack-module: unknown option '%s' (see --help)\n", args[i].c_str());
      return 2;
    } else {
      operands.push_back(args[i]);
    }
  }
  if (operands.size() != 2 || keyFile.empty()) {
    std::fprintf(stderr, "shell-tool pack-module: usage: shell-tool pack-module SRC OUT --key KEY\n");
    return 2;
  }
  const std::optional<std::string> source = FileIo::ReadFile(operands[0]);
  if (!source) {
    // errno still belongs to the failed read here; a call put in between could change it and make
    // the message wrong.
    std::fprintf(stderr, "shell-tool pack-module: cannot read '%s': %s\n", operands[0].c_str(), std::strerror(errno));
    return 1;
  }
  const std::optional<std::string> pem = FileIo::ReadFile(keyFile);
  if (!pem) {
    std::fprintf(stderr, "shell-tool pack-module: cannot read the key '%s': %s\n", keyFile.c_str(), std::strerror(errno));
    return 1;
  }
  std::vector<std::uint8_t> body(source->begin(), source->end());
  // The fix-up raises the third byte, so a body of one or two bytes has nothing to apply it to.
  if (body.size() < 3) {
    std::fprintf(stderr, "shell-tool pack-module: '%s' has fewer than three bytes\n", operands[0].c_str());
    return 1;
  }
  // Changes body in place and has to come before Pack, so that the signature covers the bytes as
  // they are stored, not those of SRC.
  ApplyModuleFixup(body);
  std::vector<std::uint8_t> packed;
  // An exception from Pack ends the command with status 1 before the output folder or file is
  // made.
  try {
    packed = ModuleSignature::Pack(body, *pem);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shell-tool pack-module: %s\n", e.what());
    return 1;
  }
  // The content folder the module goes in (SRC/FixData/) is made when missing.
  const std::filesystem::path parent = std::filesystem::path(operands[1]).parent_path();
  std::error_code madeError;
  // A bare file name such as "module.bin" has an empty parent path: there is nothing to make, and
  // madeError stays clear. A folder that exists already is no error either.
  if (!parent.empty()) std::filesystem::create_directories(parent, madeError);
  if (madeError) {
    std::fprintf(stderr, "shell-tool pack-module: cannot make the folder '%s': %s\n", parent.c_str(),
                 madeError.message().c_str());
    return 1;
  }
  if (!FileIo::WriteFileAtomically(operands[1], std::string(packed.begin(), packed.end()), 0644)) {
    std::fprintf(stderr, "shell-tool pack-module: cannot write '%s': %s\n", operands[1].c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("pack-module: %s -> %s (%zu bytes, signed)\n", operands[0].c_str(), operands[1].c_str(), packed.size());
  return 0;
}

int LuaApi(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "shell-tool lua-api: name the output file (see --help)\n");
    return 2;
  }
  // Keep this ahead of GenerateLuaApi: that call is handed no table, so the bindings have to be
  // registered by then.
  RegisterBindingTable();
  if (!FileIo::WriteFileAtomically(args[0], GenerateLuaApi(), 0644)) {
    std::fprintf(stderr, "shell-tool lua-api: cannot write '%s'\n", args[0].c_str());
    return 1;
  }
  return 0;
}
}  // namespace

// The statuses in the help text are those Keygen returns, and the rule about existing files is its
// --force check; change them together.
ToolCommand KeygenCommand() {
  return {"keygen", "make an Ed25519 key pair for signing script modules or content catalogs",
          "usage: shell-tool keygen PRIVATE PUBLIC [--force]\n"
          "Writes a new Ed25519 key pair as PEM: PRIVATE (mode 0600, for pack-module --key or\n"
          "build-content --sign) and PUBLIC (for the shell's --module-key or --content-key). An existing\n"
          "PRIVATE or PUBLIC is kept and the command fails unless --force is given: shells shipped with\n"
          "the old public key reject what a new key signs. Exit status: 0 written, 1 failed (or a file\n"
          "exists), 2 usage error.\n",
          &Keygen};
}

// The help text gives the steps in the order PackModule takes them: fix-up, signature, then
// writing.
ToolCommand PackModuleCommand() {
  return {"pack-module", "fix up and sign a script module for the asset \"FixData\"",
          "usage: shell-tool pack-module SRC OUT --key KEY\n"
          "Raises the third byte of SRC by the module fix-up offset, signs the result with the Ed25519\n"
          "private key KEY and writes body, signature and trailer to OUT. Put OUT in a content folder\n"
          "named FixData (missing folders are made). Exit status: 0 written, 1 failed, 2 usage error.\n",
          &PackModule};
}

// LuaApi returns the same 0, 1 and 2 as the other handlers, though this help text does not list
// them.
ToolCommand LuaApiCommand() {
  return {"lua-api", "write the script-facing API as Lua language-server annotations",
          "usage: shell-tool lua-api OUT\n"
          "Writes every host class, value type, enumeration and static class that script code sees,\n"
          "with its members, as ---@class / ---@field / function annotations for an editor.\n",
          &LuaApi};
}
