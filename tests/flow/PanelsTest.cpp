// The loading panel and the prompt: on their own (the scene's subtrees without the driver) and in
// the update scene.
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"
#include "platform/ui/EventSystem.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/flow/FlowTestSupport.h"
#include "tests/flow/OpenedAddresses.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre: corners (10, 20) and
// (30, 60) give (20, 40). The cast is unchecked, so the component must sit on a RectTransform, and
// for a freshly opened panel a frame has to run first to lay it out.
Vector2 CentreOf(const Component& c) {
  const auto corners = static_cast<const RectTransform&>(c.transform()).GetWorldCorners();
  return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

// Looks at the object's own flag and not at its parents, so a label inside a closed prompt can
// still count as shown. A missing part counts as hidden.
bool Shown(const Component* c) { return c != nullptr && c->sceneObject().activeSelf(); }

// The canvas, the loading panel and the prompt as the update scene builds them, without the
// driver and so without the flow; a driver that was never created can stand in to pick the
// variant.
class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A real opener that takes every address (the system's `true`).
    test_support::ShellSettings().Set("opener", "true");
    CHotFixMgr::Instance.Reset();
    canvas_ = UpdateScene::BuildCanvas();
    panel_ = UpdateScene::BuildLoadingPanel(canvas_->transform());
    prompt_ = UpdateScene::BuildPrompt(canvas_->transform());
  }
  void TearDown() override { CHotFixMgr::Instance.Reset(); }

  void UseVariant(bool simp) {
    if (!driver_) {
      SceneObject* object = SceneObject::Create("HotFixMgr");
      // Must come before AddComponent: on an inactive object the component is attached without its
      // start-up running, which would create the managers and begin the flow.
      object->SetActive(false);
      driver_ = Handle<CHotFixMgr>(object->AddComponent<CHotFixMgr>());
    }
    driver_->isSimp = simp;
    CHotFixMgr::Instance = driver_;
  }
  // The action keeps a reference to the counter, so the counter must live for as long as the
  // action can be pressed.
  static UIAction Counting(int& count) {
    return UIAction(std::function<void()>([&count] { ++count; }));
  }

  // First member, so the engine exists before SetUp builds any object and is destroyed after the
  // members below it.
  TestEngine t_;
  OpenedAddresses opened_;
  SceneObject* canvas_ = nullptr;
  UIHotFixPanel* panel_ = nullptr;
  UIDownLoadAppTipsPanel* prompt_ = nullptr;
  Handle<CHotFixMgr> driver_;
};

// ---- Loading panel: progress ----

struct ProgressCase {
  // The expected bar and Value() are separate because they part for negative input: the bar stops
  // at 0 while Value() keeps the number.
  const char* name;
  float value;
  const char* percent;
  float bar;    // the slider's value
  float shown;  // Value()
};
// GoogleTest would otherwise print the struct as raw bytes in the test listing and in failures.
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

class ProgressTest : public PanelTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressTest, PercentLabelAndBarFollowTheClampedValue) {
  const ProgressCase& c = GetParam();
  panel_->ShowLoadingInfo("更新中...", 0.7f);  // a bar that must move either way
  panel_->ShowLoadingInfo("更新中...", c.value);
  // The text is checked through the panel and on the label itself, so a PercentText that merely
  // worked out its own answer would not be enough.
  EXPECT_EQ(panel_->PercentText(), c.percent);
  EXPECT_EQ(panel_->slider_Loading_value()->text(), c.percent);
  EXPECT_FLOAT_EQ(panel_->slider_Loading()->value(), c.bar);
  EXPECT_FLOAT_EQ(panel_->slider_Loading()->fillRect()->anchorMax().x, c.bar) << "the fill follows the bar";
  EXPECT_FLOAT_EQ(panel_->Value(), c.shown);
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// The label is the value times 100 with one decimal. 0.0625 is exact in binary and gives 6.25, a
// true tie, which has to go up to 6.3 and not to the even 6.2. -0.0001 gives -0.01, which rounds
// to zero and must lose its minus sign. NaN and negative infinity count as 0, whereas positive
// infinity is capped at 1 like other values above it.
INSTANTIATE_TEST_SUITE_P(
    Values, ProgressTest,
    ::testing::Values(ProgressCase{"Zero", 0, "0.0%", 0, 0}, ProgressCase{"Half", 0.5f, "50.0%", 0.5f, 0.5f},
                      ProgressCase{"One", 1, "100.0%", 1, 1},
                      ProgressCase{"OneThird", 1.0f / 3.0f, "33.3%", 1.0f / 3.0f, 1.0f / 3.0f},
                      ProgressCase{"ExactHalfTenthRoundsUp", 0.0625f, "6.3%", 0.0625f, 0.0625f},
                      ProgressCase{"AboveOneIsFull", 1.5f, "100.0%", 1, 1},
                      ProgressCase{"InfinityIsFull", kInf, "100.0%", 1, 1},
                      ProgressCase{"NegativeIsShownTheBarStopsAtZero", -0.25f, "-25.0%", 0, -0.25f},
                      ProgressCase{"TinyNegativeIsNotMinusZero", -0.0001f, "0.0%", 0, -0.0001f},
                      ProgressCase{"NaNIsNoProgress", std::numeric_limits<float>::quiet_NaN(), "0.0%", 0, 0},
                      ProgressCase{"NegativeInfinityIsNoProgress", -kInf, "0.0%", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelTest, TheSceneStartsAtZeroAndTheBarCannotBeMovedByTheUser) {
  // Nothing has called ShowLoadingInfo yet, so these values come from BuildLoadingPanel alone.
  EXPECT_EQ(panel_->PercentText(), "0.0%");
  EXPECT_FLOAT_EQ(panel_->slider_Loading()->value(), 0);
  EXPECT_FALSE(panel_->slider_Loading()->interactable());
}

// ---- Loading panel: parts ----

struct PartCase {
  // Ties a path below the panel to the accessor that resolves it. All parts are handled as
  // Object*, so texts, images and transforms fit into one table.
  const char* path;
  std::function<Object*(UIHotFixPanel&)> read;
  std::function<Object*(SceneObject&)> make;  // a new part of the same kind at the path
};

// The parts whose first lookup is stored. The progress bar is left out on purpose because it is
// searched for on each read and has a test of its own.
std::vector<PartCase> CachedParts() {
  const auto text = [](SceneObject& o) -> Object* { return o.AddComponent<Text>(); };
  const auto image = [](SceneObject& o) -> Object* { return o.AddComponent<Image>(); };
  // The transform is the part here, and ReplaceAt has already created it with the object, so there
  // is nothing to add.
  const auto rect = [](SceneObject& o) -> Object* { return &o.transform(); };
  return {
      {"Root/Loading/LoadingTips", [](UIHotFixPanel& p) -> Object* { return p.LbLoadingTips(); }, text},
      {"Root/Loading/LoadingTips_fan", [](UIHotFixPanel& p) -> Object* { return p.LbLoadingTips_fan(); }, text},
      {"Root/title", [](UIHotFixPanel& p) -> Object* { return p.titleImage(); }, image},
      {"Root/title_fan", [](UIHotFixPanel& p) -> Object* { return p.titleImage_fan(); }, image},
      {"Root/Start", [](UIHotFixPanel& p) -> Object* { return p.startTrans(); }, rect},
      {"Root/Start_fan", [](UIHotFixPanel& p) -> Object* { return p.startTrans_fan(); }, rect},
      {"Root/Loading/loadValue", [](UIHotFixPanel& p) -> Object* { return p.slider_Loading_value(); }, text},
  };
}

// Renames the object at `path` and puts a fresh one of the same kind there.
Object* ReplaceAt(UIHotFixPanel& panel, const std::string& path, const std::function<Object*(SceneObject&)>& make) {
  // The path must exist, since the result of Find is used unchecked. The old object stays alive
  // under its new name, which lets a test tell a kept reference from a fresh search.
  Transform* old = panel.transform().Find(path);
  // A copy, because the object is renamed before the name is used for its replacement.
  const std::string name = old->sceneObject().name();
  old->sceneObject().SetName(name + " (old)");
  return make(*SceneObject::CreateWith<RectTransform>(name, old->Parent()));
}

TEST_F(PanelTest, PartsAreFoundByPathOnceAndKept) {
  for (const PartCase& c : CachedParts()) {
    // This read has to come before the replacement: it is the one that stores the part. Without it
    // the accessor would search later and find the new object.
    Object* first = c.read(*panel_);
    ASSERT_NE(first, nullptr) << c.path;
    EXPECT_EQ(&static_cast<Component*>(first)->transform(), panel_->transform().Find(c.path)) << c.path;
    Object* replacement = ReplaceAt(*panel_, c.path, c.make);
    EXPECT_EQ(c.read(*panel_), first) << c.path << ": the first lookup is kept";
    EXPECT_NE(c.read(*panel_), replacement) << c.path;
  }
}

TEST_F(PanelTest, ADestroyedPartIsLookedUpAgain) {
  Text* first = panel_->LbLoadingTips();
  Text* replacement = static_cast<Text*>(
      ReplaceAt(*panel_, "Root/Loading/LoadingTips", [](SceneObject& o) -> Object* { return o.AddComponent<Text>(); }));
  // Destroyed at once and not at the end of a frame, so the stored handle is already missing at
  // the next read. The replacement has to be in place by then for the path to lead to it.
  t_.engine->DestroyImmediate(&first->sceneObject());
  EXPECT_EQ(panel_->LbLoadingTips(), replacement);
}

TEST_F(PanelTest, TheProgressBarIsLookedUpOnEveryReadUnlessTheSceneSetsIt) {
  Slider* first = panel_->slider_Loading();
  ASSERT_NE(first, nullptr);
  // Checks the field and not the accessor, which would do the search itself and so hide whether
  // anything was stored.
  EXPECT_TRUE(panel_->_slider_Loading.IsEmpty()) << "a lookup is not stored";
  auto* replacement = static_cast<Slider*>(
      ReplaceAt(*panel_, "Root/Loading/Progress", [](SceneObject& o) -> Object* { return o.AddComponent<Slider>(); }));
  // The path now leads to the new slider, and the next read follows it. This is the opposite of
  // the stored parts above.
  EXPECT_EQ(panel_->slider_Loading(), replacement);
  panel_->_slider_Loading = Handle<Slider>(first);
  EXPECT_EQ(panel_->slider_Loading(), first) << "a bar set in the scene wins over the path";
  panel_->ShowLoadingInfo("", 0.25f);
  EXPECT_FLOAT_EQ(first->value(), 0.25f);
  // The value goes to the one slider the accessor returns, so the bar that is still on the path
  // keeps its 0.
  EXPECT_FLOAT_EQ(replacement->value(), 0);
}

TEST_F(PanelTest, APartSetInTheSceneWinsOverThePath) {
  Text* elsewhere = SceneObject::CreateWith<RectTransform>("Elsewhere", &canvas_->transform())->AddComponent<Text>();
  panel_->_lbLoadingTips = Handle<Text>(elsewhere);
  panel_->ShowLoadingInfo("加载中...", 0);
  EXPECT_EQ(elsewhere->text(), "加载中...");
  // The label on the path stays empty: a field that is already filled replaces the search and does
  // not add a second target.
  EXPECT_EQ(panel_->transform().Find("Root/Loading/LoadingTips")->sceneObject().GetComponent<Text>()->text(), "");
}

TEST_F(PanelTest, APanelWithoutItsPartsShowsNothingAndDoesNotFail) {
  // There is no Root below this object, so each lookup comes back empty and the panel has to skip
  // that part.
  auto* bare = SceneObject::CreateWith<RectTransform>("Bare", &canvas_->transform())->AddComponent<UIHotFixPanel>();
  bare->InitInfo();
  bare->ShowLoadingInfo("加载中...", 0.5f);
  EXPECT_EQ(bare->LbLoadingTips(), nullptr);
  EXPECT_EQ(bare->slider_Loading(), nullptr);
  EXPECT_EQ(bare->Tips(), "");
  EXPECT_EQ(bare->PercentText(), "");
  // The value is kept by the panel itself, so it can be read back even when there is no slider or
  // label to show it.
  EXPECT_FLOAT_EQ(bare->Value(), 0.5f);
}

TEST_F(PanelTest, TheTitlePictureIsShownOnBothTitlesOnceItArrives) {
  t_.Step();
  EXPECT_FALSE(panel_->titleImage()->sprite());
  EXPECT_FALSE(panel_->titleImage()->IsEnabled()) << "nothing is drawn before the picture";
  // With no driver in this fixture, asking for the instance is what creates the manager. The panel
  // then looks at its titleTex during the steps below.
  CVersionMgr* versions = CVersionMgr::Instance();
  // 2 x 1 pixels at four bytes each make the 8 bytes; the picture further down has one pixel and
  // so 4.
  versions->titleTex = std::make_shared<Texture>(2, 1, std::vector<std::uint8_t>(8, 255));
  t_.Step();
  for (Image* image : {panel_->titleImage(), panel_->titleImage_fan()}) {
    ASSERT_TRUE(image->sprite());
    EXPECT_EQ(image->sprite()->texture().get(), versions->titleTex.get());
    EXPECT_TRUE(image->IsEnabled());
  }
  const Sprite* sprite = panel_->titleImage()->sprite().get();
  // Both titles share one sprite, so the same pointer is expected, not just the same texture.
  EXPECT_EQ(panel_->titleImage_fan()->sprite().get(), sprite);
  t_.Step();
  // The picture is looked at in each step, but an unchanged one must not lead to a new sprite;
  // equal pointers before and after the step show that.
  EXPECT_EQ(panel_->titleImage()->sprite().get(), sprite) << "made once";
  // The comparison is with the texture now in use and not with whether a sprite exists, so a later
  // picture takes over on the next step.
  versions->titleTex = std::make_shared<Texture>(1, 1, std::vector<std::uint8_t>(4, 0));
  t_.Step();
  EXPECT_EQ(panel_->titleImage()->sprite()->texture().get(), versions->titleTex.get()) << "a new picture replaces it";
}

// ---- Both panels: script variants ----

class VariantTest : public PanelTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VariantTest, OnlyOneVariantIsVisibleAndBothShowTheSameTexts) {
  const bool simp = GetParam();
  // Comes first because the calls below show or hide the twins according to isSimp.
  UseVariant(simp);
  panel_->InitInfo();
  panel_->ShowLoadingInfo("获取更新中...", 0.5f);
  EXPECT_EQ(Shown(panel_->titleImage()), simp);
  EXPECT_EQ(Shown(panel_->startTrans()), simp);
  EXPECT_EQ(Shown(panel_->LbLoadingTips()), simp);
  EXPECT_EQ(Shown(panel_->titleImage_fan()), !simp);
  EXPECT_EQ(Shown(panel_->startTrans_fan()), !simp);
  EXPECT_EQ(Shown(panel_->LbLoadingTips_fan()), !simp);
  EXPECT_EQ(panel_->ShowsSimplified(), simp);
  // The loading panel writes to both labels and hides one of them.
  EXPECT_EQ(panel_->LbLoadingTips()->text(), "获取更新中...") << "the hidden label gets the text too";
  EXPECT_EQ(panel_->LbLoadingTips_fan()->text(), "获取更新中...");
  EXPECT_EQ(panel_->Tips(), "获取更新中...");

  int presses = 0;
  // The prompt works differently from the loading panel: it fills just the visible pair of labels.
  // That is why the texts below are read from the pair that belongs to the variant.
  prompt_->RefreshUI("更新失败!请检查网络或设备是否正常,再尝试更新...", "继续更新", Counting(presses), false);
  EXPECT_EQ(Shown(prompt_->_LbTips.get()), simp);
  EXPECT_EQ(Shown(prompt_->_LbBtnName.get()), simp);
  EXPECT_EQ(Shown(prompt_->_LbTips_fan.get()), !simp);
  EXPECT_EQ(Shown(prompt_->_LbBtnName_fan.get()), !simp);
  const Text* message = simp ? prompt_->_LbTips.get() : prompt_->_LbTips_fan.get();
  const Text* caption = simp ? prompt_->_LbBtnName.get() : prompt_->_LbBtnName_fan.get();
  EXPECT_EQ(message->text(), "更新失败!请检查网络或设备是否正常,再尝试更新...");
  EXPECT_EQ(caption->text(), "继续更新");
  EXPECT_EQ(prompt_->Tips(), message->text());
  EXPECT_EQ(prompt_->ButtonName(), caption->text());
}

INSTANTIATE_TEST_SUITE_P(Variants, VariantTest, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Simplified" : "Traditional"); });

// No driver means simplified. This differs from a driver whose host cannot tell the language,
// which ends up with the traditional variant.
TEST_F(PanelTest, WithoutADriverTheSimplifiedVariantIsShown) {
  panel_->InitInfo();
  panel_->ShowLoadingInfo("加载中...", 0);
  EXPECT_TRUE(Shown(panel_->titleImage()));
  EXPECT_FALSE(Shown(panel_->titleImage_fan()));
  EXPECT_TRUE(Shown(panel_->LbLoadingTips()));
  EXPECT_FALSE(Shown(panel_->LbLoadingTips_fan()));
}

TEST_F(PanelTest, AHiddenPromptLabelKeepsItsEarlierText) {
  UseVariant(false);
  // Goes to the traditional labels. After the switch the second call fills the simplified ones and
  // merely hides these, so 甲 and 乙 are still there at the end.
  prompt_->RefreshUI("甲", "乙", UIAction(), true);
  UseVariant(true);
  prompt_->RefreshUI("丙", "丁", UIAction(), true);
  EXPECT_EQ(prompt_->_LbTips->text(), "丙");
  EXPECT_EQ(prompt_->_LbBtnName->text(), "丁");
  EXPECT_FALSE(Shown(prompt_->_LbTips_fan.get()));
  EXPECT_EQ(prompt_->_LbTips_fan->text(), "甲");
  EXPECT_EQ(prompt_->_LbBtnName_fan->text(), "乙");
}

// ---- Prompt: opening ----

struct RefreshCase {
  // The arguments of RefreshUI and what should come of them. callKept is separate from withCall
  // because the compulsory form throws away an action it was given.
  const char* name;
  const char* tips;
  const char* btnName;
  bool withCall;
  bool showCancel;
  const char* shownTips;
  const char* shownButton;
  bool callKept;
};
void PrintTo(const RefreshCase& c, std::ostream* os) { *os << c.name; }

class RefreshTest : public PanelTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(RefreshTest, OpensWithTheGivenOrTheCompulsoryTexts) {
  const RefreshCase& c = GetParam();
  int presses = 0;
  ASSERT_FALSE(prompt_->IsOpen()) << "closed at the start of the scene";
  // The action is never pressed here; what matters is whether the prompt holds on to it.
  prompt_->RefreshUI(c.tips, c.btnName, c.withCall ? Counting(presses) : UIAction(), c.showCancel);
  EXPECT_TRUE(prompt_->IsOpen());
  EXPECT_EQ(prompt_->Tips(), c.shownTips);
  EXPECT_EQ(prompt_->ButtonName(), c.shownButton);
  EXPECT_EQ(prompt_->ShowsCancel(), c.showCancel);
  EXPECT_EQ(Shown(prompt_->_BtnCancelObj.get()), c.showCancel);
  EXPECT_EQ(static_cast<bool>(prompt_->callback), c.callKept);
}

constexpr const char* kCompulsory = "当前版本差异过大,为了您更好的体验游戏,请安装最新安装包!";

// Without a cancel button the prompt needs both a message and an action; if either is missing it
// turns into the compulsory installer prompt, with its own message, the download caption and no
// action. With a cancel button the arguments are taken as they are, so even two empty texts stay
// empty and the action is kept.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RefreshTest,
    ::testing::Values(
        RefreshCase{"EmptyTextsNoActionNoCancelIsCompulsory", "", "", false, false, kCompulsory, "点击下载", false},
        RefreshCase{"ActionWithEmptyMessageIsCompulsoryAndDropsTheAction", "", "继续更新", true, false, kCompulsory,
                    "点击下载", false},
        RefreshCase{"MessageWithoutActionIsCompulsory", "更新失败!", "继续更新", false, false, kCompulsory, "点击下载",
                    false},
        RefreshCase{"ActionWithMessageIsKept", "获取更新失败!请检查网络或设备是否正常,再尝试获取...", "继续获取", true,
                    false, "获取更新失败!请检查网络或设备是否正常,再尝试获取...", "继续获取", true},
        RefreshCase{"OptionalInstallerKeepsItsTexts", "游戏有新版本更新,为了您更好的体验游戏,推荐您下载最新安装包!",
                    "点击下载", false, true, "游戏有新版本更新,为了您更好的体验游戏,推荐您下载最新安装包!",
                    "点击下载", false},
        RefreshCase{"ACancelButtonKeepsEvenEmptyTexts", "", "", true, true, "", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelTest, ReopeningWithoutCancelHidesTheCancelButtonAgain) {
  prompt_->RefreshUI("游戏有新版本更新,为了您更好的体验游戏,推荐您下载最新安装包!", "点击下载", UIAction(), true);
  ASSERT_TRUE(prompt_->ShowsCancel());
  // Opened again without being closed first, so RefreshUI has to set the cancel button both ways
  // and cannot count on it being hidden from the start.
  prompt_->RefreshUI("", "", UIAction(), false);
  EXPECT_FALSE(prompt_->ShowsCancel());
  EXPECT_EQ(prompt_->Tips(), kCompulsory);
}

// ---- Prompt: the action button ----

TEST_F(PanelTest, AnActionClosesThePromptRunsAndStaysSet) {
  // With an action set, the button runs that action and leaves the installer address alone, which
  // is why the opened list must stay empty.
  int presses = 0;
  prompt_->RefreshUI("请求配置信息错误!请检查网络或设备是否正常,再尝试...", "重新连接", Counting(presses), false);
  prompt_->OnBtnDownObjClick();
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(prompt_->IsOpen());
  EXPECT_TRUE(prompt_->callback) << "the action stays set";
  EXPECT_THAT(opened_.List(), IsEmpty());
}

TEST_F(PanelTest, AnActionMayOpenThePromptAgain) {
  int retries = 0;
  // Declared before it is assigned, because the lambda passes the action on to RefreshUI again. It
  // holds references to the locals, so they must outlive the last press.
  UIAction retry;
  retry = UIAction(std::function<void()>([&] {
    ++retries;
    prompt_->RefreshUI("更新失败!请检查网络或设备是否正常,再尝试更新...", "继续更新", retry, false);
  }));
  prompt_->RefreshUI("更新失败!请检查网络或设备是否正常,再尝试更新...", "继续更新", retry, false);
  prompt_->OnBtnDownObjClick();
  EXPECT_EQ(retries, 1);
  // The prompt is closed before the action runs. In the other order the close would shut the
  // prompt that the action has just reopened, and a second failure would leave the player without
  // a button.
  EXPECT_TRUE(prompt_->IsOpen());
}

TEST_F(PanelTest, PressesBeforeTheAddressAreCarriedOutOnceWhenItArrives) {
  // Empties what an earlier use of the manager may have left, so the presses below really come
  // before the address.
  CVersionMgr::Instance()->appDownLoadAddress.reset();
  // Empty texts and no action give the compulsory form, where the button means "open the installer
  // address".
  prompt_->RefreshUI("", "", UIAction(), false);
  prompt_->OnBtnDownObjClick();
  // The press is kept as a flag and not as a count, so two presses lead to one opening.
  prompt_->OnBtnDownObjClick();
  EXPECT_TRUE(prompt_->isClick);
  EXPECT_FALSE(prompt_->isLoaded);
  EXPECT_THAT(opened_.List(), IsEmpty());

  CVersionMgr::Instance()->appDownLoadAddress = "https://example.test/client.apk";
  // Delivers the answer by hand: isLoaded becomes true, the waiting press is carried out and
  // isClick is cleared, so the next message finds nothing to do.
  prompt_->OnAppAddressMsg();
  EXPECT_THAT(opened_.List(), ElementsAre("https://example.test/client.apk"));
  EXPECT_TRUE(prompt_->isLoaded);
  EXPECT_FALSE(prompt_->isClick);
  EXPECT_TRUE(prompt_->IsOpen()) << "the prompt stays open while it offers the address";

  prompt_->OnAppAddressMsg();
  EXPECT_EQ(opened_.List().size(), 1u) << "a second answer opens nothing by itself";
  prompt_->OnBtnDownObjClick();
  EXPECT_EQ(opened_.List().size(), 2u) << "once the address is in, every press opens it";
}

TEST_F(PanelTest, TheAddressIsTrimmedAndOnlyAnOpenThatWorkedCounts) {
  CVersionMgr::Instance()->appDownLoadAddress = "  https://example.test/client.apk\r\n";
  prompt_->isLoaded = true;
  prompt_->RefreshUI("", "", UIAction(), false);
  test_support::ShellSettings().Set("opener", "/nonexistent/opener");
  prompt_->OnBtnDownObjClick();
  EXPECT_THAT(opened_.List(), IsEmpty()) << "an opener that could not start opened nothing";
  EXPECT_TRUE(prompt_->IsOpen());
  const RecordingOpener opener(std::filesystem::temp_directory_path() / ("panel-opener-" + std::to_string(::getpid())));
  prompt_->OnBtnDownObjClick();
  EXPECT_THAT(opened_.List(), ElementsAre("https://example.test/client.apk"))
      << "the next press tries again, with the line break trimmed";
  EXPECT_THAT(opener.WaitFor(1), ElementsAre("https://example.test/client.apk")) << "the opener got the address itself";
  CVersionMgr::Instance()->appDownLoadAddress = "ftp://example.test/client.apk\n";
  prompt_->OnBtnDownObjClick();
  EXPECT_EQ(opened_.List().size(), 1u) << "a refused address is not recorded";
}

TEST_F(PanelTest, AnAddressThatNeverCameLeavesTheButtonWithoutEffect) {
  // Covers both ways of having no address: none was ever set, and the answer was empty.
  for (const std::optional<std::string>& address : {std::optional<std::string>(), std::optional<std::string>("")}) {
    // The first round ends with isLoaded true, so the second has to clear it to begin before the
    // answer again.
    prompt_->isLoaded = false;
    CVersionMgr::Instance()->appDownLoadAddress = address;
    prompt_->RefreshUI("", "", UIAction(), false);
    prompt_->OnBtnDownObjClick();
    // The message still counts as an answer: it sets isLoaded and clears the waiting press,
    // although there is nothing to open. The press after it takes the other route, straight to the
    // empty address, and must be just as harmless.
    prompt_->OnAppAddressMsg();
    prompt_->OnBtnDownObjClick();
    EXPECT_TRUE(prompt_->isLoaded);
    EXPECT_FALSE(prompt_->isClick);
    EXPECT_THAT(opened_.List(), IsEmpty());
    EXPECT_TRUE(prompt_->IsOpen());
  }
}

// ---- Prompt: cancel ----

TEST_F(PanelTest, CancelClosesAndGoesOnToTheContentCheck) {
  // Starts from None, so the StartCheckUpdate below can come from nothing but the cancel button.
  CVersionMgr::Instance()->mCheckUpdateState = UpdateDataState::None;
  prompt_->RefreshUI("游戏有新版本更新,为了您更好的体验游戏,推荐您下载最新安装包!", "点击下载", UIAction(), true);
  const auto exceptions = Log::Count(LogType::Exception);
  prompt_->OnBtnCancelObjClick();
  EXPECT_FALSE(prompt_->IsOpen());
  EXPECT_EQ(CVersionMgr::Instance()->mCheckUpdateState, UpdateDataState::StartCheckUpdate);
  // The step report is started; without a client configuration it can only fail inside its
  // routine, which logs the exception. The report itself is checked in the flow tests.
  EXPECT_EQ(Log::Count(LogType::Exception), exceptions + 1);
}

// ---- Prompt: wiring and cloning ----

TEST_F(PanelTest, PressingTheButtonsThroughTheEventSystemRunsTheirHandlers) {
  int presses = 0;
  prompt_->RefreshUI("获取更新失败!请检查网络或设备是否正常,再尝试获取...", "继续获取", Counting(presses), true);
  // The prompt has just become active; a frame has to lay it out before its button has a position
  // that can be pressed.
  t_.Step();
  EventSystem* events = EventSystem::Current();
  ASSERT_NE(events, nullptr);
  // Kept for later: the click after the prompt has closed goes to the same point, so it misses
  // because the prompt is gone and not because of its position.
  const Vector2 down = CentreOf(*prompt_->_BtnDownObj);
  events->Press(down.x, down.y);
  t_.Step();
  EXPECT_EQ(presses, 0) << "a click is a press and a release";
  events->Release(down.x, down.y);
  t_.Step();
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(prompt_->IsOpen());

  events->Click(down.x, down.y);
  t_.Step();
  EXPECT_EQ(presses, 1) << "a closed prompt takes no presses";

  prompt_->RefreshUI("游戏有新版本更新,为了您更好的体验游戏,推荐您下载最新安装包!", "点击下载", UIAction(), true);
  t_.Step();
  // Measured while the prompt is open and laid out, as the cancel button was not shown after the
  // last closing.
  const Vector2 cancel = CentreOf(*prompt_->_BtnCancelObj);
  events->Click(cancel.x, cancel.y);
  t_.Step();
  EXPECT_FALSE(prompt_->IsOpen());
  EXPECT_EQ(CVersionMgr::Instance()->mCheckUpdateState, UpdateDataState::StartCheckUpdate);
}

TEST_F(PanelTest, AClonedPromptPointsIntoItselfAndWiresItsOwnButtons) {
  SceneObject* copy = prompt_->sceneObject().Clone(&canvas_->transform());
  auto* clone = copy->GetComponent<UIDownLoadAppTipsPanel>();
  ASSERT_NE(clone, nullptr);
  EXPECT_FALSE(clone->IsOpen());
  ASSERT_TRUE(clone->_BtnDownObj);
  // The copied fields must lead to the clone's own children. If they still led to the original,
  // filling the clone would change the other prompt's texts.
  EXPECT_TRUE(clone->_BtnDownObj->transform().IsChildOf(copy->transform()));
  EXPECT_TRUE(clone->_LbTips_fan->transform().IsChildOf(copy->transform()));
  EXPECT_TRUE(clone->_BtnCancelObj->transform().IsChildOf(copy->transform()));

  int clonePresses = 0;
  int originalPresses = 0;
  prompt_->RefreshUI("原", "原", Counting(originalPresses), false);
  clone->RefreshUI("副本", "按钮", Counting(clonePresses), false);
  EXPECT_EQ(clone->Tips(), "副本");
  EXPECT_EQ(prompt_->Tips(), "原");
  // Presses the clone's button itself, so this checks the wiring as well as the handler. Separate
  // counters show whose action ran.
  clone->_BtnDownObj->Press();
  EXPECT_EQ(clonePresses, 1);
  EXPECT_EQ(originalPresses, 0);
  EXPECT_FALSE(clone->IsOpen());
  EXPECT_TRUE(prompt_->IsOpen());
  // The clone must not end up with a copied listener besides the one it adds itself, or a single
  // press would run the action twice.
  EXPECT_EQ(clone->_BtnDownObj->onClick().GetRuntimeListenerCount(), 1) << "wired once";
}

TEST_F(PanelTest, AClonedLoadingPanelKeepsItsPartsInsideItself) {
  // An empty field would be copied as empty, and the clone would then simply search below itself;
  // a filled one tests that the stored part is redirected into the copy.
  panel_->LbLoadingTips();  // fills the field
  SceneObject* copy = panel_->sceneObject().Clone(&canvas_->transform());
  auto* clone = copy->GetComponent<UIHotFixPanel>();
  ASSERT_NE(clone, nullptr);
  ASSERT_TRUE(clone->_lbLoadingTips);
  EXPECT_TRUE(clone->_lbLoadingTips->transform().IsChildOf(copy->transform()));
  clone->ShowLoadingInfo("副本", 1);
  EXPECT_EQ(clone->Tips(), "副本");
  // The original's label is still blank and its percentage still at zero, so nothing the clone
  // showed has reached it.
  EXPECT_EQ(panel_->Tips(), "");
  EXPECT_EQ(clone->PercentText(), "100.0%");
  EXPECT_EQ(panel_->PercentText(), "0.0%");
}

// ---- In the update scene ----

TEST_F(FlowTest, TheSceneHoldsBothPanelsWithTheirPartsAndTheTitlePicture) {
  WriteConfig();
  WriteVersionList(kCurrentEntry);
  StartScene();
  UIHotFixPanel& panel = Panel();
  // Ties the panel held by the driver to the one under the canvas, so the tests that use Panel()
  // look at what is on screen.
  EXPECT_EQ(&panel.sceneObject(), &SceneObject::Find("Canvas")->transform().Find("UIHotFixPanel")->sceneObject());
  EXPECT_NE(panel.LbLoadingTips(), nullptr);
  EXPECT_NE(panel.LbLoadingTips_fan(), nullptr);
  EXPECT_NE(panel.titleImage(), nullptr);
  EXPECT_NE(panel.titleImage_fan(), nullptr);
  EXPECT_NE(panel.startTrans(), nullptr);
  EXPECT_NE(panel.startTrans_fan(), nullptr);
  EXPECT_NE(panel.slider_Loading_value(), nullptr);
  EXPECT_NE(panel.slider_Loading(), nullptr);
  EXPECT_NE(EventSystem::Current(), nullptr);
  UIDownLoadAppTipsPanel& prompt = Prompt();
  EXPECT_FALSE(prompt.IsOpen());
  // The labels are fields filled when the scene is built, so they are checked directly; they must
  // be set and lie inside this prompt.
  for (const Handle<Text>* label : {&prompt._LbTips, &prompt._LbTips_fan, &prompt._LbBtnName, &prompt._LbBtnName_fan}) {
    ASSERT_TRUE(*label);
    EXPECT_TRUE((*label)->transform().IsChildOf(prompt.transform()));
  }
  ASSERT_TRUE(prompt._BtnDownObj);
  ASSERT_TRUE(prompt._BtnCancelObj);

  // Waits for the whole route of the picture: SetUp wrote it, the manager reads it into titleTex
  // and the panel turns it into a sprite in a later frame.
  ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(panel.titleImage()->sprite()); }));
  EXPECT_EQ(panel.titleImage()->sprite()->texture().get(), CVersionMgr::Instance()->titleTex.get());
  EXPECT_EQ(panel.titleImage_fan()->sprite().get(), panel.titleImage()->sprite().get());
}

TEST_F(FlowTest, ATraditionalDeviceSeesOnlyTheTwinsWithTheSameTexts) {
  // Replaces the host from SetUp and must come before StartScene, since the driver has its
  // language as soon as the scene is loaded.
  HostBridge::Install(DesktopHost::FromJsonText(R"({"isSimpDeviceLanguage": "0", "getDeviceId": "dev-1",
      "getSystemModel": "Model X", "getDeviceBrand": "Brand"})"));
  WriteConfig();
  StartScene();  // no version list: the retry prompt opens
  ASSERT_TRUE(RunUntil([this] { return Prompt().IsOpen(); }));
  UIHotFixPanel& panel = Panel();
  EXPECT_FALSE(CHotFixMgr::Instance->isSimp);
  EXPECT_FALSE(Shown(panel.titleImage()));
  EXPECT_TRUE(Shown(panel.titleImage_fan()));
  EXPECT_FALSE(Shown(panel.startTrans()));
  EXPECT_TRUE(Shown(panel.startTrans_fan()));
  EXPECT_FALSE(Shown(panel.LbLoadingTips()));
  EXPECT_TRUE(Shown(panel.LbLoadingTips_fan()));
  // The text is the same as on a simplified device: the variant decides which label is visible and
  // does not translate the message.
  EXPECT_EQ(panel.LbLoadingTips_fan()->text(), "请求配置信息错误!");
  EXPECT_FALSE(Shown(Prompt()._LbTips.get()));
  EXPECT_TRUE(Shown(Prompt()._LbTips_fan.get()));
  EXPECT_EQ(Prompt()._LbTips_fan->text(), "请求配置信息错误!请检查网络或设备是否正常,再尝试...");
  EXPECT_EQ(Prompt()._LbBtnName_fan->text(), "重新连接");
}

TEST_F(FlowTest, AHostThatCannotTellTheLanguageStillStartsTheFlow) {
  HostBridge::Install(DesktopHost::FromJsonText(R"({"isSimpDeviceLanguage": {"error": "no activity"}})"));
  WriteConfig();
  StartScene();  // no version list: the retry prompt opens
  ASSERT_TRUE(RunUntil([this] { return Prompt().IsOpen(); }));
  // An error from the host ends in the same variant as the answer "0" and does not stop the flow.
  EXPECT_FALSE(CHotFixMgr::Instance->isSimp);
  EXPECT_TRUE(Shown(Panel().LbLoadingTips_fan()));
  EXPECT_EQ(Prompt()._LbBtnName_fan->text(), "重新连接");
}

TEST_F(FlowTest, TheRetryButtonPressedOnScreenFetchesTheVersionListAgain) {
  WriteConfig();
  StartScene();  // no version list yet
  ASSERT_TRUE(RunUntil([this] { return Prompt().IsOpen(); }));
  EXPECT_EQ(Prompt().ButtonName(), "重新连接");
  // Written before the click, so the retry finds the list that the first attempt was missing.
  WriteVersionList(kCurrentEntry);
  RunFrames(1);  // lays the opened prompt out
  // The button is hit by its position on the screen instead of by calling its handler, which
  // covers layout, event system and wiring together.
  const Vector2 button = CentreOf(*Prompt()._BtnDownObj);
  EventSystem::Current()->Click(button.x, button.y);
  RunFrames(1);
  EXPECT_FALSE(Prompt().IsOpen());
  ASSERT_TRUE(RunUntilState(UpdateDataState::CheckUpdateing));
}

}  // namespace
