/*
 * Drains enumerators and collections into vectors, with a cap on each so that a script-backed
 * sequence cannot grow without bound. ToList and ToBytes pull one item per MoveNext, while
 * CopyToArray sizes the array from Count() and lets the collection fill it.
 */
#include "platform/lang/Collections.h"

#include <string>

#include "platform/core/Errors.h"

namespace {
// The largest collection copied in one go; a script Count beyond it is a fault, not an allocation.
constexpr int kMaxCopy = 1 << 24;
}  // namespace

std::vector<Value> Enumeration::ToList(IEnumerable& sequence, std::size_t limit) {
  std::shared_ptr<IEnumerator> cursor = sequence.GetEnumerator();
  if (!cursor) throw NullReferenceError("GetEnumerator returned no enumerator");
  std::vector<Value> out;
  while (cursor->MoveNext()) {
    // Checked only after MoveNext has yielded another item, so a sequence of exactly `limit` items
    // passes and one more throws.
    if (out.size() == limit) {
      throw ArgumentOutOfRangeError("the sequence has more than " + std::to_string(limit) + " items");
    }
    out.push_back(cursor->Current());
  }
  return out;
}

std::vector<std::uint8_t> Enumeration::ToBytes(IByteEnumerable& sequence, std::size_t limit) {
  std::shared_ptr<IEnumerator> cursor = sequence.GetEnumerator();
  if (!cursor) throw NullReferenceError("GetEnumerator returned no enumerator");
  std::vector<std::uint8_t> out;
  while (cursor->MoveNext()) {
    if (out.size() == limit) {
      throw ArgumentOutOfRangeError("the sequence has more than " + std::to_string(limit) + " bytes");
    }
    const Value v = cursor->Current();
    // The kind is tested first, so AsInteger is reached only for integers; out.size() is the
    // zero-based index of the offending item.
    if (v.kind() != Value::Kind::Integer || v.AsInteger() < 0 || v.AsInteger() > 255) {
      throw InvalidCastError("item " + std::to_string(out.size()) + " of a byte sequence is not a byte (0..255)");
    }
    out.push_back(static_cast<std::uint8_t>(v.AsInteger()));
  }
  return out;
}

std::vector<Value> Enumeration::CopyToArray(ICollection& collection) {
  const int count = collection.Count();
  if (count < 0 || count > kMaxCopy) {
    throw ArgumentOutOfRangeError("Count of a collection is out of range: " + std::to_string(count));
  }
  // Sized up front because the array has a fixed length for CopyTo; slots it leaves untouched keep
  // the default Value.
  ObjectArray array{std::vector<Value>(static_cast<std::size_t>(count))};
  collection.CopyTo(array, 0);
  return std::move(array.items);
}
