// The build road with a fake compiler: it prints given records in given
// pieces; the rows, kinds, colours, the ".log" and the result are checked.
#include <QTableView>
#include <algorithm>

#include "platform/qt/colors.h"
#include "platform/user_folders.h"
#include "road_fixture.h"

namespace qb::test {
namespace test_build_road {
namespace {

using namespace qb::ide;

TEST(BuildRoad, FakeCompilerOutputBecomesRowsAndLog) {
  TRoadFixture f;
  WriteScript(f.Script, {"132\t45\xFF\r\n301\t12/", "5\tdemo.qbas\tUnknown identifier\xFF\r\n",
                         Msg("1001\t3\tdemo.qbas\tWarning: variable not used"), Msg("102\t0\t \tstopped early"),
                         Msg("300\t\t7\tdemo.qbas\tshifted"), Msg("139\t0\t \tBuild done"), "140\t0\t \tlast words"});
  // While the build runs (its event loop turns), a second build is refused.
  int nested = -1;
  f.Status.OnOpenMessage = [&](const TIdeMessage& m) {
    nested = f.Road->Build(false, false, true, false);
    f.Opens.push_back(m.Line);
    f.Opens.push_back(m.Column);
  };
  const int result = f.Road->Build(false, false, true, false);
  EXPECT_EQ(result, 2);  // two errors; 102 is not counted
  EXPECT_EQ(nested, 1);
  EXPECT_FALSE(f.Road->Building());
  EXPECT_TRUE(f.Road->Built());

  // The child ran from the IDE folder with the argument list.
  ASSERT_TRUE(fs::exists(f.Record));
  std::vector<std::string> record = Lines(ReadAll(f.Record));
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(fs::path(record[0]), fs::canonical(platform::IdeFolder()));
  EXPECT_EQ(std::vector<std::string>(record.begin() + 1, record.end()), f.Road->LastCommandLine().Arguments);

  struct Row {
    int32_t Code, Line, Column;
    uint8_t Kind;
    std::string File, Text;
    platform::TColor Colour;
  };
  const std::vector<Row> rows = {
      {1, 0, 0, imkOther, " ", f.Road->LastCommandLine().Text, platform::clWindowText},
      {132, 45, 0, imkDiagnostics, "", "", platform::clTeal},
      {301, 12, 5, imkError, "demo.qbas", "Unknown identifier", platform::clRed},
      {1501, 3, 0, imkWarning, "demo.qbas", "Warning: variable not used", platform::clPurple},
      {102, 0, 0, imkError, " ", "stopped early", platform::clRed},
      {300, 7, 0, imkError, "demo.qbas", "shifted", platform::clRed},
      {139, 0, 0, imkDiagnostics, " ", "Build done", platform::clTeal},
      {140, 0, 0, imkDiagnostics, " ", "last words", platform::clTeal},
      {102, 0, 0, imkError, "demo.qbpav", "Finished (with errors): ", platform::clRed},
  };
  ASSERT_EQ(f.List().RowCount(), int(rows.size()));
  QAbstractItemModel* model = f.Status.MessagesList()->model();
  for (int i = 0; i < int(rows.size()); ++i) {
    const TIdeMessage& m = f.List().Row(i);
    EXPECT_EQ(m.Code, rows[i].Code) << i;
    EXPECT_EQ(m.Line, rows[i].Line) << i;
    EXPECT_EQ(m.Column, rows[i].Column) << i;
    EXPECT_EQ(int(m.Kind), int(rows[i].Kind)) << i;
    EXPECT_EQ(m.FileName, rows[i].File) << i;
    if (i == 8) EXPECT_EQ(m.Text.rfind(rows[i].Text, 0), 0u) << m.Text;
    else EXPECT_EQ(m.Text, rows[i].Text) << i;
    const QColor colour = model->index(i, 0).data(Qt::ForegroundRole).value<QBrush>().color();
    EXPECT_EQ(colour, platform::ColorToQColor(rows[i].Colour)) << i;
  }
  EXPECT_EQ(model->index(2, 0).data().toString(), "12");
  EXPECT_EQ(model->index(2, 1).data().toString(), "301");
  EXPECT_EQ(model->index(2, 2).data().toString(), "Unknown identifier");
  EXPECT_EQ(model->index(2, 3).data().toString(), "demo.qbas");

  // The log holds the recorded lines with CR LF.
  const std::string log = ReadAll(f.S.P.LogFile);
  const std::string closing = f.List().Row(8).Text;
  EXPECT_EQ(log, "0\t1\t" + f.Road->LastCommandLine().Text + "\t \r\n" +
                     "diagnostics: 45\t132\t\t\r\n"
                     "error: 12\t301\tUnknown identifier\tdemo.qbas\r\n"
                     "warning: 3\t1501\tWarning: variable not used\tdemo.qbas\r\n"
                     "error: 0\t102\tstopped early\t \r\n"
                     "error: 7\t300\tshifted\tdemo.qbas\r\n"
                     "diagnostics: 0\t139\tBuild done\t \r\n"
                     "diagnostics: 0\t140\tlast words\t \r\n"
                     "error: 0\t102\t" + closing + "\tdemo.qbpav\r\n");
  // The first error is opened; a failed build leaves the output list alone.
  EXPECT_EQ(f.Opens, (std::vector<int>{12, 5}));
  EXPECT_EQ(f.Status.MessagesList()->currentIndex().row(), 2);
  EXPECT_TRUE(f.S.P.OutputFiles.empty());
}

// A project in a folder whose name holds letters beyond ASCII and a blank:
// the child gets every file name as the file system's bytes, as qbavr must
// find them again.
TEST(BuildRoad, FileNamesReachTheChildAsTheirBytes) {
  TRoadFixture f("ATMEGA328P", {{"main \xC3\xA4\xC3\xB6\xC3\xBC.qbas", "x"}, {"second.qbas", "y"}},
                 "Proj \xC3\xA4\xC3\xB6\xC3\xBC");
  // A warning naming the file, with an identifier in the code page.
  WriteScript(f.Script, {Msg("1001\t3\tmain \xC3\xA4\xC3\xB6\xC3\xBC.qbas\tVariable \"\xE9t\xE9\" not used"),
                         Msg("139\t0\t \tok")});
  EXPECT_EQ(f.Road->Build(false, false, true, false), 0);
  QAbstractItemModel* model = f.Status.MessagesList()->model();
  EXPECT_EQ(model->index(1, 3).data().toString(), QString::fromUtf8("main \xC3\xA4\xC3\xB6\xC3\xBC.qbas"));
  EXPECT_EQ(model->index(1, 2).data().toString(), QString::fromUtf8("Variable \"\xC3\xA9t\xC3\xA9\" not used"));
  ASSERT_TRUE(fs::exists(f.Record));
  const std::vector<std::string> record = Lines(ReadAll(f.Record));
  ASSERT_FALSE(record.empty());
  const std::vector<std::string> args(record.begin() + 1, record.end());
  EXPECT_EQ(args, f.Road->LastCommandLine().Arguments);
  const std::string folder = f.S.Root.string();
  ASSERT_NE(folder.find("/Proj \xC3\xA4\xC3\xB6\xC3\xBC"), std::string::npos);
  struct Row {
    const char* What;
    std::string Argument;
  };
  const Row rows[] = {
      {"project file", "-N" + folder + "/demo.qbpav"},
      {"project folder as a search path", "-SP" + folder + "/"},
      {"main source", "main \xC3\xA4\xC3\xB6\xC3\xBC.qbas"},
      {"second source", "second.qbas"},
  };
  for (const Row& row : rows)
    EXPECT_NE(std::find(args.begin(), args.end(), row.Argument), args.end()) << row.What << ": " << row.Argument;
}

// Names the file system holds but that do not read as UTF-8 (written in
// another code page): the project's folder, its main source, the IDE
// folder and the compiler's own path. The child gets each as the very
// bytes: in its arguments, as its current folder and as its program (it
// runs). Checked by what the child received, not by the log.
TEST(BuildRoad, NamesThatAreNotUtf8ReachTheChildAsTheirBytes) {
  struct Row {
    const char* What;
    std::string Folder, Main;
  };
  const Row rows[] = {
      {"folder", "pr\xE9", "sum.qbas"},
      {"main source", "plain", "s\xE9\xFF.qbas"},
      {"both", "d\xE9j\xE0 \x80", "r\xE9sum\xE9.qbas"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    TRoadFixture f("ATMEGA328P", {{row.Main, "x"}}, row.Folder);
    // The compiler in an IDE folder named the same way.
    const fs::path ide = f.S.Root / ("ide " + row.Folder);
    fs::create_directories(ide);
    fs::copy_file(QB_FAKE_TOOL, ide / "qbavr");
    f.Road->SetIdeFolder(ide.string() + "/");
    f.Road->SetCompilerPath((ide / "qbavr").string());
    WriteScript(f.Script, {Msg("139\t0\t \tok")});
    EXPECT_EQ(f.Road->Build(false, false, true, false), 0);
    ASSERT_TRUE(fs::exists(f.Record));
    const std::vector<std::string> record = Lines(ReadAll(f.Record));
    ASSERT_GE(record.size(), 2u);
    EXPECT_EQ(record[0], ide.string());  // its current folder
    const std::vector<std::string> args(record.begin() + 1, record.end());
    EXPECT_EQ(args, f.Road->LastCommandLine().Arguments);
    const std::string folder = f.S.Root.string();
    for (const std::string& wanted : {"-N" + folder + "/demo.qbpav", "-SP" + folder + "/", row.Main})
      EXPECT_NE(std::find(args.begin(), args.end(), wanted), args.end()) << wanted;
  }
}

TEST(BuildRoad, SuccessNeedsMessage139) {
  TRoadFixture f;
  // No 139 and no error: a failed build all the same.
  WriteScript(f.Script, {Msg("132\t100"), Msg("140\t0\t \tsize")});
  EXPECT_NE(f.Road->Build(false, false, true, false), 0);
  EXPECT_EQ(f.Last().Code, 102);
  EXPECT_EQ(f.Last().Text.rfind("Finished (with errors): ", 0), 0u);
  EXPECT_TRUE(f.S.P.OutputFiles.empty());

  WriteScript(f.Script, {Msg("139\t0\t \tok")});
  f.S.P.OutputFiles.push_back(f.S.Root.string() + "/old.asm");
  EXPECT_EQ(f.Road->Build(false, false, true, false), 0);
  EXPECT_EQ(f.Last().Code, 103);
  EXPECT_EQ(f.Last().Text.rfind("Finished successfully: ", 0), 0u);
  EXPECT_EQ(f.List().RowCount(), 3);  // cleared at the start: command line, 139, 103
  const std::string dir = f.S.Root.string() + "/";
  EXPECT_EQ(f.S.P.OutputFiles, (std::vector<std::string>{dir + "old.asm", dir + "demo.hex", dir + "demo.asm",
                                                          dir + "demo.lst", dir + "demo.log"}));
  // Without "Generate ASM file" every ".asm" name leaves the project.
  f.Options.GenerateAsm = false;
  EXPECT_EQ(f.Road->Build(false, false, true, false), 0);
  EXPECT_EQ(f.S.P.OutputFiles, (std::vector<std::string>{dir + "demo.hex", dir + "demo.lst", dir + "demo.log"}));
  EXPECT_NE(f.Road->LastCommandLine().Text.find(" -O01111103 "), std::string::npos);
  // Without clearing, the rows accumulate and the log holds this build only.
  EXPECT_EQ(f.Road->Build(false, false, false, false), 0);
  EXPECT_EQ(f.List().RowCount(), 6);
  EXPECT_EQ(Lines(ReadAll(f.S.P.LogFile)).size(), 3u);
}

TEST(BuildRoad, NothingRunsWhenSavingFailsOrTheCompilerIsMissing) {
  TRoadFixture f;
  WriteScript(f.Script, {Msg("139\t0\t \tok")});
  f.SaveResult = 1;
  EXPECT_NE(f.Road->Build(false, false, true, false), 0);
  EXPECT_EQ(f.SaveCalls, 1);
  EXPECT_FALSE(fs::exists(f.Record));
  EXPECT_EQ(f.List().RowCount(), 0);
  EXPECT_FALSE(f.Road->Building());

  f.SaveResult = 0;
  const std::string missing = (f.S.Root / "no-compiler" / "qbavr").string();
  f.Road->SetCompilerPath(missing);
  EXPECT_NE(f.Road->Build(false, false, true, false), 0);
  ASSERT_GE(f.List().RowCount(), 3);
  const TIdeMessage& error = f.List().Row(1);
  EXPECT_EQ(int(error.Kind), int(imkError));
  EXPECT_NE(error.Text.find(missing), std::string::npos) << error.Text;
  EXPECT_EQ(f.Last().Code, 102);
  EXPECT_FALSE(f.Road->Built());
  EXPECT_TRUE(f.S.P.OutputFiles.empty());
}

}  // namespace
}  // namespace test_build_road
}  // namespace qb::test
