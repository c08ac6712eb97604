#pragma once
// The state of one finished asynchronous call as its completion callback sees it, and the callback
// type host code takes for such a completion.
#include <functional>

#include "platform/core/Value.h"

struct AsyncResult {
  bool IsCompleted = false;
  bool CompletedSynchronously = false;
  Value AsyncState;  // what the caller handed in when it started the call
};

struct AsyncCallback {
  std::function<void(AsyncResult)> call;
  void operator()(AsyncResult result) const { call(std::move(result)); }
};
