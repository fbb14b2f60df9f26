// The question about handlers deleted from the events page, in the IDE's
// main window offscreen: the design names two handlers, the events page is
// emptied (undone to empty, or selected whole and deleted), and each answer
// ends the questions within one round. No and No to All give the page the
// empty handlers the question promises, in a module written anew; Yes and
// Yes to All take the references out of the design. No answer writes a
// file. Dialogs are scripted.
#include <QAction>
#include <QTest>

#include <regex>

#include "designer/workspace/display_controller.h"
#include "devkit/files.h"
#include "ide/editor/page/editor_page.h"
#include "main_window_fixture.h"

namespace qb::ide {
namespace test_handler_questions {
namespace {

namespace fs = std::filesystem;

// The routines a BASIC module implements (after "implements"), by name.
std::vector<std::string> Bodies(const std::string& text) {
  std::vector<std::string> names;
  static const std::regex sub(R"(^\s*sub\s+procedure\s+([A-Za-z_][A-Za-z0-9_]*)\s*\(.*)", std::regex::icase);
  static const std::regex implements(R"(^\s*implements\s*$)", std::regex::icase);
  bool body = false;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::smatch m;
    if (std::regex_match(line, implements))
      body = true;
    else if (body && std::regex_match(line, m, sub))
      names.push_back(m[1]);
  }
  return names;
}

enum class TEmptying { Undo, SelectAllDelete };
struct TCase {
  const char* Name;
  TEmptying Emptying;
  int Answer;     // the button pressed each time the question comes
  int Questions;  // how often it comes: one round
  bool Added;     // the handlers come back as empty bodies
};

constexpr int kNoToAll = 10, kYesToAll = 11;
const TCase kCases[] = {
    {"UndoNo", TEmptying::Undo, idNo, 2, true},
    {"UndoNoToAll", TEmptying::Undo, kNoToAll, 1, true},
    {"UndoYes", TEmptying::Undo, idYes, 2, false},
    {"UndoYesToAll", TEmptying::Undo, kYesToAll, 1, false},
    {"DeleteNo", TEmptying::SelectAllDelete, idNo, 2, true},
    {"DeleteNoToAll", TEmptying::SelectAllDelete, kNoToAll, 1, true},
    {"DeleteYes", TEmptying::SelectAllDelete, idYes, 2, false},
    {"DeleteYesToAll", TEmptying::SelectAllDelete, kYesToAll, 1, false},
};

class HandlerQuestionsTest : public TDesignerWorkTest, public ::testing::WithParamInterface<TCase> {
 protected:
  HandlerQuestionsTest() : TDesignerWorkTest("hq") {}

  editor::TfrmEditor* EventsPage() {
    return FMain->FindEditorByFileName(QString::fromStdString((FRoot / "TftA" / "TftA_events_code.qbas").string()));
  }
  std::string PageText() {
    editor::TfrmEditor* page = EventsPage();
    return page ? page->SrcEditor->GetText() : std::string();
  }
  // The pages' parse and the window's poll, as their timers would run them.
  void Tick() {
    for (int round = 0; round < 3; ++round) {
      for (const auto& e : FMain->FOpenEditors) {
        e.Page->Parsed = false;
        e.Page->Timer1Timer();
      }
      FMain->Timer2Timer();
      QApplication::processEvents();
    }
  }
  size_t Asked() const {
    size_t n = 0;
    for (const auto& d : Dialogs.Shown())
      if (d.Title == "Confirm" && d.Content.contains("deleted from code")) ++n;
    return n;
  }

  // A new TFT project whose design names two handlers, each with its body
  // in the events page, all saved.
  void MakeTwoHandlers() {
    StartMainWindow();
    FMain->Timer2.stop();
    FMain->AutoSaveTimer.stop();
    NewDesignerProject("TftA", "Generic_Resistive_320x240");
    for (const auto& [y, handler] : {std::pair{20, "Button1OnPress"}, std::pair{80, "BackPress"}}) {
      // An Action typed goes to its handler in the code view: back to the design.
      if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
      Drop("Button", 20, y);
      SetAction("OnPress", handler);
    }
    FMain->Timer2Timer();
    FMain->Action("actSaveAll")->trigger();
  }
};

TEST_P(HandlerQuestionsTest, EachAnswerEndsTheQuestionsInOneRoundAndWritesNothing) {
  const TCase& c = GetParam();
  MakeTwoHandlers();
  editor::TfrmEditor* page = EventsPage();
  ASSERT_NE(page, nullptr);
  {
    const std::vector<std::string> bodies = Bodies(PageText());
    ASSERT_EQ(std::count(bodies.begin(), bodies.end(), "Button1OnPress"), 1) << PageText();
    ASSERT_EQ(std::count(bodies.begin(), bodies.end(), "BackPress"), 1) << PageText();
  }
  const auto before = FilesBelow(FRoot);

  // Plenty of answers: a question that came back would take them.
  Dialogs.Clear();
  for (int i = 0; i < 8; ++i) Dialogs.Answer(c.Answer);
  editor::TSynEdit* ed = page->SrcEditor;
  if (c.Emptying == TEmptying::Undo) {
    for (int i = 0; i < 20 && ed->CanUndo() && !PageText().empty(); ++i)
      QTest::keyClick(ed, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(PageText(), "") << "undone to the empty page";
  } else {
    ed->setFocus();
    QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(ed, Qt::Key_Delete);
  }
  Tick();
  EXPECT_EQ(Asked(), size_t(c.Questions)) << "one question per handler, or one in all";

  const std::string text = PageText();
  const std::vector<std::string> bodies = Bodies(text);
  auto* display = qb::workspace::TDisplayController::Registered();
  ASSERT_NE(display, nullptr);
  const std::set<std::string> named = qb::workspace::CollectHandlerNames(display->Model().Diagrams());
  if (c.Added) {
    for (const char* name : {"Button1OnPress", "BackPress"}) {
      EXPECT_EQ(std::count(bodies.begin(), bodies.end(), name), 1) << name << "\n" << text;
      EXPECT_EQ(named.count(name), 1u) << name;
    }
    EXPECT_NE(text.find("module TftA_events_code"), std::string::npos) << text;
    EXPECT_NE(text.find("end."), std::string::npos) << text;
  } else {
    EXPECT_TRUE(bodies.empty()) << text;
    EXPECT_TRUE(named.empty());
    EXPECT_TRUE(Designer()->DesignUnsaved);
  }
  // Nothing was written, and what is changed is left to the user's save.
  EXPECT_EQ(FilesBelow(FRoot), before);
  EXPECT_TRUE(page->IsModified());
  if (!c.Added) {
    EXPECT_TRUE(Designer()->Modified);
  }

  // Later edits and polls ask nothing more.
  Dialogs.Clear();
  Tick();
  ed->SetCaretXY({1, 1});
  QTest::keyClick(ed, Qt::Key_Space);
  Tick();
  EXPECT_EQ(Asked(), 0u);
  EXPECT_EQ(FilesBelow(FRoot), before);
}

INSTANTIATE_TEST_SUITE_P(Answers, HandlerQuestionsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

// The events page the IDE opens from disk (the page closed, then a
// generation opens it again) is watched as one made by the designer: emptied,
// it asks once, and No to All brings both bodies back.
TEST_F(HandlerQuestionsTest, APageOpenedFromDiskAsksToo) {
  MakeTwoHandlers();
  ASSERT_NE(EventsPage(), nullptr);
  FMain->ClosePageNow(EventsPage());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(EventsPage(), nullptr);
  if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  Dialogs.Answer(idOK);
  FMain->Action("actGenerateCode")->trigger();
  editor::TfrmEditor* page = EventsPage();
  ASSERT_NE(page, nullptr);
  Tick();

  Dialogs.Clear();
  for (int i = 0; i < 4; ++i) Dialogs.Answer(kNoToAll);
  page->SrcEditor->setFocus();
  QTest::keyClick(page->SrcEditor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(page->SrcEditor, Qt::Key_Delete);
  Tick();
  EXPECT_EQ(Asked(), 1u);
  const std::vector<std::string> bodies = Bodies(PageText());
  for (const char* name : {"Button1OnPress", "BackPress"})
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), name), 1) << name << "\n" << PageText();
}

}  // namespace
}  // namespace test_handler_questions
}  // namespace qb::ide
