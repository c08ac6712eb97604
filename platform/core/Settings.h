#pragma once
// The shell's settings. Each one is read, in this order of precedence, from a command-line option
// (`--name value`, `--name=value`, or `--name` alone for a flag), from the environment variable
// SHELL_ + the name in upper case with '-' turned into '_' (`--log-collector` is
// SHELL_LOG_COLLECTOR), or else from its documented default. docs/settings.md lists them.
//
// The core declares its own settings (CoreSpecs); each layer above exports a list of the
// settings it reads, and the app declares every list into Current() before it parses the
// command line. Code below the top-level folders reads no setting by name: its owner passes the
// values in.
//
// The environment is read when a setting is asked for, not when the options are parsed.
// Get may be called from any thread; Declare, Parse and Set belong to start-up and tests.
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Mutex.h"

// A command line that does not fit the settings, or a setting whose value has the wrong form.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The form a setting's value takes: what --help shows after the option ("--frames N") and what
// CheckAll accepts at start-up. A flag's form is its isFlag.
struct SettingKind {
  enum class Form { Text, Seconds, Number, Integer, File, Folder, Url, Custom };
  // Throws SettingsError, with the whole message, for a value of the wrong form.
  using Check = void (*)(const std::string& value);

  Form form = Form::Text;
  const char* placeholder = "VALUE";
  std::int64_t min = 0;  // Integer
  std::int64_t max = 0;  // Integer
  bool emptyAllowed = false;  // Integer: empty = unset (File, Folder and Url always allow it)
  Check check = nullptr;      // Custom

  static constexpr SettingKind Text(const char* placeholder) { return {Form::Text, placeholder}; }
  // A non-negative decimal such as 10 or 0.5.
  static constexpr SettingKind Seconds() { return {Form::Seconds, "SECONDS"}; }
  // A non-negative decimal that is not a duration (a rate).
  static constexpr SettingKind Number(const char* placeholder) { return {Form::Number, placeholder}; }
  static constexpr SettingKind Integer(std::int64_t min, std::int64_t max, const char* placeholder = "N",
                                       bool emptyAllowed = false) {
    return {Form::Integer, placeholder, min, max, emptyAllowed};
  }
  // Empty = none; else a regular file this process can read.
  static constexpr SettingKind File() { return {Form::File, "FILE"}; }
  // Empty = none where the setting allows it; else a path that is a folder when it exists.
  static constexpr SettingKind Folder() { return {Form::Folder, "DIR"}; }
  // Empty = none; else an http:// or https:// address.
  static constexpr SettingKind Url() { return {Form::Url, "URL"}; }
  static constexpr SettingKind Custom(const char* placeholder, Check check) {
    return {Form::Custom, placeholder, 0, 0, false, check};
  }

  friend bool operator==(const SettingKind&, const SettingKind&) = default;
};

struct SettingSpec {
  std::string name;  // lower case letters, digits and '-'
  std::string defaultValue;
  std::string help;
  bool isFlag = false;
  SettingKind kind = {};
};

class Settings {
 public:
  // The core's own settings.
  Settings();
  // Throws std::logic_error for an empty, malformed or repeated name.
  explicit Settings(std::vector<SettingSpec> specs);

  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  static const std::vector<SettingSpec>& CoreSpecs();

  // Adds a layer's settings after those declared so far (help lists them in that order). A
  // setting declared again exactly as before is left as it is, so a layer may be declared twice;
  // a malformed name or another declaration of a known name is a std::logic_error, and then
  // nothing is added.
  void Declare(const std::vector<SettingSpec>& specs);
  // Every declared setting, in the order of declaration.
  [[nodiscard]] std::vector<SettingSpec> Specs() const;

  // Parses argv[1..] and returns the positional arguments in order; everything after a lone
  // "--" is positional. Throws SettingsError for an unknown option or a missing value, and then
  // changes nothing. A later option overrides an earlier one of the same name.
  std::vector<std::string> Parse(int argc, const char* const* argv);

  void Set(const std::string& name, const std::string& value);

  // Option, else environment, else default. An unknown name is a programming error:
  // std::logic_error. The reference stays valid for the life of this object.
  const std::string& Get(const std::string& name) const;
  // True for "1", "true", "yes", "on"; false for "", "0", "false", "no", "off" (any case);
  // SettingsError otherwise.
  bool GetFlag(const std::string& name) const;
  // A non-negative decimal number such as "10" or "0.25"; SettingsError otherwise.
  double GetSeconds(const std::string& name) const;
  // A decimal integer from `min` to `max` such as "8" (no sign, no spaces); SettingsError naming
  // the setting and the range otherwise.
  [[nodiscard]] std::int64_t GetInteger(const std::string& name, std::int64_t min, std::int64_t max) const;
  // A non-negative decimal number such as "60" or "29.97"; SettingsError otherwise.
  double GetNumber(const std::string& name) const;
  // "option", "environment" or "default".
  std::string Source(const std::string& name) const;
  // Reads every declared setting by its kind and throws SettingsError for the first one whose
  // value has the wrong form, so that a bad value stops the start-up before anything runs.
  void CheckAll() const;

  // The usage line, then for every setting its option, environment variable, default, help and,
  // when set, current value and where it came from. Values of settings whose name contains
  // "key" or "secret", or ends in "-iv", are never shown, only whether they are set. The settings
  // named in `leftOut` (ones a command does not take) are not listed.
  std::string Help(const std::string& usage, const std::vector<std::string>& leftOut = {}) const;

  static std::string EnvironmentName(const std::string& name);
  // A flag's text read as GetFlag reads it; nothing when it is not one of the spellings.
  static std::optional<bool> FlagValue(const std::string& text);
  // Whether a setting's values must stay out of help texts and messages.
  static bool IsSecret(const std::string& name);
  // The process-wide settings, with the core's specs; the app declares the other layers' lists
  // into it and parses the command line into it.
  static Settings& Current();
  // The process settings with the list `Specs()` declared into them, on the first call for that list:
  // how a layer reaches its own settings whether or not the app has composed them yet.
  template <const std::vector<SettingSpec>& (*Specs)()>
  static Settings& CurrentWith() {
    static const bool declared = (Current().Declare(Specs()), true);
    (void)declared;
    return Current();
  }

 private:
  const SettingSpec& Spec(const std::string& name) const;
  const SettingSpec* FindSpec(const std::string& name) const;
  const SettingSpec* FindSpecLocked(const std::string& name) const REQUIRES(mutex_);
  // The value as the user would recognise it in a message, or a stand-in for a secret one.
  std::string Shown(const std::string& name, const std::string& value) const;
  std::string Described(const std::string& name) const;

  mutable Mutex mutex_;
  // Under mutex_. A deque, so a spec (and the default that Get hands out) stays where it is
  // when a later layer is declared.
  std::deque<SettingSpec> specs_ GUARDED_BY(mutex_);
  // Every value handed out lives here, so a reference from Get survives a later Set or a changed
  // environment. Grows only with distinct values.
  mutable std::set<std::string> values_ GUARDED_BY(mutex_);
  std::map<std::string, const std::string*> options_ GUARDED_BY(mutex_);
};
