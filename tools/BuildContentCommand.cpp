#include "tools/BuildContentCommand.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/assets/CatalogError.h"
#include "platform/assets/ContentCatalog.h"
#include "platform/assets/ContentFiles.h"
#include "platform/assets/PathRules.h"
#include "platform/assets/ResourceLocation.h"
#include "platform/assets/Sha256.h"
#include "platform/assets/ZipBundleWriter.h"
#include "tools/DesignerContentCheck.h"

namespace {

namespace fs = std::filesystem;

const char* const USAGE =
    "usage: shell-tool build-content SRC OUT [--remote-base URL] [--catalog-id ID] [--local]\n"
    "\n"
    "Makes one zip bundle of each top-level folder of SRC and writes\n"
    "  OUT/Bundles/<folder>_<sha256>.zip   the bundles, named after their SHA-256\n"
    "  OUT/catalog.json                    the content catalog (docs/content-catalog.md)\n"
    "  OUT/catalog.hash                    the catalog's SHA-256\n"
    "An asset's key is \"<folder>/<path inside the folder>\"; every asset also has the key\n"
    "\"<folder>\", which names the whole bundle. Names starting with '.' are skipped, and so\n"
    "are other files at the top of SRC, with a note; one that looks like the script module\n"
    "(FixData.*, *.bytes, *.lua) is refused: the module goes in SRC/FixData/.\n"
    "The same SRC always gives the same bytes. Sprite atlases (*.atlas.json) and scene-object\n"
    "templates (*.template.json) are read and checked first (docs/templates.md).\n"
    "\n"
    "options:\n"
    "  --remote-base URL  the http(s) address OUT is served under: bundles are fetched from\n"
    "                     URL/Bundles/<name>, updates from URL/catalog.json and URL/catalog.hash\n"
    "  --catalog-id ID    the catalog's id (default \"main\")\n"
    "  --local            the bundles ship in the package: OUT is copied to <package>/content\n"
    "                     (with --remote-base, the catalog can still be updated from there)\n"
    "  --help             this text\n"
    "\n"
    "Exit status: 0 written, 1 failed (the catalog in OUT is then left as it was), 2 bad usage.\n";

struct Options {
  std::string source;
  std::string out;
  std::string remoteBase;
  std::string catalogId = "main";
  bool local = false;
};

// Folder names end up in bundle addresses: kept to the characters an address needs no escape for.
bool IsPlainAddressName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
  });
}

bool Hidden(const fs::path& path) { return path.filename().string().rfind('.', 0) == 0; }

int Usage(const std::string& message) {
  std::fprintf(stderr, "shell-tool build-content: %s (see shell-tool build-content --help)\n", message.c_str());
  return 2;
}

// Returns the exit status for a usage error, or nothing when the options are good.
std::optional<int> ParseOptions(const std::vector<std::string>& args, Options& options) {
  std::vector<std::string> operands;
  bool operandsOnly = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (operandsOnly || arg.empty() || arg[0] != '-' || arg == "-") {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      operandsOnly = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const auto value = [&]() -> std::optional<std::string> {
      if (equals != std::string::npos) return arg.substr(equals + 1);
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    if (name == "--local" && equals == std::string::npos) {
      options.local = true;
    } else if (name == "--remote-base" || name == "--catalog-id") {
      const std::optional<std::string> given = value();
      if (!given) return Usage("option '" + name + "' needs a value");
      (name == "--remote-base" ? options.remoteBase : options.catalogId) = *given;
    } else {
      return Usage("unknown option '" + name + "'");
    }
  }
  if (operands.size() != 2) return Usage("needs SRC and OUT");
  options.source = operands[0];
  options.out = operands[1];
  while (!options.remoteBase.empty() && options.remoteBase.back() == '/') options.remoteBase.pop_back();
  if (!options.remoteBase.empty() && !PathRules::IsRemoteAddress(options.remoteBase + "/")) {
    return Usage("--remote-base must be an http or https address, not '" + options.remoteBase + "'");
  }
  if (options.remoteBase.empty() && !options.local) return Usage("needs --remote-base URL or --local");
  const std::string why = PathRules::WhyNotSafeName(options.catalogId);
  if (!why.empty()) return Usage("--catalog-id '" + options.catalogId + "' " + why);
  return std::nullopt;
}

struct Group {
  std::string name;
  std::vector<ZipBundleWriter::Entry> entries;  // relative path with '/', bytes
};

// A packed or plain script module: named FixData, or a .bytes or .lua file.
bool LooksLikeModule(const fs::path& file) {
  const std::string ext = file.extension().string();
  return file.stem() == "FixData" || ext == ".bytes" || ext == ".lua";
}

std::vector<Group> ReadGroups(const fs::path& source) {
  if (!fs::is_directory(source)) throw std::runtime_error("'" + source.string() + "' is not a folder");
  std::vector<fs::path> folders;
  for (const auto& item : fs::directory_iterator(source)) {
    if (Hidden(item.path())) continue;
    if (item.is_directory()) {
      folders.push_back(item.path());
    } else if (LooksLikeModule(item.path())) {
      // Skipped, the module would never ship while the build reported success.
      throw std::runtime_error("'" + item.path().string() +
                               "' looks like the script module, but only folders of SRC become bundles: put it "
                               "in a folder, as '" + (source / "FixData" / "module.bytes").string() +
                               "', to make the asset \"FixData\"");
    } else {
      std::fprintf(stderr, "shell-tool build-content: skipping '%s': only folders of SRC become bundles\n",
                   item.path().string().c_str());
    }
  }
  std::sort(folders.begin(), folders.end());
  if (folders.empty()) throw std::runtime_error("'" + source.string() + "' has no folders to make bundles of");

  std::vector<Group> groups;
  for (const fs::path& folder : folders) {
    Group group;
    group.name = folder.filename().string();
    if (!IsPlainAddressName(group.name) || !PathRules::IsSafeName(group.name)) {
      throw std::runtime_error("folder '" + group.name +
                               "': a bundle folder's name may use only letters, digits, '-', '_', '.' and '~' (no \"..\")");
    }
    std::vector<std::pair<std::string, fs::path>> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
      if (Hidden(it->path())) {
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      if (!it->is_regular_file()) continue;
      files.emplace_back(fs::relative(it->path(), folder).generic_string(), it->path());
    }
    if (files.empty()) throw std::runtime_error("folder '" + group.name + "' has no files");
    std::sort(files.begin(), files.end());
    for (const auto& [relative, path] : files) {
      std::optional<std::string> bytes = ContentFiles::ReadIfExists(path.string());
      if (!bytes) throw std::runtime_error("'" + path.string() + "' went away while it was read");
      group.entries.emplace_back(relative, std::move(*bytes));
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

int Build(const Options& options) {
  const std::vector<Group> groups = ReadGroups(options.source);
  // Atlases and templates are checked before anything is written, so a broken one changes nothing.
  int designerFiles = 0;
  for (const Group& group : groups) designerFiles += CheckDesignerContent(group.name, group.entries);
  const fs::path out(options.out);
  const fs::path bundles = out / "Bundles";
  ContentFiles::EnsureFolder(bundles.string());

  ContentCatalog catalog;
  catalog.id = options.catalogId;
  if (!options.remoteBase.empty()) {
    catalog.remoteCatalog = options.remoteBase + "/catalog.json";
    catalog.remoteHash = options.remoteBase + "/catalog.hash";
  }
  std::size_t assets = 0;
  for (const Group& group : groups) {
    const std::string temp = (bundles / (".build-" + group.name + ".zip")).string();
    ZipBundleWriter::Write(temp, group.entries);
    const std::string sha = Sha256::HexOfFile(temp);
    const std::string fileName = group.name + "_" + sha + ".zip";
    const fs::path final = bundles / fileName;
    std::error_code error;
    const auto size = static_cast<std::int64_t>(fs::file_size(temp));
    fs::rename(temp, final, error);
    if (error) {
      fs::remove(temp, error);
      throw std::runtime_error("cannot move the bundle to '" + final.string() + "'");
    }

    CatalogEntry bundle;
    bundle.provider = ResourceLocation::BUNDLE;
    bundle.primaryKey = fileName;
    bundle.keys = {fileName};
    bundle.internalId = options.local ? "Bundles/" + fileName : options.remoteBase + "/Bundles/" + fileName;
    bundle.bundleName = group.name;
    bundle.size = size;
    bundle.sha256 = sha;
    catalog.locations.push_back(bundle);
    for (const auto& [relative, bytes] : group.entries) {
      CatalogEntry asset;
      asset.provider = ResourceLocation::ASSET_IN_BUNDLE;
      asset.primaryKey = group.name + "/" + relative;
      asset.keys = {asset.primaryKey, group.name};
      asset.internalId = relative;
      asset.dependencies = {fileName};
      catalog.locations.push_back(std::move(asset));
      ++assets;
    }
  }
  const std::string document = catalog.ToJson();
  const std::string sha = Sha256::Hex(document);
  // The hash file goes last: a client that sees the new hash finds the catalog it belongs to.
  ContentFiles::WriteAtomically((out / "catalog.json").string(), document);
  ContentFiles::WriteAtomically((out / "catalog.hash").string(), sha + "\n");
  std::printf("build-content: catalog '%s' with %zu bundles and %zu assets, SHA-256 %s\n", catalog.id.c_str(),
              groups.size(), assets, sha.c_str());
  if (designerFiles > 0) std::printf("build-content: %d atlases and templates checked\n", designerFiles);
  return 0;
}

int Run(const std::vector<std::string>& args) {
  Options options;
  if (const std::optional<int> status = ParseOptions(args, options)) return *status;
  try {
    return Build(options);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "shell-tool build-content: %s\n", e.what());
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "shell-tool build-content: %s\n", e.what());
  }
  return 1;
}

}  // namespace

ToolCommand BuildContentCommand() {
  return {"build-content", "make zip bundles and a content catalog from a folder", USAGE, &Run};
}
