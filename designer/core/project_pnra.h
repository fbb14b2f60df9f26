// The designer project: an IDE project that also carries a TFT screen
// design (the board with its display and touch configuration, the names of
// the generated modules and the designer file), with the designer file's
// PROJECT_INFO block, the [PNRA] keys of the project file and the routines
// the IDE and the designer use around them.
//
// The designer file (".pnra", CR LF) holds the screens part written by the
// designer workspace, one empty line and the PROJECT_INFO block (format
// version 7) with the board's settings and code blocks.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "designer/core/board.h"
#include "designer/core/patterns.h"
#include "ide/projects/project.h"

namespace qb::designer {

// The kinds of generated module whose texts a project keeps, in this order.
enum TModuleTextKind : uint8_t {
  mtMain,
  mtDriver,
  mtEvents,
  mtObjects,
  mtResources,
  mtResourceHeader,
  mtTypes,
  mtCount
};

// The format version of the PROJECT_INFO block this designer writes.
inline constexpr int kPNRAFileVersion = 7;

class TProjectPNRA : public ide::TIdeProject, public TObject {
 public:
  TProjectPNRA();
  ~TProjectPNRA() override;

  // --- the virtual operations of the project -----------------------------------
  // The inherited operation, then the designer file name, the base name and
  // the generated modules' names from the folder and base name of the
  // project file. The designer file does not join the designer-file list
  // here (AddDesignerProjectFiles puts it there).
  void SetFileName(std::string_view name) override;
  // The project file only; the designer file is read later by
  // ReadPNRAProjectInfo.
  bool LoadFromFile(std::string_view name) override;
  // The project file with the [PNRA] module keys, then the designer text
  // with a fresh PROJECT_INFO block to the first designer file. False (and
  // DesignerError() says why) when the project file cannot be written, the
  // project names no designer file or the designer file cannot be written.
  bool SaveToFile(std::string_view name) override;
  // The inherited copy.
  std::unique_ptr<TProject> CopyTo(std::string_view newName, std::string_view compilerFolder) override;

  // Why the last SaveToFile failed (empty after a save that succeeded).
  const std::string& DesignerError() const { return FDesignerError; }
  // After a SaveToFile that wrote the project file but left the designer
  // file alone because it could not be read when the project was loaded:
  // what to tell the user (empty otherwise).
  const std::string& DesignerNotSaved() const { return FDesignerNotSaved; }

  TBoard* Board() const { return FBoard.get(); }
  // Puts another board in place and hands the one it replaces back to the
  // caller.
  std::unique_ptr<TBoard> SetBoard(std::unique_ptr<TBoard> board);
  // Writes the designer file alone: the design as the designer text holds
  // it, with its PROJECT_INFO block built anew (the project file is left as
  // it is). False, with DesignerError, when it cannot be written; false
  // without writing for a project that names no designer file or whose
  // designer file could not be read.
  bool SaveDesignerFile();
  // The design's own modified flag (the project file's flag is the IDE
  // project's Modified).
  // A design marked modified also has changes its designer file does not
  // hold yet (DesignUnsaved), until the file is written or read again; its
  // project is modified too, so that closing it asks first.
  void SetDesignModified(bool value) {
    DesignModified = value;
    if (value) {
      DesignUnsaved = true;
      SetModified(true);
      if (OnDesignChanged) OnDesignChanged();
    }
  }
  // Told at every change of the design, as it happens: the commands that
  // save it are offered at once.
  std::function<void()> OnDesignChanged;
  // True when the board's external memory does not keep resources as code.
  bool UseBinaryResources() const { return FBoard && !FBoard->ExtMem.ResourcesAsCode; }

  // --- the PROJECT_INFO block ---------------------------------------------------------
  // Replaces the block of the designer text (and the one empty line before
  // it) by a block built from the project and its board. Nothing without a
  // list.
  void BuildProjectInfo(TStringList* designerText);
  // The three groups of code blocks of the block; each does nothing without
  // a list.
  void WriteInitMcuBlock(TStringList* lines);
  void WriteTFTRoutines(TStringList* lines);
  void WriteExtMemBlocks(TStringList* lines);

  bool BoardWizardRunning = false;
  // (The "new project" flag is the IDE project's NewProject, true here after
  // construction.)
  std::string Compiler;
  bool TouchPanelEnabled = true;
  bool OnePixelSpaceWidth = false;
  std::string DesignerFolder;
  std::string DesignerFileName;
  std::string BaseName;
  // The latest text of each generated module's editor; the resource-header
  // and types texts are never made.
  std::array<std::unique_ptr<TStringList>, mtCount> ModuleTexts;
  TStringList DesignerText;
  // Full names of the generated modules (main, driver, objects, events,
  // resources, resource header, types); the resource-header name stays
  // empty.
  std::string MainFileName, DriverFileName, ObjectsFileName, EventsFileName, ResourcesFileName,
      ResourceHeaderFileName, TypesFileName;
  bool ExternalResources = false;
  // DesignModified: the generated modules lag behind the design (the code
  // view regenerates them and clears it). DesignUnsaved: the designer file
  // lags behind the design.
  bool DesignModified = false;
  bool DesignUnsaved = false;
  // Why the designer file could not be read, whole, when the design was
  // last loaded (empty when it was). Such a file is never written over:
  // SaveToFile writes the project file only and says so.
  std::string DesignerLoadError;
  bool Loading = false;
  // Made by the New Project Wizard and not yet active: its first screen and
  // generation follow when it becomes the active project. Whether its main
  // module was on the disk before (an existing project replaced): that
  // file is the user's.
  bool AwaitsFirstDesign = false;
  bool MainModuleExistedBefore = false;
  // What the designer keeps of this design while another project has the
  // designer (the screens' undo steps); it goes with the project.
  std::shared_ptr<void> KeptDesignerState;

 private:
  bool SaveProjectAndDesign(std::string_view name);
  // Whether this project's board has an FT8xx display controller.
  bool BoardIsFT8xx() const;

  std::unique_ptr<TBoard> FBoard;
  std::string FDesignerError;
  std::string FDesignerNotSaved;
};

// --- the designer file -------------------------------------------------------------------

// The most read of a designer file, a screen file or a module: far more
// than any design or generated code holds.
inline constexpr uint64_t kMaxDesignerFileBytes = uint64_t(128) << 20;

// The lines of a text file as the designer keeps them (split at CR LF, CR
// or LF; a final line end adds no empty line). False when the file cannot
// be read: missing, not a regular file (a FIFO, a device, a folder, a
// socket), larger than `maxBytes` or unreadable; `error` (when given) then
// says so, naming the file.
bool LoadTextLines(const std::string& fileName, TStringList& lines, std::string* error = nullptr,
                   uint64_t maxBytes = kMaxDesignerFileBytes);
// The lines joined with CR LF, each line ended by one. False when the file
// cannot be written (the old file then stays as it was).
bool SaveTextLines(const std::string& fileName, const TStringList& lines);

// True for a board name that can name a board file in the board folders:
// not empty of meaning for a file name (no "/", "\", "..", control
// character or any of < > : " | ? *).
bool IsSafeBoardName(std::string_view name);

// Loads the designer file into the project's designer text and reads the
// PROJECT_INFO block into the project and its board. Throws EDesignerError
// naming the file and the cause when it cannot be read, is empty, has no
// PROJECT_INFO block or one without its end (a file cut off), when BOARD is
// not a name a board file can have, or when DIMENSIONS is not a size; the
// project and its board are then unchanged.
void ReadPNRAProjectInfo(TProjectPNRA& project, const std::string& designerFileName);
// The VERSION value of a designer file. Throws EDesignerError naming the
// file when it cannot be read, has no PROJECT_INFO block or no numeric
// VERSION.
int ReadPNRAFileVersion(const std::string& designerFileName);

// The module a file is, by the [PNRA] entries of the project's file: the
// first entry whose value equals the file's name without folder (compared
// without regard to case) gives its key as TEditorType; an entry whose key
// names no TEditorType (the "File" entry) gives -1; no match or an empty
// name gives _etAny.
int GetEditorTypeOfFile(const ide::TIdeProject& project, std::string_view fileName);
// The designer file a project file names in [PNRA] "File", made absolute
// against the project file's folder when relative; empty when none.
std::string GetProjectPNRAFile(std::string_view projectFileName);
// The compiler project file of a designer file: Base.qbpav beside it, else
// Base.qbpav in "Base_Code/<product title>/" beside it (the title of the
// compiler product the designer works for); empty when neither exists.
std::string FindCompilerProjectFile(std::string_view designerFileName, std::string_view productTitle);

// What AddDesignerProjectFiles does with each file; by default the project
// takes the file (TIdeProject::AddFile, marked new) and no editor page is
// made.
struct TDesignerFileSink {
  std::function<void(const std::string& fileName, TEditorType type)> AddFileToProject;
  std::function<void(const std::string& fileName, TEditorType type)> CreateEditorPage;
};
// Adds the generated modules and the designer file to a project whose
// source list is empty: main, events, driver, resources, types (FT8xx
// boards only), objects, then the designer file; with openEditors each
// module gets an editor page right after it is added.
void AddDesignerProjectFiles(TProjectPNRA& project, bool openEditors, const TDesignerFileSink& sink = {});
// Lists in a designer project each generated module its source list lacks
// (a list written before the modules were there, or edited by hand), in
// the order above, after the files it holds; returns the modules listed
// now.
std::vector<std::string> ListMissingDesignerModules(TProjectPNRA& project);

// The touch controller an FT8xx display implies ("FT80x" or "FT81x"); for
// any other display the touch controller given.
std::string TouchControllerForDisplay(std::string_view controller, std::string_view touchController);
// The board names of both board folders, without the two controller
// definition files.
TStringList GetBoardDefinitionNames();
// Whether a file (an editor's file) is a source of the active designer
// project; false without a name or an active project.
bool EditorFileInProject(std::string_view editorFileName);

// Copies a file into a folder (made when missing) under its own name. False
// when the folder cannot be made or already holds a file of that name, and
// when the copy fails (the source cannot be read, the target not written
// whole: nothing is left under the target's name).
bool CopyFileToFolder(std::string_view fileName, std::string_view folder);
// The same for a file named relative to baseFolder (resolved without
// changing the process's current folder).
bool CopyRelativeFileToFolder(std::string_view baseFolder, std::string_view fileName, std::string_view folder);
// The local date and time as "yyyymmddhhnnss".
std::string TimeStampText();

}  // namespace qb::designer
