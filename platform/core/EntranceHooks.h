#pragma once
#include "platform/core/IStaticMethod.h"

// The script entrance's hooks as the classes below the script host reach them: the game connection
// hands server messages and server times to script code, widgets ask it for the click sound and
// the explanation panel. The script host's entrance implements this and installs the finder when
// it is created. A hook is none until the module has loaded: callers check before running one.
class EntranceHooks {
 public:
  // Answers the current entrance, or nullptr.
  using Finder = EntranceHooks* (*)();

  // The entrance created last; nullptr before any was created, or once it is destroyed. Frame thread.
  static EntranceHooks* Current() { return finder_ ? finder_() : nullptr; }
  static void SetFinder(Finder finder) { finder_ = finder; }

  virtual IStaticMethod* ProcessNetMessage() const = 0;
  virtual IStaticMethod* ProcessAudioSource() const = 0;
  virtual IStaticMethod* ProcessServerTime() const = 0;
  virtual IStaticMethod* ProcessOpenExplainPanel() const = 0;

 protected:
  // Not deleted through this interface: the entrance is a component its scene object owns.
  ~EntranceHooks() = default;

 private:
  static inline Finder finder_ = nullptr;  // frame thread
};
