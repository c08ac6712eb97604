// Patches between two versions of a bundle: made with zstd's patch-from mode, applied streaming,
// and every way a downloaded patch can be wrong refused with a reason instead of a bad bundle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/assets/BundleCache.h"
#include "platform/assets/BundlePatchApplier.h"
#include "platform/assets/BundlePatchCodec.h"
#include "platform/assets/BundlePatchDecoder.h"
#include "tests/support/AssetTestSupport.h"

using ::testing::HasSubstr;

namespace {

using namespace assets_test;

// The whole result of applying `patch` to `base`, fed in pieces of `piece` bytes.
std::string ApplyInPieces(const std::string& base, const std::string& patch, std::int64_t size, std::size_t piece) {
  std::string out;
  BundlePatchDecoder decoder(base, size, [&](std::string_view bytes) {
    out.append(bytes);
    return true;
  });
  for (std::size_t at = 0; at < patch.size(); at += piece) decoder.Feed(std::string_view(patch).substr(at, piece));
  decoder.Finish();
  return out;
}

// Two versions of a zip bundle of 50 noise assets; `changed` of them differ in the second.
struct Versions {
  std::string before;
  std::string after;
  std::size_t changedBytes = 0;  // the changed entries' bytes as stored in the new zip
};

class BundlePatch : public AssetFixture {
 protected:
  std::string Zip(const std::vector<ZipBundleWriter::Entry>& entries) { return MakeBundle("b", entries).bytes; }

  Versions MakeVersions(int changed) {
    std::vector<ZipBundleWriter::Entry> entries;
    for (int i = 0; i < 50; ++i) entries.emplace_back("asset" + std::to_string(i) + ".bin", NoiseBytes(20000, static_cast<std::uint32_t>(i)));
    Versions v;
    v.before = Zip(entries);
    for (int i = 0; i < changed; ++i) {
      entries[static_cast<std::size_t>(i * 2)].second = NoiseBytes(20000, static_cast<std::uint32_t>(1000 + i));
      v.changedBytes += 20000;
    }
    v.after = Zip(entries);
    return v;
  }
};

TEST_F(BundlePatch, ARoundTripGivesTheNewBundleWhateverThePieces) {
  for (const int changed : {0, 1, 5}) {
    SCOPED_TRACE(std::to_string(changed) + " changed assets");
    const Versions v = MakeVersions(changed);
    const std::string patch = BundlePatchCodec::Make(v.before, v.after);
    // Unchanged entries cost next to nothing, even though they moved inside the zip.
    EXPECT_LT(patch.size(), v.changedBytes + v.after.size() / 20) << "patch " << patch.size() << " of " << v.after.size();
    for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{7}}) {
      EXPECT_EQ(ApplyInPieces(v.before, patch, static_cast<std::int64_t>(v.after.size()), piece), v.after) << "pieces of " << piece;
    }
  }
  EXPECT_EQ(BundlePatchCodec::Make("abc", "abc"), BundlePatchCodec::Make("abc", "abc")) << "the same bytes give the same patch";
}

TEST_F(BundlePatch, PatchesThatAreNotTheOneFromThisBaseToThisSizeAreRefused) {
  const Versions v = MakeVersions(1);
  const std::string patch = BundlePatchCodec::Make(v.before, v.after);
  const auto size = static_cast<std::int64_t>(v.after.size());
  std::string flipped = patch;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x40);
  std::string otherBase = v.before;
  otherBase[otherBase.size() / 3] = static_cast<char>(otherBase[otherBase.size() / 3] ^ 1);
  struct Case {
    std::string name;
    std::string base;
    std::string patch;
    std::int64_t size;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"a damaged byte", v.before, flipped, size, "damaged"},
      {"cut short", v.before, patch.substr(0, patch.size() / 2), size, "cut short"},
      {"bytes after the frame", v.before, patch + "extra", size, "bytes follow the end of the patch"},
      {"more than the bundle's size", v.before, patch, size - 1, "more than the bundle's"},
      {"less than the bundle's size", v.before, patch, size + 1, "gives " + std::to_string(size) + " bytes"},
      {"not a patch at all", v.before, "PK\x03\x04 not zstd", size, "damaged"},
      {"empty", v.before, "", size, "cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)ApplyInPieces(c.base, c.patch, c.size, 1000);
      ADD_FAILURE() << "applied";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr("the patch cannot be applied: "));
      EXPECT_THAT(e.what(), HasSubstr(c.why));
    }
  }
  // Against another base the frame decodes (its checksum catches the difference, or the digest
  // of the result does): never the bundle.
  try {
    EXPECT_NE(ApplyInPieces(otherBase, patch, size, 1 << 16), v.after);
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("the patch cannot be applied"));
  }
}

TEST_F(BundlePatch, AFrameAskingForALargerWindowThanTheBundlesNeedIsRefusedBeforeItAllocates) {
  // Made for a 64 MiB result, then offered as a patch to a 100-byte bundle.
  const std::string big(64 << 20, 'x');
  const std::string patch = BundlePatchCodec::Make("base", big, 1);
  try {
    (void)ApplyInPieces("base", patch, 100, 1 << 16);
    ADD_FAILURE() << "applied";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("the patch cannot be applied"));
  }
  EXPECT_EQ(BundlePatchCodec::WindowLogFor(1 << 29, 1 << 29), 30);
  EXPECT_EQ(BundlePatchCodec::WindowLogFor((1 << 29) + 1, 1 << 29), 0) << "beyond a patch's span";
  EXPECT_EQ(BundlePatchCodec::WindowLogFor(0, 0), 10);
}

TEST_F(BundlePatch, TheApplierRenamesOnlyAMatchingResultIntoTheCacheAndRemovesThePatchEitherWay) {
  const Versions v = MakeVersions(2);
  const TestBundle after{"b", "", v.after, Sha256::Hex(v.after), {}};
  BundleCache cache(CacheDir().string());
  cache.EnsureFolders();
  const fs::path basePath = CacheDir() / "bundles" / Sha256::Hex(v.before);
  WriteFile(basePath, v.before);
  const fs::path patchPath = CacheDir() / "partial" / "patch.part";
  const auto job = [&] {
    BundlePatchApplier::Job j;
    j.patchPath = patchPath.string();
    j.basePath = basePath.string();
    j.baseSize = static_cast<std::int64_t>(v.before.size());
    j.partialPath = PartialOf(after).string();
    j.bundlePath = CachedBundle(after).string();
    j.bundle = after.Options();
    j.cache = &cache;
    return j;
  };
  // A patch that decodes well but to other bytes than the catalog's.
  WriteFile(patchPath, BundlePatchCodec::Make(v.before, v.after + "x"));
  BundlePatchApplier::Job wrong = job();
  wrong.bundle.BundleSize += 1;
  BundlePatchApplier::Outcome outcome = BundlePatchApplier::Apply(wrong);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_THAT(outcome.error, HasSubstr("the patched bundle has SHA-256"));
  EXPECT_FALSE(fs::exists(patchPath));
  EXPECT_FALSE(fs::exists(PartialOf(after)));
  EXPECT_FALSE(fs::exists(CachedBundle(after)));

  // The base gone.
  WriteFile(patchPath, BundlePatchCodec::Make(v.before, v.after));
  BundlePatchApplier::Job gone = job();
  gone.basePath += ".missing";
  outcome = BundlePatchApplier::Apply(gone);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_THAT(outcome.error, HasSubstr("the base bundle is gone"));

  // The right patch.
  WriteFile(patchPath, BundlePatchCodec::Make(v.before, v.after));
  outcome = BundlePatchApplier::Apply(job());
  EXPECT_TRUE(outcome.succeeded) << outcome.error;
  EXPECT_EQ(ReadFile(CachedBundle(after)), v.after);
  EXPECT_FALSE(fs::exists(patchPath));
  EXPECT_TRUE(cache.IsCached(after.Options()));
}

}  // namespace
