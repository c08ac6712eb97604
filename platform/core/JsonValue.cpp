#include "platform/core/JsonValue.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>

#include "platform/core/Errors.h"

struct JsonValue::Tree {
  // Exactly one of these is in use, chosen by the owning value's kind.
  std::string text;
  std::vector<JsonValue> elements;
  std::vector<Member> members;
};

namespace {

// Strings longer than this are cut short by Describe() so messages stay readable.
constexpr std::size_t DESCRIBE_STRING_BYTES = 40;

// Objects with more members than this get a key index while they are built, so that duplicate
// detection stays linear on hostile documents with many keys.
constexpr std::size_t KEY_INDEX_THRESHOLD = 16;

// The library reports "[json.exception.parse_error.101] parse error at line 1, column 2: reason";
// only the reason is kept because the position is reported in one form for every error.
std::string ReasonOf(const nlohmann::json::exception& error) {
  std::string reason = error.what();
  const std::size_t tagEnd = reason.find("] ");
  if (reason.rfind("[json.exception.", 0) == 0 && tagEnd != std::string::npos) reason.erase(0, tagEnd + 2);
  if (reason.rfind("parse error", 0) == 0) {
    const std::size_t colon = reason.find(": ");
    if (colon != std::string::npos) reason.erase(0, colon + 2);
  }
  // The library quotes the offending input verbatim; raw bytes of a broken document must not end up
  // in a message that is logged or handed to script code as text.
  std::string clean;
  clean.reserve(reason.size());
  static const char* const hex = "0123456789ABCDEF";
  for (const char c : reason) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      clean += "\\x";
      clean += hex[byte >> 4];
      clean += hex[byte & 0x0F];
    } else {
      clean += c;
    }
  }
  return clean;
}

// `offset` counts bytes read by the parser up to and including the offending one, so it is 1-based;
// one past the text means the input ended too early.
std::string PositionOf(std::string_view text, std::size_t offset) {
  if (offset > text.size() + 1) offset = text.size() + 1;
  if (offset == 0) offset = 1;
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i + 1 < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart);
}

// 1-based offset of the bracket that opens a container nested deeper than `limit`. Only called once
// the parser has accepted everything up to that bracket, so strings are well formed here.
std::size_t OffsetOfTooDeep(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i + 1;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return text.size();
}

}  // namespace

// Receives the parser's events and assembles the immutable tree bottom-up: a container becomes a
// value only when it is closed, so every finished value is complete and never changes again.
class JsonValue::Builder {
 public:
  using json = nlohmann::json;

  explicit Builder(std::string_view text) : text_(text) {}

  bool null() { return Add(JsonValue()); }
  bool boolean(bool b) {
    JsonValue v;
    v.kind_ = Kind::Boolean;
    v.scalar_.boolean_ = b;
    return Add(std::move(v));
  }
  bool number_integer(json::number_integer_t i) { return Add(Integer(i)); }
  bool number_unsigned(json::number_unsigned_t u) {
    if (u <= static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
      return Add(Integer(static_cast<std::int64_t>(u)));
    }
    // Above INT64_MAX: the nearest double, as for every integer that int64_t cannot hold.
    return Add(Fraction(static_cast<double>(u)));
  }
  bool number_float(json::number_float_t d, const json::string_t&) { return Add(Fraction(d)); }
  bool string(json::string_t& s) {
    auto tree = std::make_shared<Tree>();
    tree->text = std::move(s);
    return Add(Container(Kind::String, std::move(tree)));
  }
  bool binary(json::binary_t&) {
    // The text parser never produces binary values; refuse rather than drop one silently.
    error_ = "binary values are not part of JSON text";
    return false;
  }
  bool start_object(std::size_t) { return Open(Kind::Dictionary); }
  bool key(json::string_t& k) {
    open_.back().key = std::move(k);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(Kind::List); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& error) {
    error_ = "invalid JSON at " + PositionOf(text_, position) + ": " + ReasonOf(error);
    return false;
  }

  // Runs the parser over the whole text; throws FormatError on any failure.
  JsonValue Run() {
    const bool ok = json::sax_parse(text_.begin(), text_.end(), this, nlohmann::json::input_format_t::json,
                                    /*strict=*/true, /*ignore_comments=*/false);
    if (!ok) {
      if (error_.empty()) error_ = "invalid JSON: the parser stopped without a reason";
      throw FormatError(error_);
    }
    return std::move(root_);
  }

 private:
  struct Frame {
    Kind kind;
    std::vector<JsonValue> elements;
    std::vector<Member> members;
    std::string key;
    // Member positions by key, built once the object grows past KEY_INDEX_THRESHOLD.
    std::unordered_map<std::string, std::size_t> index;
  };

  static JsonValue Integer(std::int64_t i) {
    JsonValue v;
    v.kind_ = Kind::Integer;
    v.scalar_.integer_ = i;
    return v;
  }
  static JsonValue Fraction(double d) {
    JsonValue v;
    v.kind_ = Kind::Fraction;
    v.scalar_.fraction_ = d;
    return v;
  }
  static JsonValue Container(Kind kind, std::shared_ptr<const Tree> tree) {
    JsonValue v;
    v.kind_ = kind;
    v.tree_ = std::move(tree);
    return v;
  }

  bool Open(Kind kind) {
    if (open_.size() >= MAX_DEPTH) {
      error_ = "invalid JSON at " + PositionOf(text_, OffsetOfTooDeep(text_, MAX_DEPTH)) +
               ": nested deeper than " + std::to_string(MAX_DEPTH) + " levels";
      return false;
    }
    open_.push_back(Frame{kind, {}, {}, {}, {}});
    return true;
  }

  bool Close() {
    Frame done = std::move(open_.back());
    open_.pop_back();
    auto tree = std::make_shared<Tree>();
    tree->elements = std::move(done.elements);
    tree->members = std::move(done.members);
    return Add(Container(done.kind, std::move(tree)));
  }

  bool Add(JsonValue v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Frame& parent = open_.back();
    if (parent.kind == Kind::List) {
      parent.elements.push_back(std::move(v));
      return true;
    }
    if (const std::optional<std::size_t> existing = FindMember(parent)) {
      // A repeated key replaces the value but keeps the place where the key first appeared.
      parent.members[*existing].second = std::move(v);
      return true;
    }
    parent.members.emplace_back(std::move(parent.key), std::move(v));
    const std::size_t added = parent.members.size() - 1;
    if (!parent.index.empty()) {
      parent.index.emplace(parent.members[added].first, added);
    } else if (parent.members.size() > KEY_INDEX_THRESHOLD) {
      for (std::size_t i = 0; i < parent.members.size(); ++i) parent.index.emplace(parent.members[i].first, i);
    }
    return true;
  }

  // Position of the member already named parent.key, if any.
  static std::optional<std::size_t> FindMember(const Frame& parent) {
    if (!parent.index.empty()) {
      auto it = parent.index.find(parent.key);
      if (it == parent.index.end()) return std::nullopt;
      return it->second;
    }
    for (std::size_t i = 0; i < parent.members.size(); ++i) {
      if (parent.members[i].first == parent.key) return i;
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::vector<Frame> open_;
  JsonValue root_;
  std::string error_;
};

JsonValue::JsonValue(JsonValue&& other) noexcept
    : kind_(other.kind_), scalar_(other.scalar_), tree_(std::move(other.tree_)) {
  other.kind_ = Kind::Null;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  if (this != &other) {
    kind_ = other.kind_;
    scalar_ = other.scalar_;
    tree_ = std::move(other.tree_);
    other.kind_ = Kind::Null;
  }
  return *this;
}

JsonValue JsonValue::Parse(std::string_view text) {
  // The library's lexer takes a NUL byte for the end of the input, which would let anything after
  // it through unread. A raw NUL is never valid JSON text (inside strings it must be escaped), so
  // it is refused here.
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) {
    throw FormatError("invalid JSON at " + PositionOf(text, nul + 1) + ": a NUL byte is not allowed in JSON text");
  }
  Builder builder(text);
  return builder.Run();
}

bool JsonValue::AsBoolean() const {
  if (kind_ != Kind::Boolean) ThrowWrongKind(Kind::Boolean);
  return scalar_.boolean_;
}

std::int64_t JsonValue::AsInteger() const {
  if (kind_ != Kind::Integer) ThrowWrongKind(Kind::Integer);
  return scalar_.integer_;
}

double JsonValue::AsFraction() const {
  if (kind_ != Kind::Fraction) ThrowWrongKind(Kind::Fraction);
  return scalar_.fraction_;
}

double JsonValue::AsNumber() const {
  if (kind_ == Kind::Integer) return static_cast<double>(scalar_.integer_);
  if (kind_ == Kind::Fraction) return scalar_.fraction_;
  throw InvalidCastError(std::string("expected a number but the JSON value is ") + KindName(kind_));
}

const std::string& JsonValue::AsString() const {
  if (kind_ != Kind::String) ThrowWrongKind(Kind::String);
  return tree_->text;
}

std::size_t JsonValue::Size() const {
  if (kind_ == Kind::List) return tree_->elements.size();
  if (kind_ == Kind::Dictionary) return tree_->members.size();
  throw InvalidCastError(std::string("expected a list or a dictionary but the JSON value is ") + KindName(kind_));
}

const JsonValue& JsonValue::At(std::size_t index) const {
  const std::vector<JsonValue>& elements = Elements();
  if (index >= elements.size()) {
    throw IndexOutOfRangeError("index " + std::to_string(index) + " is past the end of a list of " +
                               std::to_string(elements.size()));
  }
  return elements[index];
}

const std::vector<JsonValue>& JsonValue::Elements() const {
  if (kind_ != Kind::List) ThrowWrongKind(Kind::List);
  return tree_->elements;
}

const JsonValue* JsonValue::Find(std::string_view key) const {
  for (const Member& member : Members()) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

const std::vector<JsonValue::Member>& JsonValue::Members() const {
  if (kind_ != Kind::Dictionary) ThrowWrongKind(Kind::Dictionary);
  return tree_->members;
}

const char* JsonValue::KindName(Kind kind) {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Boolean: return "a boolean";
    case Kind::Integer: return "an integer";
    case Kind::Fraction: return "a fraction";
    case Kind::String: return "a string";
    case Kind::List: return "a list";
    case Kind::Dictionary: return "a dictionary";
  }
  return "an unknown kind";
}

std::string JsonValue::Describe() const {
  switch (kind_) {
    case Kind::Null: return "null";
    case Kind::Boolean: return scalar_.boolean_ ? "true" : "false";
    case Kind::Integer: return std::to_string(scalar_.integer_);
    // The library prints the shortest text that reads back as the same double.
    case Kind::Fraction: return nlohmann::json(scalar_.fraction_).dump();
    case Kind::String: {
      const std::string& s = tree_->text;
      if (s.size() <= DESCRIBE_STRING_BYTES) return nlohmann::json(s).dump();
      // Cut on a character boundary: parsed strings are valid UTF-8 and must stay so.
      std::size_t cut = DESCRIBE_STRING_BYTES;
      while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
      return nlohmann::json(s.substr(0, cut)).dump() + "...";
    }
    case Kind::List:
    case Kind::Dictionary: return KindName(kind_);
  }
  return KindName(kind_);
}

void JsonValue::ThrowWrongKind(Kind wanted) const {
  throw InvalidCastError(std::string("expected ") + KindName(wanted) + " but the JSON value is " + KindName(kind_));
}
