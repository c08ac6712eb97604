/*
 * Holds the declared settings and looks up each value in a fixed order: command-line option,
 * environment variable, declared default. Parse checks the arguments against the specs and stores
 * them through Set, Get returns the raw text, and the typed getters convert it or throw a
 * SettingsError that names the setting and its source. CheckAll applies these conversions to the
 * declared settings by kind. A mutex guards the shared state, and code that holds it calls
 * FindSpecLocked, because FindSpec would take it again.
 */
#include "platform/core/Settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/core/FileIo.h"

namespace {

// The core's own settings: the settings' help and the log, time and frame pacing of the engine.
// Every other layer declares its settings in a list of its own (net/NetSettings.h, ...), and the
// app declares those lists into Current() at start-up; docs/settings.md lists every row.
const std::vector<SettingSpec> CORE_SPECS = {
    {"help", "", "print this help and exit", true},
    {"json-log", "", "print log lines as JSON, one object a line", true},
    {"max-frame-time", "0.1", "frame-length cap in seconds, so a stall does not advance game time by more", false,
     SettingKind::Seconds()},
    {"frame-rate", "60", "frames per second the app aims for; 0 = unthrottled", false, SettingKind::Number("N")},
};

// Changes ASCII letters only, so the result does not depend on the locale and other bytes pass
// through.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return text;
}

// The narrow alphabet keeps other code simple. Without '=' in names, Parse can split at the first
// one, and without '_' two names cannot share a variable, as a-b and a_b would with SHELL_A_B.
bool ValidName(const std::string& name) {
  if (name.empty() || name.front() == '-') return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// The second character is read only after the first proved to be a dash, so an empty argument is
// not read past its end. A single dash, as in -5, does not make an option.
bool StartsWithDashes(const char* arg) { return arg[0] == '-' && arg[1] == '-'; }

// Digits with at most one decimal point and at least one digit: no sign, exponent or spaces.
bool IsPlainDecimal(const std::string& text) {
  bool digit = false;
  bool point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // Refuses an empty text and a lone point, while 5. and .5 both pass.
  return digit;
}

// Sets `on` and returns true when the text is one of the accepted flag spellings.
bool ReadFlag(const std::string& text, bool& on) {
  const std::string value = Lower(text);
  if (value == "1" || value == "true" || value == "yes" || value == "on") {
    on = true;
    return true;
  }
  // Empty text means off, so --json-log= and a variable set to nothing both switch the flag off.
  // For unknown text `on` is left untouched.
  if (value.empty() || value == "0" || value == "false" || value == "no" || value == "off") {
    on = false;
    return true;
  }
  return false;
}

std::optional<double> ReadDecimal(const std::string& value) {
  double number = 0;
  // Tested first because from_chars alone would accept a minus sign and words such as inf.
  if (!IsPlainDecimal(value)) return std::nullopt;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number, std::chars_format::fixed);
  // Digits that exceed the range of a double end here as an error.
  if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(number)) return std::nullopt;
  return number;
}

bool IsWebAddress(const std::string& value) {
  const std::string lower = Lower(value.substr(0, 8));
  const std::size_t scheme = lower.rfind("http://", 0) == 0 ? 7 : lower.rfind("https://", 0) == 0 ? 8 : 0;
  return scheme != 0 && value.size() > scheme && value.find_first_of(" \t\r\n") == std::string::npos;
}

}  // namespace

Settings::Settings() : Settings(CORE_SPECS) {}

Settings::Settings(std::vector<SettingSpec> specs) {
  for (std::size_t i = 0; i < specs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      // Declare passes over names it already knows, so a repeat inside one list would go unnoticed
      // if it were not caught here.
      if (specs[j].name == specs[i].name) throw std::logic_error("setting '" + specs[i].name + "' is declared twice");
    }
  }
  Declare(specs);
}

const std::vector<SettingSpec>& Settings::CoreSpecs() { return CORE_SPECS; }

void Settings::Declare(const std::vector<SettingSpec>& specs) {
  MutexLock lock(mutex_);
  // Checked whole before anything is added, so a refused list changes nothing.
  for (const SettingSpec& spec : specs) {
    if (!ValidName(spec.name)) throw std::logic_error("setting name '" + spec.name + "' is not of the form lower-case-words");
    // The same list may be declared again: identical entries are skipped below, and one that
    // differs in default, help, flag or kind is refused.
    const SettingSpec* known = FindSpecLocked(spec.name);
    if (known != nullptr && (known->defaultValue != spec.defaultValue || known->help != spec.help ||
                             known->isFlag != spec.isFlag || known->kind != spec.kind)) {
      throw std::logic_error("setting '" + spec.name + "' is declared twice");
    }
  }
  for (const SettingSpec& spec : specs) {
    if (FindSpecLocked(spec.name) == nullptr) specs_.push_back(spec);
  }
}

std::vector<SettingSpec> Settings::Specs() const {
  MutexLock lock(mutex_);
  // A copy, so that CheckAll and Help can loop over it without the lock while they call methods
  // that take it.
  return {specs_.begin(), specs_.end()};
}

std::vector<std::string> Settings::Parse(int argc, const char* const* argv) {
  std::vector<std::string> positional;
  // Collected first and stored only once the whole command line is accepted, so a bad option
  // leaves the earlier ones unset too.
  std::vector<std::pair<std::string, std::string>> parsed;
  bool optionsEnded = false;
  // Starts at 1 because argv[0] is the program's name.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || !StartsWithDashes(argv[i])) {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    // In --frame-rate=30 the '=' is at index 12, so the name is the 10 characters from index 2.
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    // Only the name goes into messages: the value may be a secret given to a mistyped option.
    const SettingSpec* spec = FindSpec(name);
    if (spec == nullptr) throw SettingsError("unknown option '--" + name + "' (see --help)");
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (spec->isFlag) {
      value = "1";
    } else if (i + 1 < argc && !StartsWithDashes(argv[i + 1])) {
      value = argv[++i];
    } else {
      throw SettingsError("option '--" + name + "' needs a value");
    }
    parsed.emplace_back(name, std::move(value));
  }
  // Stored in order, so the last use of a repeated option wins.
  for (const auto& [name, value] : parsed) Set(name, value);
  return positional;
}

void Settings::Set(const std::string& name, const std::string& value) {
  // Called for its exception on an undeclared name, and before the lock because it takes the mutex
  // itself.
  Spec(name);
  MutexLock lock(mutex_);
  // options_ points at text held in values_, which is only added to. A reference that Get returned
  // earlier therefore keeps its old text after the option changes.
  options_[name] = &*values_.insert(value).first;
}

const std::string& Settings::Get(const std::string& name) const {
  const SettingSpec& spec = Spec(name);
  MutexLock lock(mutex_);
  if (auto it = options_.find(name); it != options_.end()) return *it->second;
  // The environment is read on each call, and its text is copied because getenv's buffer may
  // change later. A variable set to nothing still counts as set and hides the default.
  if (const char* env = std::getenv(EnvironmentName(name).c_str())) return *values_.insert(env).first;
  return spec.defaultValue;
}

bool Settings::GetFlag(const std::string& name) const {
  bool on = false;
  if (ReadFlag(Get(name), on)) return on;
  throw SettingsError(Described(name) + " must be on or off (1/0, true/false, yes/no, on/off), not " +
                      Shown(name, Get(name)));
}

double Settings::GetSeconds(const std::string& name) const {
  const std::string& value = Get(name);
  if (const std::optional<double> seconds = ReadDecimal(value)) return *seconds;
  throw SettingsError(Described(name) + " must be a non-negative number of seconds such as 10 or 0.5, not " +
                      Shown(name, value));
}

double Settings::GetNumber(const std::string& name) const {
  const std::string& value = Get(name);
  if (const std::optional<double> number = ReadDecimal(value)) return *number;
  throw SettingsError(Described(name) + " must be a non-negative number such as 60 or 29.97, not " + Shown(name, value));
}

std::int64_t Settings::GetInteger(const std::string& name, std::int64_t min, std::int64_t max) const {
  const std::string& value = Get(name);
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // The sign is judged on the text, because -0 parses to 0 and would pass a range that starts at
  // 0.
  const bool plain = !value.empty() && (value.front() != '-' || min < 0) && value.front() != '+';
  // Comparing `end` refuses trailing text such as 12ms, and a number too large for 64 bits arrives
  // as an error.
  if (plain && error == std::errc() && end == value.data() + value.size() && number >= min && number <= max) return number;
  throw SettingsError(Described(name) + " must be a whole number from " + std::to_string(min) + " to " +
                      std::to_string(max) + ", not " + Shown(name, value));
}

void Settings::CheckAll() const {
  // Stops at the first bad value, because each check reports by throwing.
  for (const SettingSpec& spec : Specs()) {
    if (spec.isFlag) {
      (void)GetFlag(spec.name);
      continue;
    }
    const SettingKind& kind = spec.kind;
    const std::string& value = Get(spec.name);
    switch (kind.form) {
      case SettingKind::Form::Text:
        break;
      case SettingKind::Form::Seconds:
        (void)GetSeconds(spec.name);
        break;
      case SettingKind::Form::Number:
        (void)GetNumber(spec.name);
        break;
      case SettingKind::Form::Integer:
        // Where the kind allows it, an empty value means not set and skips the range check.
        if (!(kind.emptyAllowed && value.empty())) (void)GetInteger(spec.name, kind.min, kind.max);
        break;
      case SettingKind::Form::File:
        if (!value.empty()) {
          if (const std::string reason = FileIo::WhyUnreadable(value); !reason.empty()) {
            // A key file's path is kept out of messages like every value of such a setting.
            const std::string path = IsSecret(spec.name) ? std::string() : "'" + value + "': ";
            throw SettingsError(Described(spec.name) + " names a file that cannot be read: " + path + reason);
          }
        }
        break;
      case SettingKind::Form::Folder: {
        std::error_code ec;
        // A folder that does not exist yet is accepted; only an existing path of another kind is
        // refused. The error_code overloads keep the file system calls from throwing.
        if (!value.empty() && std::filesystem::exists(value, ec) && !std::filesystem::is_directory(value, ec)) {
          throw SettingsError(Described(spec.name) + " must name a folder, and '" + value + "' is not one");
        }
        break;
      }
      case SettingKind::Form::Url:
        if (!value.empty() && !IsWebAddress(value)) {
          throw SettingsError(Described(spec.name) + " must be an http:// or https:// address, not " + Shown(spec.name, value));
        }
        break;
      case SettingKind::Form::Custom:
        // Nothing is read back from the check, so it has to throw to refuse a value.
        if (kind.check != nullptr) kind.check(value);
        break;
    }
  }
}

std::string Settings::Source(const std::string& name) const {
  Spec(name);
  MutexLock lock(mutex_);
  // Must test in the same order as Get, or messages would name the wrong source.
  if (options_.count(name) != 0) return "option";
  if (std::getenv(EnvironmentName(name).c_str()) != nullptr) return "environment";
  return "default";
}

std::string Settings::Help(const std::string& usage, const std::vector<std::string>& leftOut) const {
  std::string text = usage;
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += "\nSettings (command-line option, environment variable, default):\n";
  for (const SettingSpec& spec : Specs()) {
    if (std::find(leftOut.begin(), leftOut.end(), spec.name) != leftOut.end()) continue;
    text += "  --" + spec.name + (spec.isFlag ? "" : std::string(" ") + spec.kind.placeholder) + "  " + EnvironmentName(spec.name) + "  default ";
    bool on = false;
    // A flag's default is shown as on or off, so an empty one prints off instead of empty quotes.
    if (spec.isFlag && ReadFlag(spec.defaultValue, on)) {
      text += on ? "on" : "off";
    } else {
      text += Shown(spec.name, spec.defaultValue);
    }
    text += "\n      " + spec.help + "\n";
    const std::string source = Source(spec.name);
    // --help itself is always set while its text is printed; saying so is noise.
    if (source != "default" && spec.name != "help") text += "      now " + Shown(spec.name, Get(spec.name)) + " from the " + source + "\n";
  }
  return text;
}

std::string Settings::EnvironmentName(const std::string& name) {
  std::string env = "SHELL_";
  // max-frame-time becomes SHELL_MAX_FRAME_TIME.
  for (char c : name) env += c == '-' ? '_' : (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  return env;
}

std::optional<bool> Settings::FlagValue(const std::string& text) {
  bool on = false;
  // Unknown text gives nullopt, which callers can tell apart from off.
  if (!ReadFlag(text, on)) return std::nullopt;
  return on;
}

bool Settings::IsSecret(const std::string& name) {
  const std::string lower = Lower(name);
  // A cipher's vector belongs with its key.
  const bool vector = lower.size() >= 3 && lower.compare(lower.size() - 3, 3, "-iv") == 0;
  // Matches anywhere in the name, so a setting called keyboard-layout would have its value hidden
  // as well.
  return lower.find("key") != std::string::npos || lower.find("secret") != std::string::npos || vector;
}

Settings& Settings::Current() {
  static Settings current;
  return current;
}

const SettingSpec* Settings::FindSpec(const std::string& name) const {
  MutexLock lock(mutex_);
  // The pointer is used after the lock is released, so entries of specs_ must stay in place and
  // unchanged while others are added.
  return FindSpecLocked(name);
}

// The caller must hold mutex_.
const SettingSpec* Settings::FindSpecLocked(const std::string& name) const {
  for (const SettingSpec& spec : specs_) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

const SettingSpec& Settings::Spec(const std::string& name) const {
  if (const SettingSpec* spec = FindSpec(name)) return *spec;
  // An undeclared name here is a mistake in the program, hence logic_error. Parse uses FindSpec
  // instead, so that a user's typing error becomes a SettingsError.
  throw std::logic_error("no setting named '" + name + "'");
}

std::string Settings::Shown(const std::string& name, const std::string& value) const {
  // Tells only whether a secret has a value. Messages and help text that quote a value should get
  // it through here.
  if (IsSecret(name)) return value.empty() ? "(not set)" : "(set)";
  return "\"" + value + "\"";
}

std::string Settings::Described(const std::string& name) const {
  // The source is part of the message so that the reader knows where to change the value.
  const std::string source = Source(name);
  if (source == "option") return "setting '" + name + "' (option --" + name + ")";
  if (source == "environment") return "setting '" + name + "' (environment variable " + EnvironmentName(name) + ")";
  return "setting '" + name + "' (default)";
}
