/*
 * Encodes to and merges from whole byte arrays over the coded streams, and insists that a message
 * accounts for every byte.
 */
#include "platform/proto/IMessage.h"

#include "platform/proto/ProtoError.h"

std::vector<std::uint8_t> IMessage::ToByteArray() const {
  const int size = CalculateSize();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  ProtoOutputStream output{std::span<std::uint8_t>(bytes)};
  WriteTo(output);
  // Throws when the fields outgrew the array; the check below catches those that fell short.
  output.Flush();
  if (output.Written() != size) {
    throw ProtoError("message wrote " + std::to_string(output.Written()) + " bytes but said its size was " +
                     std::to_string(size));
  }
  return bytes;
}

void IMessage::MergeFrom(std::span<const std::uint8_t> bytes) {
  ProtoInputStream input(bytes);
  MergeFrom(input);
  if (!input.IsAtEnd()) throw ProtoError("protocol message has bytes after its end");
}
