#pragma once
// Keeps the first failure of a run of curl_easy_setopt calls, so that a transfer is set up in
// one go and refused with the first reason: check(curl_easy_setopt(...)); ... if (!check.Ok()).
#include <curl/curl.h>

class CurlOptionCheck {
 public:
  void operator()(CURLcode result) {
    if (result_ == CURLE_OK) result_ = result;
  }
  [[nodiscard]] bool Ok() const { return result_ == CURLE_OK; }
  [[nodiscard]] CURLcode Result() const { return result_; }
  [[nodiscard]] const char* Text() const { return curl_easy_strerror(result_); }

 private:
  CURLcode result_ = CURLE_OK;
};
