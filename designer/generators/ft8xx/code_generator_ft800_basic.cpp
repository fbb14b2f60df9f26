/*
 * Builds the Basic source modules of a project for an FT8xx display controller: types, main
 * program and resources, with an include file of external declarations beside the resources.
 * GenerateResources leads the resource work: it collects images and fonts, computes the graphics
 * RAM layout, and then either leaves the output to the base class or writes the font and image
 * constants itself. The font list and the image headings are shared state filled along the way, so
 * the helpers that read them must run after the collecting steps. Project and board come from the
 * generation context and may be null, which the methods check for. Problems are shown in dialogs;
 * some only warn, others stop the output.
 */
#include "designer/generators/ft8xx/code_generator_ft800_basic.h"

#include "designer/core/board.h"
#include "designer/core/diagram_utils.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/capabilities.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "designer/generators/gen_utils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::generators::ft8xx {

namespace {

// The download pages named in the header comment.
constexpr std::string_view kLibrarySite = "https://www.orventa.example/libraries/";

bool MissingValue(const std::string& value) {
  return value.empty() || platform::UpperCase(value).find("TODO") != std::string::npos;
}

std::string ScreenNameOf(const TatDiagram* screen) { return screen != nullptr ? screen->Name : std::string(); }

}  // namespace

uint32_t GRamSizeOfChip(const std::string& chipWord) { return chipWord == "FT800" ? 256u * 1024 : 1024u * 1024; }

TCodeGeneratorFT800_Basic::TCodeGeneratorFT800_Basic(TGenerationContext& context)
    : TCodeGeneratorAbstract(context), FLayout(std::make_unique<TFT800GRamInfoList>(*this)) {
  // The tokens give the base generator the Basic forms of address, comment and value list.
  // MakeCurrent comes last, when chip name and tokens are already set.
  SetFTChipName();
  AddressToken = "@";
  CommentToken = "'";
  OpenToken = "(";
  CloseToken = ")";
  MakeCurrent();
}

// Handles are family base plus size index. Roboto 14 has index 3 and gives 26 + 3 = 29; Helvetica
// 24 has index 5 and gives 25. A control without text, an unknown family or a size not in the list
// falls back to 16.
int TCodeGeneratorFT800_Basic::RomFontHandle(TCustomDiagramBlock* control) {
  auto* text = qb::diagram::query<qb::diagram::IOvTextProperty>(control);
  if (text == nullptr) return 16;
  const std::string name = text->GetFontName();
  const int size = text->GetFontSize();
  if (name == "Nouveau IBM") {
    // This family has two handles for each size, and a start character other than 0 selects the
    // second: size 12 gives 18 or 19.
    const bool shifted = text->GetStartChar() != 0;
    if (size == 10) return shifted ? 17 : 16;
    if (size == 12) return shifted ? 19 : 18;
    return 16;
  }
  // The position in this table is the offset of the handle, so the order must not change and a
  // size cannot be inserted in the middle.
  static constexpr int kSizes[] = {8, 10, 12, 14, 18, 24};
  const int base = name == "Helvetica" ? 20 : name == "Roboto" ? 26 : 0;
  if (base == 0) return 16;
  for (int i = 0; i < 6; ++i)
    if (kSizes[i] == size) return base + i;
  return 16;
}

void TCodeGeneratorFT800_Basic::ComputeGRamLayout() {
  TCodeGeneratorAbstract::ComputeGRamLayout();
  // Starts as true on each run and is cleared by the first screen whose layout has fonts; later
  // screens without fonts do not set it again.
  NoGRamFonts = true;
  const TScreenList* screens = Screens();
  if (screens == nullptr) return;
  const TObjTypeSet types = LayoutObjectTypes();
  const uint32_t limit = GRamSizeOfChip(FTChipName);
  for (TatDiagram* screen : *screens) {
    if (screen == nullptr) continue;
    // The layout object is computed anew for each screen. NoFonts and ScreenFontNames take no
    // screen argument and speak of the latest Compute, so they must be read before the loop moves
    // on.
    FLayout->Compute(screen, types);
    if (NoGRamFonts && !FLayout->NoFonts()) NoGRamFonts = false;
    const uint32_t size = FLayout->StaticResourceSize(screen);
    // Exactly filling the RAM is still allowed. Going over it only warns: the loop continues, and
    // each oversized screen gets its own message.
    if (size > limit)
      FContext.Dialogs().ShowError(
          "Graphics RAM layout",
          "The static pictures and fonts of the screen " + ScreenNameOf(screen) + " take " + std::to_string(size) +
              " bytes, more than the " + std::to_string(limit) + " bytes of graphics RAM of the " + FTChipName +
              ". The screen will not show them correctly.",
          "Use fewer or smaller pictures and fonts on this screen.");
    const std::vector<std::string>& fonts = FLayout->ScreenFontNames();
    if (fonts.size() > kMaxFontHandle) {
      std::string names;
      // Handles go out in list order, so the fonts from index kMaxFontHandle on are the ones left
      // over. With two fonts too many, exactly the last two are named.
      for (size_t i = kMaxFontHandle; i < fonts.size(); ++i) names += (names.empty() ? "" : ", ") + fonts[i];
      FContext.Dialogs().ShowError(
          "Graphics RAM layout",
          "The screen " + ScreenNameOf(screen) + " uses " + std::to_string(fonts.size()) +
              " custom fonts; the chip has bitmap handles for " + std::to_string(kMaxFontHandle) +
              ". The fonts " + names + " get the handle 0.",
          "Use at most " + std::to_string(kMaxFontHandle) + " custom fonts on one screen.");
    }
  }
}

std::unique_ptr<TStringList> TCodeGeneratorFT800_Basic::GenerateTypes() {
  auto lines = std::make_unique<TStringList>();
  TStringList& m = *lines;
  m.insert(m.end(), {"module " + ProjectName + "_types", "", ""});
  AddCommonTypes(*this, "integer", m);
  // Static screens need two structures: TCScreen, which is closed as a code structure, and
  // TOvScreen further down. Dynamic screens need only TScreen. A project with both kinds gets all
  // three.
  if (HasStaticScreens()) {
    m.push_back("structure TCScreen");
    AddScreenRecordFields(*this, UsedTypesStatic, 1, m);
    m.insert(m.end(), {"end structure code", "typedef TCScreenPtr as ^TCScreen"});
  }
  if (HasDynamicScreens()) {
    m.push_back("structure TScreen");
    AddScreenRecordFields(*this, UsedTypesDynamic, 2, m);
    m.insert(m.end(), {"end structure", "typedef TScreenPtr as ^TScreen"});
  }
  // This structure takes the object types of all screens, not just of the static ones.
  // InitPNRAStack clears CurrentOvScreen with sizeof(TOvScreen) when there are static screens, so
  // the condition here must stay the same as there.
  if (HasStaticScreens()) {
    m.push_back("structure TOvScreen");
    AddScreenRecordFields(*this, UsedTypes, 0, m);
    m.insert(m.end(), {"end structure", "typedef TOvScreenPtr as ^TOvScreen"});
  }
  m.insert(m.end(), {"", "implements", "", "end."});
  return lines;
}

void TCodeGeneratorFT800_Basic::AddHeaderComment(TStringList& lines) const {
  const auto* project = TGenerationContext::Project();
  const qb::designer::TBoard* board = TGenerationContext::Board();
  // The comment sign and the blanks put links under the values of the lines above them.
  const std::string value = "'                      ";
  // The project is named by the IDE project file the user opens and builds,
  // as in the header of the other display controllers' main module.
  lines.insert(lines.end(), {"'", "' * Project name:",
                             "'     " + platform::ExtractFileName(project != nullptr ? project->FileName : ""),
                             "' * Generated by:", "'     Panora", "' * Date of creation",
                             "'     " + FContext.DateText(), "' * Test configuration:",
                             "'     MCU:             " + (project != nullptr ? project->DeviceName : std::string()),
                             "'     Dev.Board:       " + (board != nullptr ? board->Name : std::string())});
  // A link line appears only if a link is known for the board; otherwise the header goes on
  // without a gap.
  if (const std::string link = BoardProductLink(board != nullptr ? board->Name : ""); !link.empty())
    lines.push_back(value + link);
  lines.push_back("'     Oscillator:      " + std::to_string(project != nullptr ? project->Clock : 0) + " Hz");
  lines.push_back("'     SW:              quorBasic Tavik for AVR");
  if (const std::string link = CompilerProductLink("quorBasic Tavik for AVR"); !link.empty())
    lines.push_back(value + link);
  const int type = board != nullptr ? board->GetControllerType() : 0;
  // The library note is tied to a range of enumeration values, so a new controller type gets it
  // only if it is placed between these two ends.
  if (type >= qb::designer::_ctFT800 && type <= qb::designer::_ctFT813) {
    lines.push_back("'     Note:            Download " + FTChipName + " library at");
    lines.push_back(value + std::string(kLibrarySite) + FTChipName);
    lines.push_back("'                      Download (if using external memory storage) FAT32 library at");
    lines.push_back(value + std::string(kLibrarySite) + "FAT32");
  }
  lines.emplace_back();
}

// Without a project the result is an empty list, not null, so the caller can use it without a
// check.
std::unique_ptr<TStringList> TCodeGeneratorFT800_Basic::GenerateMain() {
  auto lines = std::make_unique<TStringList>();
  const auto* project = TGenerationContext::Project();
  if (project == nullptr) return lines;
  TStringList& m = *lines;
  AddHeaderComment(m);
  // InitPNRAStack must run once before the endless loop, as it sets up what ProcessPNRAStack works
  // with. If touch is disabled, the call in the loop is written as a comment, and the program
  // stays in an empty loop after drawing the start screen.
  m.insert(m.end(), {"program " + ProjectName + "_main", "", "  main:", "", "  InitPNRAStack()", "",
                     "  while (True)",
                     project->TouchPanelEnabled ? "    ProcessPNRAStack()" : "    'ProcessPNRAStack()", "  wend", "",
                     "  end."});
  return lines;
}

std::vector<TCodeGeneratorAbstract::TRecordValue> TCodeGeneratorFT800_Basic::RecordValues(
    const TCustomDiagramBlock& control) const {
  using namespace qb::diagram;
  using qb::designer::TValueType;
  std::vector<TRecordValue> values;
  const std::string className(ObjTypeClass(ObjTypeOfControl(&control)));
  // A control that maps to no known class has no record fields, so not even its Tag is reported.
  if (className.empty()) return values;
  // A value is added for most properties only if the control offers the interface and the
  // capability bit of its class is set. The interface alone is not enough, because the bits decide
  // which properties the class takes part in.
  const uint32_t caps = WidgetCapabilities(className);
  auto has = [caps](uint32_t bit) { return (caps & bit) != 0; };
  // The cast is needed because query is given a pointer that is not const; the control is only
  // read through getters here.
  auto* o = const_cast<TCustomDiagramBlock*>(&control);
  auto add = [&values](const char* field, double value, TValueType type) { values.push_back({field, value, type}); };
  add("Tag", control.Tag, TValueType::Byte);
  if (auto* p = query<IOvPenProperty>(o); p && has(wcPen)) add("Pen_Width", p->GetPenWidth(), TValueType::Byte);
  // The ratio is given for pictures whose file extension is BMP, in capitals or not. Other picture
  // formats get no such field.
  if (auto* image = query<IOvImageProperties>(o); image && has(wcImage) &&
      platform::UpperCase(platform::ExtractFileExt(image->GetPicturePath())) == ".BMP")
    add("Picture_Ratio", image->GetPictureRatio(), TValueType::Byte);
  if (auto* c = query<IOvCornerRadiusProperty>(o); c && has(wcCornerRadius))
    add("Corner_Radius", c->GetCornerRadius(), TValueType::Byte);
  if (auto* c = query<IOvClockTimeProperty>(o); c && has(wcClockTime)) {
    add("Hour", c->GetHour(), TValueType::Byte);
    add("Min", c->GetMinute(), TValueType::Byte);
    add("Sec", c->GetSecond(), TValueType::Byte);
  }
  if (auto* t = query<IOvTicksProperty>(o); t && has(wcTicks)) {
    add("Major", t->GetMajor(), TValueType::Byte);
    add("Minor", t->GetMinor(), TValueType::Byte);
  }
  // (A number's value is a longint.)
  if (auto* v = query<IOvValueProperty>(o); v && has(wcValue) && className != "TDgrEveNumber")
    add("Value", v->GetValue(), TValueType::Word);
  // A number control reports its length here, while the test above leaves out its value.
  if (auto* n = query<IOvNumberProperty>(o); n && has(wcText) && className == "TDgrEveNumber")
    add("Text_Length", n->GetLength(), TValueType::Byte);
  if (auto* r = query<IOvRangeProperty>(o); r && has(wcRange)) add("Range", r->GetRange(), TValueType::Word);
  if (auto* r = query<IOvScrollSizeProperty>(o); r && has(wcScrollSize)) add("Size", r->GetSize(), TValueType::Word);
  // The progress bar is chosen by class name, not by a capability bit. Its "Min" is the lower
  // bound as a word, whereas the "Min" of a clock above is the minute as a byte, so the name alone
  // does not tell the type.
  if (auto* p = query<IOvProgressProperty>(o); p && className == "TDgrProgressBar") {
    add("Min", p->GetMinPos(), TValueType::Word);
    add("Max", p->GetMaxPos(), TValueType::Word);
    add("Position", p->GetPosition(), TValueType::Word);
  }
  return values;
}

bool TCodeGeneratorFT800_Basic::CheckBoardConnections() const {
  const qb::designer::TBoard* board = TGenerationContext::Board();
  if (board == nullptr) return true;
  const qb::designer::TTFTParameters_FT800* display = board->GetFT800Parameters();
  std::string lacking;
  for (const char* key : {"RST", "CS", "RST_DIRECTION", "CS_DIRECTION"}) {
    // Only the part before the equals sign is compared, without regard to case, so "cs=X"
    // satisfies CS. An entry with no equals sign is compared whole.
    bool listed = false;
    if (display != nullptr)
      for (const std::string& entry : display->Pins)
        listed = listed || platform::AnsiSameText(entry.substr(0, entry.find('=')), key);
    if (!listed) lacking += (lacking.empty() ? "" : ", ") + std::string(key);
  }
  if (lacking.empty()) return true;
  FContext.Dialogs().ShowError(
      "Board definition",
      "The board \"" + board->Name + "\" " +
          (display == nullptr || display->Pins.empty() ? std::string("has no display connection list")
                                                       : "does not connect " + lacking) +
          ", so the driver would use pins that nothing declares. No code was generated.",
      "Goto Edit Project -> PNRA Settings to name the display's pins.");
  return false;
}

// The first name of each pair forms the generated variable, the second is the key looked up in the
// board's list. With chip FT810 and the value X for CS the line reads "dim FT810_CS as sbit at X".
// Lines with missing values are written as well.
void TCodeGeneratorFT800_Basic::AddModuleConnections(TStringList& lines) const {
  const qb::designer::TBoard* board = TGenerationContext::Board();
  const qb::designer::TTFTParameters_FT800* display = board != nullptr ? board->GetFT800Parameters() : nullptr;
  lines.push_back("' TFT module connections");
  std::string missing;
  int onLine = 0;
  for (const auto& [name, key] : {std::pair<const char*, const char*>{"RST", "RST"},
                                  {"CS", "CS"},
                                  {"RST_Direction", "RST_DIRECTION"},
                                  {"CS_Direction", "CS_DIRECTION"}}) {
    const std::string value = display != nullptr ? qb::designer::ValueOfName(display->Pins, key) : std::string();
    lines.push_back("dim " + FTChipName + "_" + name + " as sbit at " + value);
    if (!MissingValue(value)) continue;
    // The names five to a line, as the generic generator's board check
    // lists them.
    if (missing.empty()) {
      missing = key;
      onLine = 1;
    } else if (onLine == 5) {
      missing += ",\r\n" + std::string(key);
      onLine = 1;
    } else {
      missing += ", " + std::string(key);
      ++onLine;
    }
  }
  lines.push_back("' End TFT module connections");
  lines.emplace_back();
  // One message names all missing keys together, after the block is complete. It is only a
  // warning, and the lines already added stay.
  if (!missing.empty())
    FContext.Dialogs().ShowError("Some of the board fields are not declared",
                                 missing + ". As a result your code might not work properly",
                                 "Goto Edit Project -> PNRA Settings to correct this.");
}

// Adds each font's constant to the module and returns the first line of each as a heading, from
// which GenerateResources makes the external declarations. CollectFonts must have run before.
void TCodeGeneratorFT800_Basic::AddFontBlocks(TStringList& module, TStringList& declarations) {
  declarations.clear();
  // The font list was filled by this generation's resources command; it is
  // not rendered a second time (a font the library fails on would be
  // reported twice).
  const std::string q3 = CodeMemoryQualifier(olBasic);
  for (const TFontEntry& entry : Fonts.Entries) {
    // A font for which no lines were produced leaves neither a constant nor a heading, so the
    // include cannot declare something undefined.
    if (entry.Lines.empty()) continue;
    // The qualifier is added to a copy. Changing the stored entry would add it again each time the
    // list is used.
    TStringList block = entry.Lines;
    // The closing line loses its indent and gets the code memory qualifier, so "  )" becomes ")"
    // followed by the qualifier.
    block.back() = platform::TrimLeft(block.back()) + " " + q3;
    module.emplace_back();
    module.insert(module.end(), block.begin(), block.end());
    declarations.push_back(block.front());
  }
}

// The include takes the module's name with the extension changed, and each line, the last one too,
// ends with CR and LF. On failure the user has already been told, so the caller only has to give
// up the module.
bool TCodeGeneratorFT800_Basic::WriteSideFile(const std::string& moduleFileName, const TStringList& lines) const {
  const std::string name = platform::ChangeFileExt(moduleFileName, ".inc");
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  if (platform::WriteFileReplacing(name, bytes)) return true;
  FContext.Dialogs().ShowError("Code generation", "The file " + name + " cannot be written. No module was generated.",
                               "");
  return false;
}

// A null result means that the include could not be written and no module may be used; a missing
// project gives an empty list instead. The collecting and the layout run before the choice of
// output, so both the binary and the source path find them done.
std::unique_ptr<TStringList> TCodeGeneratorFT800_Basic::GenerateResources() {
  Images.Clear();
  CollectImages(&Images);
  CollectFonts(Fonts);
  ComputeGRamLayout();
  const auto* project = TGenerationContext::Project();
  if (project == nullptr) return std::make_unique<TStringList>();
  if (project->UseBinaryResources()) return TCodeGeneratorAbstract::GenerateResources();
  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  TStringList side, heads;
  AddLine(&m, "module " + ProjectName + "_resources");
  AddFontBlocks(m, heads);
  const std::string external = " " + CodeMemoryQualifier(olBasic) + " external";
  auto declare = [&](std::string line) {
    // Turns the heading of a constant into a declaration: the four characters " = (" give way to
    // the qualifier and the word external. "const A as byte[4] = (" ends after the type with those
    // two words. A line without that text is kept unchanged.
    if (const size_t at = line.find(" = ("); at != std::string::npos) line.replace(at, 4, external);
    side.push_back(std::move(line));
  };
  for (const std::string& line : heads) declare(line);
  // Cleared first so that headings from an earlier run are not declared again; AddImageSources
  // must come before the loop that reads them.
  ImageHeads.clear();
  AddImageSources(m);
  for (const std::string& line : ImageHeads) declare(line);
  m.insert(m.end(), {"", "implements", "", "end."});
  // The include is written before the module is handed back, so a failed write leaves the caller
  // without a module that lacks its declarations.
  if (!WriteSideFile(ResourcesSideFileName(), side)) return nullptr;
  return module;
}

// The project's own resource file name has priority. Otherwise the name is built in the folder of
// the project file: for a project Demo it is Demo_resources.qbas, from which WriteSideFile makes
// Demo_resources.inc.
std::string TCodeGeneratorFT800_Basic::ResourcesSideFileName() const {
  const auto* project = TGenerationContext::Project();
  std::string fileName = project != nullptr ? project->ResourcesFileName : std::string();
  if (fileName.empty())
    fileName = platform::IncludeTrailingPathDelimiter(platform::ExtractFilePath(ProjectFile)) + ProjectName +
               "_resources.qbas";
  return fileName;
}

}  // namespace qb::generators::ft8xx
