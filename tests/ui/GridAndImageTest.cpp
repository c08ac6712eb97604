// The grid container's grow and shrink, and the atlas image's sprite and alpha rules.
#include <gtest/gtest.h>

#include "platform/ui/SpriteAtlas.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/UIGridContainer.h"
#include "ui/UIImage.h"

namespace {

// SetUp gives each test a fresh grid that has made no clones yet. The template is a separate
// object, not a child of the container, so ChildCount counts the clones alone.
class Grid : public ::testing::Test {
 protected:
  void SetUp() override {
    container = MakeUiObject("Grid");
    grid = container->AddComponent<UIGridContainer>();
    templateObject = MakeUiObject("Cell");
    static_cast<RectTransform&>(templateObject->transform()).SetAnchoredPosition({3, 4});
    grid->tempObj = Handle<SceneObject>(templateObject);
  }
  // Flags follow the order of controlList, so a flag's position is the clone's index. Each handle
  // is dereferenced, so call this only while no listed clone has been destroyed.
  std::vector<bool> ActiveFlags() const {
    std::vector<bool> flags;
    for (const auto& h : grid->controlList) flags.push_back(h->activeSelf());
    return flags;
  }

  TestEngine frames;
  SceneObject* container = nullptr;
  SceneObject* templateObject = nullptr;
  UIGridContainer* grid = nullptr;
};

TEST_F(Grid, GrowsByCloningAndShrinksByDeactivating) {
  grid->SetMaxCount(5);
  EXPECT_EQ(grid->MaxCount(), 5);
  EXPECT_FALSE(templateObject->activeSelf()) << "the template is put away";
  ASSERT_EQ(grid->controlList.size(), 5u);
  EXPECT_EQ(container->ChildCount(), 5);
  for (const auto& clone : grid->controlList) {
    EXPECT_EQ(clone->Parent(), container);
    EXPECT_EQ(clone->name(), "Cell");
    EXPECT_EQ(static_cast<RectTransform&>(clone->transform()).anchoredPosition(), (Vector2{3, 4}))
        << "placed by the template's local values";
  }
  EXPECT_EQ(ActiveFlags(), (std::vector<bool>{true, true, true, true, true}));

  grid->SetMaxCount(3);
  EXPECT_EQ(ActiveFlags(), (std::vector<bool>{true, true, true, false, false}));
  // A copy of the handle, not a reference, because growing controlList below may move its
  // elements.
  const Handle<SceneObject> fourth = grid->controlList[3];

  // Six takes the five existing clones, two of them switched on again, plus one new clone.
  grid->SetMaxCount(6);
  ASSERT_EQ(grid->controlList.size(), 6u);
  EXPECT_EQ(grid->controlList[3].get(), fourth.get()) << "surplus clones are reused";
  EXPECT_EQ(ActiveFlags(), std::vector<bool>(6, true));

  grid->SetMaxCount(-2);
  EXPECT_EQ(ActiveFlags(), std::vector<bool>(6, false));
  EXPECT_EQ(grid->controlList.size(), 6u);
}

TEST_F(Grid, DestroyedClonesAreDroppedAtTheNextChange) {
  grid->SetMaxCount(3);
  Engine::Current().Destroy(grid->controlList[1].get());
  grid->SetMaxCount(3);  // the same value: nothing at all happens
  EXPECT_EQ(grid->controlList.size(), 3u);
  EXPECT_TRUE(grid->controlList[1].IsMissing());

  // Going from 3 to 4 first drops the missing entry, which leaves two, then clones two more. The
  // list therefore ends with four live entries, not with four and a hole.
  grid->SetMaxCount(4);
  ASSERT_EQ(grid->controlList.size(), 4u);
  for (const auto& clone : grid->controlList) EXPECT_TRUE(clone && clone->activeSelf());
}

TEST_F(Grid, ZeroOnANewContainerDoesNothingAndAMissingTemplateIsAnError) {
  grid->SetMaxCount(0);
  EXPECT_TRUE(templateObject->activeSelf()) << "not even the template is touched";
  Engine::Current().Destroy(templateObject);
  EXPECT_THROW(grid->SetMaxCount(2), NullReferenceError);
}

// A 4x2 picture named "sheet" with two sprites, "ok" and "cancel".
class AtlasImage : public ::testing::Test {
 protected:
  void SetUp() override {
    UIWidgetTypes::RegisterAll();
    auto texture = std::make_shared<Texture>(4, 2, std::vector<std::uint8_t>(32, 255));
    texture->SetName("sheet");
    atlas = std::make_unique<SpriteAtlas>("icons", texture);
    atlas->Add("ok", {0, 0, 2, 2});
    atlas->Add("cancel", {2, 0, 2, 2});
    object = MakeUiObject("Icon");
  }
  // Adds the image while its object is inactive, so that colour, atlas and name are in place when
  // SetActive(true) runs the enable step, which looks the sprite up and remembers the alpha.
  UIImage* AddImage(float alpha, const std::string& name = {}, bool withAtlas = true) {
    object->SetActive(false);  // designer values first, then the enable step
    auto* image = object->AddComponent<UIImage>();
    image->SetColor({1, 0.5f, 0.25f, alpha});
    // Written through the registered fields because SetmSpriteAtlas and SetSpriteName can start a
    // lookup of their own.
    if (withAtlas) TypeRegistry::Instance().Find("UIImage")->FindField("m_SpriteAtlas")->set(*image, Value(Handle<Object>(atlas.get())));
    TypeRegistry::Instance().Find("UIImage")->FindField("_spriteName")->set(*image, Value(name));
    object->SetActive(true);
    return image;
  }

  TestEngine frames;
  // The fixture owns the atlas; an image holds just a handle, so atlas.reset() turns that handle
  // missing.
  std::unique_ptr<SpriteAtlas> atlas;
  SceneObject* object = nullptr;
};

TEST_F(AtlasImage, AMissingSpriteMakesTheImageTransparentAndAFoundOneRestoresItsAlpha) {
  UIImage* image = AddImage(0.8f, "ok");
  EXPECT_EQ(image->sprite().get(), atlas->GetSprite("ok"));
  EXPECT_FALSE(image->useSpriteMesh()) << "drawn as a plain quad";
  EXPECT_FLOAT_EQ(image->color().a, 0.8f);

  // Hiding writes 0 to the shown alpha only. The remembered 0.8 is kept apart, which is how the
  // next name that is found can bring it back.
  image->SetSpriteName("absent");
  EXPECT_TRUE(image->sprite().IsMissing());
  EXPECT_EQ(image->color().a, 0.0f);
  EXPECT_EQ(image->color().r, 1.0f) << "only the alpha changes";
  EXPECT_EQ(image->SpriteName(), "absent") << "stored although nothing was found";

  image->SetSpriteName("cancel");
  EXPECT_EQ(image->sprite().get(), atlas->GetSprite("cancel"));
  EXPECT_FLOAT_EQ(image->color().a, 0.8f);
}

TEST_F(AtlasImage, TheSameNameTwiceIsLookedUpAgainOnlyWhileTheSpriteIsMissing) {
  UIImage* image = AddImage(1, "ok");
  image->SetColor({1, 1, 1, 0.3f});  // not the remembered alpha; a real lookup would restore it
  image->SetSpriteName("ok");
  EXPECT_FLOAT_EQ(image->color().a, 0.3f) << "shown already: nothing happens";

  image->SetSpriteName("absent");
  atlas->Add("absent", {0, 0, 1, 1});
  // The name is unchanged, but the sprite is missing, so this call searches again and finds the
  // new entry. The alpha returns to the 1 remembered at enable, not to the 0.3 set later.
  image->SetSpriteName("absent");
  EXPECT_EQ(image->sprite().get(), atlas->GetSprite("absent"));
  EXPECT_FLOAT_EQ(image->color().a, 1.0f);
}

TEST_F(AtlasImage, AnImageDesignedTransparentKeepsRereadingItsAlpha) {
  // A remembered alpha of 0 counts as not yet read, so a later lookup reads the current colour
  // again until it gets something else.
  UIImage* image = AddImage(0, "absent");
  EXPECT_EQ(image->color().a, 0.0f);
  image->SetColor({1, 1, 1, 0.6f});
  image->SetSpriteName("missing-too");  // alpha 0 remembered: read again (0.6), then hidden
  EXPECT_EQ(image->color().a, 0.0f);
  image->SetSpriteName("ok");
  EXPECT_FLOAT_EQ(image->color().a, 0.6f);
}

TEST_F(AtlasImage, WithoutANameTheFirstSpriteLeadsToTheTexturesName) {
  UIImage* image = AddImage(1);
  // The first sprite is shown, then the sprite named after its texture ("sheet") is looked up.
  EXPECT_EQ(image->SpriteName(), "sheet");
  EXPECT_TRUE(image->sprite().IsMissing());
  EXPECT_EQ(image->color().a, 0.0f);

  atlas->Add("sheet", {0, 0, 4, 2});
  // The stored name is "sheet" already, so it need not be set; the refresh repeats the lookup and
  // restores the alpha of 1.
  image->RefreshAtlasInfo();
  EXPECT_EQ(image->sprite().get(), atlas->GetSprite("sheet"));
  EXPECT_FLOAT_EQ(image->color().a, 1.0f);
}

TEST_F(AtlasImage, AMissingOrChangedAtlas) {
  UIImage* image = AddImage(1, "ok", false);
  EXPECT_TRUE(image->sprite().IsMissing());
  EXPECT_EQ(image->color().a, 0.0f);
  image->SetmSpriteAtlas(Handle<SpriteAtlas>(atlas.get()));
  EXPECT_EQ(image->sprite().get(), atlas->GetSprite("ok"));
  EXPECT_EQ(image->color().a, 1.0f);

  // Clearing the sprite by hand is a probe: had the next call looked anything up, "ok" would be
  // back.
  image->SetSprite(nullptr);
  image->SetmSpriteAtlas(Handle<SpriteAtlas>(atlas.get()));  // the same atlas: nothing
  EXPECT_TRUE(image->sprite().IsMissing());

  atlas.reset();  // the atlas goes: its sprites with it
  EXPECT_TRUE(image->mSpriteAtlas().IsMissing());
  image->RefreshAtlasInfo();
  EXPECT_TRUE(image->sprite().IsMissing());
  EXPECT_EQ(image->color().a, 0.0f);
}

TEST_F(AtlasImage, EveryEnableLooksTheSpriteUpAgain) {
  UIImage* image = AddImage(1, "ok");
  image->SetSprite(nullptr);
  image->SetEnabled(false);
  image->SetEnabled(true);
  EXPECT_EQ(image->sprite().get(), atlas->GetSprite("ok"));
}

TEST(SpriteAtlasDocument, ReadsSpritesAndRefusesBadOnes) {
  // 8 x 4 pixels at 4 bytes each make 128. A real PNG is needed because the loader decodes what
  // the reader returns.
  const std::string picture = Texture(8, 4, std::vector<std::uint8_t>(128, 9)).EncodePng();
  // Takes the place of file access: it maps a path to picture bytes, and the text of its
  // FormatError is expected to reach the caller of FromJson.
  const auto reader = [&](const std::string& path) -> std::string {
    if (path != "sheet.png") throw FormatError("no such picture '" + path + "'");
    return picture;
  };
  auto atlas = SpriteAtlas::FromJson(
      R"({"format":1,"texture":"sheet.png","sprites":[{"name":"a","rect":[0,0,4,4]},)"
      R"({"name":"b","rect":[4,0,4,4],"pivot":[0,1],"border":[1,1,1,1]}]})",
      "icons", reader);
  ASSERT_EQ(atlas->spriteCount(), 2);
  EXPECT_EQ(atlas->texture()->name(), "sheet");
  EXPECT_EQ(atlas->GetSprites()[0]->name(), "a");
  EXPECT_EQ(atlas->GetSprite("b")->rect(), (Rect{4, 0, 4, 4}));
  EXPECT_EQ(atlas->GetSprite("b")->pivot(), (Vector2{0, 1}));
  EXPECT_EQ(atlas->GetSprite("zz"), nullptr);

  // Each pair is a document and a piece of the message it must cause. Messages number the sprites
  // from 1. In the fourth case x 6 plus width 4 reaches 10 on a picture 8 wide.
  const std::pair<const char*, const char*> bad[] = {
      {"{", "sprite atlas 'icons'"},
      {R"({"format":2,"texture":"sheet.png","sprites":[]})", "\"format\" must be 1"},
      {R"({"format":1,"texture":"other.png","sprites":[]})", "no such picture 'other.png'"},
      {R"({"format":1,"texture":"sheet.png","sprites":[{"name":"a","rect":[6,0,4,4]}]})", "sprite 1: sprite rect leaves"},
      {R"({"format":1,"texture":"sheet.png","sprites":[{"name":"a","rect":[0,0,1,1]},{"name":"a","rect":[0,0,1,1]}]})",
       "sprite 2: the atlas already has a sprite 'a'"},
      {R"({"format":1,"texture":"sheet.png","sprites":[{"rect":[0,0,1,1]}]})", "needs a \"name\""},
      {R"({"format":1,"texture":"sheet.png","sprites":[{"name":"a","rect":[0,0,1]}]})", "list of 4 numbers"},
  };
  for (const auto& [document, message] : bad) {
    // Caught by hand rather than with EXPECT_THROW because the text matters too. ADD_FAILURE
    // doesn't throw, so the remaining documents are still tried.
    try {
      SpriteAtlas::FromJson(document, "icons", reader);
      ADD_FAILURE() << "accepted " << document;
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
