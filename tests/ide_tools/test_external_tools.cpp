// The external tools: the argument list a tool receives, the tool list file,
// the shortcut texts, and a real start of a recording program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <filesystem>
#include <fstream>

#include "ide/shell/build/external_tools.h"
#include "platform/ini.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_external_tools {
namespace {

namespace fs = std::filesystem;

TToolContext ProjectContext(const QString& projectFile) {
  TToolContext c;
  c.HasProject = true;
  c.ProjectFileName = projectFile;
  c.ListFileName = projectFile.left(projectFile.lastIndexOf('.')) + ".lst";
  c.ChipName = "ATMEGA328P";
  c.ClockHz = 8000000;
  return c;
}

TEST(ToolArguments, MacrosAreReplacedInsideTheArgumentsTheUserTyped) {
  TToolContext none;
  TToolContext project = ProjectContext("/home/u/blink/blink.qbpav");
  TToolContext rowFolder = ProjectContext("/home/u/%ROW/p.qbpav");
  rowFolder.HasEditor = true;
  rowFolder.Row = 12;
  TToolContext odd = ProjectContext("/home/u/my \"odd\" dir/p.qbpav");
  TToolContext editor = project;
  editor.HasEditor = true;
  editor.UnitFileName = "/home/u/blink/blink.qbas";
  editor.Row = 7;
  editor.Column = 3;
  editor.WordAtCursor = "PORTB";
  struct TCase {
    const char* Parameters;
    const TToolContext* Context;
    QStringList Expected;
  } cases[] = {
      // The same macro twice gives the value twice, as two arguments.
      {"%HEX_FILE_NAME %HEX_FILE_NAME", &project, {"/home/u/blink/blink.hex", "/home/u/blink/blink.hex"}},
      // No project, no page: the clock is 0, editor macros stay as typed.
      {"-c %CLOCK -r %ROW -f %PROJECT_FILE_NAME.", &none, {"-c", "0", "-r", "%ROW", "-f", "."}},
      // A value is never scanned again: the folder "%ROW" stays.
      {"%PROJECT_FILE_NAME:%ROW", &rowFolder, {"/home/u/%ROW/p.qbpav:12"}},
      // Blanks and quotes of a value stay inside its one argument.
      {"-p %PROJECT_FILE_NAME -x", &odd, {"-p", "/home/u/my \"odd\" dir/p.qbpav", "-x"}},
      // What the user typed is split as typed; no shell reads it.
      {"a;rm -rf x", &none, {"a;rm", "-rf", "x"}},
      {"\"two words\" \"say \"\"hi\"\"\" %CHIP_NAME", &project, {"two words", "say \"hi\"", "ATMEGA328P"}},
      {"-mmcu=%CHIP_NAME -F%CLOCK %ASM_FILE_NAME %LIST_FILE_NAME", &project,
       {"-mmcu=ATMEGA328P", "-F8000000", "/home/u/blink/blink.asm", "/home/u/blink/blink.lst"}},
      {"%UNIT_FILE_NAME:%ROW:%COLUMN %WORD_AT_CURSOR", &editor, {"/home/u/blink/blink.qbas:7:3", "PORTB"}},
      {"", &project, {}},
  };
  for (const TCase& c : cases) {
    TTool tool;
    tool.Parameters = c.Parameters;
    EXPECT_EQ(ToolArguments(tool, *c.Context), c.Expected) << c.Parameters;
  }
}

TEST(ToolArguments, TheDeviceNameIsPassedUnchanged) {
  for (const char* device : {"ATMEGA328P", "AT90PWM3B", "ATTINY85", "ATXMEGA128A1U"}) {
    TToolContext c = ProjectContext("/p/x.qbpav");
    c.ChipName = device;
    EXPECT_EQ(ReplaceToolMacros("%CHIP_NAME", c), device);
  }
}

TEST(ToolList, CountIsCappedAndSavingWritesAllTen) {
  TToolList tools;
  tools[5].Name = "kept";
  platform::TIniFile ini;
  std::string text = "[Tools]\r\nCount=3\r\n";
  for (int i = 0; i < 12; ++i)
    text += "File" + std::to_string(i) + "=/bin/t" + std::to_string(i) + "\r\nName" + std::to_string(i) + "=T" +
            std::to_string(i) + "\r\nShortCut" + std::to_string(i) + "=16496\r\n";
  ini.LoadFromText(text);
  LoadToolList(ini, tools);
  EXPECT_EQ(tools[2].FileName, "/bin/t2");
  EXPECT_EQ(tools[2].ShortCut, 16496);  // Ctrl+F1
  EXPECT_EQ(tools[3].FileName, "");     // past Count: as it was
  EXPECT_EQ(tools[5].Name, "kept");

  ini.WriteInteger("Tools", "Count", 25);
  LoadToolList(ini, tools);
  EXPECT_EQ(tools[9].FileName, "/bin/t9");
  EXPECT_EQ(tools[9].Name, "T9");

  // Saving: Count 10 and every tool, over what the file held.
  tools[9].Name = "";
  platform::TIniFile out;
  out.LoadFromText("[Tools]\r\nCount=25\r\nName11=stale\r\n");
  SaveToolList(out, tools);
  EXPECT_EQ(out.ReadInteger("Tools", "Count", 0), 10);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(out.ValueExists("Tools", "Parameters" + std::to_string(i))) << i;
  EXPECT_EQ(out.ReadString("Tools", "Name11", ""), "stale");  // readers go by Count
  EXPECT_EQ(out.ReadString("Tools", "Name9", "x"), "");
}

// A tool's program and command line are the file system's bytes in the
// file: letters beyond ASCII, also beyond the 8-bit code page, come back.
TEST(ToolList, FileNamesBeyondAsciiRoundTrip) {
  const std::string program = "/opt/Tools \xC3\xA4\xC3\xB6\xC3\xBC/\xD0\xB6run";  // "äöü", Cyrillic "ж"
  const std::string parameters = "-f \"/home/u/Proj \xC3\xA4\xC3\xB6\xC3\xBC/%HEX_FILE_NAME\"";
  TToolList tools;
  tools[0].FileName = QString::fromUtf8(program.c_str());
  tools[0].Parameters = QString::fromUtf8(parameters.c_str());
  tools[0].Name = QString::fromUtf8("Br\xC3\xBC" "cke");  // a caption in the code page
  platform::TIniFile ini;
  SaveToolList(ini, tools);
  EXPECT_EQ(ini.ReadString("Tools", "File0", ""), program);
  EXPECT_EQ(ini.ReadString("Tools", "Parameters0", ""), parameters);
  EXPECT_EQ(ini.ReadString("Tools", "Name0", ""), "Br\xFC" "cke");
  TToolList back;
  LoadToolList(ini, back);
  EXPECT_EQ(back[0].FileName, tools[0].FileName);
  EXPECT_EQ(back[0].Parameters, tools[0].Parameters);
  EXPECT_EQ(back[0].Name, tools[0].Name);
}

TEST(ToolList, ABlankNameShowsTheToolsNumberFromZero) {
  TTool tool;
  tool.Name = "   ";
  EXPECT_EQ(ToolCaption(tool, 2), "Tool2");
  tool.Name = "Flash it";
  EXPECT_EQ(ToolCaption(tool, 2), "Flash it");
}

TEST(ToolShortcuts, TheListHas108EntriesAndTheirCodesRoundTrip) {
  const QStringList& texts = ToolShortcutTexts();
  ASSERT_EQ(texts.size(), 108);
  EXPECT_EQ(texts.front(), "Ctrl+A");
  EXPECT_EQ(texts[26], "Ctrl+Alt+A");
  EXPECT_EQ(texts[52], "F1");
  QStringList unique = texts;
  EXPECT_EQ(unique.removeDuplicates(), 0);
  for (const QString& t : texts) EXPECT_EQ(ShortCutToText(ShortCutFromText(t)), t);
  EXPECT_EQ(ShortCutFromText("Ctrl+Alt+A"), 0x4000 | 0x8000 | 'A');
  EXPECT_EQ(ShortCutFromText("Shift+F5"), 0x2000 | 0x74);
  EXPECT_EQ(ShortCutFromText("no key"), 0);
  EXPECT_EQ(ShortCutToText(0), "");
}

// Waits until the recording program has written its list.
QStringList RecordedArguments(const fs::path& file) {
  QDeadlineTimer deadline(60000);
  while (!fs::exists(file) && !deadline.hasExpired()) QThread::msleep(5);
  QFile in(QString::fromStdString(file.string()));
  if (!in.open(QIODevice::ReadOnly)) return {"<nothing recorded>"};
  QStringList lines = QString::fromUtf8(in.readAll()).split('\n');
  lines.removeLast();
  return lines;
}

TEST(ToolStart, TheProgramGetsTheArgumentListAndNoShellRuns) {
  const fs::path dir = test::ScratchFolder("tool");
  const fs::path victim = dir / "x";
  std::ofstream(victim) << "keep me";
  const fs::path record = dir / "args.txt";
  ::setenv("QB_RECORD_FILE", record.c_str(), 1);
  const QString project = QString::fromStdString((dir / "my \"odd\" dir;rm -rf x" / "p.qbpav").string());
  TTool tool;
  tool.FileName = QB_RECORD_ARGS;
  tool.Parameters = "a;rm -rf x %HEX_FILE_NAME $(touch y) `id`";
  QString error;
  ASSERT_TRUE(StartDetachedProgram(tool.FileName, ToolArguments(tool, ProjectContext(project)), error))
      << error.toStdString();
  const QString hex = project.left(project.lastIndexOf('.')) + ".hex";
  EXPECT_EQ(RecordedArguments(record), QStringList({"7", "a;rm", "-rf", "x", hex, "$(touch", "y)", "`id`"}));
  EXPECT_TRUE(fs::exists(victim));
  EXPECT_FALSE(fs::exists(dir / "y"));
  ::unsetenv("QB_RECORD_FILE");
}

TEST(ToolStart, AMissingProgramIsNamedInTheError) {
  QString error;
  EXPECT_FALSE(StartDetachedProgram("/no/such/tool", {}, error));
  EXPECT_TRUE(error.contains("/no/such/tool")) << error.toStdString();
  const fs::path dir = test::ScratchFolder("tool");
  std::ofstream(dir / "text.txt") << "not a program";
  EXPECT_FALSE(StartDetachedProgram(QString::fromStdString((dir / "text.txt").string()), {}, error));
  EXPECT_TRUE(error.contains("text.txt"));
}

}  // namespace
}  // namespace test_external_tools
}  // namespace qb::ide
