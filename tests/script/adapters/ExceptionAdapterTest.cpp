// Script exception classes reported by the engine's exception reporting.
#include "platform/lang/ExceptionReporter.h"
#include "script/adapters/ExceptionAdapter.h"
#include "tests/support/AdapterTestSupport.h"

namespace {

// Lua classes derived from the host's Exception are raised, caught and described, with members
// called from both Lua and C++. A member called on the host object runs the Lua override if the
// class has one and the host behaviour otherwise. ExceptionReporter::Describe goes through those
// members and builds one labelled line for each part that has content, after a first line with the
// object's text. The stack trace comes from raising, so a test that wants one has to raise the
// exception first.
TEST(ExceptionAdapter, AnOverriddenMessageIsReportedWithTheHostStackTrace) {
  auto domain = RegisteredDomain(R"(
    local LoginFailed = class("Game.LoginFailed", Exception)
    function LoginFailed:ctor(user) self.user = user end
    function LoginFailed:Message() return "login failed for " .. self.user end
    function raiseIt(e) Exception.Raise(e) end
    err = LoginFailed.new("neo")
    ok, caught = pcall(raiseIt, err)
    sameObject = caught == err
  )");
  // What pcall catches is the same Lua object that was raised, so its own fields, such as user,
  // are still there for the handler.
  EXPECT_EQ(Eval(*domain, "result = tostring(ok) .. ' ' .. tostring(sameObject)"), "false true");
  auto e = Global<std::shared_ptr<Exception>>(*domain, "err");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Message(), "login failed for neo");
  // raiseIt calls Raise as a plain statement. Written as "return Exception.Raise(e)" it would be a
  // tail call, and Lua would drop its frame from the trace.
  EXPECT_NE(e->StackTrace().find("raiseIt"), std::string::npos) << e->StackTrace();
  EXPECT_EQ(e->ToString(), "Game.LoginFailed");  // no ToString override: the class's full name
  EXPECT_EQ(e->GetBaseException(), e);           // host behaviour: no inner exception

  LogCapture capture;
  Eval(*domain, "ExceptionReporter.Report(err)");
  const std::string report = ExceptionReporter::Describe(*e);
  // Only the start is compared, since the rest of the trace depends on where the script was
  // loaded.
  EXPECT_EQ(report.rfind("Game.LoginFailed\nmessage: login failed for neo\nstack trace: ", 0), 0u) << report;
  // The report made from Lua and the text built here in C++ must be identical, and logged exactly
  // once.
  EXPECT_EQ(capture.CountOf("exception: " + report), 1) ;
}

// Full overrides each member used here except Message, so its description mixes script answers
// with the host's default message. Plain overrides nothing and shows the values stored through the
// host setters.
TEST(ExceptionAdapter, EveryMemberCanBeOverriddenAndTheRestKeepHostBehaviour) {
  auto domain = RegisteredDomain(R"(
    local Cause = class("Game.Cause", IOException)
    cause = Cause.new()
    local Full = class("Game.Full", Exception)
    function Full:Data() return {code = "E42", user = "neo"} end
    function Full:StackTrace() return "at script" end
    function Full:Source() return "Game.Module" end
    function Full:HelpLink() return "help://" .. self.topic end
    function Full:SetHelpLink(v) self.topic = v end
    function Full:GetBaseException() return cause end
    function Full:ToString() return "Full!" end
    full = Full.new()
    full.topic = "start"
    local Plain = class("Game.Plain", Exception)
    plain = Plain.new()
  )");
  auto full = Global<std::shared_ptr<Exception>>(*domain, "full");
  auto plain = Global<std::shared_ptr<Exception>>(*domain, "plain");
  auto cause = Global<std::shared_ptr<Exception>>(*domain, "cause");
  ASSERT_TRUE(full && plain && cause);
  full->SetHelpLink("login");
  EXPECT_EQ(full->HelpLink(), "help://login");
  EXPECT_EQ(ExceptionReporter::Describe(*full),
            "Full!\nmessage: Exception of type 'Exception' was thrown.\nstack trace: at script\nsource: Game.Module\n"
            "help link: help://login\ndata: code=E42; user=neo\ninnermost: Game.Cause");
  // IOException's host behaviour, and stored values where nothing is overridden.
  EXPECT_EQ(cause->Message(), "I/O error occurred.");
  plain->SetSource("the updater");
  plain->SetHelpLink("docs");
  plain->SetDataEntry("k", "v");
  // Plain was never raised and has no cause, so the description has neither a stack trace nor an
  // innermost line.
  EXPECT_EQ(ExceptionReporter::Describe(*plain),
            "Game.Plain\nmessage: Exception of type 'Exception' was thrown.\nsource: the updater\nhelp link: docs\n"
            "data: k=v");
}

// The path is Message in C++, the Lua override, Describe on the same object, and Message again,
// which this time gives the host's default text. inner keeps that text, while the outer call still
// returns "loud".
TEST(ExceptionAdapter, AnOverrideThatReportsItselfReachesTheHostMemberNotItself) {
  auto domain = RegisteredDomain(R"(
    local Loud = class("Game.Loud", Exception)
    function Loud:Message()
      -- Inside its own override the member runs the host behaviour: no endless recursion.
      inner = ExceptionReporter.Describe(self)
      return "loud"
    end
    loud = Loud.new()
  )");
  auto e = Global<std::shared_ptr<Exception>>(*domain, "loud");
  EXPECT_EQ(e->Message(), "loud");
  EXPECT_NE(Eval(*domain, "result = inner").find("message: Exception of type 'Exception' was thrown."),
            std::string::npos);
}

TEST(ExceptionAdapter, AFailingOverrideReachesTheHostCaller) {
  auto domain = RegisteredDomain(R"(
    local Broken = class("Game.Broken", Exception)
    function Broken:Message() error("message unavailable") end
    function Broken:Source() return 12 end
    broken = Broken.new()
  )");
  auto e = Global<std::shared_ptr<Exception>>(*domain, "broken");
  // Caught by hand and not with EXPECT_THROW, because the text of the script error has to be
  // checked as well.
  try {
    (void)e->Message();
    FAIL() << "no failure";
  } catch (const ScriptError& error) {
    EXPECT_NE(error.Message().find("message unavailable"), std::string::npos);
  }
  // Lua itself would readily turn the 12 into text; the override's result is held to the exact
  // type.
  EXPECT_THROW((void)e->Source(), ScriptError);  // a number where a string is due
  EXPECT_NE(ErrorOf(*domain, "ExceptionReporter.Report(5)").find("Exception"), std::string::npos);
}

}  // namespace
