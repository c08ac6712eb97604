// The game connection measured against baselines in the same run:
//  (a) DecodeMessage over 64 MiB of 1 KiB frames arriving in 16 KiB reads, against memcpy of
//      the same bytes (aim: within 4x); and the same with the queue contended by a second thread
//      that empties it under the same lock, as the network task does in the shell;
//  (b) end to end on loopback: a local server sends N frames of 256 bytes (default 100,000;
//      --frames=N), counted at the dispatch hook of a shell running 60 frames a second, against a
//      raw loopback read-and-decode loop on the same kind of socket pair; the aim is every frame
//      delivered at the rate the dispatch budget allows (200 a frame: 12,000/s), so the ratio is
//      against the smaller of the raw rate and the budget; prints the queue depth over time and
//      the peak memory held;
//  (c) heartbeat encode+decode against protoc's generated code doing the same (aim: <= 1.2x).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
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
// queueing of the read's frames under the queue lock.
void BM_DecodeMessage(benchmark::State& state) {
  const auto& stream = Stream();
  std::recursive_mutex lock;
  std::deque<NetMessage_Byte> queue;
  std::vector<NetMessage_Byte> cut;
  std::size_t frames = 0;
  for (auto _ : state) {
    CCircularBuffer<std::uint8_t> cache(static_cast<int>(kReadBytes), true);
    for (std::size_t at = 0; at < stream.size(); at += kReadBytes) {
      cache.Put(stream, static_cast<int>(at), static_cast<int>(kReadBytes));
      NetFrame::DecodeMessage(cache, NetFrame::DEFAULT_MAX_FRAME, [&](NetMessage_Byte&& m) { cut.push_back(std::move(m)); });
      {
        std::lock_guard<std::recursive_mutex> guard(lock);
        for (auto& m : cut) queue.push_back(std::move(m));
      }
      cut.clear();
      // The network task empties the queue as it goes; keep it from holding 64 MiB.
      frames += queue.size();
      queue.clear();
    }
  }
  benchmark::DoNotOptimize(frames);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_DecodeMessage)->Unit(benchmark::kMillisecond);

// The same with the shell's own queues and lock: every frame is queued under mThreadObject while
// a second thread runs the network task's pass (and empties the dispatch queue, standing in for
// the frame tick) under that lock.
void BM_DecodeMessageContended(benchmark::State& state) {
  const auto& stream = Stream();
  CNetwork::ClearQueues();
  std::atomic<bool> stop{false};
  std::thread task([&] {
    // The network task's loop: a pass, and a 1 ms pause only when there was nothing to move.
    while (!stop.load(std::memory_order_relaxed)) {
      const std::size_t moved = CNetwork::ConvertPending();
      {
        CNetwork::LockedQueues queues;
        queues.Decoded().clear();
        queues.BacklogBytes() = 0;
      }
      if (moved == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<NetMessage_Byte> frames;
  for (auto _ : state) {
    CCircularBuffer<std::uint8_t> cache(static_cast<int>(kReadBytes), true);
    for (std::size_t at = 0; at < stream.size(); at += kReadBytes) {
      cache.Put(stream, static_cast<int>(at), static_cast<int>(kReadBytes));
      // As the read completion does: the read's frames, then one lock to queue them.
      NetFrame::DecodeMessage(cache, NetFrame::DEFAULT_MAX_FRAME,
                              [&](NetMessage_Byte&& m) { frames.push_back(std::move(m)); });
      CNetwork::LockedQueues queues;
      for (auto& m : frames) queues.Raw().push_back(std::move(m));
      frames.clear();
    }
  }
  stop.store(true);
  task.join();
  CNetwork::ClearQueues();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_DecodeMessageContended)->Unit(benchmark::kMillisecond);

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

// A loopback listener and a thread that sends `frameCount` frames of 256 bytes to the first
// client, then reads until that client goes.
class FloodServer {
 public:
  explicit FloodServer(std::int64_t frameCount) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, frameCount] {
      const int peer = ::accept(listener_, nullptr, nullptr);
      if (peer < 0) return;
      const int one = 1;
      ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      const std::vector<std::uint8_t> frame = NetFrame::Encode(4001, std::vector<std::uint8_t>(246, 0x42));
      std::vector<std::uint8_t> batch;
      for (int i = 0; i < 256; ++i) batch.insert(batch.end(), frame.begin(), frame.end());
      std::int64_t sent = 0;
      while (sent < frameCount) {
        const std::int64_t n = std::min<std::int64_t>(256, frameCount - sent);
        const std::size_t bytes = static_cast<std::size_t>(n) * frame.size();
        std::size_t done = 0;
        while (done < bytes) {
          const ssize_t w = ::send(peer, batch.data() + done, bytes - done, MSG_NOSIGNAL);
          if (w <= 0) {
            ::close(peer);
            return;
          }
          done += static_cast<std::size_t>(w);
        }
        sent += n;
      }
      // Heartbeats and the close arrive here; keep reading until the client goes.
      char sink[4096];
      while (::recv(peer, sink, sizeof sink, 0) > 0) {
      }
      ::close(peer);
    });
  }
  ~FloodServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  int Port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

long PeakRssKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The honest baseline: a blocking loopback socket read in 16 KiB pieces into the same reassembly
// buffer and decoded, each frame counted. Frames per second.
double RawReadAndDecode(std::int64_t frameCount) {
  FloodServer server(frameCount);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
  std::vector<std::uint8_t> into(kReadBytes);
  CCircularBuffer<std::uint8_t> cache(static_cast<int>(kReadBytes), true);
  std::int64_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  while (frames < frameCount) {
    const ssize_t n = ::recv(fd, into.data(), into.size(), 0);
    if (n <= 0) break;
    cache.Put(into, 0, static_cast<int>(n));
    NetFrame::DecodeMessage(cache, NetFrame::DEFAULT_MAX_FRAME, [&](NetMessage_Byte&& m) {
      benchmark::DoNotOptimize(m.messageData.data());
      ++frames;
    });
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(fd);
  return static_cast<double>(frames) / seconds;
}

int EndToEnd(std::int64_t frameCount) {
  constexpr double kFrameRate = 60.0;
  const double budgetRate = CNetwork::MAXDEALPACKPERFRAME * kFrameRate;
  const double rawRate = RawReadAndDecode(frameCount);

  FloodServer server(frameCount);
  Log::SetConsoleOutput(nullptr);
  std::size_t peakQueued = 0;
  std::uint64_t peakBytes = 0;
  const long rssBefore = PeakRssKiB();
  double seconds = 0;
  std::int64_t frames = 0;
  {
    Engine engine(std::make_unique<SteadyClock>());
    auto* object = SceneObject::Create("Network");
    object->AddComponent<BenchEntrance>();
    auto* network = object->AddComponent<CNetwork>();
    engine.RunFrame();
    network->Connect("127.0.0.1", server.Port());
    const auto start = std::chrono::steady_clock::now();
    const auto frameLength = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / kFrameRate));
    auto nextFrame = start;
    auto nextReport = start;
    std::printf("(b) depth over time: seconds, dispatched, raw queue, dispatch queue, bytes held\n");
    // + the 257; a bounded run, so a lost frame shows as a shortfall instead of a hang.
    const auto giveUp = start + std::chrono::seconds(30) +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(2.0 * static_cast<double>(frameCount) / budgetRate));
    while (dispatched.load() < frameCount + 1 && std::chrono::steady_clock::now() < giveUp) {
      engine.RunFrame();
      ++frames;
      std::size_t raw = 0, ready = 0;
      std::uint64_t bytes = 0;
      {
        CNetwork::LockedQueues queues;
        raw = queues.Raw().size();
        ready = queues.Decoded().size();
        bytes = queues.BacklogBytes();
      }
      peakQueued = std::max(peakQueued, raw + ready);
      peakBytes = std::max(peakBytes, bytes);
      const auto now = std::chrono::steady_clock::now();
      if (now >= nextReport) {
        std::printf("    %6.1f  %8lld  %8zu  %6zu  %10llu\n", std::chrono::duration<double>(now - start).count(),
                    static_cast<long long>(dispatched.load()), raw, ready, static_cast<unsigned long long>(bytes));
        std::fflush(stdout);
        nextReport += std::chrono::seconds(2);
      }
      nextFrame += frameLength;
      std::this_thread::sleep_until(nextFrame);
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    network->CloseNetwork();
  }
  Log::SetConsoleOutput(stderr);

  const std::int64_t delivered = dispatched.load() - 1;
  const double rate = static_cast<double>(delivered) / seconds;
  const double aim = std::min(rawRate, budgetRate);
  std::printf("(b) raw loopback read-and-decode: %.0f frames/s; dispatch budget at %.0f fps: %.0f frames/s\n",
              rawRate, kFrameRate, budgetRate);
  std::printf("(b) %lld of %lld frames of 256 bytes reached the hook in %.2f s over %lld frames: %.0f frames/s, "
              "ratio %.3f against min(raw, budget) (aim: all delivered, ratio near 1)\n",
              static_cast<long long>(delivered), static_cast<long long>(frameCount), seconds,
              static_cast<long long>(frames), rate, rate / aim);
  std::printf("(b) peak backlog %zu messages, %.1f MiB counted against --net-max-backlog; peak RSS grew by %.1f MiB "
              "(to %.1f MiB)\n",
              peakQueued, static_cast<double>(peakBytes) / (1024.0 * 1024.0),
              static_cast<double>(PeakRssKiB() - rssBefore) / 1024.0, static_cast<double>(PeakRssKiB()) / 1024.0);
  return delivered == frameCount ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t frames = 100000;
  bool onlyMicro = false;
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
  const double contendedTime = reporter.Mean("BM_DecodeMessageContended");
  if (memcpyTime > 0 && decodeTime > 0) {
    std::printf("(a) DecodeMessage / memcpy over 64 MiB in 16 KiB reads: %.2fx (aim: within 4x)\n",
                decodeTime / memcpyTime);
  }
  if (memcpyTime > 0 && contendedTime > 0) {
    std::printf("(a) DecodeMessage with the queue contended by the network task / memcpy: %.2fx "
                "(uncontended / contended %.2f)\n",
                contendedTime / memcpyTime, decodeTime > 0 ? decodeTime / contendedTime : 0.0);
  }
  const double protoc = reporter.Mean("BM_HeartbeatProtocBaseline");
  const double shell = reporter.Mean("BM_HeartbeatShell");
  if (protoc > 0 && shell > 0) {
    std::printf("(c) heartbeat encode+decode, shell / protoc: %.2fx (aim: <= 1.2x)\n", shell / protoc);
  }
  const int result = onlyMicro ? 0 : EndToEnd(frames);
  BackgroundTask::ShutdownAll();  // as the shell does on its way out
  return result;
}
