#pragma once
#include <optional>
#include <string>

#include "device/ClientParams.h"

// What the device reporters read from the start-up flow each time they report: the log switch,
// the client configuration and the application's name. The flow hands its version manager in as
// the source when the program starts; a program without the flow sees what a fresh manager holds:
// the switch on, no configuration, no name. Frame thread.
class ReportContext {
 public:
  class Source {
   public:
    virtual bool OpenLog() const = 0;
    // None until the client configuration has been read.
    virtual const ClientParams* Params() const = 0;
    virtual const std::optional<std::string>& AppName() const = 0;

   protected:
    ~Source() = default;
  };

  ReportContext() = delete;

  // The source lives for the whole process; nullptr goes back to the fresh values.
  static void SetSource(const Source* source) { source_ = source; }

  static bool OpenLog() { return source_ ? source_->OpenLog() : true; }
  static const ClientParams* Params() { return source_ ? source_->Params() : nullptr; }
  static const std::optional<std::string>& AppName() {
    static const std::optional<std::string> none;
    return source_ ? source_->AppName() : none;
  }

 private:
  static inline const Source* source_ = nullptr;
};
