/*
 * Turns a folder of assets into zip bundles, a JSON catalog, patches and optional signatures. Run
 * parses the arguments into Options and hands them to Build, which loads the files of SRC into
 * memory as Groups, checks keys and designer content, and only then writes to OUT. Bundles go
 * first because the catalog lists their hashes and patches lead to them; the catalog, its
 * signatures and its hash follow, and the history is saved last. Failures travel up as exceptions
 * that Run turns into exit status 1, while ParseOptions reports bad usage as 2.
 */
#include "tools/BuildContentCommand.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/assets/BundlePatchCodec.h"
#include "platform/assets/CatalogError.h"
#include "platform/assets/ContentCatalog.h"
#include "platform/assets/ContentFiles.h"
#include "platform/assets/PathRules.h"
#include "platform/assets/ResourceLocation.h"
#include "platform/assets/Sha256.h"
#include "platform/assets/ZipBundleWriter.h"
#include "platform/assets/CatalogTrust.h"
#include "platform/assets/SigningKeys.h"
#include "platform/crypto/Ed25519.h"
#include "tools/ContentHistory.h"
#include "tools/ContentChangeReport.h"
#include "tools/DesignerContentCheck.h"

namespace {

namespace fs = std::filesystem;

// This text repeats values kept elsewhere: the defaults "main" and 3 from Options, and the three
// quarters of the PATCH_KEPT constants. They must be changed together.
const char* const USAGE =
    "usage: shell-tool build-content SRC OUT [--remote-base URL] [--catalog-id ID] [--local]\n"
    "                                 [--patch-depth N] [--sign KEY]... [--channel NAME]\n"
    "                                 [--expires TIME]\n"
    "\n"
    "Makes one zip bundle of each top-level folder of SRC and writes\n"
    "  OUT/Bundles/<folder>_<sha256>.zip   the bundles, named after their SHA-256\n"
    "  OUT/catalog.json                    the content catalog (docs/content-catalog.md)\n"
    "  OUT/Patches/<from>_<to>.zst         patches from the bundles of earlier catalogs\n"
    "  OUT/catalog.hash                    the catalog's SHA-256\n"
    "  OUT/catalog-history.json            the bundles of the last catalogs, for the next patches\n"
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
    "  --patch-depth N    patches from the bundles of the last N catalogs published to OUT\n"
    "                     (default 3; 0 writes none); a patch is kept only when it is at most\n"
    "                     three quarters of its bundle\n"
    "  --sign KEY         signs the catalog with the Ed25519 private key KEY (shell-tool keygen)\n"
    "                     into OUT/catalog.sig, and its hash into OUT/catalog.hash.signed; shells\n"
    "                     given the public key (--content-key) refuse a catalog whose signature is\n"
    "                     missing or wrong. Given twice (while keys rotate), signs with both.\n"
    "                     A signed catalog carries a sequence number, one more than the last one\n"
    "                     published to OUT (kept in catalog-history.json); rebuilding unchanged\n"
    "                     content keeps it\n"
    "  --channel NAME     with --sign: the channel the catalog belongs to (letters, digits, - _ . ~);\n"
    "                     shells take only catalogs of their package catalog's channel\n"
    "  --expires TIME     with --sign: when shells stop accepting the catalog, as a UTC time\n"
    "                     YYYY-MM-DDTHH:MM:SSZ or as a number of days (30d) or hours (12h) from now\n"
    "  --help             this text\n"
    "\n"
    "Exit status: 0 written, 1 failed (the catalog in OUT is then left as it was), 2 bad usage.\n";

// Bounds --patch-depth, since each further base catalog can add one more patch file per bundle.
constexpr std::size_t MAX_PATCH_DEPTH = 32;
// A patch larger than this share of its bundle saves too little to be worth a second file.
constexpr std::int64_t PATCH_KEPT_NUMERATOR = 3;
// Kept as a fraction so the test stays in integers: patch * 4 > bundle * 3 drops the patch. For a
// bundle of 1000 bytes, a patch of 750 is kept (3000 > 3000 is false) and one of 751 is dropped
// (3004 > 3000).
constexpr std::int64_t PATCH_KEPT_DENOMINATOR = 4;

// Once ParseOptions has succeeded, remoteBase has no trailing slash, at least one of remoteBase
// and local is set, and channel and expires are non-empty only when signKeys is. Build relies on
// this and does not check again.
struct Options {
  std::string source;
  std::string out;
  std::string remoteBase;
  std::string catalogId = "main";
  bool local = false;
  std::size_t patchDepth = 3;
  std::vector<std::string> signKeys;  // files of the private keys; none: not signed
  std::string channel;
  std::string expires;  // as given
};

// An --expires value as the catalog's UTC time; none when it is neither form.
std::optional<std::string> ExpiryOf(const std::string& given) {
  // A full UTC time passes through unchanged, so only the relative forms depend on the clock.
  if (ContentCatalog::ParseTime(given)) return given;
  if (given.size() < 2 || (given.back() != 'd' && given.back() != 'h')) return std::nullopt;
  std::int64_t count = 0;
  // The unit letter is left out of the parsed range, and parsing must stop exactly at it: "30d"
  // gives 30, while "1.5d" stops at the dot and is refused.
  const auto [end, error] = std::from_chars(given.data(), given.data() + given.size() - 1, count);
  // The count must be 1 to 87600 for either unit, which also keeps the multiplication below far
  // from overflow.
  if (error != std::errc() || end != given.data() + given.size() - 1 || count <= 0 || count > 3650 * 24) return std::nullopt;
  const std::int64_t seconds = count * (given.back() == 'd' ? 86400 : 3600);
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // For example, "12h" becomes 12 * 3600 = 43200 seconds after the current time.
  return ContentCatalog::FormatTime(now + seconds);
}

// Folder names end up in bundle addresses: kept to the characters an address needs no escape for.
bool IsPlainAddressName(const std::string& name) {
  // The ranges are spelled out so the result does not depend on the locale, as isalnum would. An
  // empty name is refused explicitly, because all_of is true for an empty range.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
  });
}

// Searching backwards from position 0 can match only at the start, so ".git" is hidden and "a.png"
// is not. Just the last path component is looked at, not the folders above it.
bool Hidden(const fs::path& path) { return path.filename().string().rfind('.', 0) == 0; }

// Returns the status as well as printing, so ParseOptions can report and leave in a single return
// statement.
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
    // An empty argument and a lone "-" count as operands, as does everything after "--", which
    // lets SRC or OUT start with a dash.
    if (operandsOnly || arg.empty() || arg[0] != '-' || arg == "-") {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      operandsOnly = true;
      continue;
    }
    // Splits at the first '=', so a value may itself contain that character. Without one, substr
    // receives npos and the name is the whole argument.
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    // Takes the value from "--name=value" or from the next argument. The second form advances the
    // loop's index, so call it at most once per option. "--name=" yields an empty value, which
    // still counts as given.
    const auto value = [&]() -> std::optional<std::string> {
      if (equals != std::string::npos) return arg.substr(equals + 1);
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    if (name == "--local" && equals == std::string::npos) {
      options.local = true;
    } else if (name == "--sign") {
      const std::optional<std::string> given = value();
      if (!given) return Usage("option '" + name + "' needs a value");
      options.signKeys.push_back(*given);
    } else if (name == "--remote-base" || name == "--catalog-id" || name == "--channel" || name == "--expires") {
      const std::optional<std::string> given = value();
      if (!given) return Usage("option '" + name + "' needs a value");
      (name == "--remote-base" ? options.remoteBase
       : name == "--channel"   ? options.channel
       : name == "--expires"   ? options.expires
                               : options.catalogId) = *given;
    } else if (name == "--patch-depth") {
      const std::optional<std::string> given = value();
      if (!given) return Usage("option '" + name + "' needs a value");
      std::size_t depth = 0;
      const auto [end, error] = std::from_chars(given->data(), given->data() + given->size(), depth);
      // The whole value has to be consumed, so "3x" is refused instead of being read as 3.
      if (error != std::errc() || end != given->data() + given->size() || depth > MAX_PATCH_DEPTH) {
        return Usage("--patch-depth must be a count from 0 to " + std::to_string(MAX_PATCH_DEPTH) + ", not '" + *given + "'");
      }
      options.patchDepth = depth;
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
  // Tested after trimming, so a base made up of slashes alone counts as missing. Without either
  // option, bundles would have no address to be listed under.
  if (options.remoteBase.empty() && !options.local) return Usage("needs --remote-base URL or --local");
  const Result<void> safe = PathRules::CheckSafeName(options.catalogId);
  if (!safe) return Usage("--catalog-id '" + options.catalogId + "' " + safe.error());
  if (options.signKeys.empty() && (!options.channel.empty() || !options.expires.empty())) {
    return Usage("--channel and --expires belong to signed catalogs: they need --sign KEY");
  }
  if (!options.channel.empty() && !ContentCatalog::IsChannelName(options.channel)) {
    return Usage("--channel '" + options.channel + "' must be 1 to 64 letters, digits, '-', '_', '.' or '~'");
  }
  if (!options.expires.empty()) {
    const std::optional<std::string> expires = ExpiryOf(options.expires);
    if (!expires) return Usage("--expires must be a UTC time YYYY-MM-DDTHH:MM:SSZ or a count of days (30d) or hours (12h), not '" + options.expires + "'");
    // The resolved time replaces the given text, so Build sees an absolute time and the clock is
    // read once per run.
    options.expires = *expires;
  }
  return std::nullopt;
}

// One top-level folder of SRC, which becomes one bundle. The name goes into the bundle's file name
// and the asset keys, and the entries are sorted by relative path.
struct Group {
  std::string name;
  std::vector<ZipBundleWriter::Entry> entries;  // relative path with '/', bytes
};

// A packed or plain script module: named FixData, or a .bytes or .lua file.
bool LooksLikeModule(const fs::path& file) {
  // stem() removes only the last extension: "FixData", "FixData.zip" and "FixData.lua" match by
  // name, whereas "FixData.old.zip" has the stem "FixData.old" and does not.
  const std::string ext = file.extension().string();
  return file.stem() == "FixData" || ext == ".bytes" || ext == ".lua";
}

// Lists and sorts the folders, then the files inside each, and loads their bytes. It writes
// nothing to disk and throws runtime_error on the first problem, so a failure here leaves OUT
// untouched.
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
  // Directory iteration has no defined order. Sorting here and again for the files keeps the zip
  // entries and catalog locations in the same order from one build to the next.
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
        // Stops the iterator from entering a hidden folder. Skipping the folder alone would not be
        // enough: for ".git/config" the file's own name is "config", which Hidden accepts.
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      // Only regular files become entries, so an empty subfolder leaves no trace in the bundle,
      // and a folder holding nothing but hidden files fails the test below.
      if (!it->is_regular_file()) continue;
      // generic_string gives '/' separators on every platform. This path is the sort key, the name
      // inside the zip and the tail of the asset key.
      files.emplace_back(fs::relative(it->path(), folder).generic_string(), it->path());
    }
    if (files.empty()) throw std::runtime_error("folder '" + group.name + "' has no files");
    std::sort(files.begin(), files.end());
    for (const auto& [relative, path] : files) {
      std::optional<std::string> bytes = ContentFiles::ReadIfExists(path.string());
      if (!bytes) throw std::runtime_error("'" + path.string() + "' went away while it was read");
      // The bytes stay in memory until the build ends, so what CheckDesignerContent examines is
      // exactly what ZipBundleWriter packs, even if SRC changes meanwhile.
      group.entries.emplace_back(relative, std::move(*bytes));
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

// Patches from each base bundle (kept in OUT/Bundles) to the new one, written to OUT/Patches; a
// patch already written by an earlier build is taken as it is (the same bytes give the same patch).
std::vector<CatalogPatch> WritePatches(const Options& options, const fs::path& out, const std::string& folder,
                                       const std::string& bundleBytes, const std::string& sha,
                                       const std::vector<std::string>& bases, std::size_t& written) {
  std::vector<CatalogPatch> patches;
  const auto bundleSize = static_cast<std::int64_t>(bundleBytes.size());
  for (const std::string& from : bases) {
    // Must follow the naming Build uses for bundles, <folder>_<sha256>.zip, or no earlier bundle
    // would be found and patches would silently stop.
    const fs::path basePath = out / "Bundles" / (folder + "_" + from + ".zip");
    const std::optional<std::string> base = ContentFiles::ReadIfExists(basePath.string());
    if (!base) continue;  // removed by the operator: no client still needs patches from it
    // A window log of 0 rules this pair of sizes out, so the client gets no patch from that base
    // and the whole bundle remains the way to update.
    if (BundlePatchCodec::WindowLogFor(static_cast<std::int64_t>(base->size()), bundleSize) == 0) continue;
    const std::string fileName = from + "_" + sha + ".zst";
    const fs::path path = out / "Patches" / fileName;
    std::optional<std::string> patch = ContentFiles::ReadIfExists(path.string());
    if (!patch) {
      patch = BundlePatchCodec::Make(*base, bundleBytes);
      // Tested before writing, so a patch that saves too little never reaches OUT. It is made
      // afresh on the next build, since no file records the outcome.
      if (static_cast<std::int64_t>(patch->size()) * PATCH_KEPT_DENOMINATOR > bundleSize * PATCH_KEPT_NUMERATOR) continue;
      ContentFiles::EnsureFolder((out / "Patches").string());
      ContentFiles::WriteAtomically(path.string(), *patch);
      // Counts only newly made patches. The returned list also holds those found on disk, which is
      // why Build prints two numbers.
      ++written;
    }
    // A fresh patch has already passed this test; it is repeated for one read from disk.
    if (static_cast<std::int64_t>(patch->size()) * PATCH_KEPT_DENOMINATOR > bundleSize * PATCH_KEPT_NUMERATOR) continue;
    CatalogPatch entry;
    entry.fromSha256 = from;
    entry.fromSize = static_cast<std::int64_t>(base->size());
    entry.size = static_cast<std::int64_t>(patch->size());
    // Size and hash describe the patch file itself, while fromSha256 and fromSize describe the
    // bundle it is applied to.
    entry.sha256 = Sha256::Hex(*patch);
    // Patches have no package-relative form. Build calls this only without --local, and
    // ParseOptions then guarantees a remote base.
    entry.internalId = options.remoteBase + "/Patches/" + fileName;
    patches.push_back(std::move(entry));
  }
  return patches;
}

// Everything that can reject the input runs before the first write: reading SRC, trying the keys,
// checking the designer files. Keep new checks in that part.
int Build(const Options& options) {
  const std::vector<Group> groups = ReadGroups(options.source);
  // The keys are read first: a build that cannot sign publishes nothing.
  std::vector<std::string> signingKeys;
  for (const std::string& file : options.signKeys) {
    std::optional<std::string> key = ContentFiles::ReadIfExists(file);
    if (!key) throw std::runtime_error("the signing key '" + file + "' does not exist");
    (void)Ed25519::Sign("", *key);  // CryptoError now, before anything is written
    signingKeys.push_back(std::move(*key));
  }
  const bool signing = !signingKeys.empty();
  // Atlases and templates are checked before anything is written, so a broken one changes nothing.
  int designerFiles = 0;
  for (const Group& group : groups) designerFiles += CheckDesignerContent(group.name, group.entries);
  const fs::path out(options.out);
  const fs::path bundles = out / "Bundles";
  // The first change to OUT; the temporary bundles below need this folder.
  ContentFiles::EnsureFolder(bundles.string());

  ContentCatalog catalog;
  catalog.id = options.catalogId;
  if (!options.remoteBase.empty()) {
    catalog.remoteCatalog = options.remoteBase + "/catalog.json";
    catalog.remoteHash = options.remoteBase + "/catalog.hash";
  }
  ContentHistory history = ContentHistory::Read(out);
  ContentHistory::Bundles published;
  std::size_t patchesWritten = 0;
  std::size_t patchesListed = 0;
  std::size_t assets = 0;
  for (const Group& group : groups) {
    // The final name contains the hash, which is known only once the zip exists. Writing the
    // temporary file into the same folder keeps the rename within one file system.
    const std::string temp = (bundles / (".build-" + group.name + ".zip")).string();
    ZipBundleWriter::Write(temp, group.entries);
    const std::string sha = Sha256::HexOfFile(temp);
    const std::string fileName = group.name + "_" + sha + ".zip";
    const fs::path final = bundles / fileName;
    std::error_code error;
    // Measured before the rename, after which the temporary path no longer exists.
    const auto size = static_cast<std::int64_t>(fs::file_size(temp));
    // If the content is unchanged, the target already exists under the same hash and is simply
    // replaced.
    fs::rename(temp, final, error);
    if (error) {
      fs::remove(temp, error);
      throw std::runtime_error("cannot move the bundle to '" + final.string() + "'");
    }

    CatalogEntry bundle;
    bundle.provider = ResourceLocation::BUNDLE;
    bundle.primaryKey = fileName;
    bundle.keys = {fileName};
    // With both --local and --remote-base, the bundle keeps its package-relative address; the base
    // is then used only for the catalog's own update addresses.
    bundle.internalId = options.local ? "Bundles/" + fileName : options.remoteBase + "/Bundles/" + fileName;
    bundle.bundleName = group.name;
    bundle.size = size;
    bundle.sha256 = sha;
    published[group.name] = sha;
    catalog.locations.push_back(bundle);
    for (const auto& [relative, bytes] : group.entries) {
      CatalogEntry asset;
      asset.provider = ResourceLocation::ASSET_IN_BUNDLE;
      asset.primaryKey = group.name + "/" + relative;
      // For "icons/a.png" in folder "ui", the keys are "ui/icons/a.png" and "ui". The second is
      // shared by all assets of the folder, so looking it up reaches the whole group.
      asset.keys = {asset.primaryKey, group.name};
      asset.internalId = relative;
      // Has to equal the bundle entry's key, since that is the link from an asset to its bundle.
      asset.dependencies = {fileName};
      catalog.locations.push_back(std::move(asset));
      ++assets;
    }
  }
  // Bundles that ship in the package are never downloaded, so never patched.
  if (!options.local && options.patchDepth > 0) {
    // A second pass is needed because BasesOf takes the complete published map, which the loop
    // above has just filled. Entries are taken by reference so that the patches land in the
    // catalog.
    for (CatalogEntry& bundle : catalog.locations) {
      if (bundle.provider != ResourceLocation::BUNDLE) continue;
      const std::vector<std::string> bases = history.BasesOf(bundle.bundleName, options.patchDepth, bundle.sha256, published);
      if (bases.empty()) continue;
      const fs::path file = bundles / bundle.primaryKey;
      const std::optional<std::string> bytes = ContentFiles::ReadIfExists(file.string());
      if (!bytes) throw std::runtime_error("'" + file.string() + "' went away while it was read");
      bundle.patches = WritePatches(options, out, bundle.bundleName, *bytes, bundle.sha256, bases, patchesWritten);
      patchesListed += bundle.patches.size();
    }
  }
  if (signing) {
    catalog.channel = options.channel;
    catalog.expires = options.expires;
    // Unchanged content keeps its number (and its bytes); anything new gets the next one.
    catalog.sequence = std::max<std::int64_t>(history.LastSequence(), 1);
    const std::optional<std::string> current = ContentFiles::ReadIfExists((out / "catalog.json").string());
    if (!current || *current != catalog.ToJson()) {
      if (history.LastSequence() >= ContentCatalog::MAX_SEQUENCE) throw std::runtime_error("the sequence numbers of OUT are used up");
      catalog.sequence = history.LastSequence() + 1;
    }
    history.SetLastSequence(catalog.sequence);
  }
  // Has to run before catalog.json is replaced and before history.Push, because it compares the
  // new catalog with what both still hold.
  ContentChangeReport::Print(out, catalog, history, signing);
  // Serialized once, so the hash, the signature and the file all cover the same bytes. Changes to
  // the catalog after this point would not be published.
  const std::string document = catalog.ToJson();
  const std::string sha = Sha256::Hex(document);
  // The newline belongs to the signed text: the same string is signed and written to catalog.hash.
  const std::string hashFile = sha + "\n";
  // The hash files go last: a client that sees the new hash finds the catalog (and its
  // signature) it belongs to.
  ContentFiles::WriteAtomically((out / "catalog.json").string(), document);
  const fs::path signature = out / "catalog.sig";
  const fs::path signedHash = out / "catalog.hash.signed";
  if (signing) {
    ContentFiles::WriteAtomically(signature.string(), SigningKeys::Sign(document, signingKeys));
    ContentFiles::WriteAtomically(signedHash.string(),
                                  CatalogTrust::SignedHashText(hashFile, SigningKeys::Sign(hashFile, signingKeys)));
  } else {
    // Signatures of an earlier catalog would only make signed shells refuse this one as forged.
    std::error_code ignored;
    // The error_code overload keeps a missing file, the usual case for unsigned builds, from
    // raising an exception.
    fs::remove(signature, ignored);
    fs::remove(signedHash, ignored);
  }
  ContentFiles::WriteAtomically((out / "catalog.hash").string(), hashFile);
  // The depth is at least 3 even with --patch-depth 0, because ContentChangeReport describes the
  // downloads from up to three earlier catalogs.
  history.Push(std::move(published), std::max<std::size_t>(options.patchDepth, 3));
  // The catalog is already published by now, so a failure to save the history is reported as a
  // note and the build still succeeds.
  try {
    history.Write(out);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "shell-tool build-content: the next build writes no patches from this one: %s\n", e.what());
  }
  std::printf("build-content: catalog '%s' with %s and %s, SHA-256 %s\n", catalog.id.c_str(),
              ContentChangeReport::Counted(groups.size(), "bundle").c_str(), ContentChangeReport::Counted(assets, "asset").c_str(),
              sha.c_str());
  if (patchesListed > 0) {
    std::printf("build-content: %s from earlier bundles (%zu written now)\n",
                ContentChangeReport::Counted(patchesListed, "patch").c_str(), patchesWritten);
  }
  if (signing) {
    std::printf("build-content: signed with %zu key%s into catalog.sig and catalog.hash.signed: sequence %lld, %s, %s\n",
                signingKeys.size(), signingKeys.size() == 1 ? "" : "s", static_cast<long long>(catalog.sequence),
                catalog.channel.empty() ? "no channel" : ("channel '" + catalog.channel + "'").c_str(),
                catalog.expires.empty() ? "no expiry" : ("expires " + catalog.expires).c_str());
  }
  if (designerFiles > 0) std::printf("build-content: %d atlases and templates checked\n", designerFiles);
  return 0;
}

int Run(const std::vector<std::string>& args) {
  Options options;
  // Tests whether a status is present, not its value, so a status of 0 would end the run here too.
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

// Pairs the name, summary and help text with Run, which receives the arguments and returns the
// exit status.
ToolCommand BuildContentCommand() {
  return {"build-content", "make zip bundles and a content catalog from a folder", USAGE, &Run};
}
