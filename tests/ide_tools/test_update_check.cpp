// The update check against a server on the loopback interface: what the
// window says for each answer, when it rises, and that "Yes" only opens a
// web page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>

#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/shell/main_window.h"
#include "ide/shell/update_check.h"
#include "tests/ide_tools/loopback_server.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_update_check {
namespace {

namespace fs = std::filesystem;

// Runs the update window against a loopback server and compares its event, its text, its Yes
// button and whether it rises. RunCheck does one check from setup to outcome and copies what it
// saw into this struct, because the window is gone once it returns; mode 0 is the menu command and
// mode 1 the start-up check. The fixture further down starts a whole main window, whose update
// address comes from an UpdateVersion.ini that a test must write before calling Start.
struct TOutcome {
  TUpdateResult Result;
  bool Slides = false;
  QString Text;
  bool YesShown = false;
};

// Start has settled the result when it returns, so it can be read without waiting; only the rise
// on screen needs the event loop. No test that calls this clicks Yes, so open may stay empty.
TOutcome RunCheck(int mode, const QString& url, const QString& installed = "7.0.0.0",
                  std::function<void(const QString&)> open = {}) {
  TfrmUpdate::TSetup setup;
  setup.Mode = mode;
  setup.Url = url;
  setup.InstalledVersion = installed;
  setup.OpenWebPage = std::move(open);
  setup.ProductPage = "https://www.orventa.example/quorbasic-avr/";
  TfrmUpdate window(setup);
  window.Start();
  // Rising starts with the first tick of the slide timer.
  if (window.SlideRequested()) {
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.isVisible(); }, 30000));
  }
  // isHidden reports only whether the button itself was hidden, so it gives an answer even when
  // the window never rose, where isVisible would be false in either case.
  return {window.Result(), window.SlideRequested(), window.MessageLabel()->text(), !window.YesButton()->isHidden()};
}

TEST(UpdateCheck, EachAnswerOfTheServerGivesItsText) {
  test::TLoopbackServer server;
  server.Bodies["/same.ini"] = "[UPDATE]\r\nVersion=7.0.0.0\r\nDate=2026-11-01\r\n";
  server.Bodies["/new.ini"] = "[UPDATE]\r\nVersion=7.1\r\nDate=2026-12-01\r\n";
  server.Bodies["/long.ini"] = "[UPDATE]\r\nVersion=7.10.123.4\r\n";
  // This answer arrives but has no UPDATE section, hence an update error; missing.ini has no body
  // here and gives a download error.
  server.Bodies["/junk.ini"] = "<html>moved</html>";
  // The body starts with a valid newer version and then runs past kMaxDownloadBytes with comment
  // characters. A download error is expected, not an update, so an answer that is too long must be
  // refused whole, not cut and read.
  server.Bodies["/huge.ini"] = "[UPDATE]\r\nVersion=9\r\n" + QByteArray(int(kMaxDownloadBytes) + 10, ';');
  struct TCase {
    const char* Path;
    TUpdateEvent Event;
    const char* Text;
  } cases[] = {
      {"/new.ini", TUpdateEvent::Available, "Update  v.7.1 is available.\r\nWould you like to dowload it?"},
      {"/long.ini", TUpdateEvent::Available, "Update  v.7.10. is available.\r\nWould you like to dowload it?"},
      {"/same.ini", TUpdateEvent::NoUpdate, "quorBasic Tavik for AVR is up to date."},
      {"/missing.ini", TUpdateEvent::DownloadError, "Download Error.\r\nServer connection problem."},
      {"/huge.ini", TUpdateEvent::DownloadError, "Download Error.\r\nServer connection problem."},
      {"/junk.ini", TUpdateEvent::UpdateError, "Update Error. Updating application is not possible."},
  };
  for (const TCase& c : cases) {
    const TOutcome out = RunCheck(0, server.Url(c.Path));
    EXPECT_EQ(out.Result.Event, c.Event) << c.Path;
    EXPECT_EQ(out.Text, c.Text) << c.Path;
    EXPECT_TRUE(out.Slides) << c.Path;
    EXPECT_EQ(out.YesShown, c.Event == TUpdateEvent::Available) << c.Path;
  }
}

TEST(UpdateCheck, AStartUpCheckWithNothingNewStaysInvisible) {
  test::TLoopbackServer server;
  server.Bodies["/v.ini"] = "[UPDATE]\r\nVersion=7.0\r\n";
  const TOutcome startup = RunCheck(1, server.Url("/v.ini"), "7.0.0.0");
  EXPECT_EQ(startup.Result.Event, TUpdateEvent::NoUpdate);
  EXPECT_FALSE(startup.Slides);
  const TOutcome menu = RunCheck(0, server.Url("/v.ini"), "7.0.0.0");
  EXPECT_TRUE(menu.Slides);
  EXPECT_EQ(menu.Text, "quorBasic Tavik for AVR is up to date.");
}

TEST(UpdateCheck, NoServerAndNoAddressGiveTheNotOnlineTexts) {
  test::TLoopbackServer server;
  const QString url = server.Url("/v.ini");
  server.Stop();
  const char* text = "No internet connection available.\r\nUpdating application is not possible.";
  for (int mode : {0, 1}) {
    for (const QString& address : {url, QString()}) {
      const TOutcome out = RunCheck(mode, address);
      EXPECT_EQ(out.Result.Event, TUpdateEvent::NotOnline);
      EXPECT_EQ(out.Text, text);
      EXPECT_TRUE(out.Slides);  // whatever the mode
    }
  }
}

TEST(UpdateCheck, YesOpensTheUpdatesPageAndNothingElse) {
  test::TLoopbackServer server;
  server.Bodies["/v.ini"] = "[UPDATE]\r\nVersion=8.0\r\nPage=https://www.orventa.example/v8/\r\n";
  // Without a Page entry the window falls back to ProductPage from its setup.
  server.Bodies["/plain.ini"] = "[UPDATE]\r\nVersion=8.0\r\n";
  const fs::path ide = test::ScratchFolder("ide");
  // A file in the place of the program. Its write time and the number of entries in the folder are
  // compared at the end, to show that Yes neither replaces nor adds a file.
  std::ofstream(ide / "quorIDE") << "program";
  const auto before = fs::last_write_time(ide / "quorIDE");
  for (const char* path : {"/v.ini", "/plain.ini"}) {
    QStringList opened;
    TfrmUpdate::TSetup setup;
    setup.Mode = 1;
    setup.Url = server.Url(path);
    setup.InstalledVersion = "7.0.0.0";
    setup.ProductPage = "https://www.orventa.example/quorbasic-avr/";
    setup.OpenWebPage = [&opened](const QString& url) { opened << url; };
    TfrmUpdate window(setup);
    window.Start();
    QTRY_VERIFY(window.isVisible());
    const int requests = server.Requests;
    QTest::mouseClick(window.YesButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList({QString(path) == "/v.ini" ? "https://www.orventa.example/v8/"
                                                              : "https://www.orventa.example/quorbasic-avr/"}));
    EXPECT_EQ(server.Requests, requests);  // nothing more is fetched
    EXPECT_FALSE(window.isVisible());
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(ide), fs::directory_iterator()), 1);
  EXPECT_EQ(fs::last_write_time(ide / "quorIDE"), before);
}

TEST(UpdateCheck, VersionsCompareByNumbersAndTextWrapsAt40Columns) {
  // Parts compare as numbers: 10 is above 9, though as text it would sort below.
  EXPECT_GT(CompareVersions("7.10", "7.9.9.9"), 0);
  EXPECT_EQ(CompareVersions("7.1", "7.1.0.0"), 0);
  EXPECT_LT(CompareVersions("7.0.0.0", "7.1"), 0);
  const QString wrapped = WrapText("Downloading update files...\r\nUpdate process will close application and a-very-long-hyphenated-word.");
  for (const QString& line : wrapped.split("\r\n")) EXPECT_LE(line.size(), 40) << line.toStdString();
  // The second line is 37 characters long; a space and the next word would make it 41, so the
  // break falls before that word.
  EXPECT_TRUE(wrapped.startsWith("Downloading update files...\r\nUpdate process will close application\r\n"));
  EXPECT_TRUE(wrapped.contains("a-very-"));
}

// ---- the main window's start-up ------------------------------------------------

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FIde = test::ScratchFolder("ide");
    FConfig = test::ScratchFolder("cfg");
  }
  void TearDown() override {
    if (FMain) FMain->close();
    FMain.reset();
  }
  // Called by the test itself, after it has written any UpdateVersion.ini into FIde. The window
  // gets pointers to Dialogs and Opener, which are declared before FMain and so outlive it.
  TfrmMain& Start() {
    TMainWindowSetup setup;
    setup.IdeFolder = FIde.string() + "/";
    setup.ConfigFolder = FConfig.string() + "/";
    setup.Dialogs = &Dialogs;
    setup.Opener = &Opener;
    FMain = std::make_unique<TfrmMain>(setup);
    FMain->show();
    return *FMain;
  }
  fs::path FIde, FConfig;
  TScriptedDialogs Dialogs;
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> FMain;
};

TEST_F(StartupTest, WithoutAnAddressNothingIsAskedAtStartUp) {
  TfrmMain& main = Start();
  ASSERT_TRUE(main.FUpdateUrl.isEmpty());
  main.RunStartupTools();
  EXPECT_EQ(main.UpdateWindow(), nullptr);
  EXPECT_EQ(main.SoftwareLinkText, "https://www.orventa.example/quorbasic-avr/");
  // The menu command says there is no connection.
  main.Action("actCheckForUpdate")->trigger();
  ASSERT_NE(main.UpdateWindow(), nullptr);
  EXPECT_EQ(main.UpdateWindow()->Result().Event, TUpdateEvent::NotOnline);
  EXPECT_TRUE(Dialogs.Shown().empty());
}

TEST_F(StartupTest, AConfiguredAddressReportsAnAvailableUpdate) {
  test::TLoopbackServer server;
  server.Bodies["/avr/UpdateVersion.ini"] = "[UPDATE]\r\nVersion=7.1\r\n";
  // The ini file names only the UpdateVersion.ini address, so the links file must be looked up
  // beside it. Two DOWNLOAD entries come before the wanted one, under QUORC and under PIC, and
  // only the full path QUORBASIC, AVR, DOWNLOAD picks the third.
  server.Bodies["/avr/software_links.xml"] =
      "<LINKS><QUORC><AVR><DOWNLOAD>https://c.example/</DOWNLOAD></AVR></QUORC>"
      "<QUORBASIC><PIC><DOWNLOAD>https://pic.example/</DOWNLOAD></PIC>"
      "<AVR><DOWNLOAD>https://www.orventa.example/basic-avr/</DOWNLOAD></AVR></QUORBASIC></LINKS>";
  std::ofstream(FIde / "UpdateVersion.ini") << "[UPDATE_VERSION]\r\nVersion=7.0.0.0\r\n[UPDATE_URL]\r\nURL="
                                            << server.Url("/avr/UpdateVersion.ini").toStdString() << "\r\n";
  TfrmMain& main = Start();
  main.RunStartupTools();
  EXPECT_EQ(main.SoftwareLinkText, "https://www.orventa.example/basic-avr/");
  ASSERT_NE(main.UpdateWindow(), nullptr);
  EXPECT_EQ(main.UpdateWindow()->Mode(), 1);
  EXPECT_EQ(main.UpdateWindow()->MessageLabel()->text(),
            "Update  v.7.1 is available.\r\nWould you like to dowload it?");
  QTRY_VERIFY(main.UpdateWindow()->isVisible());
  // With the server gone the product link is the built-in page.
  server.Stop();
  // A failed fetch overwrites the link read earlier; the old value is not kept.
  main.FetchSoftwareLinks();
  EXPECT_EQ(main.SoftwareLinkText, "https://www.orventa.example/quorbasic-avr/");
}

}  // namespace
}  // namespace test_update_check
}  // namespace qb::ide
