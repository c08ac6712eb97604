#pragma once
// The serialiser's message interface: a proto3 message writes itself to an output coded stream,
// knows its encoded size, and merges fields from an input coded stream. Host messages (the
// heartbeat) and script messages (through the script host's message adapter) both implement it.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/proto/ProtoInputStream.h"
#include "platform/proto/ProtoOutputStream.h"

class IMessage {
 public:
  virtual ~IMessage() = default;
  virtual void WriteTo(ProtoOutputStream& output) const = 0;
  virtual int CalculateSize() const = 0;
  virtual void MergeFrom(ProtoInputStream& input) = 0;

  // The encoding as one byte array of exactly CalculateSize() bytes.
  std::vector<std::uint8_t> ToByteArray() const;
  // Merges a whole encoded message; a ProtoError for malformed bytes.
  void MergeFrom(std::span<const std::uint8_t> bytes);
};

// Creates an empty message and merges a body into it (each message class's static Parser).
template <class T>
class MessageParser {
 public:
  T ParseFrom(std::span<const std::uint8_t> bytes) const {
    T message;
    static_cast<IMessage&>(message).MergeFrom(bytes);
    return message;
  }
  T ParseFrom(ProtoInputStream& input) const {
    T message;
    message.MergeFrom(input);
    return message;
  }
};
