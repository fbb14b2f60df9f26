// The Library Manager on a fresh installation: the installation ships its
// libraries as sources and the user's cache folder is empty. An ATmega328P
// project opens the manager and finds the libraries its device's
// description names, each with its routines (the installation's qbavr
// compiles them on first use into the cache); a tick puts the library on
// the next build's command line, and the program that calls it builds with
// the library's code in it, as avr-objdump reads the HEX file.
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>

#include "compiler/model/unit_settings.h"
#include "ide/common/dialogs.h"
#include "ide/projects/library_manager.h"
#include "ide/projects/project.h"
#include "ide/shell/build/build_core.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "tests/support/run_tool.h"

namespace qb::ide {
namespace test_library_first_use {
namespace {

namespace fs = std::filesystem;

class LibraryFirstUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = test::ScratchFolder("libfirst");
    if (const char* cache = std::getenv("XDG_CACHE_HOME")) OuterCache = cache;
    ::setenv("XDG_CACHE_HOME", (Root / "cache").c_str(), 1);
    fs::create_directories(Root / "p");
    test::WriteAll(Root / "p" / "p.qbas", "program p\r\nmain:\r\n  UART1_Init(9600)\r\nend.\r\n");
    Project.CompilerFolder = Compiler();
    Project.SetFileName((Root / "p" / "p.qbpav").string());
    Project.SetDevice("ATmega328P");
    Project.SetClock(8000000);
    Project.InitSearchPaths();
    Project.AddFile((Root / "p" / "p.qbas").string(), false, 0, 0);
    Project.SetModified(false);
  }
  void TearDown() override {
    if (OuterCache.empty())
      ::unsetenv("XDG_CACHE_HOME");
    else
      ::setenv("XDG_CACHE_HOME", OuterCache.c_str(), 1);
  }
  static std::string Compiler() { return std::string(QB_COMPILER_DIR) + "/"; }
  // The texts of the children of a node ("" for the top).
  std::vector<std::string> Children(const QModelIndex& parent) {
    std::vector<std::string> out;
    for (int r = 0; r < Window->Model->rowCount(parent); ++r)
      out.push_back(Window->Model->NodeData(Window->Model->index(r, 0, parent))->Text);
    return out;
  }
  QModelIndex Child(const QModelIndex& parent, const std::string& text) {
    for (int r = 0; r < Window->Model->rowCount(parent); ++r)
      if (Window->Model->NodeData(Window->Model->index(r, 0, parent))->Text == text)
        return Window->Model->index(r, 0, parent);
    return {};
  }
  // The project built as the IDE builds it: qbavr with the build road's
  // arguments, in the project's folder.
  test::TToolRun Build() {
    std::vector<std::string> args = {Compiler() + "qbavr"};
    for (const std::string& a : BuildCommandLine(&Project, TBuildOptions{}, TBootChoice{}, false, false, false).Arguments)
      args.push_back(a);
    const fs::path here = fs::current_path();
    fs::current_path(Root / "p");
    test::TToolRun run = test::RunTool(args);
    fs::current_path(here);
    return run;
  }

  fs::path Root;
  std::string OuterCache;
  TIdeProject Project;
  TScriptedDialogs Dialogs;
  std::unique_ptr<TfrmLibraryManager> Window;
};

TEST_F(LibraryFirstUseTest, TheDevicesLibrariesAreListedWithTheirRoutinesAndATickIsLinked) {
  ASSERT_TRUE(Project.DeviceModelLoaded());
  ASSERT_TRUE(FindCompiledUnit(Compiler(), "ATmega328P", "__Lib_Uart1.qcl").empty()) << "a fresh cache";
  Window = std::make_unique<TfrmLibraryManager>(Compiler(), Dialogs);
  Window->SetProject(&Project);
  Window->FillLibraryTree(true);
  Window->resize(300, 500);
  Window->show();

  // The root of the installation holds the device's two libraries (never a
  // system library), each with the routines its source declares.
  EXPECT_EQ(Children({}), std::vector<std::string>{"Orvex"});
  const QModelIndex orvex = Child({}, "Orvex");
  EXPECT_EQ(Children(orvex), (std::vector<std::string>{"Twi", "Uart1"}));
  const QModelIndex uart = Child(orvex, "Uart1");
  std::vector<std::string> routines = Children(uart);
  std::sort(routines.begin(), routines.end());
  EXPECT_EQ(routines, (std::vector<std::string>{"UART1_Init", "UART1_Init_Advanced"}));
  EXPECT_EQ(Children(Child(orvex, "Twi")), std::vector<std::string>{"TWI_Init"});
  EXPECT_TRUE(Window->Catalog().Problems().empty()) << Window->Catalog().Problems().front();
  // The libraries were compiled into the user's cache, the source stays in
  // the installation.
  const std::string compiled = FindCompiledUnit(Compiler(), "ATmega328P", "__Lib_Uart1.qcl");
  EXPECT_EQ(compiled.rfind((Root / "cache").string(), 0), 0u) << compiled;
  EXPECT_EQ(Window->Model->NodeData(uart)->FileName, Compiler() + "Uses/LTE64KW/__Lib_Uart1.qbas");

  // Without the tick the program's call names an undeclared routine.
  test::TToolRun before = Build();
  EXPECT_NE(before.Output.find("Identifier \"UART1_Init\" was not declared"), std::string::npos) << before.Output;

  // The user ticks Uart1 with the mouse.
  Window->VirtualStringTree1->scrollTo(uart);
  QStyleOptionViewItem opt;
  opt.initFrom(Window->VirtualStringTree1);
  opt.rect = Window->VirtualStringTree1->visualRect(uart);
  opt.features = QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = Window->VirtualStringTree1->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt,
                                                                         Window->VirtualStringTree1);
  QTest::mouseClick(Window->VirtualStringTree1->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_EQ(Window->Model->data(uart, Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(Project.Useses, std::vector<std::string>{"Uart1"});
  EXPECT_TRUE(Project.Modified);

  // The build stores the ticks first; the library is linked: its stores to
  // UCSR0C and UCSR0B are in the program.
  Window->StoreCheckedLibraries(Project);
  ASSERT_EQ(Project.LibraryModules.size(), 1u);
  EXPECT_EQ(Project.LibraryModules[0].first, "__Lib_Uart1");
  test::TToolRun after = Build();
  ASSERT_EQ(after.Code, 0) << after.Output;
  const test::TToolRun dump = test::RunTool({"avr-objdump", "-m", "avr5", "-D", (Root / "p" / "p.hex").string()});
  ASSERT_EQ(dump.Code, 0) << dump.Output;
  EXPECT_NE(dump.Output.find("sts\t0x00C2"), std::string::npos) << dump.Output;
  EXPECT_NE(dump.Output.find("sts\t0x00C1"), std::string::npos) << dump.Output;
}

}  // namespace
}  // namespace test_library_first_use
}  // namespace qb::ide
