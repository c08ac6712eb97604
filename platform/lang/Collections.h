#pragma once
// The enumeration interfaces host code walks and copies collections through.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Value.h"

// A cursor over a sequence: MoveNext before the first Current.
class IEnumerator {
 public:
  virtual ~IEnumerator() = default;
  virtual bool MoveNext() = 0;
  virtual Value Current() = 0;
};

class IEnumerable {
 public:
  virtual ~IEnumerable() = default;
  virtual std::shared_ptr<IEnumerator> GetEnumerator() = 0;
};

// A sequence of bytes; its enumerator's values are integers 0..255.
class IByteEnumerable : public IEnumerable {
 public:
};

// The array a collection copies itself into: a fixed length of values, indexed from 0.
struct ObjectArray {
  std::vector<Value> items;
};

class ICollection : public IEnumerable {
 public:
  // Writes the collection's items into `array` from position `index` on.
  virtual void CopyTo(ObjectArray& array, int index) = 0;
  virtual int Count() = 0;
  virtual Value SyncRoot() = 0;
  virtual bool IsSynchronized() = 0;
};

class Enumeration {
 public:
  // Every value of the sequence, in order. A sequence longer than `limit` is an
  // ArgumentOutOfRangeError (an endless script enumerator must not exhaust memory).
  static std::vector<Value> ToList(IEnumerable& sequence, std::size_t limit = 1u << 24);
  // The bytes of the sequence; a value that is not an integer 0..255 is an InvalidCastError.
  static std::vector<std::uint8_t> ToBytes(IByteEnumerable& sequence, std::size_t limit = 1u << 26);
  // A new array of Count() values filled by CopyTo(array, 0). A count below 0 or above 2^24 is an
  // ArgumentOutOfRangeError.
  static std::vector<Value> CopyToArray(ICollection& collection);
};
