// The Watch Values window in the main window, offscreen: a program with a
// record holding a record, a byte array, a float, a char, a short, a
// pointer to the array, a bit and a routine with a parameter is built with
// the real qbavr and debugged in the real simulator. Values are compared
// with what was worked out by hand from the program and with what qbsim
// prints for the same debug file; editing goes through keys, the watch file
// is checked with xmllint and read back at the next debugger start.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "compiler/sim/avr_simulator.h"
#include "ide/common/dialogs.h"
#include "ide/debugger-tools/watch_window.h"
#include "ide/editor/page/editor_page.h"
#include "ide/projects/project.h"
#include "ide/shell/main_window.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_watch_window {
namespace {

namespace fs = std::filesystem;

// Line numbers below are those of this text.
const char* const kProgram =
    "program wdemo\r\n"                     // 1
    "\r\n"
    "structure TInner\r\n"
    "  dim c as byte\r\n"
    "  dim d as word\r\n"                   // 5
    "end structure\r\n"
    "\r\n"
    "structure TRec\r\n"
    "  dim a as byte\r\n"
    "  dim inner as TInner\r\n"             // 10
    "end structure\r\n"
    "\r\n"
    "dim r as TRec\r\n"
    "dim arr as byte[4]\r\n"
    "dim f as float\r\n"                    // 15
    "dim ch as char\r\n"
    "dim sh as short\r\n"
    "dim p as ^byte\r\n"
    "dim flag as bit\r\n"
    "dim k as byte\r\n"                     // 20
    "\r\n"
    "sub procedure Bump(dim n as byte)\r\n"
    "  k = n + 1\r\n"
    "end sub\r\n"
    "\r\n"                                  // 25
    "main:\r\n"
    "  r.a = 5\r\n"
    "  r.inner.c = 6\r\n"
    "  r.inner.d = 1000\r\n"
    "  arr[0] = 10\r\n"                     // 30
    "  arr[1] = 20\r\n"
    "  arr[2] = 30\r\n"
    "  arr[3] = 40\r\n"
    "  f = 1.5\r\n"
    "  ch = \"A\"\r\n"                      // 35
    "  sh = -3\r\n"
    "  p = @arr\r\n"
    "  flag = 1\r\n"
    "  Bump(7)\r\n"
    "  arr[1] = 21\r\n"                     // 40
    "  r.a = 9\r\n"
    "  while 1 = 1\r\n"
    "  wend\r\n"
    "end.\r\n";

class WatchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FConfig = test::ScratchFolder("cfg");
    FRoot = test::ScratchFolder("wdemo");
  }
  void TearDown() override {
    if (!FMain) return;
    for (const auto& e : FMain->FOpenEditors) e.Page->SrcEditor->SetModified(false);
    if (TIdeProject* p = FMain->GetActiveProject()) p->SetModified(false);
    FMain->close();
    FMain.reset();
  }
  TfrmMain& OpenProject(const char* program = kProgram) {
    test::WriteAll(FRoot / "wdemo.qbas", program);
    test::WriteAll(FRoot / "wdemo.qbpav",
                   "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=wdemo.qbas\r\n");
    TMainWindowSetup setup;
    setup.IdeFolder = std::string(QB_COMPILER_DIR) + "/";
    setup.ConfigFolder = FConfig.string() + "/";
    setup.Dialogs = &Dialogs;
    setup.ChoiceDialog = &Dialogs;
    setup.TaskDialog = &Dialogs;
    setup.Opener = &Opener;
    FMain = std::make_unique<TfrmMain>(setup);
    FMain->resize(1200, 800);
    FMain->show();
    QApplication::processEvents();
    EXPECT_EQ(FMain->OpenProject(QString::fromStdString((FRoot / "wdemo.qbpav").string())), 0);
    EXPECT_EQ(FMain->Build(false, false, true, false), 0);
    FMain->UpdateDebugActions();
    Watch = dynamic_cast<TfrmWatchValues*>(FMain->Panel("Watch Values")->widget());
    FMain->ShowPanel("Watch Values");
    QApplication::processEvents();
    EXPECT_NE(Watch, nullptr);
    return *FMain;
  }
  void Trigger(const char* action) {
    QAction* a = FMain->Action(action);
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
  }
  int ExecLine() { return FMain->GetActiveEditor() ? FMain->GetActiveEditor()->ExecutionLine() : -2; }
  void RunTo(int line) {
    FMain->GetActiveEditor()->SrcEditor->SetCaretXY({1, line});
    Trigger("actRunToCursor");
    ASSERT_EQ(ExecLine(), line);
  }
  // Adds the variable chosen in the list, as a user does with Insert.
  void AddByList(const char* name) {
    const int row = Watch->ComboBox1->findText(name);
    ASSERT_GE(row, 0) << name;
    Watch->ComboBox1->setCurrentIndex(row);
    Watch->actAdd->trigger();
  }
  // Every row of the tree, depth first, as "path=value@address".
  std::vector<std::string> Rows(bool redOnly = false) {
    std::vector<std::string> rows;
    QAbstractItemModel* m = Watch->VirtualStringTree1->model();
    std::function<void(const QModelIndex&, const std::string&)> walk = [&](const QModelIndex& parent,
                                                                           const std::string& path) {
      for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        const std::string name = path + m->data(i).toString().toStdString();
        const QModelIndex v = m->index(r, 1, parent);
        const bool red = m->data(v, Qt::ForegroundRole).value<QColor>() == QColor(Qt::red);
        if (!redOnly || red)
          rows.push_back(name + "=" + m->data(v).toString().toStdString() + "@" +
                         m->data(m->index(r, 2, parent)).toString().toStdString());
        walk(i, name + ".");
      }
    };
    walk({}, "");
    return rows;
  }
  QModelIndex Find(const std::string& path) {
    QAbstractItemModel* m = Watch->VirtualStringTree1->model();
    QModelIndex at;
    size_t from = 0;
    while (from <= path.size()) {
      const size_t dot = path.find('.', from);
      const std::string part = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
      QModelIndex next;
      for (int r = 0; r < m->rowCount(at); ++r)
        if (m->data(m->index(r, 0, at)).toString().toStdString() == part) next = m->index(r, 0, at);
      if (!next.isValid()) return {};
      at = next;
      if (dot == std::string::npos) break;
      from = dot + 1;
    }
    return at;
  }
  // What qbsim prints for the globals at the routine's entry.
  std::map<std::string, std::string> QbsimGlobals(const std::vector<std::string>& names) {
    const std::string command = std::string(QB_BINARY_DIR) + "/tools/qbsim -routine Bump '" +
                                (FRoot / "wdemo.dbg").string() + "' 2>&1";
    std::map<std::string, std::string> values;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return values;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) {
      const std::string line = buffer;
      for (const std::string& n : names) {
        const std::string head = "  " + n + " = ";
        if (line.rfind(head, 0) != 0) continue;
        const size_t end = line.find("  [", head.size());
        values[n] = line.substr(head.size(), end - head.size());
      }
    }
    ::pclose(p);
    return values;
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const TShownDialog& d : Dialogs.Shown())
      if (d.Kind == "ShowError") out.push_back((d.Instruction + " | " + d.Content).toStdString());
    return out;
  }
  int32_t AddressOf(const std::string& name) {
    TAvrCore* sim = FMain->Debugger();
    for (int32_t i = 0; i < sim->GlobalWatches->Count(); ++i)
      if (sim->GlobalWatches->Objects(i)->Symbol->Name == name) return sim->GlobalWatches->Objects(i)->Symbol->Address;
    return -1;
  }

  fs::path FConfig, FRoot;
  TScriptedDialogs Dialogs;
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> FMain;
  TfrmWatchValues* Watch = nullptr;
};

TEST_F(WatchWindowTest, ValuesChangesEditingSortingAndTheWatchFileAcrossARestart) {
  TfrmMain& main = OpenProject();
  ASSERT_NE(Watch, nullptr);
  Trigger("actStartDebugger");
  ASSERT_TRUE(main.FDebugging) << ::testing::PrintToString(Errors());
  RunTo(39);  // Bump(7): everything before it has run
  for (const char* name : {"r", "arr", "p", "f", "ch", "sh", "flag", "k", "n"}) AddByList(name);
  QTreeView* view = Watch->VirtualStringTree1;
  view->expand(Find("r"));
  view->expand(Find("r.inner"));
  view->expand(Find("arr"));
  view->expand(Find("p"));
  const int32_t r = AddressOf("r"), arr = AddressOf("arr");
  char at[16];
  auto addr = [&](int32_t a) {
    std::snprintf(at, sizeof at, "0x%04X", a);
    return std::string(at);
  };
  // Worked out by hand: r = {a 5, inner {c 6, d 1000}}, arr = 10 20 30 40,
  // p = @arr (its own place shown, the target's first byte as [value]),
  // f = 1.5, ch = "A", sh = -3, flag = 1, k = 0; n exists only in Bump.
  const std::vector<std::string> expected = {
      "r={...}@" + addr(r),
      "r.a=5@" + addr(r),
      "r.inner={...}@" + addr(r + 1),
      "r.inner.c=6@" + addr(r + 1),
      "r.inner.d=1000@" + addr(r + 2),
      "arr={...}@" + addr(arr),
      "arr.[0]=10@" + addr(arr),
      "arr.[1]=20@" + addr(arr + 1),
      "arr.[2]=30@" + addr(arr + 2),
      "arr.[3]=40@" + addr(arr + 3),
      "p=" + addr(arr) + "@" + addr(AddressOf("p")),  // an address reads as one number
      "p.[value]=10@" + addr(arr),
      "f=1.500000E+000@" + addr(AddressOf("f")),
      "ch='A'@" + addr(AddressOf("ch")),
      "sh=-3@" + addr(AddressOf("sh")),
      "flag=1@" + addr(AddressOf("flag")) + ".0",
      "k=0@" + addr(AddressOf("k")),
      "n=Inaccessible@Inaccessible",
  };
  EXPECT_EQ(Rows(), expected);
  // qbsim runs the same debug file to Bump's entry, where the globals are
  // the same (it prints the records and arrays as bytes).
  const std::map<std::string, std::string> qbsim = {{"r", "05 06 E8 03"}, {"arr", "0A 14 1E 28"}, {"f", "1.5"},
                                                    {"ch", "65"}, {"sh", "-3"}, {"p", std::to_string(arr)},
                                                    {"flag", "1"}, {"k", "0"}};
  EXPECT_EQ(QbsimGlobals({"r", "arr", "f", "ch", "sh", "p", "flag", "k"}), qbsim);

  // Step over Bump(7) (k = 8), then over arr[1] = 21: only the rows whose
  // bytes that last step changed are red.
  Trigger("actStepOver");
  ASSERT_EQ(ExecLine(), 40);
  EXPECT_EQ(Rows(true), (std::vector<std::string>{"k=8@" + addr(AddressOf("k"))}));
  Trigger("actStepOver");
  ASSERT_EQ(ExecLine(), 41);
  EXPECT_EQ(Rows(true), (std::vector<std::string>{"arr={...}@" + addr(arr), "arr.[1]=21@" + addr(arr + 1)}));

  // Typing 0x1F into k's value cell and Enter writes 31 and calls the
  // refresh callback once.
  int refreshes = 0;
  auto chained = Watch->Tree().OnRefresh;
  Watch->Tree().OnRefresh = [&](int32_t a, int32_t v) {
    ++refreshes;
    chained(a, v);
  };
  view->setCurrentIndex(Find("k"));
  ASSERT_TRUE(Watch->ValueEditor->isVisible());
  EXPECT_EQ(Watch->ValueEdit->text(), "8");
  Watch->ValueEdit->setFocus();
  Watch->ValueEdit->selectAll();
  QTest::keyClicks(Watch->ValueEdit, "0x1F");
  QTest::keyClick(Watch->ValueEdit, Qt::Key_Return);
  EXPECT_EQ(main.Debugger()->ReadData(AddressOf("k")), 31);
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(Watch->ValueEditor->isVisible());
  EXPECT_EQ(view->model()->data(Find("k").siblingAtColumn(1)).toString(), "31");
  // Escape restores the text and writes nothing; Up and Down move the caret.
  view->setCurrentIndex(Find("sh"));
  view->setCurrentIndex(Find("k"));
  Watch->ValueEdit->setFocus();
  Watch->ValueEdit->selectAll();
  QTest::keyClicks(Watch->ValueEdit, "12345");
  EXPECT_EQ(Watch->ValueEdit->cursorPosition(), 5);
  QTest::keyClick(Watch->ValueEdit, Qt::Key_Up);
  EXPECT_EQ(Watch->ValueEdit->cursorPosition(), 4);
  QTest::keyClick(Watch->ValueEdit, Qt::Key_Down);
  EXPECT_EQ(Watch->ValueEdit->cursorPosition(), 5);
  EXPECT_EQ(Watch->ValueEdit->text(), "12345");
  QTest::keyClick(Watch->ValueEdit, Qt::Key_Escape);
  EXPECT_EQ(Watch->ValueEdit->text(), "31");
  EXPECT_EQ(main.Debugger()->ReadData(AddressOf("k")), 31);
  EXPECT_EQ(refreshes, 1);
  // A text that is no number: the error dialog, nothing written.
  view->setCurrentIndex(Find("f"));
  Watch->ValueEdit->setFocus();
  Watch->ValueEdit->selectAll();
  QTest::keyClicks(Watch->ValueEdit, "abc");
  QTest::keyClick(Watch->ValueEdit, Qt::Key_Return);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Conversion error | Number format was not recognized as float"}));
  EXPECT_EQ(refreshes, 1);
  Dialogs.Clear();
  Watch->Tree().OnRefresh = chained;

  // Properties on k: Dec, 200, OK.
  view->setCurrentIndex(Find("k"));
  Watch->ExecEditDialog = [](TfrmEditWatch& d) {
    d.RadioGroup1->button(wfDecimal)->click();
    d.JvEdit1->setText("200");
    d.AdvGlowButton1->click();
    return 1;
  };
  Watch->actProperties->trigger();
  EXPECT_EQ(main.Debugger()->ReadData(AddressOf("k")), 200);

  // Sorting by "Address": descending first, then ascending; texts that are
  // no integer count as 2147483647: the inaccessible n and the bit's
  // "0x….0" (equal keys keep their order).
  auto topNames = [&] {
    std::string names;
    for (int row = 0; row < view->model()->rowCount(); ++row)
      names += view->model()->data(view->model()->index(row, 0)).toString().toStdString() + " ";
    return names;
  };
  const int x = view->header()->sectionViewportPosition(2) + 5;
  QTest::mouseClick(view->header()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
  EXPECT_EQ(topNames(), "flag n k p sh ch f arr r ");
  QTest::mouseClick(view->header()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
  EXPECT_EQ(topNames(), "r arr f ch sh p k flag n ");

  // Stop: the watch file is written (CR LF, accepted by xmllint); a new
  // start finds the watches again, open as they were, k in decimal.
  Trigger("actStopDebugger");
  const fs::path wch = FRoot / "wdemo.wch";
  ASSERT_TRUE(fs::exists(wch));
  std::ifstream in(wch, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind("<WCH v=\"2\">\r\n<item n=\"", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 8), "</WCH>\r\n");
  EXPECT_EQ(std::system(("xmllint --noout '" + wch.string() + "'").c_str()), 0);
  EXPECT_EQ(Watch->VirtualStringTree1->model()->rowCount(), 9);  // the tree stays until the next start

  Trigger("actStartDebugger");
  ASSERT_TRUE(main.FDebugging);
  EXPECT_EQ(topNames(), "r arr f ch sh p k flag n ");
  for (const char* open : {"r", "r.inner", "arr", "p"}) EXPECT_TRUE(view->isExpanded(Find(open))) << open;
  EXPECT_EQ(Watch->Tree().Roots[6]->Entry->Symbol->Name, "k");
  EXPECT_EQ(Watch->Tree().Roots[6]->Entry->Format, wfDecimal);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  Trigger("actStopDebugger");
}

// Add To Watch List from the editor: the new watch opens down to the named
// member, which is selected without its value being edited.
TEST_F(WatchWindowTest, AddToWatchListOpensTheNodeAndEditsNothing) {
  TfrmMain& main = OpenProject();
  ASSERT_NE(Watch, nullptr);
  Trigger("actStartDebugger");
  ASSERT_TRUE(main.FDebugging) << ::testing::PrintToString(Errors());
  RunTo(39);
  QTreeView* view = Watch->VirtualStringTree1;
  // "r" of "  r.a = 5" on line 27: the record's node is open.
  FMain->GetActiveEditor()->SrcEditor->SetCaretXY({3, 27});
  Trigger("actAddWatch");
  ASSERT_TRUE(Find("r").isValid());
  EXPECT_TRUE(view->isExpanded(Find("r")));
  EXPECT_EQ(view->currentIndex(), Find("r"));
  EXPECT_FALSE(Watch->ValueEditor->isVisible()) << "the value is not in edit mode";
  // In the docked window the address column is whole, inside the view.
  const QString address = view->model()->data(view->model()->index(0, 2)).toString();
  ASSERT_FALSE(address.isEmpty());
  EXPECT_LT(view->fontMetrics().horizontalAdvance(address), view->columnWidth(2));
  EXPECT_LE(view->header()->sectionViewportPosition(2) + view->columnWidth(2), view->viewport()->width());
  // "c" of "  r.inner.c = 6" on line 28: a second "r", open down to c.
  FMain->GetActiveEditor()->SrcEditor->SetCaretXY({11, 28});
  Trigger("actAddWatch");
  QAbstractItemModel* m = view->model();
  ASSERT_EQ(m->rowCount(), 2);
  const QModelIndex second = m->index(1, 0);
  ASSERT_TRUE(view->isExpanded(second));
  QModelIndex inner;
  for (int r = 0; r < m->rowCount(second); ++r)
    if (m->data(m->index(r, 0, second)).toString() == "inner") inner = m->index(r, 0, second);
  ASSERT_TRUE(inner.isValid());
  EXPECT_TRUE(view->isExpanded(inner));
  EXPECT_EQ(m->data(view->currentIndex()).toString(), "c");
  EXPECT_EQ(view->currentIndex().parent(), inner);
  EXPECT_FALSE(Watch->ValueEditor->isVisible());
  // A click on a row still edits its value in place.
  const QRect cell = view->visualRect(m->index(0, 1, inner));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_TRUE(Watch->ValueEditor->isVisible());
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

// Values typed in place into a variable of each type, worked out by hand
// from the type's range: one in range at each end is stored exactly; one
// past each end and one far out are refused with a message naming the
// range, and the variable's bytes in the simulator stay as they were.
TEST_F(WatchWindowTest, TypedValuesOutsideTheTypeAreRefusedWithTheRange) {
  const char* const program =
      "program wdemo\r\n"
      "dim b as byte\r\n"
      "dim sh as short\r\n"
      "dim w as word\r\n"
      "dim i as integer\r\n"
      "dim lw as longword\r\n"
      "dim li as longint\r\n"
      "dim f as float\r\n"
      "dim c as char\r\n"
      "dim s as string[5]\r\n"
      "main:\r\n"
      "  b = 11\r\n"
      "  sh = -12\r\n"
      "  w = 1300\r\n"
      "  i = -1400\r\n"
      "  lw = 150000\r\n"
      "  li = -160000\r\n"
      "  f = 1.5\r\n"
      "  c = \"A\"\r\n"
      "  s = \"abc\"\r\n"
      "  while 1 = 1\r\n"  // 20
      "  wend\r\n"
      "end.\r\n";
  TfrmMain& main = OpenProject(program);
  ASSERT_NE(Watch, nullptr);
  Trigger("actStartDebugger");
  ASSERT_TRUE(main.FDebugging) << ::testing::PrintToString(Errors());
  RunTo(20);
  for (const char* name : {"b", "sh", "w", "i", "lw", "li", "f", "c", "s"}) AddByList(name);
  TAvrCore& sim = *main.Debugger();
  auto bytes = [&](const std::string& name, int count) {
    std::vector<int> out;
    for (int k = 0; k < count; ++k) out.push_back(sim.ReadData(AddressOf(name) + k));
    return out;
  };
  auto little = [](int64_t v, int count) {
    std::vector<int> out;
    for (int k = 0; k < count; ++k) out.push_back(int((static_cast<uint64_t>(v) >> (8 * k)) & 0xFF));
    return out;
  };
  auto single = [&](double d) {
    const float f = static_cast<float>(d);
    uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    return little(u, 4);
  };
  auto text = [](const std::string& t, int count) {
    std::vector<int> out(size_t(count), -1);  // -1: any byte
    for (size_t k = 0; k < t.size(); ++k) out[k] = static_cast<unsigned char>(t[k]);
    out[t.size()] = 0;
    return out;
  };
  struct Case {
    const char* name;
    int size;
    const char* typed;
    std::vector<int> stored;  // empty: refused
  };
  const std::string far(100, 'x');
  const std::vector<Case> cases = {
      {"b", 1, "0", little(0, 1)},
      {"b", 1, "255", little(255, 1)},
      {"b", 1, "-1", {}},
      {"b", 1, "256", {}},
      {"b", 1, "300", {}},
      {"b", 1, "99999999999999999999", {}},
      {"sh", 1, "-128", little(-128, 1)},
      {"sh", 1, "127", little(127, 1)},
      {"sh", 1, "-129", {}},
      {"sh", 1, "128", {}},
      {"sh", 1, "70000", {}},
      {"w", 2, "0", little(0, 2)},
      {"w", 2, "65535", little(65535, 2)},
      {"w", 2, "-1", {}},
      {"w", 2, "65536", {}},
      {"w", 2, "70000", {}},
      {"i", 2, "-32768", little(-32768, 2)},
      {"i", 2, "32767", little(32767, 2)},
      {"i", 2, "-32769", {}},
      {"i", 2, "32768", {}},
      {"i", 2, "4294967297", {}},
      {"lw", 4, "0", little(0, 4)},
      {"lw", 4, "4294967295", little(4294967295LL, 4)},
      {"lw", 4, "-1", {}},
      {"lw", 4, "4294967296", {}},
      {"lw", 4, "99999999999", {}},
      {"li", 4, "-2147483648", little(-2147483648LL, 4)},
      {"li", 4, "2147483647", little(2147483647, 4)},
      {"li", 4, "-2147483649", {}},
      {"li", 4, "2147483648", {}},
      {"li", 4, "4294967297", {}},
      {"f", 4, "-3.4e38", single(-3.4e38)},
      {"f", 4, "3.4e38", single(3.4e38)},
      {"f", 4, "0.25", single(0.25)},
      {"f", 4, "-3.5e38", {}},
      {"f", 4, "3.5e38", {}},
      {"f", 4, "1e39", {}},
      {"f", 4, "1e400", {}},
      {"c", 1, "'Z'", little('Z', 1)},
      {"c", 1, "0", little(0, 1)},
      {"c", 1, "255", little(255, 1)},
      {"c", 1, "-1", {}},
      {"c", 1, "256", {}},
      {"c", 1, "1000", {}},
      {"c", 1, "Q", {}},  // no character between quotes, no code
      // string[5]: five characters and the closing NUL.
      {"s", 6, "'hello'", text("hello", 6)},
      {"s", 6, "hi", text("hi", 6)},
      {"s", 6, "''", text("", 6)},
      {"s", 6, "abcdef", text("abcde", 6)},  // one past the end: cut
      {"s", 6, far.c_str(), text("xxxxx", 6)},
  };
  QTreeView* view = Watch->VirtualStringTree1;
  for (const Case& c : cases) {
    Dialogs.Clear();
    const std::vector<int> before = bytes(c.name, c.size);
    // Away and back: the editor shows the value.
    view->setCurrentIndex(Find(std::string(c.name) == "b" ? "w" : "b"));
    view->setCurrentIndex(Find(c.name));
    ASSERT_TRUE(Watch->ValueEditor->isVisible()) << c.name;
    ASSERT_FALSE(Watch->ValueEdit->isReadOnly()) << c.name;
    Watch->ValueEdit->setFocus();
    Watch->ValueEdit->selectAll();
    QTest::keyClicks(Watch->ValueEdit, c.typed);
    QTest::keyClick(Watch->ValueEdit, Qt::Key_Return);
    const std::vector<int> after = bytes(c.name, c.size);
    if (c.stored.empty()) {
      EXPECT_EQ(after, before) << c.name << " " << c.typed;
      ASSERT_EQ(Dialogs.Shown().size(), 1u) << c.name << " " << c.typed;
      const std::string said = (Dialogs.Shown()[0].Instruction + " | " + Dialogs.Shown()[0].Content).toStdString();
      if (std::string(c.typed) == "Q")
        EXPECT_EQ(said, "Conversion error | Number format was not recognized as character");
      else
        EXPECT_EQ(said.rfind(std::string("Value out of range | ") + c.typed + " is out of range for a", 0), 0u)
            << said;
      QTest::keyClick(Watch->ValueEdit, Qt::Key_Escape);  // the refused text goes
    } else {
      std::vector<int> expected = c.stored;
      for (size_t k = 0; k < expected.size(); ++k)
        if (expected[k] < 0) expected[k] = after[k];
      EXPECT_EQ(after, expected) << c.name << " " << c.typed;
      EXPECT_TRUE(Dialogs.Shown().empty()) << c.name << " " << c.typed << ": " << ::testing::PrintToString(Errors());
    }
  }
  // The ranges are named: a word takes 0 to 65535, a short -128 to 127.
  Dialogs.Clear();
  view->setCurrentIndex(Find("w"));
  Watch->ValueEdit->setFocus();
  Watch->ValueEdit->selectAll();
  QTest::keyClicks(Watch->ValueEdit, "70000");
  QTest::keyClick(Watch->ValueEdit, Qt::Key_Return);
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Content, "70000 is out of range for a word: 0 to 65535.");
  QTest::keyClick(Watch->ValueEdit, Qt::Key_Escape);
  // The string's "..." dialog writes the text typed there.
  view->setCurrentIndex(Find("s"));
  Watch->ExecEditDialog = [](TfrmEditWatch& d) {
    EXPECT_FALSE(d.JvEdit1->isReadOnly());
    EXPECT_EQ(d.JvEdit1->text(), "xxxxx");
    d.JvEdit1->setText("ok");
    d.AdvGlowButton1->click();
    return 1;
  };
  Watch->actProperties->trigger();
  EXPECT_EQ(bytes("s", 3), (std::vector<int>{'o', 'k', 0}));
  EXPECT_EQ(view->model()->data(Find("s").siblingAtColumn(1)).toString(), "'ok'");
  // The dialog itself, cancelled: the main window has the keys again
  // afterwards, also where another window had become the active one.
  Watch->ExecEditDialog = nullptr;
  QWidget other;
  other.show();
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* d = dynamic_cast<TfrmEditWatch*>(QApplication::activeModalWidget())) {
      QApplication::setActiveWindow(&other);
      d->AdvGlowButton2->click();
    }
  });
  closer.start(10);
  Watch->actProperties->trigger();
  closer.stop();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &main);
  Trigger("actStopDebugger");
}

// A byte switched to a signed display in the Edit Value dialog takes -1 in
// place as 0xFF and still takes 200; a word shown signed refuses what
// neither its type nor its display holds, naming the word's range. When
// the debugger stops, the open in-place editor closes without writing,
// no editor opens on a row afterwards, and a value typed in the dialog is
// refused with a message while its display change is kept.
TEST_F(WatchWindowTest, EditsFollowTheTypeAndEndWhenTheDebuggerStops) {
  const char* const program =
      "program wdemo\r\n"
      "dim b as byte\r\n"
      "dim w as word\r\n"
      "main:\r\n"
      "  b = 11\r\n"
      "  w = 1300\r\n"
      "  while 1 = 1\r\n"  // 7
      "  wend\r\n"
      "end.\r\n";
  TfrmMain& main = OpenProject(program);
  ASSERT_NE(Watch, nullptr);
  Trigger("actStartDebugger");
  ASSERT_TRUE(main.FDebugging) << ::testing::PrintToString(Errors());
  RunTo(7);
  AddByList("b");
  AddByList("w");
  TAvrCore& sim = *main.Debugger();
  QTreeView* view = Watch->VirtualStringTree1;
  // Decimal, "Signed" ticked, the value left as it is.
  auto showSigned = [&](const char* name) {
    view->setCurrentIndex(Find(name));
    Watch->ExecEditDialog = [](TfrmEditWatch& d) {
      d.RadioGroup1->button(wfDecimal)->click();
      if (!d.JvXPCheckbox1->isChecked()) d.JvXPCheckbox1->click();
      d.AdvGlowButton1->click();
      return 1;
    };
    Watch->actProperties->trigger();
    Watch->ExecEditDialog = nullptr;
  };
  auto type = [&](const char* name, const char* text) {
    Dialogs.Clear();
    view->setCurrentIndex(Find(std::string(name) == "b" ? "w" : "b"));
    view->setCurrentIndex(Find(name));
    EXPECT_TRUE(Watch->ValueEditor->isVisible()) << name;
    Watch->ValueEdit->setFocus();
    Watch->ValueEdit->selectAll();
    QTest::keyClicks(Watch->ValueEdit, text);
    QTest::keyClick(Watch->ValueEdit, Qt::Key_Return);
    const std::vector<std::string> errors = Errors();
    if (!errors.empty()) QTest::keyClick(Watch->ValueEdit, Qt::Key_Escape);
    return errors;
  };
  showSigned("b");
  showSigned("w");
  EXPECT_EQ(view->model()->data(Find("b").siblingAtColumn(1)).toString(), "11");
  EXPECT_TRUE(type("b", "-1").empty());
  EXPECT_EQ(sim.ReadData(AddressOf("b")), 0xFF);
  EXPECT_EQ(view->model()->data(Find("b").siblingAtColumn(1)).toString(), "-1");
  EXPECT_TRUE(type("b", "200").empty());
  EXPECT_EQ(sim.ReadData(AddressOf("b")), 200);
  EXPECT_TRUE(type("w", "-2").empty());
  EXPECT_EQ(sim.ReadData(AddressOf("w")) | sim.ReadData(AddressOf("w") + 1) << 8, 0xFFFE);
  EXPECT_EQ(type("w", "-32769"),
            (std::vector<std::string>{"Value out of range | -32769 is out of range for a word: 0 to 65535."}));
  EXPECT_EQ(type("b", "-129"),
            (std::vector<std::string>{"Value out of range | -129 is out of range for a byte: 0 to 255."}));
  EXPECT_EQ(sim.ReadData(AddressOf("b")), 200);

  // A value typed but not accepted when the debugger stops.
  Dialogs.Clear();
  view->setCurrentIndex(Find("w"));
  view->setCurrentIndex(Find("b"));
  ASSERT_TRUE(Watch->ValueEditor->isVisible());
  Watch->ValueEdit->setFocus();
  Watch->ValueEdit->selectAll();
  QTest::keyClicks(Watch->ValueEdit, "7");
  Trigger("actStopDebugger");
  QApplication::processEvents();
  EXPECT_FALSE(main.FDebugging);
  EXPECT_FALSE(Watch->ValueEditor->isVisible());
  EXPECT_EQ(sim.ReadData(AddressOf("b")), 200);
  EXPECT_EQ(view->model()->data(Find("b").siblingAtColumn(1)).toString(), "-56");
  // No editor on a row once the program stopped.
  view->setCurrentIndex(Find("w"));
  view->setCurrentIndex(Find("b"));
  EXPECT_FALSE(Watch->ValueEditor->isVisible());
  // The dialog: the new value is refused, the display change is kept.
  Watch->ExecEditDialog = [](TfrmEditWatch& d) {
    d.RadioGroup1->button(wfHex)->click();
    d.JvEdit1->setText("12");
    d.AdvGlowButton1->click();
    return 1;
  };
  Watch->actProperties->trigger();
  Watch->ExecEditDialog = nullptr;
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Value not written | No program is being debugged: b keeps its value."}));
  EXPECT_EQ(sim.ReadData(AddressOf("b")), 200);
  EXPECT_EQ(view->model()->data(Find("b").siblingAtColumn(1)).toString(), "0xC8");
  Dialogs.Clear();

  // The next session edits again.
  Trigger("actStartDebugger");
  ASSERT_TRUE(main.FDebugging);
  RunTo(7);
  TAvrCore& next = *main.Debugger();
  EXPECT_TRUE(type("b", "5").empty());
  EXPECT_EQ(next.ReadData(AddressOf("b")), 5);
  Trigger("actStopDebugger");
}

TEST_F(WatchWindowTest, ADamagedWatchFileIsReportedOnce) {
  test::WriteAll(FRoot / "wdemo.wch", "<WCH v=\"2\">\r\n<item n=\"_k\" r=\"0\"\r\n");
  TfrmMain& main = OpenProject();
  Trigger("actStartDebugger");
  ASSERT_TRUE(main.FDebugging);
  const std::string file = "\"" + (FRoot / "wdemo.wch").string() + "\" could not be opened for reading.";
  EXPECT_EQ(Errors(), (std::vector<std::string>{"File not accessible for reading. | " + file}));
  EXPECT_EQ(Watch->VirtualStringTree1->model()->rowCount(), 0);
  Trigger("actStopDebugger");
}

}  // namespace
}  // namespace test_watch_window
}  // namespace qb::ide
