/*
 * Each test builds the demo content into its own package in SetUp; BuildLobby then runs the
 * entrance script and steps frames until Lua reports the lobby built, keeping the domain for later
 * queries.
 */
#include "tests/platform/render/LobbyFixture.h"

#include "platform/ui/Screen.h"

namespace render_test {

void LobbyFixture::SetUp() {
  AssetFixture::SetUp();
  UIWidgetTypes::RegisterAll();
  font_ = RequireFont();
  ASSERT_NE(font_, nullptr)
      << "no Chinese font found through fontconfig: install fonts-wqy-microhei";
  // This takes a raw pointer; font_ is declared before installed_, so the font is destroyed last.
  installed_.emplace(font_.get());
  const lobby_fs::path src = ServerDir().parent_path() / "src";
  lobby_fs::copy(lobby_fs::path(SHELL_SOURCE_DIR) / "content" / "demo-src", src,
                 lobby_fs::copy_options::recursive);
  const lobby_fs::path err = ServerDir().parent_path() / "tool.err";
  ASSERT_EQ(
      test_support::RunProgram(SHELL_TOOL_PATH,
                               {"build-content", src.string(),
                                (PackageDir() / "content").string(), "--local"},
                               {.err = err}),
      0)
      << assets_test::ReadFile(err);
}

void LobbyFixture::TearDown() {
  // Screen size and insets are static, so they would carry over into the next test.
  Screen::SetSize(1280, 720);
  Screen::SetSafeInsets(0, 0, 0, 0);
  AssetFixture::TearDown();
}

void LobbyFixture::SetSafeInsets(float left, float top, float right, float bottom) {
  Screen::SetSafeInsets(left, top, right, bottom);
}

void LobbyFixture::BuildLobby(int width, int height,
                              const std::string &preview) {
  Screen::SetSize(width, height);
  domain_ = RegisteredDomain(assets_test::ReadFile(
      lobby_fs::path(SHELL_SOURCE_DIR) / "content/script/GameEntrance.lua"));
  // The preview text is pasted into Lua source, so it must be a valid argument list, and it runs
  // before the component is added.
  domain_->Invoke(
      domain_->CompileModule(
          "Sample.Preview(" + preview +
              ")\n"
              "SceneObject.new('SampleLobby'):AddComponent(Sample.Lobby)",
          "preview"),
      {});
  // Compiled once, run on every poll; the nil test comes first so a missing current is never
  // indexed.
  const ScriptMethod built =
      domain_->CompileModule("lobbyBuilt = Sample.Lobby.current ~= nil and "
                             "Sample.Lobby.current.built == true",
                             "built");
  EXPECT_TRUE(StepUntil([&] {
    domain_->Invoke(built, {});
    return Global<bool>(*domain_, "lobbyBuilt");
  }));
  StepFrames(2);
}

} // namespace render_test
