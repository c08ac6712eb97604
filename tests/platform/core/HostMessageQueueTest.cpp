#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/core/HostMessageQueue.h"

namespace {

// Several host threads post while the frame thread keeps taking: every message arrives exactly
// once, and each poster's messages arrive in the order it posted them.
TEST(HostMessageQueue, ConcurrentPostersLoseNothingAndKeepTheirOrder) {
  constexpr int kPosters = 4;
  constexpr int kEach = 2000;
  HostMessageQueue queue;
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&queue, p] {
      for (int i = 0; i < kEach; ++i) queue.Post("poster" + std::to_string(p), "Seq", std::to_string(i));
    });
  }
  std::vector<int> next(kPosters, 0);
  int received = 0;
  const auto takeAll = [&] {
    for (const HostMessageQueue::Message& m : queue.Take()) {
      const int p = std::stoi(m.object.substr(6));
      ASSERT_EQ(m.method, "Seq");
      ASSERT_EQ(std::stoi(m.argument), next[p]) << "poster " << p;
      ++next[p];
      ++received;
    }
  };
  while (received < kPosters * kEach / 2) takeAll();  // taking while the posters run
  for (std::thread& t : posters) t.join();
  takeAll();
  EXPECT_EQ(received, kPosters * kEach);
  EXPECT_TRUE(queue.Take().empty());
}

}  // namespace
