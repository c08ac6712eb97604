// The heartbeat messages and the received-message record, as copies in script code.
#include <optional>
#include <string>

#include "platform/script/Bind.h"
#include "script/adapters/ScriptMessageArg.h"
#include "script/bindings/Bindings.h"

namespace {
using UserheartV2::ReqHeart;
using UserheartV2::ResHeart;

// A parser in the form a script holds it. It stores the address of the parser that
// ReqHeart::Parser() returns by reference, so copies are cheap, share that one parser and do not
// own it. Requests and replies have separate structs because each needs its own script name and
// its own ParseFrom result.
struct ReqHeartParser {
  const MessageParser<ReqHeart>* parser;
};
struct ResHeartParser {
  const MessageParser<ResHeart>* parser;
};
}  // namespace

// The unnamed namespace is closed before these macros and reopened after them, so they stand at
// file scope, where the structs they name are already complete.
SHELL_SCRIPT_VALUE_TYPE(ReqHeartParser, "UserheartV2.ReqHeartParser");
SHELL_SCRIPT_VALUE_TYPE(ResHeartParser, "UserheartV2.ResHeartParser");

namespace {
// A view, not a copy: the Bytes must stay alive while the span is read. The callers here use it
// within a single call, while their argument still exists. Empty Bytes give a span of length 0.
std::span<const std::uint8_t> Span(const Bytes& b) { return {b.data.data(), b.data.size()}; }

// Shared members of both messages, by message type.
template <class M>
M New() { return M{}; }
template <class M>
void WriteTo(const M& m, const ScriptOutputStream& out) { m.WriteTo(out.Get()); }
// Merging works on an existing message and leaves fields that the input does not carry as they
// were. A request with ClientTime 5 still has 5 after merging an empty input, whereas ParseFrom
// makes a new message.
template <class M>
void MergeFromStream(M& m, const ScriptInputStream& in) { m.MergeFrom(in.Get()); }
// The cast looks MergeFrom up in the IMessage interface. A MergeFrom declared in M itself would
// hide the interface's overloads by name, and the span version might then not be found.
template <class M>
void MergeFromBytes(M& m, const Bytes& bytes) { static_cast<IMessage&>(m).MergeFrom(Span(bytes)); }
template <class M>
int CalculateSize(const M& m) { return m.CalculateSize(); }
// Wraps the result in Bytes, the type MergeFrom and ParseFrom accept, so encoded output can be fed
// straight back in.
template <class M>
Bytes ToByteArray(const M& m) { return Bytes{m.ToByteArray()}; }
// Compares contents, not identity: two separately made messages with equal fields are equal.
template <class M>
bool Equals(const M& a, const M& b) { return a == b; }

// The clock values are returned as Lua integers, not floating-point numbers, so large times keep
// all their digits.
lua_Integer ReqClientTime(const ReqHeart& m) { return m.ClientTime(); }
void SetReqClientTime(ReqHeart& m, std::int64_t v) { m.SetClientTime(v); }
lua_Integer ResNowTime(const ResHeart& m) { return m.NowTime(); }
void SetResNowTime(ResHeart& m, std::int64_t v) { m.SetNowTime(v); }
lua_Integer ResClientTime(const ResHeart& m) { return m.ClientTime(); }
void SetResClientTime(ResHeart& m, std::int64_t v) { m.SetClientTime(v); }
// StaticProperty takes a getter function, so each field number constant is wrapped in one.
int ReqClientTimeField() { return ReqHeart::ClientTimeFieldNumber; }
int ResNowTimeField() { return ResHeart::NowTimeFieldNumber; }
int ResClientTimeField() { return ResHeart::ClientTimeFieldNumber; }
ReqHeartParser ReqParser() { return {&ReqHeart::Parser()}; }
ResHeartParser ResParser() { return {&ResHeart::Parser()}; }
// The byte and stream forms have different C++ names but are both registered as ParseFrom. The
// result is returned by value and keeps no link to the input span.
ReqHeart ReqParseBytes(const ReqHeartParser& p, const Bytes& b) { return p.parser->ParseFrom(Span(b)); }
ReqHeart ReqParseStream(const ReqHeartParser& p, const ScriptInputStream& in) { return p.parser->ParseFrom(in.Get()); }
ResHeart ResParseBytes(const ResHeartParser& p, const Bytes& b) { return p.parser->ParseFrom(Span(b)); }
ResHeart ResParseStream(const ResHeartParser& p, const ScriptInputStream& in) { return p.parser->ParseFrom(in.Get()); }

NetMessage NewNetMessage(std::int32_t id) { return NetMessage{id, std::nullopt}; }
// A body of zero bytes is still a body: the optional is set, and messageBody reads as an empty
// string, not nil.
NetMessage NewNetMessageWithBody(std::int32_t id, const Bytes& body) { return NetMessage{id, body.data}; }
std::int32_t MessageId(const NetMessage& m) { return m.messageID; }
void SetMessageId(NetMessage& m, std::int32_t id) { m.messageID = id; }
// A Lua string, or nil for the status messages that carry no body.
std::optional<std::string> MessageBody(const NetMessage& m) {
  // Tests whether a body is present, not whether it has any bytes.
  if (!m.messageBody) return std::nullopt;
  // Built from the iterator range, so zero bytes inside the body survive: 65, 0, 66 becomes a Lua
  // string of length 3.
  return std::string(m.messageBody->begin(), m.messageBody->end());
}
void SetMessageBody(NetMessage& m, const std::optional<std::string>& body) {
  // Mirrors the getter: an empty string stores an empty body, and only nil removes it. The bytes
  // are copied, so the message does not depend on the script's string.
  if (body) m.messageBody = std::vector<std::uint8_t>(body->begin(), body->end());
  else m.messageBody.reset();
}
}  // namespace

void BindUserheartV2() {
  // Both constructors share the name new, and the arguments decide between them: an id alone
  // leaves the body unset.
  ScriptBinding<NetMessage>()
      .Summary("one message from the game server: messageID, messageBody (nil for the status messages 257-259)")
      .Static<&NewNetMessage>("new")
      .Doc("a message with the id `id` and no body", {"id"})
      .Static<&NewNetMessageWithBody>("new")
      .Doc("a message with the id `id` and the bytes `body`", {"id", "body"})
      .Property<&MessageId, &SetMessageId>("messageID")
      .Doc("the message's id (257-260 are the connection's status messages)")
      .Property<&MessageBody, &SetMessageBody>("messageBody")
      .Doc("the body's bytes as a Lua string; nil for none");
  ScriptBinding<ReqHeart>()
      .Summary("the heartbeat request (frame 1009)")
      .Static<&New<ReqHeart>>("new")
      .Doc("a request with ClientTime 0")
      .StaticProperty<&ReqClientTimeField>("ClientTimeFieldNumber")
      .Doc("the field number of ClientTime (1)")
      .StaticProperty<&ReqParser>("Parser")
      .Doc("the parser that makes requests")
      .Property<&ReqClientTime, &SetReqClientTime>("ClientTime")
      .Doc("the client's clock when the heartbeat was sent, which the reply echoes")
      .Method<&WriteTo<ReqHeart>>("WriteTo")
      .Doc("writes the message's fields to `output`", {"output"})
      .Method<&MergeFromStream<ReqHeart>>("MergeFrom")
      .Doc("reads fields from `input` to its end into the message", {"input"})
      .Method<&MergeFromBytes<ReqHeart>>("MergeFrom")
      .Doc("merges the encoded message `bytes`; an error for malformed bytes", {"bytes"})
      .Method<&CalculateSize<ReqHeart>>("CalculateSize")
      .Doc("the encoded size in bytes")
      .Method<&ToByteArray<ReqHeart>>("ToByteArray")
      .Doc("the encoded message")
      .Method<&Equals<ReqHeart>>("Equals")
      .Doc("whether `other` has the same field values", {"other"});
  // ClientTime is field 2 here but field 1 in the request, where this message has NowTime, so the
  // encoded bytes of the two are not interchangeable. The echo lets a script measure the round
  // trip without storing anything: sent at 1000 and answered when the client's clock shows 1080,
  // the trip took 80.
  ScriptBinding<ResHeart>()
      .Summary("the heartbeat reply (frame 1010): the server's clock and the echoed client time")
      .Static<&New<ResHeart>>("new")
      .Doc("a reply with both times 0")
      .StaticProperty<&ResNowTimeField>("NowTimeFieldNumber")
      .Doc("the field number of NowTime (1)")
      .StaticProperty<&ResClientTimeField>("ClientTimeFieldNumber")
      .Doc("the field number of ClientTime (2)")
      .StaticProperty<&ResParser>("Parser")
      .Doc("the parser that makes replies")
      .Property<&ResNowTime, &SetResNowTime>("NowTime")
      .Doc("the server's clock when it replied")
      .Property<&ResClientTime, &SetResClientTime>("ClientTime")
      .Doc("the request's ClientTime, echoed")
      .Method<&WriteTo<ResHeart>>("WriteTo")
      .Doc("writes the message's fields to `output`", {"output"})
      .Method<&MergeFromStream<ResHeart>>("MergeFrom")
      .Doc("reads fields from `input` to its end into the message", {"input"})
      .Method<&MergeFromBytes<ResHeart>>("MergeFrom")
      .Doc("merges the encoded message `bytes`; an error for malformed bytes", {"bytes"})
      .Method<&CalculateSize<ResHeart>>("CalculateSize")
      .Doc("the encoded size in bytes")
      .Method<&ToByteArray<ResHeart>>("ToByteArray")
      .Doc("the encoded message")
      .Method<&Equals<ResHeart>>("Equals")
      .Doc("whether `other` has the same field values", {"other"});
  ScriptBinding<ReqHeartParser>()
      .Summary("makes ReqHeart messages from bytes or an input stream")
      .Method<&ReqParseBytes>("ParseFrom")
      .Doc("a new request from the encoded `bytes`; an error for malformed bytes", {"bytes"})
      .Method<&ReqParseStream>("ParseFrom")
      .Doc("a new request read from `input` to its end", {"input"});
  ScriptBinding<ResHeartParser>()
      .Summary("makes ResHeart messages from bytes or an input stream")
      .Method<&ResParseBytes>("ParseFrom")
      .Doc("a new reply from the encoded `bytes`; an error for malformed bytes", {"bytes"})
      .Method<&ResParseStream>("ParseFrom")
      .Doc("a new reply read from `input` to its end", {"input"});
}
