#pragma once
// The platform's exception kinds. Each carries its text unchanged; when one crosses into script
// code it becomes a script error with the same text.
#include <stdexcept>
#include <string>

// A member or method was used on a missing (null or destroyed) object.
class NullReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IndexOutOfRangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

class InvalidCastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ArgumentOutOfRangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// Input that does not have the shape a reader expects (JSON documents, UTF-8 text, records).
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A call into the device host failed or named a method the host does not offer.
class HostCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
