#pragma once
// The failures `shell-tool serve` is told to inject (--fail, --drop): which request of which path
// answers an error status instead of its content, or loses its connection. Requests are counted
// per exact path (decoded, without the query), from 1, whatever their method.
//
// Not thread-safe: the server calls Count under its own lock.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class FaultPlan {
 public:
  struct Fault {
    enum class Kind { kFail, kDrop };
    Kind kind = Kind::kFail;
    int status = 500;  // kFail only
  };

  // "PATH:N[:STATUS]" and "PATH:N": PATH starts with '/', N is 1 or more, STATUS an HTTP error
  // status (400..599). Returns why the text is refused, or nothing once the fault is added.
  std::optional<std::string> AddFail(std::string_view text);
  std::optional<std::string> AddDrop(std::string_view text);

  // Counts one more request of `path`; returns its number and the fault planned for it, if any.
  struct Request {
    std::size_t number = 0;
    std::optional<Fault> fault;
  };
  Request Count(const std::string& path);

  bool empty() const { return faults_.empty(); }

 private:
  std::optional<std::string> Add(std::string path, std::size_t number, Fault fault);

  std::map<std::string, std::map<std::size_t, Fault>> faults_;
  std::map<std::string, std::size_t> counts_;  // only paths that have a fault
};
