// The routines around the designer project: module names, which module a
// file is, the compiler project of a designer file, the files a new
// project gets, board names and the copies of the import.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>

#include "designer/core/board_defs.h"
#include "ide/common/ide_utils.h"
#include "tests/designer_project/project_fixture.h"

namespace qb::designer::test {
namespace test_project_routines {
namespace {

namespace fs = std::filesystem;

// Each module name keeps the folder and base name of the project file and replaces its extension
// by a suffix, so /p/Demo.qbpav gives /p/Demo_main.qbas. The test makes no /p folder: the names
// rest on the text of the path alone.
TEST(DesignerProjectRoutines, SetFileNameNamesTheModules) {
  TProjectPNRA project;
  project.SetFileName("/p/Demo.qbpav");
  EXPECT_EQ(project.DesignerFileName, "/p/Demo.pnra");
  EXPECT_EQ(project.BaseName, "Demo");
  EXPECT_EQ(project.MainFileName, "/p/Demo_main.qbas");
  EXPECT_EQ(project.DriverFileName, "/p/Demo_driver.qbas");
  EXPECT_EQ(project.EventsFileName, "/p/Demo_events_code.qbas");
  EXPECT_EQ(project.ObjectsFileName, "/p/Demo_objects.qbas");
  EXPECT_EQ(project.TypesFileName, "/p/Demo_types.qbas");
  EXPECT_EQ(project.ResourcesFileName, "/p/Demo_resources.qbas");
  // SetFileName leaves this name empty, unlike the six module names above.
  EXPECT_TRUE(project.ResourceHeaderFileName.empty());
  EXPECT_EQ(project.DesignerFiles.Count(), 0);
  EXPECT_EQ(project.FileName, "/p/Demo.qbpav");  // the inherited part ran
  // Construction defaults.
  EXPECT_TRUE(project.NewProject);
  EXPECT_TRUE(project.TouchPanelEnabled);
  EXPECT_FALSE(project.Loading || project.ExternalResources || project.DesignModified || project.BoardWizardRunning);
  // ModuleTexts is indexed by module type, and after construction not each slot holds an object.
  // Code that goes through the array has to expect null, as in the types slot below.
  EXPECT_NE(project.ModuleTexts[mtEvents], nullptr);
  EXPECT_EQ(project.ModuleTexts[mtTypes], nullptr);
}

// The type comes from the key of the [PNRA] entry whose value matches the file's name, compared
// without folder and case. There are three outcomes: a module key gives its type, another key
// gives -1, and a name that is not listed gives _etAny. DEMO_MAIN.QBAS matches the value
// Demo_main.qbas and so gives _etMain.
TEST(DesignerProjectRoutines, EditorTypeOfFileFollowsThePnraSection) {
  const fs::path folder = qb::test::ScratchFolder("etype");
  WriteAll(folder / "Demo.qbpav", CrLf({"[DEVICE]", "Name=ATMEGA2560", "[PNRA]", "File=Demo.pnra",
                                        "_etMain=Demo_main.qbas", "_etEvents=Demo_events_code.qbas",
                                        "_etTypes=Demo_types.qbas", "Other=Notes.txt"}));
  ide::TIdeProject project;
  // The section exists only on disk, so the project has to know its file before a type can be
  // looked up.
  project.SetFileName((folder / "Demo.qbpav").string());
  // The expected type is held as int so that -1 can stand beside the enumerators.
  const std::pair<std::string, int> cases[] = {
      {"/elsewhere/Demo_events_code.qbas", _etEvents},  // any folder
      {"DEMO_MAIN.QBAS", _etMain},                      // any case
      {"sub\\Demo_types.qbas", _etTypes},
      {"Demo.pnra", -1},  // the "File" entry names no module
      {"Notes.txt", -1},
      {"Unknown.qbas", _etAny},
      {"", _etAny},
  };
  for (const auto& [file, type] : cases) EXPECT_EQ(GetEditorTypeOfFile(project, file), type) << file;
}

// The search has two places and an order. The files are made in reverse of that order: the one in
// the code folder first, so that the one beside the designer file must later win over a file that
// already exists.
TEST(DesignerProjectRoutines, CompilerProjectFileBesideFirstThenInTheCodeFolder) {
  const fs::path folder = qb::test::ScratchFolder("findproj");
  // The product folder is spelled out here while the calls pass GetProductTitle(), so the test
  // holds only as long as both texts are equal.
  const fs::path inCode = folder / "Demo_Code" / "quorBasic Tavik for AVR" / "Demo.qbpav";
  const std::string designer = (folder / "Demo.pnra").string();
  // Neither file exists yet, and the answer is an empty name, not a proposed path.
  EXPECT_EQ(FindCompilerProjectFile(designer, qb::ide::GetProductTitle()), "");
  WriteAll(inCode, "[DEVICE]\r\n");
  EXPECT_EQ(FindCompilerProjectFile(designer, qb::ide::GetProductTitle()), inCode.string());
  // A designer name with "\" separators finds it as well.
  std::string windowsName = designer;
  // Every separator is turned, the leading one of the absolute path included, so converting only
  // the last part of the name would not be enough.
  std::replace(windowsName.begin(), windowsName.end(), '/', '\\');
  EXPECT_EQ(FindCompilerProjectFile(windowsName, qb::ide::GetProductTitle()), inCode.string());
  WriteAll(folder / "Demo.qbpav", "[DEVICE]\r\n");
  EXPECT_EQ(FindCompilerProjectFile(designer, qb::ide::GetProductTitle()), (folder / "Demo.qbpav").string());
}

// A relative "File" entry is resolved against the folder of the project file and an absolute one
// is returned as it stands. A project without the section and a project file that does not exist
// both give an empty name.
TEST(DesignerProjectRoutines, ProjectPnraFileResolvesWithoutChangingTheCurrentFolder) {
  const fs::path folder = qb::test::ScratchFolder("pnrafile");
  // The current folder belongs to the whole process. Changing it to resolve a name would shift the
  // relative paths of code that runs later, so it is compared at the end.
  const fs::path before = fs::current_path();
  WriteAll(folder / "A.qbpav", CrLf({"[PNRA]", "File=sub\\Design.pnra"}));
  WriteAll(folder / "B.qbpav", CrLf({"[PNRA]", "File=/abs/B.pnra"}));
  WriteAll(folder / "C.qbpav", CrLf({"[DEVICE]", "Name=X"}));
  EXPECT_EQ(GetProjectPNRAFile((folder / "A.qbpav").string()), (folder / "sub" / "Design.pnra").string());
  EXPECT_EQ(GetProjectPNRAFile((folder / "B.qbpav").string()), "/abs/B.pnra");
  EXPECT_EQ(GetProjectPNRAFile((folder / "C.qbpav").string()), "");
  EXPECT_EQ(GetProjectPNRAFile((folder / "Missing.qbpav").string()), "");
  EXPECT_EQ(fs::current_path(), before);
}

// The order of the calls is part of the contract: main, events, driver, resources, then types for
// an FT8xx board only, then objects, and the designer file last. FT813 thus gives six modules and
// ILI9341_8bit five.
TEST(DesignerProjectRoutines, AddDesignerProjectFilesInOrderOnlyToAnEmptyProject) {
  const fs::path folder = qb::test::ScratchFolder("addfiles");
  for (const bool ft8xx : {false, true}) {
    SCOPED_TRACE(ft8xx ? "FT8xx" : "other");
    TDemoProject demo(folder);
    // The controller has to be set before the call, which decides by it whether the types module
    // is listed.
    demo.project.Board()->Controller = ft8xx ? "FT813" : "ILI9341_8bit";
    std::vector<std::string> added, pages;
    TDesignerFileSink sink;
    // Only the bare name is recorded, so the lists compare without the scratch folder.
    sink.AddFileToProject = [&](const std::string& file, TEditorType) { added.push_back(fs::path(file).filename()); };
    sink.CreateEditorPage = [&](const std::string& file, TEditorType) { pages.push_back(fs::path(file).filename()); };
    AddDesignerProjectFiles(demo.project, true, sink);
    std::vector<std::string> modules = {"Demo_main.qbas", "Demo_events_code.qbas", "Demo_driver.qbas",
                                        "Demo_resources.qbas"};
    if (ft8xx) modules.push_back("Demo_types.qbas");
    modules.push_back("Demo_objects.qbas");
    std::vector<std::string> all = modules;
    all.push_back("Demo.pnra");
    EXPECT_EQ(added, all);
    EXPECT_EQ(pages, modules);  // the designer file gets no editor page
  }
  {
    // Without a sink the project takes the files itself.
    TDemoProject demo(folder);
    demo.project.Board()->Controller = "ILI9341_8bit";
    // Emptied first, so that the single entry expected below can only come from the call.
    demo.project.DesignerFiles.Clear();
    AddDesignerProjectFiles(demo.project, false);
    // The five modules go to Files and the designer file to its own list, which is why this count
    // is 5 and not 6.
    EXPECT_EQ(demo.project.Files.Count(), 5);
    EXPECT_EQ(demo.project.Files[0].Name, "Demo_main.qbas");
    ASSERT_EQ(demo.project.DesignerFiles.Count(), 1);
    EXPECT_EQ(demo.project.DesignerFiles[0].Name, "Demo.pnra");
    // A project that lists a source gets nothing more.
    int calls = 0;
    TDesignerFileSink sink;
    sink.AddFileToProject = [&](const std::string&, TEditorType) { ++calls; };
    AddDesignerProjectFiles(demo.project, true, sink);
    // The files taken above are what makes the project non-empty, so this part has to run after
    // that call.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(demo.project.Files.Count(), 5);
    // EditorFileInProject asks the project behind this global. demo ends with the block, so the
    // pointer must not outlast it; the check after the block relies on that.
    ActiveDesignerProject = &demo.project;
    EXPECT_TRUE(EditorFileInProject((folder / "Demo_events_code.qbas").string()));
    EXPECT_FALSE(EditorFileInProject((folder / "Other.qbas").string()));
    EXPECT_FALSE(EditorFileInProject(""));
  }
  EXPECT_FALSE(EditorFileInProject((folder / "Demo_main.qbas").string()));  // no active project
}

// Of all the files only A.XML is left, and its name loses the extension. The two controller files
// are dropped in any case and from both folders, notes.txt because of its extension.
TEST(DesignerProjectRoutines, BoardDefinitionNamesLeaveOutTheControllerFiles) {
  const fs::path shipped = qb::test::ScratchFolder("shipped");
  const fs::path user = qb::test::ScratchFolder("user");
  for (const char* name : {"A.XML", "Display_Controllers.xml", "TP_Controllers.XML", "notes.txt"})
    WriteAll(shipped / name, "<A/>");
  WriteAll(user / "display_controllers.XML", "<A/>");
  // A directory that carries the extension must not count as a board.
  fs::create_directories(shipped / "Folder.XML");
  TBoardDefsFolder& folders = BoardDefsFolder();
  folders.SetFolders(shipped.string(), user.string());
  EXPECT_EQ(GetBoardDefinitionNames(), TStringList{"A"});
  // BoardDefsFolder() hands out a shared object. Without this call later tests would go on reading
  // the scratch folders.
  folders.Clear();
}

// FT800, FT810 and FT812 give FT80x, and FT801, FT811 and FT813 give FT81x, whatever touch name is
// passed: FT812 with "FT81x" still gives FT80x. For other displays, the empty name included, the
// touch name comes back unchanged. The display name is compared without case.
TEST(DesignerProjectRoutines, TouchControllerForDisplay) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"FT800", "Default", "FT80x"}, {"FT810", "x", "FT80x"},    {"FT812", "FT81x", "FT80x"},
      {"ft801", "", "FT81x"},        {"FT811", "Default", "FT81x"}, {"FT813", "Default", "FT81x"},
      {"SSD1963", "TSC2006", "TSC2006"}, {"", "Default", "Default"}};
  for (const auto& [display, touch, expected] : cases)
    EXPECT_EQ(TouchControllerForDisplay(display, touch), expected) << display;
}

// The copies report failure by returning false, not by an exception, and a file that is already in
// the target folder counts as a failure.
TEST(DesignerProjectRoutines, CopiesIntoAFolderNeverOverwrite) {
  const fs::path folder = qb::test::ScratchFolder("copies");
  const fs::path before = fs::current_path();
  WriteAll(folder / "base" / "img" / "logo.bmp", "BMnew");
  // Relative to the base folder; the target folder is made.
  EXPECT_TRUE(CopyRelativeFileToFolder((folder / "base").string(), "img\\logo.bmp", (folder / "backup").string()));
  EXPECT_EQ(ReadAll(folder / "backup" / "logo.bmp"), "BMnew");
  // An existing target is left alone.
  WriteAll(folder / "base" / "img" / "logo.bmp", "BMchanged");
  EXPECT_FALSE(CopyFileToFolder((folder / "base" / "img" / "logo.bmp").string(), (folder / "backup").string()));
  // The source was changed before the second copy, so an overwrite would show here as BMchanged.
  EXPECT_EQ(ReadAll(folder / "backup" / "logo.bmp"), "BMnew");
  // A source that cannot be read is no copy, and leaves no file.
  EXPECT_FALSE(CopyFileToFolder((folder / "base" / "img" / "gone.bmp").string(), (folder / "backup").string()));
  // Creating the target before the source has been opened would leave an empty file here.
  EXPECT_FALSE(fs::exists(folder / "backup" / "gone.bmp"));
  // A folder that cannot be made.
  WriteAll(folder / "plain", "x");
  // "plain" is a regular file, so no folder can be made below it.
  EXPECT_FALSE(CopyFileToFolder((folder / "base" / "img" / "logo.bmp").string(), (folder / "plain" / "sub").string()));
  EXPECT_EQ(fs::current_path(), before);
}

// The stamp is turned back into a time and must lie between the two clock readings, so the test
// needs no fixed date.
TEST(DesignerProjectRoutines, TimeStampText) {
  // yyyymmddhhnnss of the local time, taken around the call.
  const std::time_t before = std::time(nullptr);
  const std::string stamp = TimeStampText();
  const std::time_t after = std::time(nullptr);
  // An assertion, because the substr and stoi calls below need all 14 digits.
  ASSERT_EQ(stamp.size(), 14u);
  std::tm parts{};
  // tm_year counts from 1900 and tm_mon from 0: "2031" becomes 131 and "03" becomes 2.
  parts.tm_year = std::stoi(stamp.substr(0, 4)) - 1900;
  parts.tm_mon = std::stoi(stamp.substr(4, 2)) - 1;
  parts.tm_mday = std::stoi(stamp.substr(6, 2));
  parts.tm_hour = std::stoi(stamp.substr(8, 2));
  parts.tm_min = std::stoi(stamp.substr(10, 2));
  parts.tm_sec = std::stoi(stamp.substr(12, 2));
  // -1 lets mktime find out itself whether daylight saving time applies. With 0 the result would
  // be off by the daylight saving shift while it is in force.
  parts.tm_isdst = -1;
  const std::time_t at = std::mktime(&parts);
  // One second of slack on either side, since the stamp and the readings hold whole seconds only.
  EXPECT_GE(at, before - 1);
  EXPECT_LE(at, after + 1);
}

}  // namespace
}  // namespace test_project_routines
}  // namespace qb::designer::test
