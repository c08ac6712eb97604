#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "flow/CSingletonBaseInClient.h"
#include "platform/core/Routine.h"

// Tells the central server that the device reached a step of the start-up flow, and answers
// device queries through the host bridge.
class HttpRequestLocalMgr : public CSingletonBaseInClient<HttpRequestLocalMgr> {
  SHELL_OBJECT_TYPE(HttpRequestLocalMgr)

 public:
  // Starts one fire-and-forget "MobileData" report for the step `type`.
  void RequestData(std::int32_t type);

  std::string GetSystemModel();
  std::string GetDeviceBrand();
  std::string GetPhoneType();
  std::string GetDeviceId();
  // Cached after the first non-empty answer; an empty answer is asked for again next time.
  const std::string& CurDeviceID();
  bool IsSimpDeviceLanguage();

  // The report's address for the step `type`; the values are percent-encoded.
  std::string BuildReportAddress(std::int32_t type);

 private:
  Routine RequestSubmitData(std::int32_t type);
  std::optional<std::string> curDeviceID;
};
