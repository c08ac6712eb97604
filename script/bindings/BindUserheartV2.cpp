// The heartbeat messages and the received-message record, as copies in script code.
#include <optional>
#include <string>

#include "platform/script/Bind.h"
#include "script/adapters/ScriptMessageArg.h"
#include "script/bindings/Bindings.h"

namespace {
using UserheartV2::ReqHeart;
using UserheartV2::ResHeart;

// Wraps a pointer so that a parser can be handed to script code as a small copied value. It does
// not own the parser, and the ParseFrom functions follow the pointer without a null check, so it
// has to be filled the way ReqParser does it.
struct ReqHeartParser {
  const MessageParser<ReqHeart>* parser;
};
// A type of its own, not shared with ReqHeartParser, because the script type name and the message
// that ParseFrom returns are tied to the C++ type.
struct ResHeartParser {
  const MessageParser<ResHeart>* parser;
};
}  // namespace

// Stands at global scope, so the anonymous namespace is closed before it and opened again after
// it.
SHELL_SCRIPT_VALUE_TYPE(ReqHeartParser, "UserheartV2.ReqHeartParser");
SHELL_SCRIPT_VALUE_TYPE(ResHeartParser, "UserheartV2.ResHeartParser");

namespace {
// A view, not a copy: b must outlive the span. The callers here pass it straight into a merge or
// parse call while they still hold the Bytes.
std::span<const std::uint8_t> Span(const Bytes& b) { return {b.data.data(), b.data.size()}; }

// Shared members of both messages, by message type.
template <class M>
M New() { return M{}; }
template <class M>
void WriteTo(const M& m, const ScriptOutputStream& out) { m.WriteTo(out.Get()); }
// Merging changes the message it is called on, so m is not const; the ParseFrom functions below
// return a new message instead.
template <class M>
void MergeFromStream(M& m, const ScriptInputStream& in) { m.MergeFrom(in.Get()); }
// The cast makes the lookup start in IMessage, where the overload for a byte span is found. On M
// itself the lookup would stop at any MergeFrom that M declares, which hides those of its base.
template <class M>
void MergeFromBytes(M& m, const Bytes& bytes) { static_cast<IMessage&>(m).MergeFrom(Span(bytes)); }
template <class M>
int CalculateSize(const M& m) { return m.CalculateSize(); }
// Wrapped in Bytes, the type that MergeFrom and ParseFrom take, so script code can pass the result
// straight back in.
template <class M>
Bytes ToByteArray(const M& m) { return Bytes{m.ToByteArray()}; }
template <class M>
bool Equals(const M& a, const M& b) { return a == b; }

// The time getters return lua_Integer and the setters take std::int64_t, so on this side the value
// stays an integer. A double would start to round above 2^53.
lua_Integer ReqClientTime(const ReqHeart& m) { return m.ClientTime(); }
void SetReqClientTime(ReqHeart& m, std::int64_t v) { m.SetClientTime(v); }
lua_Integer ResNowTime(const ResHeart& m) { return m.NowTime(); }
void SetResNowTime(ResHeart& m, std::int64_t v) { m.SetNowTime(v); }
lua_Integer ResClientTime(const ResHeart& m) { return m.ClientTime(); }
void SetResClientTime(ResHeart& m, std::int64_t v) { m.SetClientTime(v); }
int ReqClientTimeField() { return ReqHeart::ClientTimeFieldNumber; }
int ResNowTimeField() { return ResHeart::NowTimeFieldNumber; }
int ResClientTimeField() { return ResHeart::ClientTimeFieldNumber; }
// Takes the address of the parser that Parser() returns by reference, so copies of the wrapper
// point at that same parser.
ReqHeartParser ReqParser() { return {&ReqHeart::Parser()}; }
ResHeartParser ResParser() { return {&ResHeart::Parser()}; }
ReqHeart ReqParseBytes(const ReqHeartParser& p, const Bytes& b) { return p.parser->ParseFrom(Span(b)); }
ReqHeart ReqParseStream(const ReqHeartParser& p, const ScriptInputStream& in) { return p.parser->ParseFrom(in.Get()); }
ResHeart ResParseBytes(const ResHeartParser& p, const Bytes& b) { return p.parser->ParseFrom(Span(b)); }
ResHeart ResParseStream(const ResHeartParser& p, const ScriptInputStream& in) { return p.parser->ParseFrom(in.Get()); }

// Starts without a body, which script code reads as nil. That differs from a body of zero bytes.
NetMessage NewNetMessage(std::int32_t id) { return NetMessage{id, std::nullopt}; }
// Copies the bytes, so later changes to the caller's Bytes do not reach the message. Zero bytes
// still count as a body that is present.
NetMessage NewNetMessageWithBody(std::int32_t id, const Bytes& body) { return NetMessage{id, body.data}; }
std::int32_t MessageId(const NetMessage& m) { return m.messageID; }
void SetMessageId(NetMessage& m, std::int32_t id) { m.messageID = id; }
// A Lua string, or nil for the status messages that carry no body.
std::optional<std::string> MessageBody(const NetMessage& m) {
  // Tests whether a body is present, not how long it is, so a body of zero bytes gives an empty
  // string and not nil.
  if (!m.messageBody) return std::nullopt;
  // Built from the iterator range, so the length comes from the vector and a zero byte does not
  // end the text: {72, 0, 105} becomes a string of three characters.
  return std::string(m.messageBody->begin(), m.messageBody->end());
}
// The reverse of MessageBody: nil removes the body, and any string is stored byte for byte. A char
// that holds -56 where char is signed is stored as 200, the same byte.
void SetMessageBody(NetMessage& m, const std::optional<std::string>& body) {
  if (body) m.messageBody = std::vector<std::uint8_t>(body->begin(), body->end());
  else m.messageBody.reset();
}
}  // namespace

void BindUserheartV2() {
  // The two "new" forms differ in the number of arguments. The body goes in as Bytes there, while
  // the messageBody property reads and writes a Lua string.
  ScriptBinding<NetMessage>()
      .Summary("one message from the game server: messageID, messageBody (nil for the status messages 257-259)")
      .Static<&NewNetMessage>("new")
      .Static<&NewNetMessageWithBody>("new")
      .Property<&MessageId, &SetMessageId>("messageID")
      .Property<&MessageBody, &SetMessageBody>("messageBody");
  // Both MergeFrom entries take one argument and differ only in its type, an input stream or
  // Bytes.
  ScriptBinding<ReqHeart>()
      .Summary("the heartbeat request (frame 1009)")
      .Static<&New<ReqHeart>>("new")
      .StaticProperty<&ReqClientTimeField>("ClientTimeFieldNumber")
      .StaticProperty<&ReqParser>("Parser")
      .Property<&ReqClientTime, &SetReqClientTime>("ClientTime")
      .Method<&WriteTo<ReqHeart>>("WriteTo")
      .Method<&MergeFromStream<ReqHeart>>("MergeFrom")
      .Method<&MergeFromBytes<ReqHeart>>("MergeFrom")
      .Method<&CalculateSize<ReqHeart>>("CalculateSize")
      .Method<&ToByteArray<ReqHeart>>("ToByteArray")
      .Method<&Equals<ReqHeart>>("Equals");
  ScriptBinding<ResHeart>()
      .Summary("the heartbeat reply (frame 1010): the server's clock and the echoed client time")
      .Static<&New<ResHeart>>("new")
      .StaticProperty<&ResNowTimeField>("NowTimeFieldNumber")
      .StaticProperty<&ResClientTimeField>("ClientTimeFieldNumber")
      .StaticProperty<&ResParser>("Parser")
      .Property<&ResNowTime, &SetResNowTime>("NowTime")
      .Property<&ResClientTime, &SetResClientTime>("ClientTime")
      .Method<&WriteTo<ResHeart>>("WriteTo")
      .Method<&MergeFromStream<ResHeart>>("MergeFrom")
      .Method<&MergeFromBytes<ResHeart>>("MergeFrom")
      .Method<&CalculateSize<ResHeart>>("CalculateSize")
      .Method<&ToByteArray<ResHeart>>("ToByteArray")
      .Method<&Equals<ResHeart>>("Equals");
  // No "new" is bound for either parser type; script code gets the object from the Parser property
  // of the message class.
  ScriptBinding<ReqHeartParser>()
      .Summary("makes ReqHeart messages from bytes or an input stream")
      .Method<&ReqParseBytes>("ParseFrom")
      .Method<&ReqParseStream>("ParseFrom");
  ScriptBinding<ResHeartParser>()
      .Summary("makes ResHeart messages from bytes or an input stream")
      .Method<&ResParseBytes>("ParseFrom")
      .Method<&ResParseStream>("ParseFrom");
}
