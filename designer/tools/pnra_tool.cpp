// pnra-tool: the screen designer's data without a window.
//
//   pnra-tool [-C IDEFOLDER] boards
//       lists the board names (the user's boards and the shipped ones)
//   pnra-tool [-C IDEFOLDER] board FILE.XML|NAME [--save OUT.XML]
//       loads a board file (or a board by name), prints its fields and both
//       configuration records, and with --save writes it back
//   pnra-tool props CLASS
//       lists the published properties of a registered block class in
//       declared order (sub-objects with dotted names): name, kind, type,
//       declared default, "not stored"
//   pnra-tool text IN.txt
//       reads an object text of registered blocks and writes it to standard
//       output by the writer's rules (line breaks as in the input)
//   pnra-tool render IN.txt --out OUT.png [--zoom N]
//       paints the diagram of an object text (pnra_render.cpp) into a PNG,
//       at N percent with --zoom; a screen (TOvDiagram) on its colour, the
//       screen widgets (buttons ...) as on a screen
//   pnra-tool new CLASS [--ft8xx] --dump
//       makes a new widget of the class (current or legacy) as a screen of a
//       board with another display controller, or with --ft8xx of an FT8xx
//       board, does, and prints its rows as object text in stored order
//   pnra-tool info FILE.pnra
//       prints the designer file's VERSION and the values its PROJECT_INFO
//       block gives the project and its board
//   pnra-tool [-C IDEFOLDER] image FILE --name NAME [--board BOARD] [--stream]
//       prints the constant array of a BMP or JPEG picture as the generated
//       resources declare it: the pixel array, or with --stream the file's
//       bytes, for the board named (default: an AVR board without display
//       controller)
//
// -C names the IDE folder whose "Board Defs/" holds the shipped boards
// (default: the program's folder, else the build tree's compiler folder).
// Exit status 0 on success, 1 on a failure (the message goes to standard
// error), 2 for wrong arguments.
#include <cstdio>
#include <sstream>
#include <iostream>
#include <string>
#include <vector>

#include "designer/core/board.h"
#include "designer/core/board_defs.h"
#include "designer/core/configure.h"
#include "designer/core/image_convert.h"
#include "designer/core/project_pnra.h"
#include "ide/common/ide_utils.h"
#include "designer/diagram/blocks.h"
#include "designer/diagram/object_text.h"
#include "designer/diagram/ov_diagram.h"
#include "designer/widgets/screen_blocks.h"
#ifdef QB_PNRA_WIDGET_RESOURCES
#include "designer/widgets/qt/widget_resources.h"
#endif
#include "designer/widgets/widget_classes.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/user_folders.h"

using namespace qb::designer;

#ifdef QB_PNRA_RENDER
int RenderCommand(const std::vector<std::string>& args, char* program);
#endif

namespace {

int Usage() {
  std::cerr << "usage: pnra-tool [-C IDEFOLDER] boards\n"
               "       pnra-tool [-C IDEFOLDER] board FILE.XML|NAME [--save OUT.XML]\n"
               "       pnra-tool props CLASS\n"
               "       pnra-tool text IN.txt\n"
               "       pnra-tool render IN.txt --out OUT.png [--zoom N]\n"
               "       pnra-tool new CLASS [--ft8xx] --dump\n"
               "       pnra-tool palette CONTROLLERTYPE\n"
               "       pnra-tool info FILE.pnra\n"
               "       pnra-tool [-C IDEFOLDER] image FILE --name NAME [--board BOARD] [--stream]\n";
  return 2;
}

void PrintList(const char* title, const TStringList& lines) {
  std::cout << title << ":\n";
  for (const auto& line : lines) std::cout << "  " << line << "\n";
}

void PrintBoard(const TBoard& board) {
  std::cout << "Name: " << board.Name << "\n"
            << "BoardType: " << (board.System ? "SYSTEM" : "USER") << "\n"
            << "Controller: " << board.Controller << " (type " << int(board.GetControllerType()) << ")\n"
            << "TPController: " << board.TPController << " (code " << int(board.GetTPControllerType()) << ")\n"
            << "Size: " << board.Size << " (width " << board.Width << ", height " << board.Height << ")\n"
            << "Architecture: " << EnumName(board.Architecture) << "\n"
            << "DefaultDevice: " << board.DefaultDevice << "\n"
            << "DefaultClock: " << board.DefaultClock << "\n"
            << "Calibration: " << (board.CalibrationPreset ? "PRESET" : "MANUAL") << "\n"
            << "CustomTFTRoutines: " << BoolToStr(board.CustomTFTRoutines) << "\n"
            << "ExtMem: " << board.ExtMem.Name << " selected " << BoolToStr(board.ExtMem.Selected) << "\n";
  PrintList("McuInit", board.McuInit);
  PrintList("SetIndex", board.SetIndex);
  PrintList("WriteCommand", board.WriteCommand);
  PrintList("WriteData", board.WriteData);
  PrintList("AdditionalCode", board.AdditionalCode);
  TStringList display, touch;
  if (board.DisplayConfig) board.DisplayConfig->WriteText(&display);
  if (board.TouchConfig) board.TouchConfig->WriteText(&touch);
  std::cout << "DisplayConfig: " << (board.DisplayConfig ? board.DisplayConfig->Kind() : "none") << "\n";
  for (const auto& line : display) std::cout << "  " << line << "\n";
  std::cout << "TouchConfig: " << (board.TouchConfig ? board.TouchConfig->Kind() : "none") << "\n";
  for (const auto& line : touch) std::cout << "  " << line << "\n";
}

void PrintProps(qb::diagram::TPersistent& obj, const std::string& prefix) {
  using namespace qb::diagram;
  for (const TPropInfo* p : AllProperties(obj.ClassInfo())) {
    std::cout << prefix << p->Name << "\t" << PropKindName(p->Kind);
    if (p->Enum) std::cout << " " << p->Enum->TypeName;
    if (p->HasDefault)
      std::cout << "\tdefault "
                << (p->Kind == TPropKind::Set    ? SetToString(*p->Enum, p->Default)
                    : p->Kind == TPropKind::Enum ? EnumToString(*p->Enum, p->Default)
                                                 : std::to_string(p->Default));
    if (!p->Stored) std::cout << "\tnot stored";
    std::cout << "\n";
    if (p->Kind == TPropKind::Object && p->Object) PrintProps(*p->Object(obj), prefix + p->Name + ".");
  }
}

int ObjectText(const std::string& file) {
  std::string s;
  qb::platform::TReadError unread;
  if (!qb::platform::ReadFileBytes(file, s, qb::designer::kMaxDesignerFileBytes, &unread)) {
    // A missing file is said as ever; anything else with why.
    std::cerr << "Cannot open file \"" << file << "\""
              << (unread.Failure == qb::platform::TReadFailure::Missing ? "" : ": " + qb::platform::ReadErrorText(unread))
              << "\n";
    return 1;
  }
  auto root = qb::diagram::ObjectTextToComponent(s, qb::diagram::ClassRegistry());
  std::cout << qb::diagram::ComponentToObjectText(*root, s.find("\r\n") != std::string::npos ? "\r\n" : "\n");
  return 0;
}

// new CLASS [--ft8xx] --dump
int NewWidget(const std::vector<std::string>& args) {
  std::string className;
  bool ft8xx = false, dump = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--ft8xx")
      ft8xx = true;
    else if (args[i] == "--dump")
      dump = true;
    else if (className.empty() && args[i].rfind("--", 0) != 0)
      className = args[i];
    else
      return Usage();
  }
  if (className.empty() || !dump) return Usage();
  using namespace qb::widgets;
  if (!CurrentWidgetClasses().Find(className) && !LegacyWidgetClasses().Find(className)) {
    std::cerr << "Class " << className << " not found\n";
    return 1;
  }
  // The widget asks the active project's board for its display controller.
  TProjectPNRA project;
  project.Board()->Controller = ft8xx ? "FT800" : "SSD1963";
  ActiveDesignerProject = &project;
  std::unique_ptr<qb::diagram::TComponent> widget;
  try {
    widget = CurrentWidgetClasses().Find(className) ? CurrentWidgetClasses().Create(className)
                                                    : LegacyWidgetClasses().Create(className);
  } catch (...) {
    ActiveDesignerProject = nullptr;
    throw;
  }
  ActiveDesignerProject = nullptr;
  widget->Name = (className.size() > 1 && className[0] == 'T' ? className.substr(1) : className) + "1";
  std::cout << qb::diagram::ComponentToObjectText(*widget, "\n");
  return 0;
}

// ---- info and image ---------------------------------------------------------------------

int DesignerFileInfo(const std::string& file) {
  const int version = ReadPNRAFileVersion(file);
  TProjectPNRA project;
  ReadPNRAProjectInfo(project, file);
  const TBoard& board = *project.Board();
  std::cout << "Version: " << version << "\n"
            << "Board: " << board.Name << "\n"
            << "Compiler: " << project.Compiler << "\n"
            << "Controller: " << board.Controller << " (type " << int(board.GetControllerType()) << ")\n"
            << "TPController: " << board.TPController << "\n"
            << "Calibration: " << (board.CalibrationPreset ? "Preset" : "Manual") << "\n"
            << "TouchPanelEnabled: " << BoolToStr(project.TouchPanelEnabled) << "\n"
            << "Dimensions: " << board.Width << "x" << board.Height << "\n"
            << "Architecture: " << EnumName(board.Architecture) << "\n"
            << "CustomTFTRoutines: " << BoolToStr(board.CustomTFTRoutines) << "\n"
            << "ResourceFormat: " << (board.ExtMem.ResourcesAsCode ? "CODE" : "BINARY") << "\n"
            << "JpegToBmp: " << BoolToStr(board.ExtMem.JpegToBmp) << "\n"
            << "FileSystem: " << BoolToStr(board.ExtMem.FileSystem) << "\n"
            << "ExternalResources: " << BoolToStr(project.ExternalResources) << "\n"
            << "OnePixelSpaceWidth: " << BoolToStr(project.OnePixelSpaceWidth) << "\n";
  PrintList("McuInit", board.McuInit);
  PrintList("AdditionalCode", board.AdditionalCode);
  PrintList("SetIndex", board.SetIndex);
  PrintList("WriteCommand", board.WriteCommand);
  PrintList("WriteData", board.WriteData);
  PrintList("ExtMemDeclaration", board.ExtMem.DeclarationCode);
  PrintList("ExtMemInitialisation", board.ExtMem.InitialisationCode);
  PrintList("ExtMemRead", board.ExtMem.ReadCode);
  TStringList display, touch;
  if (board.DisplayConfig) board.DisplayConfig->WriteText(&display);
  if (board.TouchConfig) board.TouchConfig->WriteText(&touch);
  std::cout << "DisplayConfig: " << (board.DisplayConfig ? board.DisplayConfig->Kind() : "none") << "\n";
  for (const auto& line : display) std::cout << "  " << line << "\n";
  std::cout << "TouchConfig: " << (board.TouchConfig ? board.TouchConfig->Kind() : "none") << "\n";
  for (const auto& line : touch) std::cout << "  " << line << "\n";
  return 0;
}

int PictureArray(const std::vector<std::string>& args, const TBoardDefsFolder& folders) {
  // image FILE --name NAME [--board BOARD] [--stream]
  std::string file, name, boardName;
  bool stream = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--name" && i + 1 < args.size())
      name = args[++i];
    else if (args[i] == "--board" && i + 1 < args.size())
      boardName = args[++i];
    else if (args[i] == "--stream")
      stream = true;
    else if (file.empty() && args[i].rfind("--", 0) != 0)
      file = args[i];
    else
      return Usage();
  }
  if (file.empty() || name.empty()) return Usage();
  TProjectPNRA project;
  TBoard& board = *project.Board();
  if (boardName.empty()) {
    board.SetArchitecture(qb::ide::GetProductTitle(), "");
  } else {
    std::string boardFile = boardName;
    if (!qb::platform::FileExists(boardFile)) boardFile = folders.BoardFileName(boardName);
    if (boardFile.empty()) {
      std::cerr << "Board '" << boardName << "' not found.\n";
      return 1;
    }
    board.LoadFromXML(boardFile, qb::ide::GetProductTitle());
  }
  TPicture picture;
  std::string error;
  if (!LoadPictureFile(file, picture, &error)) {
    std::cerr << error << "\n";
    return 1;
  }
  ActiveDesignerProject = &project;
  TStringList lines;
  int64_t dropped = 0;
  if (stream)
    GraphicStreamToArray(&picture, name, &lines);
  else
    dropped = BitmapToPixelArray(&picture.Bitmap, name, &lines);
  ActiveDesignerProject = nullptr;
  for (const auto& line : lines) std::cout << line << "\n";
  if (dropped > 0) std::cerr << dropped << " pixels have colours outside the palette and were left out.\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
#ifdef QB_PNRA_WIDGET_RESOURCES
  qb::widgets::InstallWidgetResources();
#endif
  qb::widgets::RegisterWidgetClasses();
  qb::diagram::RegisterScreenClass();
#ifdef QB_PNRA_RENDER
  if (!args.empty() && args[0] == "render") return RenderCommand(args, argv[0]);
#endif
  std::string ideFolder;
  if (args.size() >= 2 && args[0] == "-C") {
    ideFolder = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (ideFolder.empty()) {
    ideFolder = qb::platform::IdeFolder();
#ifdef QB_BUILD_COMPILER_DIR
    if (!qb::platform::DirectoryExists(ideFolder + std::string(kBoardDefsFolderName)))
      ideFolder = QB_BUILD_COMPILER_DIR;
#endif
  }
  try {
    if (args.size() == 2 && args[0] == "props") {
      auto obj = qb::diagram::ClassRegistry().Create(args[1]);
      PrintProps(*obj, "");
      return 0;
    }
    if (args.size() == 2 && args[0] == "text") return ObjectText(args[1]);
    if (args.size() == 2 && args[0] == "info") return DesignerFileInfo(args[1]);
    if (!args.empty() && args[0] == "new") return NewWidget(args);
    if (args.size() == 2 && args[0] == "palette") {
      int type = -1;
      if (!qb::platform::TryStrToInt(args[1], type) || type < 0 || type > 255) return Usage();
      qb::widgets::RegisterScreenBlocks(static_cast<uint8_t>(type));
      for (const std::string& line : qb::widgets::PaletteLines()) std::cout << line << "\n";
      return 0;
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  TBoardDefsFolder& folders = BoardDefsFolder();
  folders.SetFolders(qb::platform::IncludeTrailingPathDelimiter(ideFolder) + std::string(kBoardDefsFolderName),
                     folders.UserFolder());
  try {
    if (args.size() == 1 && args[0] == "boards") {
      for (const auto& name : folders.BoardNames()) std::cout << name << "\n";
      return 0;
    }
    if (!args.empty() && args[0] == "image") return PictureArray(args, folders);
    if ((args.size() == 2 || (args.size() == 4 && args[2] == "--save")) && args[0] == "board") {
      std::string file = args[1];
      if (!qb::platform::FileExists(file) && qb::platform::ExtractFileExt(file).empty()) {
        const std::string found = folders.BoardFileName(file);
        if (!found.empty()) file = found;
      }
      TBoard board;
      board.LoadFromXML(file, qb::ide::GetProductTitle());
      PrintBoard(board);
      if (args.size() == 4) board.SaveToXML(args[3]);
      return 0;
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return Usage();
}
