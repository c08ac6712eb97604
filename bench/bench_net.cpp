// The game connection measured against baselines in the same run:
//  (a) DecodeMessage over 64 MiB of 1 KiB frames arriving in 16 KiB reads, against memcpy of
//      the same bytes (aim: within 4x);
//  (b) end to end on loopback: a local server sends N frames of 256 bytes (default 100,000;
//      --frames=N), counted at the dispatch hook, against the network task's designed rate of one
//      message per pass with a 1 ms pause; prints the queue depth over time and its peak memory;
//  (c) heartbeat encode+decode against protoc's generated code doing the same (aim: <= 1.2x).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "UserheartV2.pb.h"
#include "bench/RatioReporter.h"
#include "net/CNetwork.h"
#include "net/NetFrame.h"
#include "net/UserheartV2.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "script/ILEntrance.h"

namespace {

// The three sizes divide evenly: 64 MiB is 65,536 frames of 1 KiB or 4,096 reads of 16 KiB, so
// each read brings 16 whole frames. Keep the stream a multiple of kReadBytes, because both loops
// below take a full read at every offset and would otherwise run past its end.
constexpr std::size_t kStreamBytes = 64u * 1024 * 1024;
constexpr std::size_t kFrameBytes = 1024;
constexpr std::size_t kReadBytes = 16384;

// Built once, on first use, and shared by the copy and the decode, so both work on the same bytes.
const std::vector<std::uint8_t>& Stream() {
  static const std::vector<std::uint8_t> stream = [] {
    // The body leaves room for the header, so that header and body together fill kFrameBytes.
    std::vector<std::uint8_t> body(kFrameBytes - NetFrame::HEADER_SIZE);
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 13);
    const std::vector<std::uint8_t> frame = NetFrame::Encode(4000, body);
    std::vector<std::uint8_t> out;
    out.reserve(kStreamBytes);
    while (out.size() < kStreamBytes) out.insert(out.end(), frame.begin(), frame.end());
    return out;
  }();
  return stream;
}

// Every read lands in the same 16 KiB buffer, so only the source walks through the whole 64 MiB.
void BM_MemcpyBaseline(benchmark::State& state) {
  const auto& stream = Stream();
  std::vector<std::uint8_t> into(kReadBytes);
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.size(); at += kReadBytes) {
      std::memcpy(into.data(), stream.data() + at, kReadBytes);
      benchmark::DoNotOptimize(into.data());
      // Makes the compiler assume the buffer is read here; without it a copy that the next one
      // overwrites could be dropped.
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMillisecond);

// The receive path's work per read: the copy into the reassembly buffer, the decode, and the
// queueing of each frame under the queue lock.
void BM_DecodeMessage(benchmark::State& state) {
  const auto& stream = Stream();
  // The same kind of mutex as CNetwork::mThreadObject. No other thread competes for it here, so
  // only the cost of an uncontended lock is measured.
  std::recursive_mutex lock;
  std::deque<NetMessage_Byte> queue;
  std::size_t frames = 0;
  for (auto _ : state) {
    // A new buffer per iteration starts the stream again at a frame boundary. Its construction is
    // timed too, but only once per 4,096 reads.
    CCircularBuffer<std::uint8_t> cache(static_cast<int>(kReadBytes), true);
    for (std::size_t at = 0; at < stream.size(); at += kReadBytes) {
      cache.Put(stream, static_cast<int>(at), static_cast<int>(kReadBytes));
      NetFrame::DecodeMessage(cache, NetFrame::DEFAULT_MAX_FRAME, [&](NetMessage_Byte&& m) {
        std::lock_guard<std::recursive_mutex> guard(lock);
        queue.push_back(std::move(m));
      });
      // The network task empties the queue as it goes; keep it from holding 64 MiB.
      frames += queue.size();
      queue.clear();
    }
  }
  benchmark::DoNotOptimize(frames);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_DecodeMessage)->Unit(benchmark::kMillisecond);

// The request's bytes are parsed directly as the reply, so no server answer has to be built.
// BM_HeartbeatShell repeats the same steps with the same values; change both together or the ratio
// loses its meaning.
void BM_HeartbeatProtocBaseline(benchmark::State& state) {
  std::uint8_t buffer[32];
  std::int64_t t = 1;
  for (auto _ : state) {
    userheart_wire::ReqHeart request;
    request.set_clienttime(t);
    const int size = static_cast<int>(request.ByteSizeLong());
    request.SerializeToArray(buffer, size);
    benchmark::DoNotOptimize(buffer);
    userheart_wire::ResHeart reply;
    reply.ParseFromArray(buffer, size);
    benchmark::DoNotOptimize(reply.nowtime());
    t = t * 3 + 1;
    // The value runs 1, 4, 13, 40 and so on. Starting again above 2^50 keeps t * 3 + 1 far below
    // the 64-bit limit.
    if (t > (std::int64_t{1} << 50)) t = 1;
  }
}
BENCHMARK(BM_HeartbeatProtocBaseline);

void BM_HeartbeatShell(benchmark::State& state) {
  std::uint8_t buffer[32];
  std::int64_t t = 1;
  for (auto _ : state) {
    UserheartV2::ReqHeart request;
    request.SetClientTime(t);
    // The size has to be known first, because the output span is cut to exactly this many bytes.
    const int size = request.CalculateSize();
    {
      // The inner block flushes and ends the stream before the buffer is parsed.
      ProtoOutputStream output{std::span<std::uint8_t>(buffer, static_cast<std::size_t>(size))};
      request.WriteTo(output);
      output.Flush();
    }
    benchmark::DoNotOptimize(buffer);
    const UserheartV2::ResHeart reply =
        UserheartV2::ResHeart::Parser().ParseFrom(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(size)));
    benchmark::DoNotOptimize(reply.NowTime());
    t = t * 3 + 1;
    if (t > (std::int64_t{1} << 50)) t = 1;
  }
}
BENCHMARK(BM_HeartbeatShell);

// ---- (b) end to end ----

std::atomic<std::int64_t> dispatched{0};

// Only the one-argument Run counts, and EndToEnd waits on that count, so messages dispatched
// through another overload would leave it waiting. Relaxed order is enough because the counter
// guards no other data.
class CountingHook : public IStaticMethod {
 public:
  void Run() override {}
  void Run(const Value&) override { dispatched.fetch_add(1, std::memory_order_relaxed); }
  void Run(const Value&, const Value&) override {}
};

class BenchEntrance : public ILEntrance {
  SHELL_OBJECT_TYPE(BenchEntrance)
 protected:
  void Created() override {
    // The base goes first, so the counting hook is set last and stays in place whatever the base
    // sets up.
    ILEntrance::Created();
    SetProcessNetMessage(std::make_unique<CountingHook>());
  }
};

}  // namespace

const TypeInfo& BenchEntrance::StaticType() {
  // The function-local static makes the registration run once, on the first call.
  static const TypeInfo& type = TypeRegistry::Instance().Define<BenchEntrance, ILEntrance>("BenchEntrance").Done();
  return type;
}

namespace {

// A server thread sends the frames while this thread runs engine frames until the hook has counted
// them all. The counter is global and never reset, so this works once per process.
int EndToEnd(std::int64_t frameCount) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  // The port stays zero, which lets the system choose a free one; getsockname then reads it back
  // for Connect. The socket already listens before the thread starts, so the client can connect
  // even before accept is reached.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener, 1);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);

  std::thread server([&] {
    const int peer = ::accept(listener, nullptr, nullptr);
    // A 246-byte body plus the header makes the 256-byte frame; 256 of them are joined so that one
    // send can carry 64 KiB.
    const std::vector<std::uint8_t> frame = NetFrame::Encode(4001, std::vector<std::uint8_t>(246, 0x42));
    std::vector<std::uint8_t> batch;
    for (int i = 0; i < 256; ++i) batch.insert(batch.end(), frame.begin(), frame.end());
    std::int64_t sent = 0;
    while (sent < frameCount) {
      // The last batch may be shorter: 100,000 frames are 390 full batches and one of 160.
      const std::int64_t n = std::min<std::int64_t>(256, frameCount - sent);
      const std::size_t bytes = static_cast<std::size_t>(n) * frame.size();
      std::size_t done = 0;
      while (done < bytes) {
        // send may take only part of the batch, so the loop goes on from what was accepted.
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that
        // would end the process.
        const ssize_t w = ::send(peer, batch.data() + done, bytes - done, MSG_NOSIGNAL);
        if (w <= 0) return;
        done += static_cast<std::size_t>(w);
      }
      sent += n;
    }
    // Heartbeats and the close arrive here; keep reading until the client goes.
    char sink[4096];
    // Closing with unread data would reset the connection and could discard frames still on their
    // way to the client.
    while (::recv(peer, sink, sizeof sink, 0) > 0) {
    }
    ::close(peer);
  });

  Log::SetConsoleOutput(nullptr);
  std::size_t peakQueued = 0;
  double seconds = 0;
  {
    Engine engine(std::make_unique<SteadyClock>());
    auto* object = SceneObject::Create("Network");
    object->AddComponent<BenchEntrance>();
    auto* network = object->AddComponent<CNetwork>();
    engine.RunFrame();
    network->Connect("127.0.0.1", port);
    const auto start = std::chrono::steady_clock::now();
    auto nextReport = start;
    std::printf("(b) depth over time: seconds, dispatched, raw queue, dispatch queue\n");
    // With the default count the loop ends at 100,001 dispatched messages.
    while (dispatched.load() < frameCount + 1) {  // + the 257
      engine.RunFrame();
      std::size_t raw = 0, ready = 0;
      {
        // Both depths are read under the one lock that guards the queues, so they belong to the
        // same moment; only the sizes are copied, which keeps the lock short.
        std::lock_guard<std::recursive_mutex> lock(CNetwork::mThreadObject);
        raw = CNetwork::mNetMessageQueue_Byte.size();
        ready = CNetwork::mNetMessageQueue_Decode.size();
      }
      // Sampled once per pass, after the frame has run, so a higher peak between two samples is
      // not seen.
      peakQueued = std::max(peakQueued, raw + ready);
      const auto now = std::chrono::steady_clock::now();
      if (now >= nextReport) {
        std::printf("    %6.1f  %8lld  %8zu  %4zu\n", std::chrono::duration<double>(now - start).count(),
                    static_cast<long long>(dispatched.load()), raw, ready);
        std::fflush(stdout);
        // Counted from the planned time rather than from now, so one late line does not delay the
        // following ones.
        nextReport += std::chrono::seconds(5);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Taken before the connection closes, so the teardown is not part of the rate.
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    network->CloseNetwork();
  }
  ::shutdown(listener, SHUT_RDWR);
  // The client's close ends the server's recv loop; without it this join would wait forever.
  server.join();
  ::close(listener);
  Log::SetConsoleOutput(stderr);

  // For example, 100,000 frames in 50 s give 2,000 frames/s, printed as a ratio of 2.000.
  const double rate = static_cast<double>(frameCount) / seconds;
  // Each queued frame: its record, its 246-byte body on the heap, and a deque slot.
  const std::size_t perFrame = sizeof(NetMessage_Byte) + 246;
  std::printf("(b) %lld frames of 256 bytes in %.2f s: %.0f frames/s reach the hook; designed rate "
              "1000 frames/s (one per 1 ms pass): ratio %.3f\n",
              static_cast<long long>(frameCount), seconds, rate, rate / 1000.0);
  std::printf("(b) peak queue depth %zu frames, about %.1f MiB held\n", peakQueued,
              static_cast<double>(peakQueued * perFrame) / (1024.0 * 1024.0));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t frames = 100000;
  bool onlyMicro = false;
  // The two options of this program are taken out before the library parses the rest; argv[0] is
  // kept because the loop starts at 0.
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--frames=", 0) == 0) {
      frames = std::stoll(arg.substr(9));
    } else if (arg == "--no-end-to-end") {
      onlyMicro = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  RatioReporter reporter(benchmark::ConsoleReporter::OO_Defaults);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double memcpyTime = reporter.Mean("BM_MemcpyBaseline");
  const double decodeTime = reporter.Mean("BM_DecodeMessage");
  // A ratio is printed only if both of its benchmarks have a mean, which a benchmark filter can
  // prevent.
  if (memcpyTime > 0 && decodeTime > 0) {
    std::printf("(a) DecodeMessage / memcpy over 64 MiB in 16 KiB reads: %.2fx (aim: within 4x)\n",
                decodeTime / memcpyTime);
  }
  const double protoc = reporter.Mean("BM_HeartbeatProtocBaseline");
  const double shell = reporter.Mean("BM_HeartbeatShell");
  if (protoc > 0 && shell > 0) {
    std::printf("(c) heartbeat encode+decode, shell / protoc: %.2fx (aim: <= 1.2x)\n", shell / protoc);
  }
  if (!onlyMicro) return EndToEnd(frames);
  return 0;
}
