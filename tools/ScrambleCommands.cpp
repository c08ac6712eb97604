/*
 * Runs the configuration scrambler in either direction as a filter from files or standard input to
 * standard output. Run sorts the arguments into inputs and signing keys, tries the keys, then
 * takes one input at a time through reading, optional signing, the cipher character check,
 * conversion and writing. Signing comes before scrambling, so the signature is scrambled along
 * with the list. Usage errors give status 2, other failures 1. Two small wrappers fix the
 * direction for the command entries at the end.
 */
#include "tools/ScrambleCommands.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "flow/Encryption.h"
#include "flow/VersionListSignature.h"
#include "platform/assets/SigningKeys.h"
#include "platform/crypto/CryptoError.h"
#include "platform/core/Errors.h"
#include "platform/core/FileIo.h"
#include "platform/core/Result.h"
#include "platform/core/TextUnits.h"
#include "tools/CipherCharacters.h"

namespace {

// Only the path decides where the data comes from: a file that is really called "stdin" has a path
// of its own and is read as a file.
struct Input {
  std::string name;  // as shown in messages
  std::string path;  // empty: standard input
};

// Reads the whole input into memory; a failure carries the system's text for errno, which is taken
// before another call can change it. Run uses it for key files as well as for inputs.
Result<std::string> ReadInput(const Input& input) {
  std::optional<std::string> data = input.path.empty() ? FileIo::ReadAll(STDIN_FILENO) : FileIo::ReadFile(input.path);
  if (!data) return Failure{std::strerror(errno)};
  return std::move(*data);
}

enum class Direction { kScramble, kUnscramble };

int Run(Direction direction, const std::vector<std::string>& args) {
  const char* const command = direction == Direction::kScramble ? "scramble" : "unscramble";
  std::vector<Input> inputs;
  std::vector<std::string> keyFiles;  // --sign: the version list's signing keys
  bool operandsOnly = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only the first "--" is swallowed. After it, names such as "-x" or a second "--" are files,
    // but a lone "-" still means standard input.
    if (!operandsOnly && arg == "--") {
      operandsOnly = true;
    } else if (!operandsOnly && direction == Direction::kScramble && (arg == "--sign" || arg.rfind("--sign=", 0) == 0)) {
      if (arg == "--sign" && i + 1 == args.size()) {
        std::fprintf(stderr, "shell-tool %s: option '--sign' needs a value (see shell-tool %s --help)\n", command, command);
        return 2;
      }
      // The separate form moves i past the value so that it is not read again as a FILE; in the
      // joined form the value starts after the seven characters of "--sign=".
      keyFiles.push_back(arg == "--sign" ? args[++i] : arg.substr(7));
    } else if (arg == "-") {
      inputs.push_back({"stdin", ""});
    } else if (!operandsOnly && arg.size() > 1 && arg[0] == '-') {
      // When unscrambling, --sign ends up here too, because the branch above is for scrambling
      // only.
      std::fprintf(stderr, "shell-tool %s: unknown option '%s' (see shell-tool %s --help)\n",
                   command, arg.c_str(), command);
      return 2;
    } else {
      inputs.push_back({arg, arg});
    }
  }
  // Also holds when only options were given: "scramble --sign KEY" signs and scrambles standard
  // input.
  if (inputs.empty()) inputs.push_back({"stdin", ""});
  // The keys are read first: nothing is written when one cannot sign.
  std::vector<std::string> keys;
  for (const std::string& file : keyFiles) {
    const Result<std::string> key = ReadInput({file, file});
    if (!key) {
      std::fprintf(stderr, "shell-tool %s: the signing key %s: %s\n", command, file.c_str(), key.error().c_str());
      return 1;
    }
    // A trial signature whose result is dropped. Only a CryptoError matters: it ends the command
    // with the name of the key file before any input is read.
    try {
      (void)SigningKeys::Sign("", {key.value()});
    } catch (const CryptoError& e) {
      std::fprintf(stderr, "shell-tool %s: the signing key %s: %s\n", command, file.c_str(), e.what());
      return 1;
    }
    keys.push_back(key.value());
  }

  // Like cat: a bad input is reported and skipped, the others are still written, the status is 1.
  int status = 0;
  for (const Input& input : inputs) {
    const Result<std::string> text = ReadInput(input);
    if (!text) {
      std::fprintf(stderr, "shell-tool %s: %s: %s\n", command, input.name.c_str(), text.error().c_str());
      status = 1;
      continue;
    }
    std::string output;
    try {
      if (direction == Direction::kScramble) {
        std::string plain = text.value();
        // Without keys the text goes on unchanged. An input that cannot be signed is skipped as a
        // whole and never written unsigned.
        if (!keys.empty()) {
          Result<std::string> signedText = VersionListSignature::Sign(plain, keys);
          if (!signedText) {
            std::fprintf(stderr, "shell-tool %s: %s: %s\n", command, input.name.c_str(), signedText.error().c_str());
            status = 1;
            continue;
          }
          plain = std::move(signedText).value();
        }
        // Checks the text after signing, exactly as it will be scrambled. One cipher character is
        // enough to refuse the input, since unscrambling could not tell it from one the scrambler
        // wrote.
        if (const auto found = FindCipherCharacter(plain)) {
          std::fprintf(stderr,
                       "shell-tool %s: %s: character U+%04X at byte %zu is one the scrambler writes for '%c'; "
                       "it would read back as '%c', so this text cannot be scrambled\n",
                       command, input.name.c_str(), static_cast<unsigned>(found->unit), found->byte, found->plain,
                       found->plain);
          status = 1;
          continue;
        }
        output = Encryption::EncrypConfig(plain);
      } else {
        output = Encryption::DeEncrypConfig(text.value());
      }
    } catch (const FormatError& e) {
      // A FormatError from any step in the block costs only this input; output has not been
      // written yet.
      std::fprintf(stderr, "shell-tool %s: %s: %s\n", command, input.name.c_str(), e.what());
      status = 1;
      continue;
    }
    // Reached only with a fully converted text, so a refused input leaves no partial output
    // behind. A write error ends the run at once, because the remaining inputs would go to the
    // same descriptor.
    if (!FileIo::WriteAll(STDOUT_FILENO, output)) {
      std::fprintf(stderr, "shell-tool %s: write error: %s\n", command, std::strerror(errno));
      return 1;
    }
  }
  return status;
}

// A command handler gets nothing but its arguments, so each direction needs a function of its own.
int RunScramble(const std::vector<std::string>& args) { return Run(Direction::kScramble, args); }
int RunUnscramble(const std::vector<std::string>& args) {
  return Run(Direction::kUnscramble, args);
}

}  // namespace

// As the cipher characters are picked at random, two runs over the same file can give different
// bytes; compare the unscrambled texts instead.
ToolCommand ScrambleCommand() {
  return {"scramble", "scramble the client configuration or the version list",
          "usage: shell-tool scramble [--sign KEY]... [FILE...]\n"
          "\n"
          "Writes each FILE (standard input when none is given or for \"-\") to standard output\n"
          "with every letter, digit and { [ } ] _ \" : , . / replaced by one of its cipher\n"
          "characters, picked at random; all other bytes are copied. Outputs are concatenated\n"
          "in order. Example: shell-tool scramble plain.json > CClientInfo.json\n"
          "\n"
          "A FILE that is not valid UTF-8, or that already contains a cipher character (it would\n"
          "not unscramble to the same text), is reported and nothing is written for it; the\n"
          "other FILEs are still written and the exit status is 1.\n"
          "\n"
          "  --sign KEY  signs each FILE, a version list, with the Ed25519 private key KEY\n"
          "              (shell-tool keygen) before scrambling it: the signature goes in as the\n"
          "              object's first member, \"ListSignature\". Shells given the public key\n"
          "              (--version-list-key) use only a list whose signature verifies. Given\n"
          "              twice (while keys rotate), signs with both.\n",
          RunScramble};
}

// Only characters are replaced: a "ListSignature" member added by scramble --sign stays in the
// text, and this command does not verify it.
ToolCommand UnscrambleCommand() {
  return {"unscramble", "turn a scrambled configuration or version list back into plain text",
          "usage: shell-tool unscramble [FILE...]\n"
          "\n"
          "Writes each FILE (standard input when none is given or for \"-\") to standard output\n"
          "with every cipher character replaced by its plain character; all other bytes are\n"
          "copied. Outputs are concatenated in order.\n"
          "\n"
          "A FILE that is not valid UTF-8 is reported and nothing is written for it; the other\n"
          "FILEs are still written and the exit status is 1.\n",
          RunUnscramble};
}
