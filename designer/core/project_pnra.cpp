/*
 * Loads and saves a designer project as two files that must agree: the INI project file, whose
 * PNRA section names the generated modules, and the designer text, whose PROJECT_INFO block holds
 * the board, its options and its code blocks. Saving writes the project file first and then
 * rebuilds the block at the end of DesignerText. Reading checks the block before it changes the
 * project or its board, so keys and markers used by the writers must match those in
 * ReadPNRAProjectInfo. The free functions below find the two files from each other, list the
 * generated modules in a project and copy files. The board belongs to the project, and
 * ActiveDesignerProject is a shared pointer that the destructor clears.
 */
#include "designer/core/project_pnra.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "designer/core/board_defs.h"
#include "platform/ini.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::designer {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProjectInfoStart = "PROJECT_INFO_START";
constexpr std::string_view kProjectInfoEnd = "PROJECT_INFO_END";

// The end marker comes from EndMarkerOf, so a block is identified by its start marker alone; the
// readers rely on the same pairing when they pass an empty end marker to ExtractSection. Empty
// code still gives both marker lines.
void AppendBlock(TStringList& lines, std::string_view startMarker, const TStringList& code) {
  lines.emplace_back(startMarker);
  lines.insert(lines.end(), code.begin(), code.end());
  lines.push_back(EndMarkerOf(startMarker));
}

// The name=value pairs of the PROJECT_INFO block.
TStringList ProjectInfoPairs(const TStringList& text) {
  TStringList pairs;
  ExtractSection(pairs, text, kProjectInfoStart, "", false, true);
  return pairs;
}

// The whole line must equal the marker, in any case; a line that merely contains it does not
// count.
bool HasProjectInfo(const TStringList& text) {
  for (const auto& line : text)
    if (platform::AnsiSameText(line, kProjectInfoStart)) return true;
  return false;
}

}  // namespace

// ---- TProjectPNRA ------------------------------------------------------------------------

TProjectPNRA::TProjectPNRA() : FBoard(std::make_unique<TBoard>()) {
  NewProject = true;
  // One text list for each kind from mtMain to mtResources, both included, so code that indexes
  // this range finds a list and not null.
  for (int kind = mtMain; kind <= mtResources; ++kind) ModuleTexts[kind] = std::make_unique<TStringList>();
}

// EditorFileInProject follows ActiveDesignerProject, so the pointer must not outlive the project
// it names.
TProjectPNRA::~TProjectPNRA() {
  if (ActiveDesignerProject == this) ActiveDesignerProject = nullptr;
}

// The project takes ownership of the new board and hands the old one to the caller; ignoring the
// result destroys the old board, and references to it then dangle. A null board is accepted, which
// is why the block writers test FBoard.
std::unique_ptr<TBoard> TProjectPNRA::SetBoard(std::unique_ptr<TBoard> board) {
  std::unique_ptr<TBoard> old = std::move(FBoard);
  FBoard = std::move(board);
  return old;
}

// Relies on the order of the controller list: _ctFT800, _ctFT801, _ctFT810, _ctFT811, _ctFT812 and
// _ctFT813 stand side by side, with _ctSSD1963_8bit before and _ctTIVA after them. A value
// inserted between them would count as FT8xx too.
bool TProjectPNRA::BoardIsFT8xx() const {
  if (!FBoard) return false;
  const int type = FBoard->GetControllerType();
  return type >= _ctFT800 && type <= _ctFT813;
}

// Derives the names of the design and the modules from the project's name, so they share its
// folder and base name. For "/work/clock.qbpav" the designer file is "/work/clock.pnra", the main
// module "/work/clock_main.qbas" and the events module "/work/clock_events_code.qbas". A name
// assigned to one of these fields earlier is overwritten.
void TProjectPNRA::SetFileName(std::string_view name) {
  ide::TIdeProject::SetFileName(name);
  const std::string file = platform::NormalizePath(name);
  const std::string folder = platform::ExtractFilePath(file);
  DesignerFileName = platform::ChangeFileExt(file, ".pnra");
  BaseName = platform::ExtractFileBaseName(file);
  const std::string base = folder + BaseName;
  MainFileName = base + "_main.qbas";
  DriverFileName = base + "_driver.qbas";
  EventsFileName = base + "_events_code.qbas";
  ObjectsFileName = base + "_objects.qbas";
  TypesFileName = base + "_types.qbas";
  ResourcesFileName = base + "_resources.qbas";
}

bool TProjectPNRA::LoadFromFile(std::string_view name) { return ide::TIdeProject::LoadFromFile(name); }

std::unique_ptr<TProject> TProjectPNRA::CopyTo(std::string_view newName, std::string_view compilerFolder) {
  return ide::TIdeProject::CopyTo(newName, compilerFolder);
}

// An error already set by the inherited save is kept; the designer's own reason is copied only
// when LastError is empty.
bool TProjectPNRA::SaveToFile(std::string_view name) {
  const bool saved = SaveProjectAndDesign(name);
  // The reason goes where every caller of a save looks for it.
  if (!saved && LastError().empty()) SetLastError(FDesignerError);
  return saved;
}

// The order matters: the inherited save writes the project file, the module keys are added to it,
// and the design follows. A failure in a later step leaves the earlier files written. True does
// not by itself mean that the design was saved: when it was left alone on purpose,
// FDesignerNotSaved holds the reason.
bool TProjectPNRA::SaveProjectAndDesign(std::string_view name) {
  FDesignerError.clear();
  FDesignerNotSaved.clear();
  if (!ide::TIdeProject::SaveToFile(name)) {
    FDesignerError = LastError();
    return false;
  }
  // The module keys go into the file the inherited save wrote; the INI
  // engine keeps every other line as it is.
  const std::string file = platform::ExpandFileName(platform::NormalizePath(name));
  platform::TIniFile ini(file);
  // The keys are value names of TEditorType, because GetEditorTypeOfFile turns them back with
  // EnumValue. The values carry no folder, so they stay valid when the project folder moves.
  ini.WriteString("PNRA", "_etMain", platform::ExtractFileName(MainFileName));
  ini.WriteString("PNRA", "_etDriver", platform::ExtractFileName(DriverFileName));
  ini.WriteString("PNRA", "_etEvents", platform::ExtractFileName(EventsFileName));
  ini.WriteString("PNRA", "_etObjects", platform::ExtractFileName(ObjectsFileName));
  ini.WriteString("PNRA", "_etResources", platform::ExtractFileName(ResourcesFileName));
  if (BoardIsFT8xx()) ini.WriteString("PNRA", "_etTypes", platform::ExtractFileName(TypesFileName));
  // The result of UpdateFile is the one check on the key writes above.
  if (!ini.UpdateFile()) {
    FDesignerError = "Project file \"" + file + "\" cannot be written.";
    return false;
  }
  if (DesignerFiles.Count() == 0) {
    FDesignerError = "The designer project \"" + file + "\" names no designer file; the design was not saved.";
    return false;
  }
  // A designer file that could not be read holds more than the design
  // shown: it keeps its bytes until it is mended and read again.
  if (!DesignerLoadError.empty()) {
    // The project file has been written by now, so the save counts as done and the message tells
    // the user about the design.
    FDesignerNotSaved = "The designer file '" + DesignerFiles[0].FullName() +
                        "' could not be read when the project was opened and was left as it is.";
    return true;
  }
  return SaveDesignerFile();
}

// Brings the block in DesignerText up to date and writes the text to the first designer file. With
// no designer file, or after a failed load, it returns false with an empty FDesignerError, so a
// caller has to tell these cases apart itself. DesignUnsaved is cleared only after the write
// succeeded, so a failed write leaves the design marked as changed.
bool TProjectPNRA::SaveDesignerFile() {
  FDesignerError.clear();
  if (DesignerFiles.Count() == 0 || !DesignerLoadError.empty()) return false;
  const std::string designer = DesignerFiles[0].FullName();
  BuildProjectInfo(&DesignerText);
  if (!SaveTextLines(designer, DesignerText)) {
    FDesignerError = "Designer file \"" + designer + "\" cannot be written.";
    return false;
  }
  DesignUnsaved = false;
  return true;
}

// Unlike the two writers below, this one works without a board and then writes an empty block.
void TProjectPNRA::WriteInitMcuBlock(TStringList* lines) {
  if (lines == nullptr) return;
  lines->push_back("");
  AppendBlock(*lines, "INIT_MCU_CODE_START", FBoard ? FBoard->McuInit : TStringList());
}

void TProjectPNRA::WriteTFTRoutines(TStringList* lines) {
  if (lines == nullptr || !FBoard) return;
  lines->push_back("");
  lines->push_back("CUSTOM_TFT_ROUTINES = " + BoolToStr(FBoard->CustomTFTRoutines));
  AppendBlock(*lines, "AUXILIARY_CODE_START", FBoard->AdditionalCode);
  lines->push_back("");
  AppendBlock(*lines, "SET_INDEX_CODE_START", FBoard->SetIndex);
  lines->push_back("");
  AppendBlock(*lines, "WRITE_COMMAND_CODE_START", FBoard->WriteCommand);
  lines->push_back("");
  AppendBlock(*lines, "WRITE_DATA_CODE_START", FBoard->WriteData);
}

void TProjectPNRA::WriteExtMemBlocks(TStringList* lines) {
  if (lines == nullptr || !FBoard) return;
  const TExtMem& memory = FBoard->ExtMem;
  lines->push_back("");
  // ReadPNRAProjectInfo takes this name back into ExtMem.Name, so key and field must stay paired.
  lines->push_back("EXT_MEM_TYPE=" + memory.Name);
  AppendBlock(*lines, "EXT_MEM_DECL_CODE_START", memory.DeclarationCode);
  lines->push_back("");
  AppendBlock(*lines, "INIT_EXT_MEM_CODE_START", memory.InitialisationCode);
  lines->push_back("");
  AppendBlock(*lines, "GET_DATA_CODE_START", memory.ReadCode);
  lines->push_back("");
}

// Replaces the PROJECT_INFO block with one built from the present board and project, placed at the
// end of the text. Without a board the text stays as it is, old block included.
void TProjectPNRA::BuildProjectInfo(TStringList* designerText) {
  if (designerText == nullptr || !FBoard) return;
  // The old block goes with the empty line written before it, so that
  // saving again gives the same file.
  for (size_t i = 0; i < designerText->size(); ++i) {
    if (!platform::AnsiSameText((*designerText)[i], kProjectInfoStart)) continue;
    // The size is compared afterwards because RemoveSection may find nothing to remove; the empty
    // line must then stay.
    const size_t before = designerText->size();
    RemoveSection(*designerText, kProjectInfoStart, kProjectInfoEnd);
    // With the lines "A", "", start marker, contents and end marker, the marker is at i = 2. After
    // the removal the empty line at index 1 goes too and "A" remains; the new block then brings
    // its own empty line. Without this step each save would add one more. The test i > 0 covers a
    // block that opens the text.
    if (designerText->size() != before && i > 0 && (*designerText)[i - 1].empty())
      designerText->erase(designerText->begin() + static_cast<long>(i - 1));
    // The text has changed under the index, so the search ends with the first start marker found.
    break;
  }

  const TBoard& board = *FBoard;
  TStringList block;
  block.push_back("");
  block.emplace_back(kProjectInfoStart);
  block.push_back("VERSION       = " + std::to_string(kPNRAFileVersion));
  block.push_back("BOARD         = " + board.Name);
  block.push_back("COMPILER      = " + Compiler);
  block.push_back("CONTROLLER    = " + board.Controller);
  block.push_back("TPCONTROLLER  = " + board.TPController);
  // The reader compares with "Preset" and takes any other word as manual.
  block.push_back(std::string("CALIBRATION   = ") + (board.CalibrationPreset ? "Preset" : "Manual"));
  block.push_back("TP_ENABLED    = " + BoolToStr(TouchPanelEnabled));
  block.push_back("DIMENSIONS    = " + std::to_string(board.Width) + "x" + std::to_string(board.Height));
  if (board.DisplayConfig) board.DisplayConfig->WriteText(&block);
  if (board.TouchConfig) board.TouchConfig->WriteText(&block);
  WriteInitMcuBlock(&block);
  // The custom display routines belong to boards whose display the
  // generated driver drives itself.
  if (!BoardIsFT8xx()) WriteTFTRoutines(&block);
  WriteExtMemBlocks(&block);
  // The reader tests for CODE alone, so any other word, or a missing key, means binary resources.
  block.push_back(board.ExtMem.ResourcesAsCode ? "RSRC_FORMAT = CODE" : "RSRC_FORMAT   = BINARY");
  block.push_back("RSRC_JPEG2BMP = " + BoolToStr(board.ExtMem.JpegToBmp));
  block.push_back("RSRC_FILESYS  = " + BoolToStr(board.ExtMem.FileSystem));
  block.push_back("EXT_RSRC      = " + BoolToStr(ExternalResources));
  block.push_back("ONE_PIXEL_SPACE_WIDTH    = " + BoolToStr(OnePixelSpaceWidth));
  block.emplace_back(kProjectInfoEnd);
  designerText->insert(designerText->end(), block.begin(), block.end());
}

// ---- the designer file -------------------------------------------------------------------

bool LoadTextLines(const std::string& fileName, TStringList& lines, std::string* error, uint64_t maxBytes) {
  std::string bytes;
  platform::TReadError why;
  if (!platform::ReadFileBytes(platform::NormalizePath(fileName), bytes, maxBytes, &why)) {
    // The caller may pass null for error when it needs no reason. On failure the lines it passed
    // in are left untouched.
    if (error != nullptr) *error = platform::ReadErrorText(why);
    return false;
  }
  lines = platform::SplitLines(bytes);
  // SaveTextLines ends each line with a line break, and the empty piece after the last one is not
  // a line of the text. Just one is dropped, so deliberate empty lines before it survive.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return true;
}

bool SaveTextLines(const std::string& fileName, const TStringList& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  std::string target = platform::NormalizePath(fileName);
  const std::string onDisk = platform::ResolveFileName(target);
  // When the name resolves to a file on disk, the name found there is written to, not the spelling
  // the caller gave.
  if (!onDisk.empty()) target = onDisk;
  return platform::WriteFileReplacing(target, text);
}

// Tells whether a board name can serve as a plain file name. Path separators, characters reserved
// in Windows file names, control characters and ".." anywhere are refused, so "a..b" fails as well
// as "../a". An empty name passes, so a file without a BOARD value is not refused here.
bool IsSafeBoardName(std::string_view name) {
  if (name.find("..") != std::string_view::npos) return false;
  for (const char c : name) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the test against 0x20;
    // the cast lets non-ASCII names through.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
    if (std::string_view("/\\<>:\"|?*").find(c) != std::string_view::npos) return false;
  }
  return true;
}

namespace {

// The boolean keys read in a chain: a value that does not read as a
// boolean takes the one read for the key before it.
class TBoolChain {
 public:
  // FLast changes only when the text reads as a boolean, and it starts as false. With the values
  // True, missing, False, missing the calls return true, true, false, false.
  bool Next(const TStringList& pairs, std::string_view key) {
    bool value = FLast;
    if (TryStrToBool(ValueOfName(pairs, key), value)) FLast = value;
    return FLast;
  }

 private:
  bool FLast = false;
};

}  // namespace

// Fills the project and its board from the designer file and throws EDesignerError when the file
// is refused. The project must own a board, since Board() is dereferenced without a test. The
// checks come first, so a refused file leaves project and board as they were.
void ReadPNRAProjectInfo(TProjectPNRA& project, const std::string& designerFileName) {
  TStringList text;
  std::string why;
  if (!LoadTextLines(designerFileName, text, &why))
    throw EDesignerError("Cannot read the designer file '" + designerFileName + "': " + why + ".");
  // The block closes the file: a file without it, or whose block has no
  // end, is empty or cut off, whatever its other lines say.
  const auto refuse = [&](const std::string& why) {
    throw EDesignerError("Cannot read the designer file '" + designerFileName + "': " + why);
  };
  if (text.empty()) refuse("the file is empty.");
  if (!HasProjectInfo(text))
    refuse("it has no PROJECT_INFO block (the file is cut off or is no designer file).");
  {
    // Tracks whether a block is open at the end of the text. An end marker counts only after a
    // start marker, and a later start opens the block again, so a file with a complete block
    // followed by a cut-off one is refused too.
    bool open = false;
    for (const auto& line : text) {
      if (platform::AnsiSameText(line, kProjectInfoStart)) open = true;
      else if (open && platform::AnsiSameText(line, kProjectInfoEnd)) open = false;
    }
    if (open) refuse("its PROJECT_INFO block has no end (the file is cut off).");
  }
  const TStringList pairs = ProjectInfoPairs(text);
  const auto value = [&](std::string_view key) { return ValueOfName(pairs, key); };

  // Everything that can refuse the file is checked before the project or
  // its board changes.
  const std::string boardName = value("BOARD");
  if (!IsSafeBoardName(boardName))
    throw EDesignerError("Cannot read the designer file '" + designerFileName + "': the board name '" + boardName +
                         "' cannot name a board file.");
  TBoard& board = *project.Board();
  {
    // SetSize reports a bad text by throwing, so it is tried on a scratch board first. The real
    // call further down gets the same text, after the project has begun to change.
    TBoard probe;
    try {
      probe.SetSize(value("DIMENSIONS"));
    } catch (const EDesignerError& e) {
      throw EDesignerError("Cannot read the designer file '" + designerFileName + "': DIMENSIONS " + e.what() +
                           ".");
    }
  }

  // The text is moved, not copied, so from here on the lines must be read through designerText;
  // pairs is a separate list and stays usable.
  project.DesignerText = std::move(text);
  const TStringList& designerText = project.DesignerText;
  board.Name = boardName;
  project.Compiler = value("COMPILER");
  board.Controller = value("CONTROLLER");
  // Needs board.Controller from the line above. For an FT8xx display the controller decides and
  // the file's TPCONTROLLER is ignored.
  board.TPController = TouchControllerForDisplay(board.Controller, value("TPCONTROLLER"));
  // This flag stands outside the chain below: an unreadable or missing value keeps what the
  // project already had.
  bool touchEnabled = project.TouchPanelEnabled;
  if (TryStrToBool(value("TP_ENABLED"), touchEnabled)) project.TouchPanelEnabled = touchEnabled;
  board.CalibrationPreset = platform::AnsiSameText(value("CALIBRATION"), "Preset");
  board.SetSize(value("DIMENSIONS"));

  // The order of the Next calls is part of the result. If RSRC_JPEG2BMP is True and RSRC_FILESYS
  // is missing, FileSystem becomes true as well, and so does ExternalResources unless EXT_RSRC can
  // be read. Moving a call changes what incomplete files load as.
  TBoolChain chain;
  board.CustomTFTRoutines = chain.Next(pairs, "CUSTOM_TFT_ROUTINES");
  project.OnePixelSpaceWidth = chain.Next(pairs, "ONE_PIXEL_SPACE_WIDTH");
  board.ExtMem.ResourcesAsCode = platform::AnsiUpperCase(value("RSRC_FORMAT")) == "CODE";
  board.ExtMem.JpegToBmp = chain.Next(pairs, "RSRC_JPEG2BMP");
  board.ExtMem.FileSystem = chain.Next(pairs, "RSRC_FILESYS");
  project.ExternalResources = chain.Next(pairs, "EXT_RSRC");

  // Uses project.Compiler, so it has to follow the line that reads COMPILER.
  board.SetArchitecture(project.Compiler, project.DeviceName);
  // A board that already has either configuration keeps what it has, and the file's settings are
  // not read into it. Only when both are missing are they created and then filled, each tested
  // again because CreateConfigs need not produce both.
  if (!board.DisplayConfig && !board.TouchConfig) {
    board.CreateConfigs(true, true);
    if (board.DisplayConfig) board.DisplayConfig->ReadText(&designerText);
    if (board.TouchConfig) board.TouchConfig->ReadText(&designerText);
  }
  board.Locked = true;

  // Searches the designer text itself rather than pairs, because the code blocks hold free lines
  // and not name=value pairs.
  const auto readBlock = [&](std::string_view startMarker, TStringList& dest) {
    ExtractSection(dest, designerText, startMarker, "", false, false);
  };
  // The external memory's name goes back where the block's writer took it
  // from (a later save would write it empty).
  board.ExtMem.Name = value("EXT_MEM_TYPE");
  readBlock("INIT_MCU_CODE_START", board.McuInit);
  readBlock("EXT_MEM_DECL_CODE_START", board.ExtMem.DeclarationCode);
  readBlock("INIT_EXT_MEM_CODE_START", board.ExtMem.InitialisationCode);
  readBlock("GET_DATA_CODE_START", board.ExtMem.ReadCode);
  readBlock("AUXILIARY_CODE_START", board.AdditionalCode);
  readBlock("SET_INDEX_CODE_START", board.SetIndex);
  readBlock("WRITE_DATA_CODE_START", board.WriteData);
  readBlock("WRITE_COMMAND_CODE_START", board.WriteCommand);

  project.DesignerFolder = platform::ExtractFilePath(platform::NormalizePath(designerFileName));
  project.DesignerFileName = platform::NormalizePath(designerFileName);
}

// Reads just the version, without needing or changing a project. A missing block, an empty VERSION
// and one that is not an integer each throw, so a returned number really stood in the file.
int ReadPNRAFileVersion(const std::string& designerFileName) {
  TStringList text;
  std::string why;
  if (!LoadTextLines(designerFileName, text, &why))
    throw EDesignerError("Cannot read the designer file '" + designerFileName + "': " + why + ".");
  if (!HasProjectInfo(text))
    throw EDesignerError("The designer file '" + designerFileName + "' has no PROJECT_INFO block.");
  const std::string version = ValueOfName(ProjectInfoPairs(text), "VERSION");
  int32_t number = 0;
  if (version.empty() || !platform::TryStrToInt(version, number))
    throw EDesignerError("The designer file '" + designerFileName + "' has no valid VERSION ('" + version + "').");
  return number;
}

// Looks the file up by its name without folder, ignoring case, among the values of the PNRA
// section. The entry "_etMain=clock_main.qbas" gives 1, the value of _etMain. A file listed under
// a key that is no TEditorType name, such as "File=clock.pnra", gives -1, while one that is not
// listed gives _etAny, which is 0. Callers must keep these two apart.
int GetEditorTypeOfFile(const ide::TIdeProject& project, std::string_view fileName) {
  if (fileName.empty()) return _etAny;
  const platform::TIniFile ini(project.FileName);
  const std::string name = platform::ExtractFileName(platform::NormalizePath(fileName));
  for (const auto& entry : ini.ReadSectionValues("PNRA")) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    if (!platform::AnsiSameText(std::string_view(entry).substr(eq + 1), name)) continue;
    const auto type = EnumValue<TEditorType>(std::string_view(entry).substr(0, eq));
    return type ? static_cast<int>(*type) : -1;
  }
  return _etAny;
}

// An absolute File value is returned as it is; a relative one counts from the project's folder,
// not from the current directory. For "/work/clock.qbpav" and "../ui/clock.pnra" the result is
// "/ui/clock.pnra". Whether the file exists is not checked. Empty means the project names no
// designer file.
std::string GetProjectPNRAFile(std::string_view projectFileName) {
  const std::string projectFile = platform::NormalizePath(projectFileName);
  const platform::TIniFile ini(projectFile);
  const std::string value = platform::NormalizePath(ini.ReadString("PNRA", "File", ""));
  if (value.empty()) return {};
  if (!platform::IsRelativePath(value)) return value;
  // A project name without a folder gives an empty path here, so "." stands in for it and the
  // current directory becomes the base.
  const fs::path folder = fs::absolute(fs::path(platform::ExtractFilePath(projectFile).empty()
                                                    ? std::string(".")
                                                    : platform::ExtractFilePath(projectFile)));
  return (folder / value).lexically_normal().string();
}

// Tries two places and takes the first that exists. For "/work/clock.pnra" and the title "T" these
// are "/work/clock.qbpav" and then "/work/clock_Code/T/clock.qbpav", so a project file beside the
// design wins. Empty means neither exists.
std::string FindCompilerProjectFile(std::string_view designerFileName, std::string_view productTitle) {
  const std::string designer = platform::NormalizePath(designerFileName);
  const std::string folder = platform::ExtractFilePath(designer);
  const std::string base = platform::ExtractFileBaseName(designer);
  for (const std::string& candidate :
       {folder + base + ".qbpav", folder + base + "_Code/" + std::string(productTitle) + "/" + base + ".qbpav"}) {
    if (platform::FileExists(candidate)) {
      const std::string onDisk = platform::ResolveFileName(candidate);
      return onDisk.empty() ? candidate : onDisk;
    }
  }
  return {};
}

namespace {

// The generated modules in the order a project lists them.
std::vector<std::pair<std::string, TEditorType>> GeneratedModules(const TProjectPNRA& project) {
  // Both ways of adding modules below walk this list, so its order decides the order of the
  // project's files and of the opened editor pages.
  std::vector<std::pair<std::string, TEditorType>> modules = {{project.MainFileName, _etMain},
                                                              {project.EventsFileName, _etEvents},
                                                              {project.DriverFileName, _etDriver},
                                                              {project.ResourcesFileName, _etResources}};
  if (IsFT8xxController()) modules.emplace_back(project.TypesFileName, _etTypes);
  modules.emplace_back(project.ObjectsFileName, _etObjects);
  return modules;
}

}  // namespace

// Adds the generated modules that the project does not list yet and returns those it added. Files
// already listed keep their place.
std::vector<std::string> ListMissingDesignerModules(TProjectPNRA& project) {
  std::vector<std::string> listed;
  for (const auto& [file, type] : GeneratedModules(project))
    if (!file.empty() && project.Files.IndexOf(file) < 0) {
      project.AddFile(file, false, type, 0);
      // The list is searched again because AddFile may not have taken the file; a refused one is
      // not reported.
      if (project.Files.IndexOf(file) >= 0) listed.push_back(file);
    }
  return listed;
}

// Sets up a fresh project's file list; a project with any file is left alone, so a second call
// does nothing. Both callbacks of the sink are optional: without AddFileToProject the files go
// straight into the project, and without CreateEditorPage no page opens.
void AddDesignerProjectFiles(TProjectPNRA& project, bool openEditors, const TDesignerFileSink& sink) {
  if (project.Files.Count() > 0) return;
  const auto add = [&](const std::string& file, TEditorType type) {
    if (sink.AddFileToProject)
      sink.AddFileToProject(file, type);
    else
      project.AddFile(file, false, type, 1);
  };
  const auto addModule = [&](const std::string& file, TEditorType type) {
    add(file, type);
    if (openEditors && sink.CreateEditorPage) sink.CreateEditorPage(file, type);
  };
  for (const auto& [file, type] : GeneratedModules(project)) addModule(file, type);
  // The designer file goes through add and not addModule, so it is listed last and gets no editor
  // page.
  add(project.DesignerFileName, _etPNRA);
}

// The display controller fixes the touch controller for the FT8xx family: FT800, FT810 and FT812
// give "FT80x", while FT801, FT811 and FT813 give "FT81x". For other displays the given name is
// returned unchanged.
std::string TouchControllerForDisplay(std::string_view controller, std::string_view touchController) {
  switch (ControllerTypeFromName(controller)) {
    case _ctFT800:
    case _ctFT810:
    case _ctFT812:
      return "FT80x";
    case _ctFT801:
    case _ctFT811:
    case _ctFT813:
      return "FT81x";
    default:
      return std::string(touchController);
  }
}

TStringList GetBoardDefinitionNames() { return BoardDefsFolder().BoardNames(); }

// False also when no project is active. The name is normalized first because the list is searched
// by path.
bool EditorFileInProject(std::string_view editorFileName) {
  if (editorFileName.empty() || ActiveDesignerProject == nullptr) return false;
  return ActiveDesignerProject->Files.IndexOf(platform::NormalizePath(editorFileName)) >= 0;
}

// Creates the folder if needed and copies the file under its own name. An existing target is never
// overwritten; the result is then false, the same as for a failed copy.
bool CopyFileToFolder(std::string_view fileName, std::string_view folder) {
  const std::string target_folder = platform::IncludeTrailingPathDelimiter(platform::NormalizePath(folder));
  std::error_code error;
  // create_directories also returns false when the folder is already there, so its existence has
  // to be tested first.
  if (!platform::DirectoryExists(target_folder) && !fs::create_directories(target_folder, error)) return false;
  const std::string source = platform::NormalizePath(fileName);
  const std::string target = target_folder + platform::ExtractFileName(source);
  if (platform::FileExists(target)) return false;
  return platform::CopyFileReplacing(source, target);
}

// A relative name is resolved against baseFolder before the copy, so the current directory matters
// only when baseFolder is itself relative. The subfolder part is not recreated: "img/a.bmp"
// arrives in the folder as "a.bmp".
bool CopyRelativeFileToFolder(std::string_view baseFolder, std::string_view fileName, std::string_view folder) {
  std::string file = platform::NormalizePath(fileName);
  if (platform::IsRelativePath(file)) {
    const fs::path base = fs::absolute(fs::path(platform::NormalizePath(baseFolder)));
    file = (base / file).lexically_normal().string();
  }
  return CopyFileToFolder(file, folder);
}

// Local time as year, month, day, hour, minute and second without separators, fourteen digits for
// a four-digit year. Two calls within one second give the same text, so it is not unique by
// itself.
std::string TimeStampText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions; the zero padding keeps
  // each part at a fixed width.
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace qb::designer
