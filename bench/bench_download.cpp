// The content download phase measured against plain libcurl fetching the same files one after
// another from the same server in the same run, against `shell-tool serve` and against nginx
// serving the same folder. Each case runs several times; min and median are reported, and the
// ratios at the end are ratios of medians (lower is better; below 1.0 is faster).
//
//   BM_FlowDownload/<bundles>/<bytes>/<paced>/<host>  the update flow's download phase alone
//       (state 9 to state 11; not the version list, catalog check or teardown), empty cache;
//       paced 1 = frames at 60 a second as the shell runs them, 0 = unthrottled
//   BM_OneKeyManyBundles/200/<bytes>/0/<host>         one key whose dependencies are 200 bundles
//   BM_Curl<Kind>/<bundles>/<bytes>/0/<host>          baselines, one curl handle, file after file:
//       Discard (bytes dropped), WriteHash (written to a file and SHA-256 hashed, as the cache
//       needs), WriteHashFsync (the same with an fsync per file)
//   BM_CurlMulti/<bundles>/<bytes>/0/<host>           the peer a competent engineer would write:
//       curl's multi interface with the flow's 8 transfers at once on one thread, each file's
//       bytes written and SHA-256 hashed on worker threads in order, off the transfer thread
//   BM_StartupCheck/200/<bytes>/<record>              the update check over a full cache of 200
//       bundles: record 1 = the durable record lists them, 0 = every bundle is hashed again
// host: 0 = shell-tool serve, 1 = nginx.
//
// Nothing is deleted while the run goes on: a folder an iteration starts afresh is moved aside,
// its files cut to nothing (their memory and blocks given back, or the later rows would run with
// gigabytes of page cache the earlier ones left), and everything is removed at the end. The file
// system looks long for free inodes among those deleted in the last minutes, so deletes between
// the rows would make the later rows (the flow's) pay for the earlier ones' files. For the same reason a run right after another is slowed by the files
// the one before removed at its end: leave a few minutes between runs, or run it on a tmpfs
// (TMPDIR=/dev/shm) to leave the disk out.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "bench/CurlFileSink.h"
#include "bench/RatioReporter.h"
#include "flow/CHotFixMgr.h"
#include "flow/CVersionMgr.h"
#include "flow/Encryption.h"
#include "flow/UpdateScene.h"
#include "platform/assets/Assets.h"
#include "platform/assets/Sha256.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"
#include "platform/host/DesktopHost.h"
#include "platform/web/WebService.h"
#include "platform/core/FileIo.h"
#include "platform/core/UniqueFd.h"
#include "platform/assets/AssetService.h"
#include "tests/support/NginxServer.h"

namespace fs = std::filesystem;

namespace {

int Run(const std::vector<std::string>& args) {
  ChildProcess::Options options;
  options.streams[1] = ChildProcess::Stream::Null();
  return ChildProcess(args, options).Wait();
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the file is fully written when the
  // function returns.
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One `shell-tool serve` for the whole run, serving every corpus below root/served.
class Server {
 public:
  Server() : root_(fs::temp_directory_path() / ("bench-download-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "served");
    fs::create_directories(root_ / "trash");
    WriteText(root_ / "VersionList.json",
              R"({"OpenLog": "0", "VersionList": [{"version": "1.0.0", "newVersion": "1.0.0", "ShowUpdateSize": "1", "cdnVersion": ""}]})");
    ChildProcess::Options options;
    options.streams[1] = ChildProcess::Stream::Pipe();
    serve_.emplace(std::vector<std::string>{SHELL_TOOL_PATH, "serve", "--port", "0", "--content", (root_ / "served").string(),
                                            "--version-list", (root_ / "VersionList.json").string()},
                   options);
    reader_ = serve_->pipe(1);
    std::string line;
    while (line.find('\n') == std::string::npos) {
      pollfd p{reader_, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) throw std::runtime_error("shell-tool serve did not start");
      char buffer[256];
      const ssize_t n = read(reader_, buffer, sizeof buffer);
      if (n <= 0) throw std::runtime_error("shell-tool serve ended");
      line.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t at = line.find("http://");
    base_ = line.substr(at, line.find('\n', at) - at);
    // Keep draining its per-request lines so the server never blocks on a full pipe.
    drain_ = std::thread([fd = reader_] {
      char buffer[4096];
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~Server() {
    serve_->StopWith(SIGTERM);
    drain_.join();
    fs::remove_all(root_);
  }
  const std::string& Base() const { return base_; }
  const fs::path& Root() const { return root_; }
  // Makes `folder` absent without deleting anything now (see the top of this file): it is moved
  // aside and its files are cut to nothing, so that their memory and disk blocks are given back
  // while their inodes stay taken.
  void Clear(const fs::path& folder) {
    if (!fs::exists(folder)) return;
    const fs::path aside = root_ / "trash" / std::to_string(trashed_++);
    fs::rename(folder, aside);
    for (const auto& entry : fs::recursive_directory_iterator(aside)) {
      if (entry.is_regular_file()) fs::resize_file(entry.path(), 0);
    }
  }

 private:
  fs::path root_;
  std::optional<ChildProcess> serve_;
  int reader_ = -1;  // serve_'s stdout
  std::string base_;
  std::thread drain_;
  int trashed_ = 0;
};

Server& TheServer() {
  // The process starts at the first call and is stopped at normal program exit, when the static is
  // destroyed.
  static Server server;
  return server;
}

// urls and bundleKeys run in parallel, in whatever order the directory listing gives. bytes is the
// sum of the built bundle files, not of the random input, so throughput refers to what is really
// transferred.
struct Corpus {
  std::string name;
  std::vector<std::string> urls;
  std::vector<std::string> bundleKeys;
  std::int64_t bytes = 0;
};

// `count` bundles of `size` random bytes each, built with shell-tool build-content and served.
const Corpus& MakeCorpus(int count, std::int64_t size) {
  // References to std::map elements stay valid when others are added, so callers may keep the
  // returned corpus while further ones are made.
  static std::map<std::pair<int, std::int64_t>, Corpus> made;
  auto [it, fresh] = made.try_emplace({count, size});
  Corpus& corpus = it->second;
  if (!fresh) return corpus;
  Server& server = TheServer();
  corpus.name = "c" + std::to_string(count) + "x" + std::to_string(size);
  const fs::path src = server.Root() / ("src-" + corpus.name);
  // The seed depends only on count and size, so every run produces the same input: 200 bundles of
  // 1048576 bytes give 200 * 131 + 1048576 = 1074776.
  std::mt19937_64 random(static_cast<std::uint64_t>(count * 131 + size));
  for (int i = 0; i < count; ++i) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // Filled in steps of eight bytes; a size that is not a multiple of eight would leave its last
    // bytes zero.
    for (std::size_t j = 0; j + 8 <= bytes.size(); j += 8) {
      const std::uint64_t r = random();
      std::memcpy(&bytes[j], &r, 8);
    }
    char folder[32];
    std::snprintf(folder, sizeof folder, "g%05d", i);
    WriteText(src / folder / "data.bin", bytes);
  }
  // Built below served, so the running server can hand out the new corpus without a restart. The
  // remote base passed along has to name the same place as the addresses collected below.
  const fs::path out = server.Root() / "served" / corpus.name;
  if (Run({SHELL_TOOL_PATH, "build-content", src.string(), out.string(), "--remote-base",
           server.Base() + "/content/" + corpus.name}) != 0) {
    throw std::runtime_error("build-content failed");
  }
  // The addresses come from the files actually built, as their names are chosen by the tool. The
  // file name serves both as bundle key and as the last part of the address.
  for (const auto& entry : fs::directory_iterator(out / "Bundles")) {
    corpus.urls.push_back(server.Base() + "/content/" + corpus.name + "/Bundles/" + entry.path().filename().string());
    corpus.bundleKeys.push_back(entry.path().filename().string());
    corpus.bytes += static_cast<std::int64_t>(entry.file_size());
  }
  return corpus;
}

// nginx over the same folder as the serve, with the static answers the flow asks for.
test_support::NginxServer& TheNginx() {
  // Evaluating the arguments starts the server first, so its root folder exists. Statics are
  // destroyed in reverse order, so nginx goes before the server removes that folder.
  static test_support::NginxServer nginx(TheServer().Root() / "served", TheServer().Root() / "nginx");
  return nginx;
}

// Where the content folder is served: serve maps it under /content, nginx at its root.
std::string ContentBaseOf(int host) { return host == 0 ? TheServer().Base() + "/content" : TheNginx().Url(""); }

// The corpus's bundle addresses on a host.
std::vector<std::string> UrlsOn(const Corpus& corpus, int host) {
  const std::string serveContent = TheServer().Base() + "/content";
  std::vector<std::string> urls;
  // Cutting off the serve prefix leaves a tail such as /c200x1048576/Bundles/ and the file name,
  // which is valid below either host's base.
  for (const std::string& url : corpus.urls) urls.push_back(ContentBaseOf(host) + url.substr(serveContent.size()));
  return urls;
}

// curl takes any count other than the one it offered as an error, so the full size is returned
// although nothing is kept.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

using bench::CurlFileSink;
using bench::WriteAndHash;

enum class CurlKind { Discard, WriteHash, WriteHashFsync };

void CurlBaseline(benchmark::State& state, CurlKind kind) {
  const Corpus& corpus = MakeCorpus(static_cast<int>(state.range(0)), state.range(1));
  const std::vector<std::string> urls = UrlsOn(corpus, static_cast<int>(state.range(3)));
  const fs::path folder = TheServer().Root() / "curl-files";
  CURL* curl = curl_easy_init();
  for (auto _ : state) {
    TheServer().Clear(folder);
    fs::create_directories(folder);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < urls.size(); ++i) {
      curl_easy_setopt(curl, CURLOPT_URL, urls[i].c_str());
      curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
      if (kind == CurlKind::Discard) {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl failed");
        continue;
      }
      CurlFileSink sink;
      const std::string path = (folder / std::to_string(i)).string();
      UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
      sink.fd = file.get();
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteAndHash);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
      if (curl_easy_perform(curl) != CURLE_OK || sink.failed) state.SkipWithError("curl failed");
      benchmark::DoNotOptimize(sink.sha.FinishHex());
      if (kind == CurlKind::WriteHashFsync && ::fsync(file.get()) != 0) state.SkipWithError("fsync failed");
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(state.iterations() * corpus.bytes);
}

// The multi-interface peer. Bytes arrive on the transfer thread into a per-file buffer; full
// buffers (and each file's last one) go to the worker that owns the file (by index), which writes
// and hashes them in order. A file counts as done once its worker has hashed its last byte.
class MultiPeer {
 public:
  static constexpr std::size_t TRANSFERS = 8;
  static constexpr std::size_t WORKERS = 4;
  static constexpr std::size_t CHUNK = 256 * 1024;

  MultiPeer(const std::vector<std::string>& urls, const fs::path& folder) : urls_(urls), folder_(folder) {}

  bool Run() {
    for (std::size_t w = 0; w < WORKERS; ++w) workers_.emplace_back([this, w] { Work(w); });
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(TRANSFERS));
    std::vector<Transfer> transfers(urls_.size());
    std::size_t next = 0;
    std::size_t running = 0;
    bool ok = true;
    const auto start = [&](std::size_t i) {
      Transfer& t = transfers[i];
      t.peer = this;
      t.index = i;
      t.easy = curl_easy_init();
      curl_easy_setopt(t.easy, CURLOPT_URL, urls_[i].c_str());
      curl_easy_setopt(t.easy, CURLOPT_FAILONERROR, 1L);
      curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, &MultiPeer::OnBody);
      curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
      curl_easy_setopt(t.easy, CURLOPT_PRIVATE, &t);
      curl_easy_setopt(t.easy, CURLOPT_BUFFERSIZE, 256L * 1024);
      curl_multi_add_handle(multi, t.easy);
      ++running;
    };
    while (next < urls_.size() && running < TRANSFERS) start(next++);
    while (running > 0) {
      int still = 0;
      curl_multi_perform(multi, &still);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
        if (message->data.result != CURLE_OK) ok = false;
        curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
        t->easy = nullptr;
        Hand(t->index, std::move(t->buffer), true);
        --running;
        if (next < urls_.size()) start(next++);
      }
      if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    curl_multi_cleanup(multi);
    {
      std::unique_lock lock(mutex_);
      done_.wait(lock, [&] { return finished_ == urls_.size(); });
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    return ok && !failed_;
  }

 private:
  struct Transfer {
    MultiPeer* peer = nullptr;
    std::size_t index = 0;
    CURL* easy = nullptr;
    std::string buffer;
  };
  struct Piece {
    std::size_t index;
    std::string bytes;
    bool last;
  };
  struct FileState {
    UniqueFd fd;
    Sha256 sha;
  };

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    t.buffer.append(data, n);
    if (t.buffer.size() >= CHUNK) {
      t.peer->Hand(t.index, std::move(t.buffer), false);
      t.buffer = std::string();
      t.buffer.reserve(CHUNK + n);
    }
    return n;
  }

  void Hand(std::size_t index, std::string bytes, bool last) {
    {
      std::lock_guard lock(mutex_);
      queues_[index % WORKERS].push_back(Piece{index, std::move(bytes), last});
    }
    wake_.notify_all();
  }

  void Work(std::size_t w) {
    std::map<std::size_t, FileState> files;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !queues_[w].empty(); });
      if (queues_[w].empty()) return;
      Piece piece = std::move(queues_[w].front());
      queues_[w].pop_front();
      lock.unlock();
      auto [it, fresh] = files.try_emplace(piece.index);
      if (fresh) {
        const std::string path = (folder_ / std::to_string(piece.index)).string();
        it->second.fd = UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
      }
      bool bad = !FileIo::WriteAll(it->second.fd.get(), piece.bytes);
      it->second.sha.Update(piece.bytes);
      if (piece.last) {
        benchmark::DoNotOptimize(it->second.sha.FinishHex());
        files.erase(it);
      }
      lock.lock();
      if (bad) failed_ = true;
      if (piece.last) {
        ++finished_;
        done_.notify_all();
      }
    }
  }

  const std::vector<std::string>& urls_;
  fs::path folder_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Piece> queues_[WORKERS];
  std::size_t finished_ = 0;
  bool stopping_ = false;
  bool failed_ = false;
};

void BM_CurlMulti(benchmark::State& state) {
  const Corpus& corpus = MakeCorpus(static_cast<int>(state.range(0)), state.range(1));
  const std::vector<std::string> urls = UrlsOn(corpus, static_cast<int>(state.range(3)));
  const fs::path folder = TheServer().Root() / "curl-multi-files";
  for (auto _ : state) {
    TheServer().Clear(folder);
    fs::create_directories(folder);
    const auto start = std::chrono::steady_clock::now();
    MultiPeer peer(urls, folder);
    if (!peer.Run()) state.SkipWithError("curl multi failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(state.iterations() * corpus.bytes);
}

void BM_CurlDiscard(benchmark::State& state) { CurlBaseline(state, CurlKind::Discard); }
void BM_CurlWriteHash(benchmark::State& state) { CurlBaseline(state, CurlKind::WriteHash); }
void BM_CurlWriteHashFsync(benchmark::State& state) { CurlBaseline(state, CurlKind::WriteHashFsync); }

// A package whose catalog knows nothing yet and points at the corpus's published catalog; on
// nginx the version list moves every address there (the flow's own location rewrite).
fs::path MakePackage(const Corpus& corpus, int host) {
  Server& server = TheServer();
  const fs::path package = server.Root() / ("package-" + corpus.name + "-" + std::to_string(host));
  // Even for nginx the package names the serve address, since the flow itself replaces that
  // prefix.
  const std::string remote = server.Base() + "/content/" + corpus.name;
  WriteText(package / "content" / "catalog.json",
            R"({"format": 1, "catalogId": "main", "remoteCatalog": ")" + remote + R"(/catalog.json", "remoteHash": ")" +
                remote + R"(/catalog.hash", "locations": []})");
  std::string configList = server.Base() + "/versionlist";
  std::string center = server.Base() + "/center";
  if (host == 1) {
    // These files lie in the served folder because nginx can only answer with static files.
    // apkResUrl holds the prefix found in the catalog and changedResUrl the nginx base that takes
    // its place.
    WriteText(server.Root() / "served" / "versionlist-nginx",
              Encryption::EncrypConfig(R"({"OpenLog": "0", "VersionList": [{"version": "1.0.0", "newVersion": "1.0.0", )"
                                       R"("ShowUpdateSize": "1", "cdnVersion": "", "apkResUrl": ")" +
                                       server.Base() + R"(/content", "changedResUrl": ")" + TheNginx().Url("") + R"("}]})"));
    WriteText(server.Root() / "served" / "center", "ok");
    configList = TheNginx().Url("/versionlist-nginx");
    center = TheNginx().Url("/center");
  }
  WriteText(package / "CClientInfo.json",
            Encryption::EncrypConfig(R"({"ConfigList": ")" + configList + R"(", "CenterServerURL": ")" + center +
                                     R"(", "AppVersion": "1.0.0", "Platform": 1})"));
  return package;
}

void UseFolders(const fs::path& package, const fs::path& data) {
  test_support::ShellSettings().Set("package", package.string());
  test_support::ShellSettings().Set("data", data.string());
  test_support::ShellSettings().Set("log-collector", "");
  test_support::ShellSettings().Set("opener", "");
}

// Frames as the shell runs them: unthrottled, or one every 1/60 s.
class FramePacer {
 public:
  explicit FramePacer(bool paced) : paced_(paced), next_(std::chrono::steady_clock::now()) {}
  void Wait() {
    if (!paced_) return;
    // The next time is counted from the schedule, not from now, so a late frame is caught up.
    // After a frame of 40 ms the first two waits (due at 16.7 and 33.3 ms) return at once, and the
    // third sleeps until 50 ms.
    next_ += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next_);
  }

 private:
  bool paced_;
  std::chrono::steady_clock::time_point next_;
};

void BM_FlowDownload(benchmark::State& state) {
  const Corpus& corpus = MakeCorpus(static_cast<int>(state.range(0)), state.range(1));
  const bool paced = state.range(2) != 0;
  const int host = static_cast<int>(state.range(3));
  const fs::path package = MakePackage(corpus, host);
  const fs::path data = TheServer().Root() / ("data-" + corpus.name);
  Log::SetConsoleOutput(nullptr);
  Engine::RegisterScene(CHotFixMgr::GAME_SCENE, [] { SceneObject::Create("GameEntrance"); });
  UpdateScene::Register();
  HostBridge::Install(std::make_unique<DesktopHost>());
  long frames = 0;
  for (auto _ : state) {
    TheServer().Clear(data);
    UseFolders(package, data);
    Engine engine;
    engine.LoadSceneNow(UpdateScene::NAME);
    FramePacer pacer(paced);
    std::chrono::steady_clock::time_point start{};
    bool downloading = false;
    // The phase ends with the frame that finishes it, not after the wait for the next frame.
    for (;;) {
      engine.RunFrame();
      const UpdateDataState now = CVersionMgr::Instance()->mCheckUpdateState;
      if (!downloading && now == UpdateDataState::Downloading) {
        downloading = true;
        start = std::chrono::steady_clock::now();
      }
      if (downloading) ++frames;
      if (now == UpdateDataState::Downloaded || now == UpdateDataState::ResLoading) break;
      if (CHotFixMgr::Instance && CHotFixMgr::Instance->mDownLoadPanel && CHotFixMgr::Instance->mDownLoadPanel->IsOpen()) {
        state.SkipWithError("the flow stopped at a prompt");
        break;
      }
      pacer.Wait();
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  Log::SetConsoleOutput(stderr);
  state.SetBytesProcessed(state.iterations() * corpus.bytes);
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
}

// A package catalog with one asset that needs every bundle of the corpus.
fs::path MakeEverythingPackage(const Corpus& corpus) {
  Server& server = TheServer();
  const fs::path package = server.Root() / ("package-all-" + corpus.name);
  std::string catalog = ReadText(server.Root() / "served" / corpus.name / "catalog.json");
  std::string dependencies;
  // Yields a quoted list with separators only between entries: keys a and b become "a", "b".
  for (const std::string& key : corpus.bundleKeys) dependencies += (dependencies.empty() ? "\"" : ", \"") + key + "\"";
  // The new entry goes in as text, right after the first bracket that follows the name. It ends
  // with a comma, so the published catalog must already hold at least one location for the result
  // to stay valid JSON.
  const std::size_t list = catalog.find("\"locations\"");
  const std::size_t open = catalog.find('[', list);
  catalog.insert(open + 1, R"({"provider": "asset in bundle", "primaryKey": "everything", "keys": ["everything"],
      "internalId": "data.bin", "dependencies": [)" + dependencies + "]},");
  WriteText(package / "content" / "catalog.json", catalog);
  return package;
}

// One asset that needs every bundle of the corpus: its download fetches them all at once.
void BM_OneKeyManyBundles(benchmark::State& state) {
  const Corpus& corpus = MakeCorpus(static_cast<int>(state.range(0)), state.range(1));
  const fs::path package = MakeEverythingPackage(corpus);
  const fs::path data = TheServer().Root() / ("data-all-" + corpus.name);
  Log::SetConsoleOutput(nullptr);
  for (auto _ : state) {
    TheServer().Clear(data);
    UseFolders(package, data);
    Engine engine;
    AsyncOperationHandle<bool> init = Assets::InitializeAsync();
    while (!init.IsDone()) engine.RunFrame();
    const auto start = std::chrono::steady_clock::now();
    AsyncOperationHandle<bool> download = Assets::DownloadDependenciesAsync("everything");
    while (!download.IsDone()) engine.RunFrame();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (download.Status() != AsyncOperationStatus::Succeeded) state.SkipWithError(download.OperationException().c_str());
    download.Release();
  }
  Log::SetConsoleOutput(stderr);
  state.SetBytesProcessed(state.iterations() * corpus.bytes);
}

// What the start-up check costs over a full cache: every bundle is looked at before the catalog
// counts as finished (stat and the record; without the record, a SHA-256 of every file).
void BM_StartupCheck(benchmark::State& state) {
  const Corpus& corpus = MakeCorpus(static_cast<int>(state.range(0)), state.range(1));
  const bool record = state.range(2) != 0;
  const fs::path package = MakeEverythingPackage(corpus);
  const fs::path data = TheServer().Root() / ("data-check-" + corpus.name);
  Log::SetConsoleOutput(nullptr);
  TheServer().Clear(data);
  UseFolders(package, data);
  {
    Engine engine;
    AsyncOperationHandle<bool> download = Assets::DownloadDependenciesAsync("everything");
    while (!download.IsDone()) engine.RunFrame();
    if (download.Status() != AsyncOperationStatus::Succeeded) state.SkipWithError(download.OperationException().c_str());
  }
  for (auto _ : state) {
    if (!record) fs::remove(data / "content-cache" / "verified");
    Engine engine;
    const auto start = std::chrono::steady_clock::now();
    AssetService& service = engine.Service<AssetService>();
    std::size_t missing = 0;
    for (const CatalogInUse& catalog : service.Catalogs().Catalogs()) missing += service.MissingBundles(catalog);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (missing != 0) state.SkipWithError("the cache is not complete");
  }
  Log::SetConsoleOutput(stderr);
  state.SetBytesProcessed(state.iterations() * corpus.bytes);
}

constexpr std::int64_t MB = 1024 * 1024;
constexpr int REPETITIONS = 5;

// Receives one value per repetition; the list must not be empty, since the result of min_element
// is dereferenced.
double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void Configure(benchmark::internal::Benchmark* b) {
  // Only the times given to SetIterationTime count. One iteration per repetition means that each
  // of the five values comes from a separate call of the benchmark function, and the median is the
  // third fastest. These options also lengthen the reported names, so main relies on the short
  // names kept by RatioReporter.
  b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min", Min);
}

// Pairs few large bundles (200 MiB in total) with many small ones (about 19.5 MiB), so that both
// raw throughput and cost per file show. That makes four cases, or eight with pacing.
void Corpora(benchmark::internal::Benchmark* b, bool withPacing) {
  for (const int host : {0, 1}) {
    for (const auto& [count, size] : {std::pair<long, long>{200, MB}, std::pair<long, long>{2000, 10 * 1024}}) {
      b->Args({count, size, 0, host});
      if (withPacing) b->Args({count, size, 1, host});
    }
  }
}

BENCHMARK(BM_CurlDiscard)->Apply([](auto* b) { Configure(b); Corpora(b, false); });
BENCHMARK(BM_CurlWriteHash)->Apply([](auto* b) { Configure(b); Corpora(b, false); });
BENCHMARK(BM_CurlWriteHashFsync)->Apply([](auto* b) { Configure(b); Corpora(b, false); });
BENCHMARK(BM_CurlMulti)->Apply([](auto* b) { Configure(b); Corpora(b, false); });
BENCHMARK(BM_FlowDownload)->Apply([](auto* b) { Configure(b); Corpora(b, true); });
BENCHMARK(BM_OneKeyManyBundles)->Apply([](auto* b) {
  Configure(b);
  b->Args({200, MB, 0, 0})->Args({200, MB, 0, 1});
});
BENCHMARK(BM_StartupCheck)->Apply([](auto* b) {
  Configure(b);
  b->Args({200, MB, 1})->Args({200, MB, 0});
});

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  RatioReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto median = [&](const std::string& name) { return reporter.Aggregate(name, "median"); };
  const auto ratio = [&](const char* what, const std::string& a, const std::string& b) {
    const double x = median(a);
    const double y = median(b);
    if (x > 0 && y > 0) std::printf("%-66s %6.2f\n", what, x / y);
  };
  std::printf("\nratios of medians\n");
  for (const char* host : {"0", "1"}) {
    const std::string on = std::string(host) == "0" ? " (serve)" : " (nginx)";
    for (const char* corpus : {"200/1048576", "2000/10240"}) {
      const std::string c = corpus;
      const std::string label = c == "200/1048576" ? "200 x 1 MiB" : "2000 x 10 KiB";
      const std::string flow = "BM_FlowDownload/" + c + "/0/" + host;
      const std::string paced = "BM_FlowDownload/" + c + "/1/" + host;
      const std::string base = "/" + c + "/0/" + host;
      ratio(("download phase / curl multi, 8 at once, hashing off-thread (aim 1.1), " + label + on).c_str(), flow,
            "BM_CurlMulti" + base);
      ratio(("download phase / curl write+hash, " + label + on).c_str(), flow, "BM_CurlWriteHash" + base);
      ratio(("download phase / curl write+hash+fsync, " + label + on).c_str(), flow, "BM_CurlWriteHashFsync" + base);
      ratio(("download phase / curl discarding, " + label + on).c_str(), flow, "BM_CurlDiscard" + base);
      ratio(("paced at 60 fps / unthrottled (aim 1.2), " + label + on).c_str(), paced, flow);
      ratio(("paced at 60 fps / curl write+hash, " + label + on).c_str(), paced, "BM_CurlWriteHash" + base);
    }
    ratio((std::string("one key with 200 bundles / curl write+hash") + on).c_str(),
          std::string("BM_OneKeyManyBundles/200/1048576/0/") + host, std::string("BM_CurlWriteHash/200/1048576/0/") + host);
  }
  return 0;
}
