/*
 * Matches Lua patterns by backtracking over pointers into the subject and the pattern. Match
 * starts one attempt at a given position; MatchHere walks the pattern in a loop and recurses where
 * a choice may have to be undone, namely for repetitions and captures. The matching helpers return
 * the subject position reached or nullptr, and a failed capture step puts the capture state back.
 * Work is charged to steps_ along the way, and depth_ bounds the recursion.
 */
#include "platform/script/LuaPattern.h"

#include <lauxlib.h>

#include <cctype>
#include <cstring>

namespace script_host {
namespace {
constexpr char kEscape = '%';

// The <cctype> functions are defined only for unsigned char values and EOF, so bytes go through
// here before they are classified.
unsigned char Byte(const char* p) { return static_cast<unsigned char>(*p); }

// `%` followed by a class letter (upper case: the complement); any other byte stands for itself.
bool InClass(unsigned char c, unsigned char letter) {
  bool in = false;
  switch (std::tolower(letter)) {
    case 'a': in = std::isalpha(c) != 0; break;
    case 'c': in = std::iscntrl(c) != 0; break;
    case 'd': in = std::isdigit(c) != 0; break;
    case 'g': in = std::isgraph(c) != 0; break;
    case 'l': in = std::islower(c) != 0; break;
    case 'p': in = std::ispunct(c) != 0; break;
    case 's': in = std::isspace(c) != 0; break;
    case 'u': in = std::isupper(c) != 0; break;
    case 'w': in = std::isalnum(c) != 0; break;
    case 'x': in = std::isxdigit(c) != 0; break;
    case 'z': in = c == 0; break;  // the old class of '\0', still understood
    default: return letter == c;
  }
  return std::isupper(letter) ? !in : in;
}

// Keeps the nesting count right on every way out of a level, errors included.
class DepthScope {
 public:
  explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
  ~DepthScope() { --depth_; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

 private:
  int& depth_;
};
}  // namespace

// A leading '^' has no special meaning here and is matched as a plain byte. The captures of a
// successful match stay readable until the next call, which resets them.
const char* LuaPattern::Match(const char* at, const char* pattern) {
  level_ = 0;
  depth_ = 0;
  steps_.Charge();
  return MatchHere(at, pattern);
}

const char* LuaPattern::MatchHere(const char* s, const char* p) {
  if (depth_ == kMaxDepth) luaL_error(L_, "pattern too complex");
  DepthScope level(depth_);
  while (p != patternEnd_) {
    // The single-byte items below charge in MatchesItem; the rest charge here.
    switch (*p) {
      case '(':
        steps_.Charge();
        if (p[1] == ')') return OpenCapture(s, p + 2, kPosition);
        return OpenCapture(s, p + 1, kOpen);
      case ')':
        steps_.Charge();
        return CloseCapture(s, p + 1);
      case '$':
        if (p + 1 == patternEnd_) return s == end_ ? s : nullptr;
        break;  // elsewhere a plain '$'
      case kEscape:
        steps_.Charge();
        if (p[1] == 'b') {
          s = Balanced(s, p + 2);
          if (s == nullptr) return nullptr;
          p += 4;
          continue;
        }
        if (p[1] == 'f') {
          s = Frontier(s, p + 2, &p);
          if (s == nullptr) return nullptr;
          continue;
        }
        if (std::isdigit(Byte(p + 1))) {
          s = BackReference(s, p[1]);
          if (s == nullptr) return nullptr;
          p += 2;
          continue;
        }
        break;
      default:
        break;
    }
    // One single-byte item, perhaps with a repetition after it.
    const char* ep = ItemEnd(p);
    const char repeat = *ep;  // the pattern's terminating '\0' at its end
    if (!MatchesItem(s, p, ep)) {
      if (repeat == '*' || repeat == '?' || repeat == '-') {
        p = ep + 1;  // zero repetitions
        continue;
      }
      return nullptr;
    }
    switch (repeat) {
      case '?':
        if (const char* e = MatchHere(s + 1, ep + 1)) return e;
        p = ep + 1;
        continue;
      // The first repetition is already matched, hence s + 1; '*' passes s itself so that Longest
      // can fall back to none.
      case '+': return Longest(s + 1, p, ep);
      case '*': return Longest(s, p, ep);
      case '-': return Shortest(s, p, ep);
      default:
        ++s;
        p = ep;
        continue;
    }
  }
  return s;
}

// Returns the position just after one item, where its repetition mark would be. It also validates
// the item, so it has to run before MatchesItem and InSet, which read on without checking
// patternEnd_.
const char* LuaPattern::ItemEnd(const char* p) {
  switch (*p++) {
    case kEscape:
      if (p == patternEnd_) luaL_error(L_, "malformed pattern (ends with '%%')");
      return p + 1;
    case '[':
      if (*p == '^') ++p;
      // The first byte of a set is taken as is, so "[]" and "[^]" need a later ']'.
      do {
        if (p == patternEnd_) luaL_error(L_, "malformed pattern (missing ']')");
        const char c = *p++;
        if (c == kEscape && p < patternEnd_) ++p;
      } while (*p != ']');
      return p + 1;
    default:
      return p;
  }
}

bool LuaPattern::MatchesItem(const char* s, const char* p, const char* ep) {
  steps_.Charge(static_cast<std::size_t>(ep - p));  // a set costs its length
  if (s >= end_) return false;
  const unsigned char c = Byte(s);
  switch (*p) {
    case '.': return true;
    case kEscape: return InClass(c, Byte(p + 1));
    case '[': return InSet(c, p, ep - 1);
    default: return Byte(p) == c;
  }
}

// p points at '[' and close at its ']'. The variable in holds the answer for a listed byte, and
// '^' flips it.
bool LuaPattern::InSet(unsigned char c, const char* p, const char* close) {
  bool in = true;
  if (p[1] == '^') {
    in = false;
    ++p;
  }
  while (++p < close) {
    if (*p == kEscape) {
      ++p;
      if (InClass(c, Byte(p))) return in;
    } else if (p[1] == '-' && p + 2 < close) {
      // A range needs a byte on both sides of '-': "[a-z]" spans a to z, while in "[a-]" the '-'
      // comes last and stands for itself.
      p += 2;
      if (Byte(p - 2) <= c && c <= Byte(p)) return in;
    } else if (Byte(p) == c) {
      return in;
    }
  }
  return !in;
}

const char* LuaPattern::Balanced(const char* s, const char* p) {
  if (p >= patternEnd_ - 1) luaL_error(L_, "malformed pattern (missing arguments to '%%b')");
  if (s >= end_ || *s != *p) return nullptr;
  const char open = p[0];
  const char close = p[1];
  int depth = 1;
  while (++s < end_) {
    steps_.Charge();
    // The closing byte is tested first, so with equal delimiters the next one ends the match. For
    // "%b()" on "(a(b)c)x" the depth goes 1, 2, 1, 0 and the result points at x.
    if (*s == close) {
      if (--depth == 0) return s + 1;
    } else if (*s == open) {
      ++depth;
    }
  }
  return nullptr;
}

const char* LuaPattern::Frontier(const char* s, const char* p, const char** next) {
  if (*p != '[') luaL_error(L_, "missing '[' after '%%f' in pattern");
  const char* ep = ItemEnd(p);
  steps_.Charge(2 * static_cast<std::size_t>(ep - p));
  // Before the subject and at its end the frontier sees '\0'.
  const unsigned char before = s == begin_ ? 0 : Byte(s - 1);
  const unsigned char here = s < end_ ? Byte(s) : 0;
  // Holds where the set begins to match: "%f[%w]" fits before the h of " hi", as the space is
  // outside the set and h inside.
  if (InSet(before, p, ep - 1) || !InSet(here, p, ep - 1)) return nullptr;
  *next = ep;
  return s;
}

const char* LuaPattern::Longest(const char* s, const char* p, const char* ep) {
  // Signed, since the loop below ends when count drops to -1. For "a+" on "aaa" the caller has
  // taken one byte, count reaches 2, and the rest is tried after 3, 2 and then 1 bytes.
  std::ptrdiff_t count = 0;
  while (MatchesItem(s + count, p, ep)) ++count;
  // Gives back one repetition at a time until the rest matches.
  for (; count >= 0; --count) {
    steps_.Charge();
    if (const char* e = MatchHere(s + count, ep + 1)) return e;
  }
  return nullptr;
}

const char* LuaPattern::Shortest(const char* s, const char* p, const char* ep) {
  for (;;) {
    // The rest is tried before another repetition is taken: "a-b" on "aab" fails after zero and
    // one, and succeeds after two.
    if (const char* e = MatchHere(s, ep + 1)) return e;
    if (!MatchesItem(s, p, ep)) return nullptr;
    ++s;
  }
}

const char* LuaPattern::OpenCapture(const char* s, const char* p, std::ptrdiff_t kind) {
  if (level_ >= kMaxCaptures) luaL_error(L_, "too many captures");
  captures_[level_] = {s, kind};
  ++level_;
  if (const char* e = MatchHere(s, p)) return e;
  // Frees the slot, so that another path can reuse it.
  --level_;
  return nullptr;
}

const char* LuaPattern::CloseCapture(const char* s, const char* p) {
  // Finds the innermost open capture: in "((a)b)" the first ')' closes the second capture. level_
  // is not lowered, since captures are numbered by their '('.
  int open = level_ - 1;
  while (open >= 0 && captures_[open].length != kOpen) --open;
  if (open < 0) luaL_error(L_, "invalid pattern capture");
  captures_[open].length = s - captures_[open].start;
  if (const char* e = MatchHere(s, p)) return e;
  // Reopened, because backtracking may close it at a different position.
  captures_[open].length = kOpen;
  return nullptr;
}

const char* LuaPattern::BackReference(const char* s, char digit) {
  const int i = digit - '1';
  if (i < 0 || i >= level_ || captures_[i].length == kOpen) luaL_error(L_, "invalid capture index %%%d", i + 1);
  const std::ptrdiff_t length = captures_[i].length;
  if (length < 0) return nullptr;  // a position capture never matches text
  steps_.Charge(static_cast<std::size_t>(length));
  // The length is compared first, so that memcmp stays inside the subject.
  if (end_ - s < length || std::memcmp(captures_[i].start, s, static_cast<std::size_t>(length)) != 0) return nullptr;
  return s + length;
}

void LuaPattern::PushCapture(int i, const char* s, const char* e) {
  if (i >= level_) {
    if (i != 0) luaL_error(L_, "invalid capture index %%%d", i + 1);
    lua_pushlstring(L_, s, static_cast<std::size_t>(e - s));
    return;
  }
  const Capture& capture = captures_[i];
  if (capture.length == kOpen) luaL_error(L_, "unfinished capture");
  if (capture.length == kPosition) {
    lua_pushinteger(L_, static_cast<lua_Integer>(capture.start - begin_) + 1);
  } else {
    lua_pushlstring(L_, capture.start, static_cast<std::size_t>(capture.length));
  }
}

int LuaPattern::PushCaptures(const char* s, const char* e) {
  // With no captures the whole match counts as capture 0. A null s asks for explicit captures
  // only, so then nothing is pushed.
  const int n = (level_ == 0 && s != nullptr) ? 1 : level_;
  luaL_checkstack(L_, n, "too many captures");
  for (int i = 0; i < n; ++i) PushCapture(i, s, e);
  return n;
}

}  // namespace script_host
