// A project whose design cannot be read, handed to the running IDE by a
// second start through the single-instance socket while a group of two
// designer projects is open and one of them changed: the second start's
// connection closes (it gave up waiting) while the load error is shown,
// and the second start ends before or after the user closes that error.
// The IDE lives on, every command acts on what the load left, and the
// damaged file keeps its bytes. Dialogs are scripted; the sender runs in a
// thread of its own, as the second process would.
#include <QAction>
#include <QLocalSocket>
#include <QTest>

#include <atomic>
#include <future>
#include <thread>

#include "designer/workspace/designer_window.h"
#include "ide/projects/project_manager.h"
#include "platform/qt/single_instance.h"
#include "devkit/files.h"
#include "main_window_fixture.h"
#include "tests/support/signal_emissions.h"
#include "tests/support/watchdog.h"

namespace qb::ide {
namespace test_failed_load_handover {
namespace {

namespace fs = std::filesystem;
using qb::designer::TProjectPNRA;

// The second start: connects, hands over its file, and waits for its
// answer until it is told to give up; then closes its connection. Before
// it ends it looks whether an instance still answers on the socket (as a
// start that runs on its own does before it listens).
class TSecondStart {
 public:
  explicit TSecondStart(const QString& socket, const QString& file) {
    FThread = std::thread([this, socket, file] {
      {
        QLocalSocket s;
        s.connectToServer(socket);
        if (s.waitForConnected(20000)) {
          s.write(platform::EncodeRequest(platform::kMsgCopyData, platform::kHandOverTag,
                                          platform::EncodeArgumentList({file})));
          s.waitForBytesWritten(20000);
        }
        FSent = true;
        FGiveUp.get_future().wait();
        s.abort();
      }
      FConnectionClosed = true;
      FEnd.get_future().wait();
      QLocalSocket probe;
      probe.connectToServer(socket);
      if (probe.waitForConnected(20000)) probe.abort();
    });
  }
  ~TSecondStart() { End(); }
  bool Sent() const { return FSent; }
  void GiveUp() {
    if (!FGaveUp.exchange(true)) FGiveUp.set_value();
    while (!FConnectionClosed) std::this_thread::yield();
  }
  void End() {
    GiveUp();
    if (!FEnded.exchange(true)) FEnd.set_value();
    if (FThread.joinable()) FThread.join();
  }

 private:
  std::promise<void> FGiveUp, FEnd;
  std::atomic<bool> FSent{false}, FConnectionClosed{false}, FGaveUp{false}, FEnded{false};
  std::thread FThread;
};

class FailedLoadHandOverTest : public TDesignerWorkTest, public ::testing::WithParamInterface<bool> {
 protected:
  FailedLoadHandOverTest() : TDesignerWorkTest("fh") {}
};

// Runs the queued events once, deferred deletions among them.
void SpinOnce() {
  QApplication::processEvents(QEventLoop::AllEvents, 1);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the queued events until `done` holds, however long that takes; a
// watchdog ends a wait that would hang.
template <typename F>
bool SpinUntil(F done) {
  const test::TWatchdog watchdog("a wait of the hand-over test");
  while (!done()) SpinOnce();
  return done();
}

// The parameter: whether the second start ends before the user closes the
// load error (else after).
TEST_P(FailedLoadHandOverTest, TheIdeLivesAndTheDamagedFileKeepsItsBytes) {
  const bool endsBeforeOk = GetParam();
  Dialogs.RunEventLoop = true;
  StartMainWindow();
  FMain->Timer2.stop();

  // The group: TftA and FtB, each generated once, saved as a group, opened
  // again from the group file.
  NewDesignerProject("TftA", "Generic_Resistive_320x240");
  Drop("Button", 20, 20);
  FMain->Action("actSaveAll")->trigger();
  NewDesignerProject("FtB", "FT813_800x480");
  Drop("EveButton", 20, 20);
  FMain->Action("actSaveAll")->trigger();
  const QString group = QString::fromStdString((FRoot / "Both.qbavgroup").string());
  FileDialogs.Answer({group});
  FMain->Action("actSaveProjectGroup")->trigger();
  FMain->Action("actCloseProjectGroup")->trigger();
  FileDialogs.Answer({group}, 3);
  FMain->Action("actOpenProjectGroup")->trigger();
  TProjectGroup& g = FMain->FProjectManager->Group();
  ASSERT_EQ(g.Count(), 2);
  FMain->FProjectManager->SetActiveProject(g.At(0));
  if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  Dialogs.Answer(idOK);
  FMain->Action("actGenerateCode")->trigger();
  FMain->FProjectManager->SetActiveProject(g.At(1));
  Dialogs.Answer(idOK);
  FMain->Action("actGenerateCode")->trigger();
  FMain->Timer2Timer();
  FMain->Action("actSaveAll")->trigger();
  ASSERT_FALSE(Designer()->Modified);
  // EveButton1 selected and nudged five times.
  ASSERT_EQ(Screen().ControlCount(), 1u);
  Screen().ClearSelection();
  Screen().Select(Screen().Controls(0));
  Display().DisplayForm().ActivePage()->View().Controller()->OnSelectionChanged();
  QWidget& page = Display().DisplayForm().ActivePage()->View();
  const double nudged = Screen().Controls(0)->Left + 5;
  for (int i = 0; i < 5; ++i) QTest::keyClick(&page, Qt::Key_Right);
  ASSERT_EQ(Screen().Controls(0)->Left, nudged);
  ASSERT_TRUE(Designer()->Modified);

  // A copy of TftA (same names, another folder) whose Button1 has a Left
  // that is no number.
  const fs::path copy = FRoot / "Copy" / "TftA";
  fs::create_directories(copy.parent_path());
  fs::copy(FRoot / "TftA", copy, fs::copy_options::recursive);
  std::string design = test::ReadAll(copy / "TftA.pnra");
  const size_t button = design.find("object Button1");
  ASSERT_NE(button, std::string::npos);
  const size_t left = design.find("Left = ", button);
  ASSERT_NE(left, std::string::npos);
  design.replace(left, design.find("\r\n", left) - left, "Left = abc.0000000000000000000000000");
  test::WriteAll(copy / "TftA.pnra", design);

  // The running IDE's socket, answered as the program answers it.
  platform::TSingleInstanceServer server;
  ASSERT_TRUE(server.Listen(QString::fromStdString((FConfig / "instance").string())));
  bool handled = false, insideSocketSignal = false;
  test::TEmissionWatch watch;
  server.OnCopyData = [&](uint32_t, const QByteArray& data) {
    // Were the IDE's questions and errors asked from inside a signal of
    // the connection, the connection deleted meanwhile would take the
    // IDE down once they are answered.
    insideSocketSignal = test::TEmissionWatch::SocketEmitting();
    const int answer = FMain->WMCopyData(data);
    handled = true;
    return answer;
  };
  TSecondStart second(server.SocketPath(), QString::fromStdString((copy / "TftA.qbpav").string()));

  // While the load error is shown the second start gives up waiting (its
  // connection closes and the IDE drops it); it ends before the user's OK
  // or after it.
  bool errorShown = false;
  Dialogs.WhileWaiting = [&] {
    TProjectPNRA* shown = Designer();
    if (errorShown || shown == nullptr || shown->DesignerLoadError.empty()) return;
    errorShown = true;
    second.GiveUp();
    EXPECT_TRUE(SpinUntil([&] { return server.findChildren<QLocalSocket*>().isEmpty(); }));
    if (endsBeforeOk) second.End();
  };
  Dialogs.Clear();
  Dialogs.Answer(idYes);  // "Do you want to save changes to project "FtB.qbpav"?"
  ASSERT_TRUE(SpinUntil([&] { return second.Sent(); }));
  ASSERT_TRUE(SpinUntil([&] { return handled; }));
  second.End();
  SpinUntil([&] { return server.findChildren<QLocalSocket*>().isEmpty(); });
  EXPECT_TRUE(errorShown);
  EXPECT_FALSE(insideSocketSignal);
  int errors = 0;
  for (const auto& d : Dialogs.Shown()) errors += d.Instruction == "Error opening project" ? 1 : 0;
  EXPECT_EQ(errors, 1);
  ASSERT_EQ(g.Count(), 3);
  ASSERT_NE(Designer(), nullptr);
  EXPECT_EQ(fs::path(Designer()->FileName), copy / "TftA.qbpav");

  // The IDE goes on: its poll, Save Project, Save All, the designer's
  // commands; the damaged file keeps its bytes.
  for (int i = 0; i < 3; ++i) {
    FMain->Timer2Timer();
    for (int j = 0; j < 20000; ++j) SpinOnce();
  }
  Dialogs.Clear();
  FMain->Action("actSaveProject")->trigger();
  FMain->Action("actSaveAll")->trigger();
  EXPECT_EQ(test::ReadAll(copy / "TftA.pnra"), design);
  if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  if (auto* window = qb::workspace::TfrmPNRAMain::Instance())
    for (const char* name : {"actAddScreen", "actZoomIn"})
      if (QAction* a = window->Action(name); a && a->isEnabled()) a->trigger();
  FMain->Action("actSaveAll")->trigger();
  EXPECT_EQ(test::ReadAll(copy / "TftA.pnra"), design);
  // Back to FtB: its design as saved, editable and saved again.
  Dialogs.Answer(idNo);
  FMain->FProjectManager->SetActiveProject(g.At(1));
  ASSERT_EQ(Screen().ControlCount(), 1u);
  EXPECT_EQ(Screen().Controls(0)->Left, nudged) << "the nudges were saved with Yes";
  Drop("EveButton", 300, 20);
  FMain->Timer2Timer();
  FMain->Action("actSaveAll")->trigger();
  EXPECT_NE(test::ReadAll(FRoot / "FtB" / "FtB.pnra").find("object EveButton2"), std::string::npos);
  EXPECT_EQ(test::ReadAll(copy / "TftA.pnra"), design);
}

// Another project handed over while the load error of the first is shown
// takes the designer then and there: the first load, when its error is
// closed, leaves the designer to it (its screens, its project), and Save
// All writes that design and leaves the damaged file as it is.
TEST_F(FailedLoadHandOverTest, AHandOverWhileTheLoadErrorIsShownKeepsTheDesignerOfTheLaterProject) {
  Dialogs.RunEventLoop = true;
  StartMainWindow();
  FMain->Timer2.stop();
  NewDesignerProject("TftA", "Generic_Resistive_320x240");
  Drop("Button", 20, 20);
  FMain->Action("actSaveAll")->trigger();
  NewDesignerProject("FtB", "FT813_800x480");
  Drop("EveButton", 20, 20);
  FMain->Action("actSaveAll")->trigger();
  TProjectPNRA* ftb = Designer();
  ASSERT_NE(ftb, nullptr);

  const fs::path copy = FRoot / "Copy" / "TftA";
  fs::create_directories(copy.parent_path());
  fs::copy(FRoot / "TftA", copy, fs::copy_options::recursive);
  std::string design = test::ReadAll(copy / "TftA.pnra");
  const size_t left = design.find("Left = ", design.find("object Button1"));
  ASSERT_NE(left, std::string::npos);
  design.replace(left, design.find("\r\n", left) - left, "Left = abc");
  test::WriteAll(copy / "TftA.pnra", design);

  bool handedOver = false;
  Dialogs.WhileWaiting = [&] {
    TProjectPNRA* shown = Designer();
    if (handedOver || shown == nullptr || shown->DesignerLoadError.empty()) return;
    handedOver = true;
    Dialogs.Answer(idOK);  // the load error, once this hand-over is done
    FMain->WMCopyData(platform::EncodeArgumentList({QString::fromStdString((FRoot / "FtB" / "FtB.qbpav").string())}));
  };
  Dialogs.Clear();
  FMain->WMCopyData(platform::EncodeArgumentList({QString::fromStdString((copy / "TftA.qbpav").string())}));
  Dialogs.WhileWaiting = nullptr;
  ASSERT_TRUE(handedOver);

  ASSERT_EQ(Designer(), ftb);
  EXPECT_EQ(qb::designer::ActiveDesignerProject, ftb);
  ASSERT_EQ(Screen().ControlCount(), 1u);
  EXPECT_EQ(Screen().Controls(0)->Name, "EveButton1");
  Drop("EveButton", 300, 20);
  FMain->Timer2Timer();
  Dialogs.Clear();
  FMain->Action("actSaveAll")->trigger();
  const std::string saved = test::ReadAll(FRoot / "FtB" / "FtB.pnra");
  EXPECT_NE(saved.find("object EveButton2"), std::string::npos);
  EXPECT_NE(saved.find("FT813"), std::string::npos);
  EXPECT_EQ(test::ReadAll(copy / "TftA.pnra"), design);
  // Its generation is FtB's, on its board.
  Dialogs.Answer(idOK);
  FMain->Action("actGenerateCode")->trigger();
  FMain->Action("actSaveAll")->trigger();
  EXPECT_NE(test::ReadAll(FRoot / "FtB" / "FtB_objects.qbas").find("EveButton2"), std::string::npos);
  EXPECT_EQ(test::ReadAll(copy / "TftA_objects.qbas"), test::ReadAll(FRoot / "TftA" / "TftA_objects.qbas"));
  EXPECT_EQ(test::ReadAll(copy / "TftA.pnra"), design);
}

INSTANTIATE_TEST_SUITE_P(Orders, FailedLoadHandOverTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("SecondEndsBeforeOk") : std::string("OkBeforeSecondEnds");
                         });

}  // namespace
}  // namespace test_failed_load_handover
}  // namespace qb::ide
