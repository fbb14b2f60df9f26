// The start page: the news from the feed, its links, the recent projects.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/shell/editor_container.h"
#include "ide/shell/main_window.h"
#include "ide/shell/start_page.h"
#include "tests/ide_tools/loopback_server.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_start_page {
namespace {

namespace fs = std::filesystem;

// Tests the start page alone and inside the main window. A bare TfrmWelcome loads news from a
// loopback server and passes links to a recording callback; a whole TfrmMain, built in scratch
// folders, opens the same page from its menu action with recent projects read from Settings.ini.
// This feed is served as the news in one test and left on disk as an old copy in another. Its
// items mix escaped markup, an upper-case tag, missing fields and three kinds of link.
const QByteArray kFeed =
    "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>News</title>"
    "<item><title>First &lt;b&gt;x&lt;/b&gt;</title><pubDate>Mon, 01 Dec 2026</pubDate>"
    "<description>one &lt;script&gt;</description><link>https://www.orventa.example/1</link></item>"
    "<ITEM><title>Second</title><link>file:///etc/passwd</link></ITEM>"
    "<item><title>Third</title><description>three</description><link>javascript:alert(1)</link></item>"
    "</channel></rss>";

// Lays the HTML out in a QTextDocument and returns what a reader would see: tags vanish and
// entities are decoded. A bold tag from the feed that the page had not escaped would therefore be
// missing from the result.
QString PlainText(const QString& html) {
  QTextDocument doc;
  doc.setHtml(html);
  return doc.toPlainText();
}

// Fills a setup whose link callback appends to the caller's list. The lambda keeps a copy of the
// pointer, so the list must outlive the page built from this setup.
TfrmWelcome::TSetup PageSetup(const QString& newsUrl, const QString& newsFile, QStringList* opened) {
  TfrmWelcome::TSetup setup;
  setup.ApplicationTitle = "quorBasic Tavik for AVR";
  setup.SoftwareLinkText = kDefaultProductPage;
  setup.NewsUrl = newsUrl;
  setup.NewsFile = newsFile;
  setup.OpenWebAddress = [opened](const QString& url) { *opened << url; };
  return setup;
}

TEST(StartPage, TheNewsShowsOneRowPerItemInFeedOrderAsText) {
  test::TLoopbackServer server;
  server.Bodies["/rssFeed.xml"] = kFeed;
  const fs::path cache = test::ScratchFolder("cache");
  QStringList opened;
  TfrmWelcome page(PageSetup(server.Url("/rssFeed.xml"), QString::fromStdString((cache / "rssFeed.xml").string()), &opened));
  page.Pages()->setCurrentWidget(page.NewsList());  // showing the page loads it
  const QStringList rows = page.NewsRows();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_TRUE(PlainText(rows[0]).startsWith("First <b>x</b>")) << PlainText(rows[0]).toStdString();
  EXPECT_TRUE(PlainText(rows[0]).contains("one <script>"));
  EXPECT_TRUE(PlainText(rows[1]).startsWith("Second"));
  EXPECT_TRUE(PlainText(rows[2]).startsWith("Third"));
  // What the list shows is that text, not markup.
  auto* label = qobject_cast<QLabel*>(page.NewsList()->itemWidget(page.NewsList()->item(0)));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(PlainText(label->text()), PlainText(rows[0]));
  EXPECT_TRUE(label->text().contains("font-size:11pt"));
  // Only web addresses reach the launcher.
  for (const char* link : {"https://www.orventa.example/1", "file:///etc/passwd", "javascript:alert(1)"})
    page.OpenLink(link);
  // All three links went through OpenLink but the list holds one entry, so the file and javascript
  // schemes were dropped before the callback.
  EXPECT_EQ(opened, QStringList({"https://www.orventa.example/1"}));
}

TEST(StartPage, AFailedOrDamagedFeedShowsTheErrorLine) {
  test::TLoopbackServer server;
  server.Bodies["/bad.xml"] = "<rss><channel><item>";
  const fs::path cache = test::ScratchFolder("cache");
  const QString file = QString::fromStdString((cache / "rssFeed.xml").string());
  std::ofstream(cache / "rssFeed.xml") << kFeed.constData();  // an old copy is never shown
  // Three ways to fail: a body that does not parse, a path the server has no body for, and an
  // empty address.
  for (const QString& url : {server.Url("/bad.xml"), server.Url("/gone.xml"), QString()}) {
    QStringList opened;
    TfrmWelcome page(PageSetup(url, file, &opened));
    page.LoadNews();
    ASSERT_EQ(page.NewsRows().size(), 2) << url.toStdString();
    EXPECT_EQ(PlainText(page.NewsRows()[1]), "Error downloading online conetent.Check your internet connection.");
  }
}

TEST(StartPage, SoftwareLinksAreReadFromTheirPath) {
  EXPECT_EQ(ReadSoftwareLink("<L><QUORBASIC><AVR><DOWNLOAD> https://a.example/ </DOWNLOAD></AVR></QUORBASIC></L>"),
            "https://a.example/");
  // The same link under PIC is not taken for AVR; a missing path gives an empty string, as does
  // text that is not XML.
  EXPECT_EQ(ReadSoftwareLink("<L><QUORBASIC><PIC><DOWNLOAD>https://a.example/</DOWNLOAD></PIC></QUORBASIC></L>"), "");
  EXPECT_EQ(ReadSoftwareLink("not xml <"), "");
}

// Builds a real main window on scratch folders. Start is separate from SetUp so that a test can
// first write Settings.ini and project files. The window gets pointers to Dialogs and Opener, so
// FMain is declared last and is destroyed before them.
class StartPageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FIde = test::ScratchFolder("ide");
    FConfig = test::ScratchFolder("cfg");
    FProjects = test::ScratchFolder("projects");
  }
  void TearDown() override {
    // FMain is still null when a test stops before calling Start.
    if (FMain) FMain->close();
    FMain.reset();
  }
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
  fs::path FIde, FConfig, FProjects;
  TScriptedDialogs Dialogs;
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> FMain;
};

TEST_F(StartPageWindowTest, RecentProjectsThatExistAreListedDesignsInOrange) {
  const fs::path plain = FProjects / "plain.qbpav", designed = FProjects / "designed.qbpav",
                 gone = FProjects / "gone.qbpav";
  std::ofstream(plain) << "[DEVICE]\r\nName=ATmega328P\r\n";
  // The PNRA section is what sets this project apart from plain.qbpav. Its File entry uses a
  // backslash, while the file created below lies at screens/main.pnra.
  std::ofstream(designed) << "[DEVICE]\r\nName=ATmega328P\r\n[PNRA]\r\nFile=screens\\main.pnra\r\n";
  fs::create_directories(FProjects / "screens");
  std::ofstream(FProjects / "screens" / "main.pnra") << "x";
  std::ofstream(gone) << "[DEVICE]\r\n";
  // A design in a folder whose name is not UTF-8 is found by its bytes.
  const fs::path latin = FProjects / "pr\xE9" / "latin.qbpav";
  fs::create_directories(latin.parent_path());
  std::ofstream(latin) << "[DEVICE]\r\nName=ATmega328P\r\n[PNRA]\r\nFile=latin.pnra\r\n";
  std::ofstream(latin.parent_path() / "latin.pnra") << "x";
  {
    // The block closes the stream, so the settings are on disk before Start builds the window.
    std::ofstream settings(FConfig / "Settings.ini");
    settings << "[frmMain\\TfrmMain.MRUProjects]\r\nItem_0=" << plain.string() << "\r\nItem_1=" << designed.string()
             << "\r\nItem_2=" << gone.string() << "\r\nItem_3=" << latin.string() << "\r\n";
  }
  // Item_2 now points at a missing file: four entries are stored but three rows are expected, and
  // latin.qbpav moves up to row 2.
  fs::remove(gone);
  TfrmMain& main = Start();
  main.Action("actStartPage")->trigger();
  TfrmWelcome* page = main.StartPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(main.EditorContainer->currentWidget(), page);
  EXPECT_EQ(main.EditorContainer->tabText(main.EditorContainer->currentIndex()), "Start Page");
  QTreeWidget* list = page->RecentList();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "plain.qbpav");
  EXPECT_EQ(list->topLevelItem(1)->text(0), "designed.qbpav");
  EXPECT_EQ(list->topLevelItem(2)->text(0), "latin.qbpav");
  EXPECT_EQ(list->topLevelItem(1)->foreground(0).color(), QColor(0xFF, 0x8C, 0x00));
  EXPECT_EQ(list->topLevelItem(2)->foreground(0).color(), QColor(0xFF, 0x8C, 0x00));
  // Its hint gives the file's date (a weekday, not an empty date).
  EXPECT_TRUE(list->topLevelItem(2)->toolTip(0).section("\r\nDate: ", 1).contains("day, "))
      << list->topLevelItem(2)->toolTip(0).toStdString();
  // plain.qbpav has no PNRA section and so keeps another colour.
  EXPECT_NE(list->topLevelItem(0)->foreground(0).color(), QColor(0xFF, 0x8C, 0x00));
  EXPECT_TRUE(list->topLevelItem(0)->toolTip(0).startsWith("Location: " + QString::fromStdString(plain.string()) +
                                                           "\r\nDate: "));
  // The command again only brings the page to the front.
  main.Action("actStartPage")->trigger();
  EXPECT_EQ(main.StartPage(), page);
  // The product link and the help link of the Welcome page.
  QStringList links;
  // Each label carries its target in the url property, which is read here instead of parsing the
  // label's text.
  for (QLabel* l : page->LinkLabels()) links << l->property("url").toString();
  EXPECT_TRUE(links.contains("https://www.orventa.example/quorbasic-avr/"));
  page->OpenLink("https://www.orventa.example/quorbasic-avr/");
  ASSERT_EQ(Opener.Calls.size(), 1u);
  EXPECT_EQ(Opener.Calls[0].Kind, TLaunchKind::WebAddress);
}

}  // namespace
}  // namespace test_start_page
}  // namespace qb::ide
