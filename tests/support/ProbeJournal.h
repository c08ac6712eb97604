#pragma once
// What a probe component saw, as lines in a journal of its type's own, taken whole by the test.
#include <string>
#include <vector>

template <class Probe>
struct ProbeJournal {
  static std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
  }
  static std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(Journal());
    return out;
  }
};
