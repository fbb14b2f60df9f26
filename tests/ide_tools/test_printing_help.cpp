// Printing to a PDF file (read back by pdftotext), the preview's zoom, the
// Window List, and the help window with the shipped pages.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <set>

#include "compiler/frontend/scanner.h"
#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/shell/help_viewer.h"
#include "ide/shell/main_window.h"
#include "ide/shell/printing.h"
#include "platform/ini.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_printing_help {
namespace {

namespace fs = std::filesystem;

// The "-" sends the text to standard output, and -layout keeps columns side by side. If the
// program is not installed or takes over a minute, the returned marker makes the text checks fail
// and names the cause.
QString PdfText(const QString& pdf) {
  QProcess p;
  p.start("pdftotext", {"-layout", pdf, "-"});
  if (!p.waitForFinished(60000)) return "<pdftotext failed>";
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Both passes use one preview and differ in the check box alone. Comparing contains() with the
// flag checks presence in the first pass and absence in the second.
TEST(Printing, HeaderAndFooterAppearOnlyWhenChecked) {
  const fs::path dir = test::ScratchFolder("print");
  // Declared before the preview, which gets its address, so it is destroyed after it.
  TSynVBSyn highlighter;
  TfrmPrintPreview preview(nullptr);
  preview.SetSource({{"program blink", "' the LED", "main:", "  PORTB = $FF", "end."}, &highlighter});
  // The date is a fixed text, so the test can look for it in the PDF.
  preview.SetHeaders("blink.qbas", "16.12.2026 02:15:00");
  for (bool header : {true, false}) {
    preview.HeaderBox()->setChecked(header);
    const QString pdf = QString::fromStdString((dir / (header ? "on.pdf" : "off.pdf")).string());
    // Replaces the print dialog and sets the printer as a user would. It refers to pdf, which
    // lives for one pass, so it is set anew each time.
    preview.ExecPrintDialog = [&pdf](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      printer.setPrintRange(QPrinter::AllPages);
      return true;
    };
    preview.PrintWithDialog();
    const QString text = PdfText(pdf);
    // The source text must be printed in both passes, whatever the box says.
    EXPECT_TRUE(text.contains("program blink")) << text.toStdString();
    EXPECT_TRUE(text.contains("PORTB = $FF"));
    EXPECT_EQ(text.contains("blink.qbas"), header) << text.toStdString();
    EXPECT_EQ(text.contains("16.12.2026 02:15:00"), header);
    // The word boundaries keep a longer number such as 11/1 or 1/12 from passing as page 1 of 1.
    EXPECT_EQ(text.contains(QRegularExpression("\\b1/1\\b")), header);
    EXPECT_EQ(text.contains("quorBasic Tavik for AVR by Orventa"), header);
  }
}

// The print dialog offers printing into a PDF file, chosen already when no
// printer is installed; whatever could not be printed is said.
TEST(Printing, APdfFileIsOfferedAndNothingPrintedIsSaid) {
  const fs::path dir = test::ScratchFolder("print");
  // The result depends on the machine, so the checks that need a system without printers run just
  // there.
  const bool noPrinter = QPrinterInfo::availablePrinterNames().isEmpty();
  TScriptedDialogs dialogs;
  TfrmPrintPreview preview(nullptr);
  preview.Dialogs = &dialogs;
  preview.SetSource({{"program blink", "end."}, nullptr});
  preview.SetHeaders("blink.qbas", "16.12.2026 02:15:00");
  {
    // The dialog works on the preview's own printer and is gone at the end of this block, before
    // the printing cases start.
    QPrintDialog dialog(&preview.Printer(), &preview);
    preview.PreparePrintDialog(dialog);
    dialog.show();
    // The box is looked up by its object name inside Qt's dialog. If Qt used another name, the
    // assertion below would stop the test before the pointer is used.
    auto* printers = dialog.findChild<QComboBox*>("printers");
    ASSERT_NE(printers, nullptr);
    EXPECT_GE(printers->findText("Print to File (PDF)"), 0);
    if (noPrinter) {
      EXPECT_EQ(printers->currentText(), "Print to File (PDF)");
    }
    dialog.hide();
  }
  // One printing attempt: the file chosen, whether it should succeed, and otherwise the text the
  // user must see.
  struct Case {
    const char* name;
    std::string file;  // the PDF the user names; empty: none
    bool printed;
    QString said;      // the message's content
  };
  // The parent folder does not exist, so the file cannot be created.
  const std::string missing = (dir / "no such folder" / "blink.pdf").string();
  std::vector<Case> cases = {
      {"a PDF file", (dir / "blink.pdf").string(), true, {}},
      {"a PDF file in a missing folder", missing, false,
       QString::fromStdString("The file \"" + missing + "\" could not be written.")},
  };
  // Without any printer, the dialog accepted with no file names nothing
  // to print on.
  if (noPrinter) cases.push_back({"no printer, no file", "", false, "No printer and no PDF file were chosen."});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.Clear();
    // One printer serves all cases, so each sets the file name again. An empty name switches
    // printing to a file off in Qt, which undoes the path of the case before.
    preview.ExecPrintDialog = [&c](QPrinter& printer) {
      printer.setOutputFileName(QString::fromStdString(c.file));
      if (!c.file.empty()) printer.setOutputFormat(QPrinter::PdfFormat);
      return true;
    };
    preview.PrintWithDialog();
    if (c.printed) {
      // A successful print shows no message; the PDF itself is the proof.
      EXPECT_TRUE(dialogs.Shown().empty());
      EXPECT_TRUE(PdfText(QString::fromStdString(c.file)).contains("program blink"));
    } else {
      ASSERT_EQ(dialogs.Shown().size(), 1u);
      EXPECT_EQ(dialogs.Shown()[0].Kind, "ShowError");
      EXPECT_EQ(dialogs.Shown()[0].Instruction, "Nothing was printed.");
      EXPECT_EQ(dialogs.Shown()[0].Content, c.said);
    }
  }
  // The failed attempt must not have created the folder or the file.
  EXPECT_FALSE(fs::exists(missing));
}

// 150 short lines are enough for at least three pages, which the header's page numbers and the
// abort below need.
TEST(Printing, LongSourcesGoOnSeveralNumberedPagesAndZoomStopsAt10) {
  const fs::path dir = test::ScratchFolder("print");
  std::vector<std::string> lines;
  for (int i = 1; i <= 150; ++i) lines.push_back("dim v" + std::to_string(i) + " as byte");
  TfrmPrintPreview preview(nullptr);
  preview.SetSource({lines, nullptr});
  preview.HeaderBox()->setChecked(true);
  preview.LineNumbersBox()->setChecked(true);
  const QString pdf = QString::fromStdString((dir / "long.pdf").string());
  preview.ExecPrintDialog = [&pdf](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  };
  preview.PrintWithDialog();
  const QString text = PdfText(pdf);
  // pdftotext ends each page with a form feed, so counting these gives the number of pages.
  const int pages = text.count('\f');
  ASSERT_GE(pages, 2);
  EXPECT_TRUE(text.contains(QString("1/%1").arg(pages))) << text.toStdString();
  // arg() replaces both marks with the same number, so three pages give "3/3".
  EXPECT_TRUE(text.contains(QString("%1/%1").arg(pages)));
  EXPECT_TRUE(text.contains("dim v150 as byte"));
  // The line number stands before the text, separated by blanks, and must still be right on the
  // last line.
  EXPECT_TRUE(text.contains(QRegularExpression("150\\s+dim v150")));

  // Esc during the job ends it at the next page.
  ASSERT_GE(pages, 3);
  // A file of its own keeps the aborted job from touching the complete one.
  const QString aborted = QString::fromStdString((dir / "aborted.pdf").string());
  preview.ExecPrintDialog = [&aborted](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(aborted);
    return true;
  };
  QStringList statuses;
  // The status bar announces each page, so its message serves as the signal for timing the key.
  // Clearing the bar sends an empty text, which is skipped to keep the count right.
  QObject::connect(preview.Status(), &QStatusBar::messageChanged, &preview, [&](const QString& text) {
    if (text.isEmpty()) return;
    statuses << text;
    // The key arrives while page 2 is being announced, from inside the running PrintWithDialog
    // call.
    if (statuses.size() == 2) QTest::keyClick(&preview, Qt::Key_Escape);
  });
  preview.PrintWithDialog();
  // With three or more pages, a list that ends at page 2 shows that the job was cut short and did
  // not simply finish.
  EXPECT_EQ(statuses, QStringList({QString("Printing page 1/%1. Press ESC to abort.").arg(pages),
                                   QString("Printing page 2/%1. Press ESC to abort.").arg(pages)}));
  // An aborted job must also reset the printing state.
  EXPECT_FALSE(preview.Printing());

  // From 15 a step out ends at 10 and a second one stays there; a step in then gives 20.
  preview.SetZoomPercent(15);
  preview.ZoomOut();
  EXPECT_EQ(preview.ZoomPercent(), 10);
  preview.ZoomOut();
  EXPECT_EQ(preview.ZoomPercent(), 10);
  preview.ZoomIn();
  EXPECT_EQ(preview.ZoomPercent(), 20);
}

// The list is sorted by caption, not by the order of the docks: "Breakpoints" is third in docks
// but first in the list. "Editors" is left out, so four docks give three rows.
TEST(WindowList, ListsTheDockingWindowsButTheEditorsAndSelectsTheActiveOne) {
  QMainWindow frame;
  QList<QDockWidget*> docks;
  for (const char* caption : {"Messages", "Editors", "Breakpoints", "Routine List"}) {
    auto* dock = new QDockWidget(caption, &frame);
    dock->setWidget(new QLineEdit(dock));
    frame.addDockWidget(Qt::LeftDockWidgetArea, dock);
    docks << dock;
  }
  frame.show();
  // Hidden after the frame is shown, so that this dock alone is reported as "Hidden".
  docks[2]->hide();
  // The second argument is the active window, whose row starts out selected.
  TfrmWindowList list(docks, docks[3]);
  QTreeWidget* view = list.List();
  ASSERT_EQ(view->topLevelItemCount(), 3);
  EXPECT_EQ(view->topLevelItem(0)->text(0), "Breakpoints");
  EXPECT_EQ(view->topLevelItem(0)->text(1), "Hidden");
  EXPECT_EQ(view->topLevelItem(1)->text(0), "Messages");
  EXPECT_EQ(view->topLevelItem(1)->text(1), "Docked");
  EXPECT_EQ(view->topLevelItem(2)->text(0), "Routine List");
  ASSERT_EQ(view->selectedItems().size(), 1);
  EXPECT_EQ(view->selectedItems()[0]->text(0), "Routine List");
  EXPECT_TRUE(list.OkButton()->isEnabled());
  // OK depends on a selection, so it goes off as soon as nothing is selected.
  view->clearSelection();
  EXPECT_FALSE(list.OkButton()->isEnabled());
  view->topLevelItem(0)->setSelected(true);
  // Accepting brings the chosen window back, even one that was hidden.
  list.OkClick();
  EXPECT_TRUE(docks[2]->isVisible());
  EXPECT_EQ(list.result(), QDialog::Accepted);

  // Without an active window nothing is preselected, so OK starts disabled.
  TfrmWindowList none(docks, nullptr);
  EXPECT_TRUE(none.List()->selectedItems().isEmpty());
  EXPECT_FALSE(none.OkButton()->isEnabled());
}

// ---- help ------------------------------------------------------------------------

QString ShippedHelp() { return QString(QB_SOURCE_DIR) + "/ide/shell/help/"; }

// Topics, context numbers and keywords each lead to a page and an anchor. An unknown keyword falls
// back to the contents page and still returns true, while an unknown topic or number returns
// false.
TEST(Help, RequestsShowTheirPagesAndAnchors) {
  THelpViewer help(ShippedHelp());
  ASSERT_TRUE(help.ShowContents());
  ASSERT_NE(help.Window(), nullptr);
  EXPECT_TRUE(help.Window()->isVisible());
  EXPECT_EQ(help.CurrentPage(), "index.html");
  EXPECT_TRUE(help.Browser()->toPlainText().contains("quorBasic Tavik for AVR Help"));
  EXPECT_TRUE(help.ShowTopic("ExternalTools"));
  EXPECT_EQ(help.CurrentPage(), "tools.html#external");
  EXPECT_TRUE(help.Browser()->toPlainText().contains("%HEX_FILE_NAME"));
  EXPECT_TRUE(help.ShowContext(300));
  EXPECT_EQ(help.CurrentPage(), "projects.html#projects");
  EXPECT_TRUE(help.ShowKeyword("print"));
  EXPECT_EQ(help.CurrentPage(), "editor.html#printing");
  EXPECT_TRUE(help.ShowKeyword("no such word"));
  EXPECT_EQ(help.CurrentPage(), "index.html");
  EXPECT_FALSE(help.ShowTopic("NoSuchTopic"));
  // A topic is a name to look up, not a file path, so a path is refused like any unknown name.
  EXPECT_FALSE(help.ShowTopic("../../etc/passwd"));
  EXPECT_FALSE(help.ShowContext(999));
  help.CloseAll();
  // Closing hides the window, but the object remains and can still be asked.
  EXPECT_FALSE(help.Window()->isVisible());
}

// Covers a folder that does not exist and one that exists but is empty. Each kind of request must
// return false.
TEST(Help, WithoutTheHelpFolderNothingOpens) {
  const fs::path empty = test::ScratchFolder("nohelp");
  for (const QString& folder : {QString::fromStdString((empty / "help/").string()),
                                QString::fromStdString(empty.string() + "/")}) {
    THelpViewer help(folder);
    EXPECT_FALSE(help.ShowContents());
    EXPECT_FALSE(help.ShowKeyword("print"));
    EXPECT_FALSE(help.ShowTopic("Tools"));
    // No window may have been created, not even a hidden one.
    EXPECT_EQ(help.Window(), nullptr);
  }
}

// Works in two passes, since a link may point to a page read later: the first collects the ids of
// each page, the second checks each href against them.
TEST(Help, EveryLinkOfTheShippedPagesResolves) {
  const QDir dir(ShippedHelp());
  const QRegularExpression href("href=\"([^\"]*)\"");
  const QRegularExpression anchor("id=\"([^\"]*)\"");
  std::map<QString, std::set<QString>> anchors;
  for (const QString& page : dir.entryList({"*.html"})) {
    QFile f(dir.filePath(page));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    // A page enters the map with its first id. One without any id stays out, and links to it would
    // then fail.
    for (auto m = anchor.globalMatch(html); m.hasNext();) anchors[page].insert(m.next().captured(1));
  }
  // Guards against a wrong folder, where the loops would find nothing and the test would pass.
  ASSERT_GE(anchors.size(), 6u);
  int links = 0;
  for (const auto& [page, unused] : anchors) {
    QFile f(dir.filePath(page));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    for (auto m = href.globalMatch(html); m.hasNext();) {
      const QString target = m.next().captured(1);
      // "tools.html#external" splits into the file "tools.html" and the fragment "external". A
      // bare "#external" leaves the file empty and fails below, so the help pages must name the
      // file even in links to themselves.
      const QString file = target.section('#', 0, 0), fragment = target.section('#', 1);
      ASSERT_TRUE(anchors.count(file)) << page.toStdString() << " -> " << target.toStdString();
      // A link without a fragment just needs its page to exist.
      if (!fragment.isEmpty()) {
        EXPECT_TRUE(anchors[file].count(fragment)) << page.toStdString() << " -> " << target.toStdString();
      }
      ++links;
    }
  }
  // Makes sure the pattern really found links, as a pass over none would prove nothing.
  EXPECT_GT(links, 20);
  // Every entry of the index names an existing page and anchor.
  THelpViewer help(ShippedHelp());
  platform::TIniFile index;
  ASSERT_TRUE(index.LoadFromFile((ShippedHelp() + "help.idx").toStdString()));
  for (const char* section : {"Topics", "Contexts", "Keywords"})
    for (const std::string& line : index.ReadSectionValues(section)) {
      // The target is what follows the first "=", as in a key=page#anchor line.
      const QString target = QString::fromStdString(line.substr(line.find('=') + 1));
      ASSERT_TRUE(anchors.count(target.section('#', 0, 0))) << line;
      // Stricter than for links: an entry without an anchor looks for an empty id, so each index
      // line must carry one.
      EXPECT_TRUE(anchors[target.section('#', 0, 0)].count(target.section('#', 1))) << line;
    }
}

// Runs the way from the menu command to the help window, with the pages in the "help" folder below
// the IDE folder.
TEST(Help, TheHelpCommandOpensTheIdesHelpFolder) {
  const fs::path ide = test::ScratchFolder("ide"), config = test::ScratchFolder("cfg");
  // Without options fs::copy takes the files directly in the folder, not those in subfolders.
  fs::copy(ShippedHelp().toStdString(), ide / "help");
  TScriptedDialogs dialogs;
  TRecordingOpener opener;
  TMainWindowSetup setup;
  setup.IdeFolder = ide.string() + "/";
  setup.ConfigFolder = config.string() + "/";
  setup.Dialogs = &dialogs;
  setup.Opener = &opener;
  // Created after the dialogs and the opener, whose addresses it was given.
  auto main = std::make_unique<TfrmMain>(setup);
  main->show();
  main->Action("actHelp")->trigger();
  ASSERT_NE(main->HelpViewer()->Window(), nullptr);
  EXPECT_TRUE(main->HelpViewer()->Window()->isVisible());
  EXPECT_EQ(main->HelpViewer()->CurrentPage(), "index.html");
  // Opening the help must not have raised a message.
  EXPECT_TRUE(dialogs.Shown().empty());
  // Closed and destroyed here, while the objects it points to are still alive.
  main->close();
  main.reset();
}

}  // namespace
}  // namespace test_printing_help
}  // namespace qb::ide
