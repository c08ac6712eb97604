// Sprite atlases and scene-object templates as content: the real shell-tool build-content packs
// them, the asset service loads them by key, and a template builds a working subtree.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/assets/EntryPath.h"
#include "platform/ui/Button.h"
#include "platform/ui/SceneTemplate.h"
#include "platform/ui/Text.h"
#include "tests/support/AssetTestSupport.h"
#include "tests/support/ProgramRun.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/CAnimationCallback.h"
#include "ui/TweenScale.h"
#include "ui/UIAssetLoads.h"
#include "ui/UIGridContainer.h"
#include "ui/UIImage.h"

using ::testing::HasSubstr;

namespace {

using namespace assets_test;

// Two 4 by 4 sprites side by side fill the 8 by 4 sheet. The first leaves out pivot and border,
// the second sets both. The texture name is relative to the atlas's own folder.
const char* const ATLAS = R"({
  "format": 1,
  "texture": "sheet.png",
  "sprites": [
    {"name": "ok", "rect": [0, 0, 4, 4]},
    {"name": "cancel", "rect": [4, 0, 4, 4], "pivot": [0.5, 0], "border": [1, 1, 1, 1]}
  ]
})";

// An empty "ref" means the root itself, and other refs are paths below it. The root's components
// refer to "Icon" and "Items/Item", which appear later in the document, so references can be
// resolved only when the whole tree exists. The atlas is named twice, by the root's image and by
// the icon, and must be loaded once.
const char* const CELL = R"({
  "format": 1,
  "root": {
    "name": "Cell",
    "layer": 5,
    "rect": {"sizeDelta": "200,60", "anchoredPosition": "10,-20"},
    "components": [
      {"type": "Image", "fields": {"color": "1,0.5,0,1", "sprite": {"atlas": "../icons/icons.atlas.json", "sprite": "ok"}}},
      {"type": "Button", "fields": {"targetGraphic": {"ref": "", "component": "Image"}, "interactable": false,
                                    "onClick": [{"ref": "Icon", "component": "CAnimationCallback", "method": "OnAnimationCallback"}]}},
      {"type": "TweenScale", "fields": {"to": "2,2,1", "duration": 0.5, "method": 5,
                                        "eventReceiver": {"ref": "Icon"}, "callWhenFinished": "OnAnimationCallbackObj"}},
      {"type": "UIGridContainer", "fields": {"tempObj": {"ref": "Items/Item"}}}
    ],
    "children": [
      {"name": "Icon", "components": [
        {"type": "UIImage", "fields": {"m_SpriteAtlas": {"atlas": "../icons/icons.atlas.json"}, "_spriteName": "cancel"}},
        {"type": "CAnimationCallback"}
      ]},
      {"name": "Label", "components": [{"type": "Text", "fields": {"text": "价格", "fontSize": 24}}]},
      {"name": "Items", "transform": "Transform", "children": [{"name": "Item", "active": false}]}
    ]
  }
})";

// Outcome of one tool run. The exit code stays -1 until a run has set it, so an unused value does
// not look like success.
struct ToolRun {
  int exitCode = -1;
  std::string err;
};

class TemplateContent : public AssetFixture {
 protected:
  void SetUp() override {
    AssetFixture::SetUp();
    // Templates name their components by text, so the widget types must be registered before one
    // is loaded.
    UIWidgetTypes::RegisterAll();
    MessageProbe::StaticType();
    // The journal is static and outlives a test, so entries from an earlier one are dropped here.
    MessageProbe::Journal().clear();
    // The source folder sits beside the server folder, so what the tool reads stays apart from
    // what is served.
    src_ = ServerDir().parent_path() / "src";
    // 128 bytes are 8 x 4 pixels with four channels each, all set to 255: an opaque white sheet.
    WriteFile(src_ / "ui" / "icons" / "sheet.png", Texture(8, 4, std::vector<std::uint8_t>(128, 255)).EncodePng());
    WriteFile(src_ / "ui" / "icons" / "icons.atlas.json", ATLAS);
    WriteFile(src_ / "ui" / "cells" / "cell.template.json", CELL);
  }

  // Runs the tool as a separate process. Its error output goes to a file that is read back after
  // the exit, so a test can compare the exit code and the message.
  ToolRun BuildContent(const fs::path& out) {
    const fs::path err = src_.parent_path() / "tool.err";
    ToolRun run;
    run.exitCode = test_support::RunProgram(SHELL_TOOL_PATH, {"build-content", src_.string(), out.string(), "--local"},
                                            {.err = err});
    run.err = ReadFile(err);
    return run;
  }

  template <class T>
  AsyncOperationHandle<T> Finish(const AsyncOperationHandle<T>& handle) {
    // EXPECT records a wait that did not finish but lets the function return the handle, which
    // ASSERT could not do in a function with a return value. Callers check the status themselves.
    EXPECT_TRUE(WaitDone(handle));
    return handle;
  }

  fs::path src_;
};

TEST_F(TemplateContent, ATemplateRoundTripsThroughBuildContentAndTheAssetService) {
  // The output goes straight to the folder the asset service reads, so the loads below use what
  // the tool wrote.
  const ToolRun run = BuildContent(PackageDir() / "content");
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const auto atlasLoad = Finish(UIAssetLoads::LoadSpriteAtlasAsync("ui/icons/icons.atlas.json"));
  ASSERT_EQ(atlasLoad.Status(), AsyncOperationStatus::Succeeded) << atlasLoad.OperationException();
  const std::shared_ptr<SpriteAtlas> atlas = atlasLoad.Result();
  EXPECT_EQ(atlas->spriteCount(), 2);
  // The texture takes its name from the file, without the extension.
  EXPECT_EQ(atlas->texture()->name(), "sheet");
  EXPECT_EQ(atlas->GetSprite("cancel")->border(), (Vector4{1, 1, 1, 1}));

  const auto load = Finish(UIAssetLoads::LoadTemplateAsync("ui/cells/cell.template.json"));
  ASSERT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << load.OperationException();
  const std::shared_ptr<SceneTemplate> cell = load.Result();
  ASSERT_EQ(cell->atlases().size(), 1u) << "one atlas, read once for both fields";

  SceneObject* parent = MakeUiObject("List");
  SceneObject* made = cell->Instantiate(&parent->transform());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Parent(), parent);
  EXPECT_TRUE(made->activeSelf());
  EXPECT_EQ(made->layer(), 5);
  // A static cast is enough here because the template's root has a "rect" and therefore a
  // RectTransform. "Items" further down uses a dynamic cast because its type is what is being
  // tested.
  const auto& rect = static_cast<RectTransform&>(made->transform());
  EXPECT_EQ(rect.sizeDelta(), (Vector2{200, 60}));
  EXPECT_EQ(rect.anchoredPosition(), (Vector2{10, -20}));

  auto* image = made->GetComponent<Image>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->color(), (Color{1, 0.5f, 0, 1}));
  // Compares addresses, so the image must hold the atlas's own sprite and not an equal copy.
  EXPECT_EQ(image->sprite().get(), cell->atlases()[0]->GetSprite("ok"));
  auto* button = made->GetComponent<Button>();
  EXPECT_FALSE(button->IsInteractable());
  // The template refers to the root with an empty "ref", which must resolve to the image on this
  // copy.
  EXPECT_EQ(button->targetGraphic(), image);

  SceneObject* icon = &made->transform().Find("Icon")->sceneObject();
  auto* uiImage = icon->GetComponent<UIImage>();
  ASSERT_NE(uiImage, nullptr);
  EXPECT_EQ(uiImage->sprite().get(), cell->atlases()[0]->GetSprite("cancel")) << "looked up when it was enabled";
  EXPECT_EQ(made->transform().Find("Label")->sceneObject().GetComponent<Text>()->text(), "价格");
  EXPECT_EQ(dynamic_cast<RectTransform*>(made->transform().Find("Items")), nullptr) << "a plain transform";

  auto* grid = made->GetComponent<UIGridContainer>();
  // The path reaches the item although it is inactive; the template switches it off so that it
  // serves as a pattern for the grid's clones.
  SceneObject* item = &made->transform().Find("Items/Item")->sceneObject();
  EXPECT_EQ(grid->tempObj.get(), item);
  EXPECT_FALSE(item->activeSelf());
  // The cell starts with three children: Icon, Label and Items. Two clones placed directly under
  // it make five; under "Items" they would leave the count at three.
  grid->SetMaxCount(2);
  EXPECT_EQ(made->ChildCount(), 5) << "the clones go under the container";

  // The click's designer listener points at the copy's own relay.
  int clicks = 0;
  icon->GetComponent<CAnimationCallback>()->AnimationCallback = [&] { ++clicks; };
  ASSERT_EQ(button->onClick().GetPersistentEventCount(), 1);
  EXPECT_EQ(button->onClick().GetPersistentTarget(0), icon->GetComponent<CAnimationCallback>());
  // The template makes this button not interactable, so the event is raised directly instead of
  // through a press.
  button->onClick().Invoke();
  EXPECT_EQ(clicks, 1);

  // The tween was set up by the template: it plays and sends its finish message to "Icon".
  auto* tween = made->GetComponent<TweenScale>();
  // The template gives the method as the number 5, and this check ties that number to the enum
  // value.
  EXPECT_EQ(tween->method(), Tweener::Method::BounceOut);
  EXPECT_EQ(tween->eventReceiver.get(), icon);
  std::vector<Object*> finished;
  icon->GetComponent<CAnimationCallback>()->AnimationCallbackObj = [&](Handle<Object> o) { finished.push_back(o.get()); };
  // One second of frames for a tween of half a second, so the run is over with time to spare and a
  // second finish message would be noticed.
  for (int i = 0; i < 10; ++i) Frames().Step(0.1);
  EXPECT_EQ(made->transform().LocalScale(), (Vector3{2, 2, 1}));
  // The list must hold exactly one entry, and the sender passed along must be the tween itself.
  EXPECT_EQ(finished, (std::vector<Object*>{tween}));

  // Each copy is its own subtree, its references pointing into itself.
  SceneObject* second = cell->Instantiate();
  // Without a parent argument the copy becomes a root object.
  EXPECT_EQ(second->Parent(), nullptr);
  // The second copy's tween must refer to the second "Icon". A reference resolved once and shared
  // between copies would still point at the first.
  EXPECT_EQ(second->GetComponent<TweenScale>()->eventReceiver.get(), &second->transform().Find("Icon")->sceneObject());
}

TEST_F(TemplateContent, TheDemoContentsRewardCellWorks) {
  // Removes the files SetUp wrote, so the demo content is built on its own.
  fs::remove_all(src_);
  fs::copy(fs::path(SHELL_SOURCE_DIR) / "content" / "demo-src", src_, fs::copy_options::recursive);
  const ToolRun run = BuildContent(PackageDir() / "content");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto load = Finish(UIAssetLoads::LoadTemplateAsync("ui/reward-cell.template.json"));
  ASSERT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << load.OperationException();
  SceneObject* cell = load.Result()->Instantiate();
  SceneObject* icon = &cell->transform().Find("Icon")->sceneObject();
  EXPECT_EQ(icon->GetComponent<UIImage>()->sprite()->name(), "coin");
  for (int i = 0; i < 5; ++i) Frames().Step(0.1);  // the icon's pulse plays once
  // A tween that has played once disables itself, so this shows that the half second of frames was
  // enough.
  EXPECT_FALSE(icon->GetComponent<TweenScale>()->IsEnabled());
  // The click must enable the finished tween again, and the next five frames carry it to its end
  // scale of 1.2.
  cell->GetComponent<Button>()->Press();  // the click replays it
  EXPECT_TRUE(icon->GetComponent<TweenScale>()->IsEnabled());
  for (int i = 0; i < 5; ++i) Frames().Step(0.1);
  EXPECT_NEAR(icon->transform().LocalScale().x, 1.2f, 1e-5f);
}

TEST_F(TemplateContent, BuildContentRefusesBrokenDesignerFilesAndWritesNothing) {
  const fs::path out = ServerDir() / "out";
  // Each row pairs a broken document with a piece of the message it must cause. The rows cover
  // unknown fields, types and methods, references without a target, sprites and paths that do not
  // resolve, a bad name, a missing root and text that is not JSON.
  const std::pair<std::string, std::string> broken[] = {
      {R"({"format":1,"root":{"name":"A","components":[{"type":"Image","fields":{"colour":"1,1,1,1"}}]}})",
       "'Image' has no designer field 'colour'"},
      {R"({"format":1,"root":{"name":"A","components":[{"type":"Nope"}]}})", "'Nope' is not a component type"},
      {R"({"format":1,"root":{"name":"A","components":[{"type":"Button","fields":{"targetGraphic":{"ref":"B"}}}]}})",
       "a reference names 'B', which the template does not hold"},
      {R"({"format":1,"root":{"name":"A","components":[{"type":"Button","fields":{"targetGraphic":{"ref":"","component":"Text"}}}]}})",
       "a reference names a Text on '', which has none"},
      {R"({"format":1,"root":{"name":"A","components":[{"type":"Image","fields":{"sprite":{"atlas":"../icons/icons.atlas.json","sprite":"zz"}}}]}})",
       "has no sprite 'zz'"},
      {R"({"format":1,"root":{"name":"A","components":[{"type":"Image","fields":{"sprite":{"atlas":"../../x.atlas.json"}}}]}})",
       "leaves the bundle"},
      {R"({"format":1,"root":{"name":"A/B"}})", "\"name\" must be a non-empty name without '/'"},
      {R"({"format":1,"root":{"name":"A","components":[{"type":"Button","fields":{"onClick":[{"ref":"","component":"Button","method":"Fly"}]}}]}})",
       "'Button' has no method 'Fly'"},
      {R"({"format":1,"root":{"name":"A","components":[{"type":"Button","fields":{"onClick":[{"ref":""}]}}]}})",
       "a listener needs a \"method\" name"},
      {R"({"format":1})", "needs a \"root\" object"},
      {R"([1,2)", "template 'ui/cells/cell.template.json'"},
  };
  // The rows all overwrite the same file and build into the same folder, so a catalog written for
  // any one of them would also fail the rows after it.
  for (const auto& [document, message] : broken) {
    WriteFile(src_ / "ui" / "cells" / "cell.template.json", document);
    const ToolRun run = BuildContent(out);
    EXPECT_EQ(run.exitCode, 1) << document;
    // The message must name the file as well as the reason, so a designer knows where to look.
    EXPECT_THAT(run.err, HasSubstr("'ui/cells/cell.template.json'")) << run.err;
    EXPECT_THAT(run.err, HasSubstr(message)) << run.err;
    EXPECT_FALSE(fs::exists(out / "catalog.json"));
  }
  // Puts the working template back first, so the atlas with its missing texture is the one thing
  // left to refuse.
  WriteFile(src_ / "ui" / "cells" / "cell.template.json", CELL);
  WriteFile(src_ / "ui" / "icons" / "icons.atlas.json", R"({"format":1,"texture":"gone.png","sprites":[]})");
  const ToolRun run = BuildContent(out);
  EXPECT_EQ(run.exitCode, 1);
  // The texture name was resolved against the atlas's folder, so the message shows
  // "icons/gone.png" and not the bare "gone.png".
  EXPECT_THAT(run.err, HasSubstr("the folder has no file 'icons/gone.png'"));
}

TEST_F(TemplateContent, TheAssetServiceRefusesBrokenOnesWithTheReason) {
  // Bundles made without the tool's checks: the service checks the same things itself.
  const TestBundle bundle = MakeBundle("ui", {{"bad.template.json", R"({"format":1,"root":{"name":"A","components":[{"type":"Image","fields":{"color":"red"}}]}})"},
                                              {"missing.template.json", R"({"format":1,"root":{"name":"A","components":[{"type":"Image","fields":{"sprite":{"atlas":"no.atlas.json"}}}]}})"},
                                              {"flat.atlas.json", R"({"format":1,"texture":"flat.png","sprites":[]})"},
                                              {"text.txt", "plain"}});
  // Bundle and catalog are written by hand in the places where the build tool would put them, so
  // the service reads them like built content.
  WriteFile(PackageDir() / "content" / "Bundles" / bundle.fileName, bundle.bytes);
  WriteFile(PackageDir() / "content" / "catalog.json", CatalogOf("main", {&bundle}, "").ToJson());

  const auto missingAtlas = Finish(UIAssetLoads::LoadTemplateAsync("ui/missing.template.json"));
  EXPECT_EQ(missingAtlas.Status(), AsyncOperationStatus::Failed);
  // This template sits at the top of its bundle, so the atlas name resolves to itself.
  EXPECT_THAT(missingAtlas.OperationException(), HasSubstr("the bundle has no entry 'no.atlas.json'"));
  const auto flat = Finish(UIAssetLoads::LoadSpriteAtlasAsync("ui/flat.atlas.json"));
  EXPECT_EQ(flat.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(flat.OperationException(), HasSubstr("texture 'flat.png'"));
  // A plain text entry loaded as a template must end in a failed handle whose message names the
  // full key.
  const auto notJson = Finish(UIAssetLoads::LoadTemplateAsync("ui/text.txt"));
  EXPECT_EQ(notJson.Status(), AsyncOperationStatus::Failed);
  EXPECT_THAT(notJson.OperationException(), HasSubstr("template 'ui/text.txt'"));

  // A value the field itself refuses shows up when a copy is made; nothing is left behind.
  const auto bad = Finish(UIAssetLoads::LoadTemplateAsync("ui/bad.template.json"));
  // Loading succeeds because the colour is still plain text at this point; it is converted when a
  // copy gets its fields.
  ASSERT_EQ(bad.Status(), AsyncOperationStatus::Succeeded) << bad.OperationException();
  // Counted before the attempt, so a half-built copy left among the root objects would be noticed.
  const std::size_t roots = Engine::Current().Roots().size();
  try {
    bad.Result()->Instantiate();
    // Reached only if no exception was thrown. The handler below takes FormatError alone, so
    // another kind of exception fails the test too.
    ADD_FAILURE() << "a colour of 'red' was accepted";
  } catch (const FormatError& e) {
    EXPECT_THAT(e.what(), HasSubstr("field 'color'"));
  }
  // Destroyed objects leave at the end of a frame, so one has to pass before the roots are counted
  // again.
  Frames().Step();
  EXPECT_EQ(Engine::Current().Roots().size(), roots);
}

TEST(EntryPaths, ResolveRelativeToTheDocumentAndStayInsideTheBundle) {
  // Relative names with their results, seen from a document in "cells". Steps up, "." parts and
  // doubled slashes are worked out in the text: "deep/../x.png" becomes "cells/x.png".
  const std::pair<const char*, const char*> good[] = {
      {"sheet.png", "cells/sheet.png"},           {"./sheet.png", "cells/sheet.png"},
      {"../icons/a.atlas.json", "icons/a.atlas.json"}, {"deep/../x.png", "cells/x.png"},
      {"a//b.png", "cells/a/b.png"},
  };
  for (const auto& [relative, expected] : good) EXPECT_EQ(EntryPath::Resolve("cells/cell.template.json", relative), expected);
  // A document at the top of the bundle has no folder, so the name comes back without a prefix.
  EXPECT_EQ(EntryPath::Resolve("top.atlas.json", "p.png"), "p.png");
  for (const std::string& bad :
       std::vector<std::string>{"", "/etc/passwd", "../../x.png", "..\\x.png", std::string("a\0b", 3), "..", ".", "icons/"}) {
    // Refused are an empty name, an absolute path, a backslash, a zero byte, and names that end at
    // a folder instead of a file. "../../x.png" goes two levels up from a folder one level deep
    // and so leaves the bundle. The string with the zero byte is built with its length, since it
    // would otherwise stop at that byte.
    EXPECT_THROW(EntryPath::Resolve("cells/cell.template.json", bad), FormatError) << bad;
  }
  // The stem ends at the first dot, not the last, so "sheet.big.png" gives "sheet". A dot at the
  // very start does not count.
  EXPECT_EQ(EntryPath::Stem("icons/sheet.big.png"), "sheet");
  EXPECT_EQ(EntryPath::Stem(".hidden"), ".hidden");
}

}  // namespace
