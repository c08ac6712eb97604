#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "device/AndroidFunc.h"
#include "platform/core/CSingletonBaseInClient.h"
#include "platform/core/Routine.h"

// Tells the central server that the device reached a step of the start-up flow, and answers
// device queries through the host bridge.
class HttpRequestLocalMgr : public CSingletonBaseInClient<HttpRequestLocalMgr> {
  SHELL_OBJECT_TYPE(HttpRequestLocalMgr)

 public:
  // Starts one fire-and-forget "MobileData" report for the step `type`.
  void RequestData(std::int32_t type);

  // Device queries through the reporter's own AndroidFunc (the singleton is made on first use).
  // A failing host call throws to the caller. Frame thread.
  static std::string GetSystemModel();
  static std::string GetDeviceBrand();
  static std::string GetPhoneType();
  static std::string GetDeviceId();
  // Cached after the first non-empty answer; an empty answer is asked for again next time.
  static std::string CurDeviceID();
  // True exactly when the host answers "1".
  static bool IsSimpDeviceLanguage();

  // The reporter's host caller, made in InitData.
  std::unique_ptr<AndroidFunc> mAndroidFunc;

  // The report's address for the step `type`; the values are percent-encoded.
  std::string BuildReportAddress(std::int32_t type);

 protected:
  void InitData() override;

 private:
  static AndroidFunc& Host();
  Routine RequestSubmitData(std::int32_t type);
  std::optional<std::string> curDeviceID;
};
