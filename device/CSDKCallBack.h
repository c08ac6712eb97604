#pragma once
#include <string>

// Account and device fields that script code fills after login; the reporters read them.
class CSDKCallBack {
 public:
  static inline std::string UserName;
  static inline std::string ServerName;
  static inline std::string SystemModel;
};
