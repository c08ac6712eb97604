#pragma once
// A ring buffer of T. With AllowOverflow a Put that does not fit grows the buffer to twice what is
// needed at that moment, or to the largest int when twice would not fit (held elements are never
// overwritten); without it the surplus is dropped.
// It never shrinks. Not synchronised: one user at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Errors.h"

template <class T>
class CCircularBuffer {
 public:
  CCircularBuffer(int capacity, bool allowOverflow) : AllowOverflow(allowOverflow) {
    if (capacity < 0) throw ArgumentOutOfRangeError("capacity must not be negative, not " + std::to_string(capacity));
    capacity_ = capacity;
    buffer_.resize(static_cast<std::size_t>(capacity));
  }

  bool AllowOverflow;

  int Size() const { return size_; }
  int Capacity() const { return capacity_; }
  // Same value: nothing. Below Size(): ArgumentOutOfRangeError. Else the held elements move, oldest
  // first, to the start of a new array of that length.
  void SetCapacity(int value) {
    if (value == capacity_) return;
    if (value < size_) {
      throw ArgumentOutOfRangeError("capacity " + std::to_string(value) + " is below the " +
                                    std::to_string(size_) + " elements held");
    }
    std::vector<T> grown(static_cast<std::size_t>(value));
    if (size_ > 0) CopyOut(grown.data(), size_);
    buffer_.swap(grown);
    head_ = 0;
    tail_ = size_;
    capacity_ = value;
  }

  // Twice what is needed, or as much as an int counts when twice would not fit: a buffer near the
  // top still takes what fits instead of failing. `size` + `count` must fit an int.
  static int GrownCapacity(int size, int count) {
    const std::int64_t doubled = 2 * (static_cast<std::int64_t>(size) + count);
    return static_cast<int>(std::min<std::int64_t>(doubled, std::numeric_limits<int>::max()));
  }

  int Put(std::span<const T> source, int offset, int count) {
    if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > source.size()) {
      throw ArgumentOutOfRangeError("offset " + std::to_string(offset) + " and count " + std::to_string(count) +
                                    " do not fit a source of " + std::to_string(source.size()));
    }
    if (AllowOverflow) {
      const std::int64_t needed = static_cast<std::int64_t>(size_) + count;
      if (needed > capacity_) {
        if (needed > std::numeric_limits<int>::max()) {
          throw ArgumentOutOfRangeError("the buffer cannot hold " + std::to_string(needed) + " elements");
        }
        SetCapacity(GrownCapacity(size_, count));
      }
    } else {
      count = std::min(count, capacity_ - size_);
    }
    // Two contiguous copies instead of one slot at a time: the same slots, in the same order.
    int remaining = count;
    const T* from = source.data() + offset;
    while (remaining > 0) {
      if (tail_ == capacity_) tail_ = 0;
      const int run = std::min(remaining, capacity_ - tail_);
      std::copy(from, from + run, buffer_.data() + tail_);
      tail_ += run;
      from += run;
      remaining -= run;
    }
    size_ = std::min(size_ + count, capacity_);
    return count;
  }

  // Copies the `count` oldest elements without removing them.
  void CopyTo(T* destination, int count) const {
    if (count < 0 || count > size_) {
      throw ArgumentOutOfRangeError("cannot peek " + std::to_string(count) + " of " + std::to_string(size_) +
                                    " elements");
    }
    CopyOut(destination, count);
  }

  // Removes up to destination.size() of the oldest elements into it; the number taken.
  int Get(std::span<T> destination) {
    const int n = static_cast<int>(std::min<std::size_t>(destination.size(), static_cast<std::size_t>(size_)));
    int index = head_;
    int done = 0;
    while (done < n) {
      if (index == capacity_) index = 0;
      const int run = std::min(n - done, capacity_ - index);
      std::copy(buffer_.data() + index, buffer_.data() + index + run, destination.data() + done);
      index += run;
      done += run;
    }
    head_ = index;
    size_ -= n;
    return n;
  }

  void Clear() { size_ = head_ = tail_ = 0; }

 private:
  void CopyOut(T* destination, int count) const {
    int index = head_;
    int done = 0;
    while (done < count) {
      if (index == capacity_) index = 0;
      const int run = std::min(count - done, capacity_ - index);
      std::copy(buffer_.data() + index, buffer_.data() + index + run, destination + done);
      index += run;
      done += run;
    }
  }

  int capacity_ = 0;
  int size_ = 0;
  int head_ = 0;  // oldest element
  int tail_ = 0;  // where the next element goes
  std::vector<T> buffer_;
};
