#pragma once
// A fresh package folder for runs of the built `shell` against a local test server.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flow/Encryption.h"
#include "tests/support/TestHttpServer.h"

namespace test_support {

// Empties `root` and writes root/package/CClientInfo.json, scrambled, pointing at `server`: the
// version list at /versionlist, the central server at /center (which answers "ok"), app 1.0.0.
inline void WriteShellPackage(const std::filesystem::path& root, TestHttpServer& server) {
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "package");
  const std::string config = "{\"ConfigList\": \"" + server.Url("/versionlist") + "\", \"CenterServerURL\": \"" +
                             server.Url("/center") + "\", \"AppVersion\": \"1.0.0\", \"Platform\": 1}";
  std::ofstream(root / "package" / "CClientInfo.json", std::ios::binary) << Encryption::EncrypConfig(config);
  server.SetBody("/center", "ok");
}

// The shell's arguments for that package: data beside it, no address opener, a 2 s connect
// timeout and the given frame rate.
inline std::vector<std::string> ShellPackageArgs(const std::filesystem::path& root, int frameRate) {
  return {"--package", (root / "package").string(), "--data", (root / "data").string(), "--opener", "",
          "--connect-timeout", "2", "--frame-rate", std::to_string(frameRate)};
}

}  // namespace test_support
