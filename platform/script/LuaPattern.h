#pragma once
#include <lua.h>

#include <cstddef>
#include <type_traits>

#include "platform/script/StopCounter.h"

namespace script_host {

// One Lua 5.4 pattern over one subject, matched by backtracking over the pattern text itself (no
// compiled form), so a malformed part is reported only when matching reaches it, as the standard
// library does; the errors carry the library's texts.
//
// Why a runaway pattern cannot outlast the call limit: every unit of work charges the counter
// before it is done (an item tried at one subject position, one step of a repetition or of a
// backtrack, one byte of a balance scan or back reference, the bytes of a set it looks through),
// and each unit costs at most a constant or the bytes it charged. Returning from the recursion does
// no work and is at most kMaxDepth frames deep. So between two looks at the watchdog (every
// StopCounter::kInterval steps) the matcher runs a bounded time, whatever the pattern.
//
// Subject and pattern are Lua strings: the byte after each end is a readable '\0', which the
// library's semantics rely on (a frontier at the end of the subject sees '\0').
class LuaPattern {
 public:
  static constexpr int kMaxCaptures = 32;
  // Nesting of the backtracking at which the library reports "pattern too complex".
  static constexpr int kMaxDepth = 200;

  LuaPattern(lua_State* L, const char* subject, std::size_t subjectLength, const char* pattern,
             std::size_t patternLength)
      : L_(L), steps_(L), begin_(subject), end_(subject + subjectLength), patternEnd_(pattern + patternLength) {}
  LuaPattern(const LuaPattern&) = delete;
  LuaPattern& operator=(const LuaPattern&) = delete;

  // The end of a match of the pattern text from `pattern` (an anchor already taken off) that
  // starts at `at`, or nullptr. Captures are those of this match.
  const char* Match(const char* at, const char* pattern);
  // Pushes capture i of the match [s, e): the whole match for i == 0 when there are no captures.
  void PushCapture(int i, const char* s, const char* e);
  // Pushes every capture, or the whole match when there are none and s is not nullptr; the count.
  int PushCaptures(const char* s, const char* e);

  const char* SubjectBegin() const { return begin_; }
  const char* SubjectEnd() const { return end_; }
  StopCounter& Steps() { return steps_; }
  // Errors and pushes go to L from now on (an iterator resumed on another thread).
  void SetState(lua_State* L) {
    L_ = L;
    steps_.SetState(L);
  }

 private:
  static constexpr std::ptrdiff_t kOpen = -1;
  static constexpr std::ptrdiff_t kPosition = -2;
  struct Capture {
    const char* start;
    std::ptrdiff_t length;  // or kOpen, kPosition
  };

  const char* MatchHere(const char* s, const char* p);
  const char* ItemEnd(const char* p);
  bool MatchesItem(const char* s, const char* p, const char* ep);
  bool InSet(unsigned char c, const char* p, const char* close);
  const char* Balanced(const char* s, const char* p);
  const char* Frontier(const char* s, const char* p, const char** next);
  const char* Longest(const char* s, const char* p, const char* ep);
  const char* Shortest(const char* s, const char* p, const char* ep);
  const char* OpenCapture(const char* s, const char* p, std::ptrdiff_t kind);
  const char* CloseCapture(const char* s, const char* p);
  const char* BackReference(const char* s, char digit);

  lua_State* L_;
  StopCounter steps_;
  const char* begin_;
  const char* end_;
  const char* patternEnd_;
  int level_ = 0;  // captures opened so far
  int depth_ = 0;
  Capture captures_[kMaxCaptures];  // the first level_ are set
};

// An iterator's matcher lives in a Lua userdata, which is freed without a destructor.
static_assert(std::is_trivially_destructible_v<LuaPattern>);

}  // namespace script_host
