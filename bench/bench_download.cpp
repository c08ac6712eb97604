// Content downloads measured against plain libcurl fetching the same files, one after another,
// from the same `shell-tool serve` in the same run.
//
//   BM_FlowDownload/<bundles>/<bytes each>   the update flow from the first frame to the game
//                                             scene, frames unthrottled, empty cache each time
//   BM_CurlSequential/<bundles>/<bytes each> baseline: one curl handle, each bundle in turn
//   BM_OneKeyManyBundles/200                 one key whose dependencies are 200 bundles
//
// At the end the ratios flow / baseline are printed (lower is better; below 1.0 is faster).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "flow/CHotFixMgr.h"
#include "flow/CVersionMgr.h"
#include "flow/Encryption.h"
#include "flow/UpdateScene.h"
#include "platform/assets/Assets.h"
#include "platform/assets/Sha256.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Settings.h"
#include "platform/host/DesktopHost.h"
#include "platform/web/WebService.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

int Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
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
    WriteText(root_ / "VersionList.json",
              R"({"OpenLog": "0", "VersionList": [{"version": "1.0.0", "newVersion": "1.0.0", "ShowUpdateSize": "1", "cdnVersion": ""}]})");
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args{SHELL_TOOL_PATH, "serve", "--port", "0", "--content", (root_ / "served").string(),
                                  "--version-list", (root_ / "VersionList.json").string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, SHELL_TOOL_PATH, &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start shell-tool serve");
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    reader_ = out[0];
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
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    drain_.join();
    close(reader_);
    fs::remove_all(root_);
  }
  const std::string& Base() const { return base_; }
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
  pid_t pid_ = 0;
  int reader_ = -1;
  std::string base_;
  std::thread drain_;
};

Server& TheServer() {
  static Server server;
  return server;
}

struct Corpus {
  std::string name;
  std::vector<std::string> urls;
  std::vector<std::string> bundleKeys;
  std::int64_t bytes = 0;
};

// `count` bundles of `size` random bytes each, built with shell-tool build-content and served.
const Corpus& MakeCorpus(int count, std::int64_t size) {
  static std::map<std::pair<int, std::int64_t>, Corpus> made;
  auto [it, fresh] = made.try_emplace({count, size});
  Corpus& corpus = it->second;
  if (!fresh) return corpus;
  Server& server = TheServer();
  corpus.name = "c" + std::to_string(count) + "x" + std::to_string(size);
  const fs::path src = server.Root() / ("src-" + corpus.name);
  std::mt19937_64 random(static_cast<std::uint64_t>(count * 131 + size));
  for (int i = 0; i < count; ++i) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (std::size_t j = 0; j + 8 <= bytes.size(); j += 8) {
      const std::uint64_t r = random();
      std::memcpy(&bytes[j], &r, 8);
    }
    char folder[32];
    std::snprintf(folder, sizeof folder, "g%05d", i);
    WriteText(src / folder / "data.bin", bytes);
  }
  const fs::path out = server.Root() / "served" / corpus.name;
  if (Run({SHELL_TOOL_PATH, "build-content", src.string(), out.string(), "--remote-base",
           server.Base() + "/content/" + corpus.name}) != 0) {
    throw std::runtime_error("build-content failed");
  }
  for (const auto& entry : fs::directory_iterator(out / "Bundles")) {
    corpus.urls.push_back(server.Base() + "/content/" + corpus.name + "/Bundles/" + entry.path().filename().string());
    corpus.bundleKeys.push_back(entry.path().filename().string());
    corpus.bytes += static_cast<std::int64_t>(entry.file_size());
  }
  return corpus;
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

void BM_CurlSequential(benchmark::State& state) {
  const Corpus& corpus = MakeCorpus(static_cast<int>(state.range(0)), state.range(1));
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  for (auto _ : state) {
    for (const std::string& url : corpus.urls) {
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl failed");
    }
  }
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(state.iterations() * corpus.bytes);
}

// A package whose catalog knows nothing yet and points at the corpus's published catalog.
fs::path MakePackage(const Corpus& corpus) {
  Server& server = TheServer();
  const fs::path package = server.Root() / ("package-" + corpus.name);
  const std::string remote = server.Base() + "/content/" + corpus.name;
  WriteText(package / "content" / "catalog.json",
            R"({"format": 1, "catalogId": "main", "remoteCatalog": ")" + remote + R"(/catalog.json", "remoteHash": ")" +
                remote + R"(/catalog.hash", "locations": []})");
  WriteText(package / "CClientInfo.json",
            Encryption::EncrypConfig(R"({"ConfigList": ")" + server.Base() + R"(/versionlist", "CenterServerURL": ")" +
                                     server.Base() + R"(/center", "AppVersion": "1.0.0", "Platform": 1})"));
  return package;
}

void UseFolders(const fs::path& package, const fs::path& data) {
  Settings::Current().Set("package", package.string());
  Settings::Current().Set("data", data.string());
  Settings::Current().Set("log-collector", "");
  Settings::Current().Set("opener", "");
}

void BM_FlowDownload(benchmark::State& state) {
  const Corpus& corpus = MakeCorpus(static_cast<int>(state.range(0)), state.range(1));
  const fs::path package = MakePackage(corpus);
  const fs::path data = TheServer().Root() / ("data-" + corpus.name);
  Log::SetConsoleOutput(nullptr);
  Engine::RegisterScene(CHotFixMgr::GAME_SCENE, [] { SceneObject::Create("GameEntrance"); });
  UpdateScene::Register();
  HostBridge::Install(std::make_unique<DesktopHost>());
  long frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(data);
    UseFolders(package, data);
    state.ResumeTiming();
    {
      Engine engine;
      engine.LoadSceneNow(UpdateScene::NAME);
      while (CVersionMgr::Instance()->mCheckUpdateState != UpdateDataState::ResLoading) {
        engine.RunFrame();
        ++frames;
        if (CHotFixMgr::Instance && CHotFixMgr::Instance->mDownLoadPanel &&
            CHotFixMgr::Instance->mDownLoadPanel->IsOpen()) {
          state.SkipWithError("the flow stopped at a prompt");
          break;
        }
      }
    }
  }
  Log::SetConsoleOutput(stderr);
  state.SetBytesProcessed(state.iterations() * corpus.bytes);
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
}

// One asset that needs every bundle of the corpus: its download fetches them all at once.
void BM_OneKeyManyBundles(benchmark::State& state) {
  const Corpus& corpus = MakeCorpus(static_cast<int>(state.range(0)), state.range(1));
  Server& server = TheServer();
  const fs::path package = server.Root() / ("package-all-" + corpus.name);
  std::string catalog = ReadText(server.Root() / "served" / corpus.name / "catalog.json");
  std::string dependencies;
  for (const std::string& key : corpus.bundleKeys) dependencies += (dependencies.empty() ? "\"" : ", \"") + key + "\"";
  const std::size_t list = catalog.find("\"locations\"");
  const std::size_t open = catalog.find('[', list);
  catalog.insert(open + 1, R"({"provider": "asset in bundle", "primaryKey": "everything", "keys": ["everything"],
      "internalId": "data.bin", "dependencies": [)" + dependencies + "]},");
  WriteText(package / "content" / "catalog.json", catalog);
  const fs::path data = server.Root() / ("data-all-" + corpus.name);
  Log::SetConsoleOutput(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(data);
    UseFolders(package, data);
    state.ResumeTiming();
    Engine engine;
    AsyncOperationHandle<bool> init = Assets::InitializeAsync();
    while (!init.IsDone()) engine.RunFrame();
    AsyncOperationHandle<bool> download = Assets::DownloadDependenciesAsync("everything");
    while (!download.IsDone()) engine.RunFrame();
    if (download.Status() != AsyncOperationStatus::Succeeded) state.SkipWithError(download.OperationException().c_str());
    download.Release();
  }
  Log::SetConsoleOutput(stderr);
  state.SetBytesProcessed(state.iterations() * corpus.bytes);
}

constexpr std::int64_t MB = 1024 * 1024;
BENCHMARK(BM_CurlSequential)->Args({200, MB})->Args({2000, 10 * 1024})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlowDownload)->Args({200, MB})->Args({2000, 10 * 1024})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneKeyManyBundles)->Args({200, MB})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  RatioReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const char* args : {"200/1048576", "2000/10240"}) {
    const double flow = reporter.Mean(std::string("BM_FlowDownload/") + args + "/real_time");
    const double curl = reporter.Mean(std::string("BM_CurlSequential/") + args + "/real_time");
    if (flow > 0 && curl > 0) std::printf("ratio flow download / sequential curl, %s: %.2f\n", args, flow / curl);
  }
  const double one = reporter.Mean("BM_OneKeyManyBundles/200/1048576/real_time");
  const double curl = reporter.Mean("BM_CurlSequential/200/1048576/real_time");
  if (one > 0 && curl > 0) std::printf("ratio one key with 200 bundles / sequential curl: %.2f\n", one / curl);
  return 0;
}
