// The generator base's fonts, pictures, resources and board code.
#include <algorithm>
#include <optional>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/image_convert.h"
#include "designer/core/picture.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/tft_utils.h"
#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/font_engine.h"
#include "designer/generators/gen_utils.h"
#include "designer/widgets/widget_classes.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::generators {

using qb::designer::TBoard;

namespace {

// The entry text "name,size,style name,identifier".
std::string EntryText(const TFontSpec& font, const std::string& identifier) {
  // The empty style set has an empty name, so a regular font shows two commas in a row:
  // "Arial,12,,identifier".
  return font.Name + "," + std::to_string(font.Size) + "," + FontStyleName(font.Style) + "," + identifier;
}

// The merged font of a widget (a) and an entry (b) of the same font: none
// when the entry's range already covers the widget's (nothing new to
// render); the widget's range when it covers the entry's; else the union.
std::optional<TFontSpec> MergeFontRanges(const TFontSpec& a, const TFontSpec& b) {
  if (!a.SameFont(b)) return std::nullopt;
  // This test comes first so that equal ranges count as covered and cost no second rendering.
  if (b.StartChar <= a.StartChar && b.EndChar >= a.EndChar) return std::nullopt;
  TFontSpec merged;
  if (a.StartChar <= b.StartChar && a.EndChar >= b.EndChar) {
    merged = a;
  } else {
    // The union is one unbroken range, so it also takes in a gap between the two: 32 to 64 with 97
    // to 122 gives 32 to 122, including 65 to 96, which neither asked for.
    merged = a;
    merged.StartChar = std::min(a.StartChar, b.StartChar);
    merged.EndChar = std::max(a.EndChar, b.EndChar);
  }
  // CollectFonts finally deletes entries still marked as system fonts; clearing the mark keeps a
  // merged font in the list.
  merged.SystemFont = false;
  return merged;
}

// The text's lines, split at CR LF, CR or LF (a final line end adds no
// empty line).
TStringList SplitText(const std::string& text) {
  // Empty lines in the middle are kept, so "A", CR LF, CR LF, "B" gives three lines.
  // RenderFontSource relies on this, because it picks lines of the library's text by their index.
  TStringList lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(line);
      line.clear();
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A line longer than 300 characters as pieces of at most 300 characters,
// each ending after a "," where there is one, joined by CR LF and three
// blanks.
std::string WrapLine(const std::string& line) {
  if (line.size() <= 300) return line;
  std::string out, rest = line;
  while (rest.size() > 300) {
    // The search starts at index 299, so a piece with its comma has at most 300 characters. In a
    // line of 400 whose last comma in reach is at 250, the cut is 251 and the rest is 3 + 149 =
    // 152 characters.
    size_t cut = rest.rfind(',', 299);
    cut = cut == std::string::npos || cut == 0 ? 300 : cut + 1;
    out += rest.substr(0, cut) + "\r\n";
    // After the first piece the rest begins with three blanks, so a comma in it is at index 3 or
    // later. Each further cut then removes at least four characters for the three put back, which
    // makes the loop end. The result stays one list element with line breaks inside it.
    rest = "   " + rest.substr(cut);
  }
  return out + rest;
}

// Compares with case, unlike ReplaceAnyCase, and continues behind the inserted text, so a
// replacement that contains the searched text is not replaced again. The searched text must not be
// empty: it would be found at every position and the loop would not end.
std::string ReplaceAll(std::string text, std::string_view what, std::string_view by) {
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += by.size())
    text.replace(at, what.size(), by);
  return text;
}

}  // namespace

// ---- fonts ----------------------------------------------------------------------------------

bool TCodeGeneratorAbstract::RenderFontSource(const TFontSpec& font, TStringList* dest, std::string& identifier,
                                              uint8_t language) {
  // On failure the caller gets false and an empty identifier, and its destination list is left
  // untouched. AddFontEntries relies on that result to keep an existing entry as it was.
  identifier.clear();
  // The font library numbers the languages differently from TOutputLanguage: C is 2, Pascal 1 and
  // BASIC 0.
  const int32_t libraryLanguage = language == olC ? 2 : language == olPascal ? 1 : 0;
  const auto* project = TGenerationContext::Project();
  const int32_t option = project != nullptr && project->OnePixelSpaceWidth ? 1 : 0;
  const int32_t style = GetAttribsForDll(font.Style);
  std::string text, message;
  int32_t result;
  // The FT8xx import is given a start one character lower, so 32 to 126 is requested as 31 to 126;
  // a start of 0 stays 0 instead of going negative. The other import takes the range unchanged.
  if (qb::designer::IsFT8xxController())
    result = FContext.FontEngine().FontEngineImport_FT800_2(text, libraryLanguage, font.Name, font.Size, style,
                                                            font.StartChar > 0 ? font.StartChar - 1 : 0,
                                                            font.EndChar, 0, option, 1, message);
  else
    result = FContext.FontEngine().FontEngineImport2(text, libraryLanguage, font.Name, font.Size, style,
                                                     font.StartChar, font.EndChar, 0, option, message);
  TStringList lines = result == 0 ? SplitText(text) : TStringList();
  // The code below reads lines[5] and lines[8], so a successful result with fewer than nine lines
  // is treated as a failure too.
  if (result == 0 && lines.size() < 9)
    message = "the font library returned " + std::to_string(lines.size()) + " lines, fewer than a font table has";
  if (result != 0 || lines.size() < 9) {
    FContext.Dialogs().ShowError(
        "Font generation",
        "The font " + font.Name + " " + std::to_string(font.Size) + " (characters " + std::to_string(font.StartChar) +
            " to " + std::to_string(font.EndChar) + ") could not be made: " + message +
            ". The widgets that use it get no font table.",
        "");
    return false;
  }
  // A family that is not installed is drawn in the one that stands in for
  // it: the user learns which, once per generation (the Windows names'
  // usual twins go without a word).
  const std::string drawn = FContext.FontEngine().MatchedFamily(font.Name, style);
  // The insert stands last in the condition: a font name is recorded only when the message is
  // really due, and a name already recorded suppresses it.
  if (!drawn.empty() && !platform::AnsiSameText(drawn, font.Name) &&
      !platform::AnsiSameText(drawn, qb::diagram::SubstituteFontName(font.Name)) &&
      FSubstitutedFonts.insert(font.Name).second)
    FContext.Dialogs().ShowMessage("The font \"" + font.Name + "\" is not installed: the generated code draws it in \"" +
                                   drawn + "\", the font that stands in for it.");
  // The sixth line carries the font's name behind a colon. It is kept in two forms: source as the
  // library spelled it, to find it in the declaration, and identifier as the generated program
  // will use it.
  const std::string& nameLine = lines[5];
  const size_t colon = nameLine.find(':');
  const std::string source =
      colon == std::string::npos ? std::string() : platform::Trim(nameLine.substr(colon + 1, 255));
  identifier = source;
  if (!qb::designer::CheckResourceName(identifier, "font", {})) identifier = qb::designer::FileNameToIdentifier(identifier);
  identifier += font.Style == 0 ? "_Regular" : "_" + FontStyleName(font.Style);
  // The declaration on the ninth line must carry the same identifier that the caller receives,
  // style suffix included. Only the first occurrence is replaced.
  if (!source.empty())
    if (const size_t at = lines[8].find(source); at != std::string::npos) lines[8].replace(at, source.size(), identifier);
  // The eight lead lines go only after the name has been read and the declaration renamed, since
  // both use the original indexes. From here on the first line is the declaration.
  lines.erase(lines.begin(), lines.begin() + 8);
  for (std::string& line : lines) line = WrapLine(line);
  if (dest != nullptr) *dest = std::move(lines);
  return true;
}

void TCodeGeneratorAbstract::AddFontEntries(TFontList& fonts, const TatDiagram* diagram) {
  if (diagram == nullptr) return;
  for (size_t i = 0; i < diagram->ControlCount(); ++i) {
    auto* text = qb::diagram::query<qb::diagram::IOvTextProperty>(diagram->Controls(i));
    if (text == nullptr) continue;
    const TFontSpec font = TFontSpec::Of(*text);
    const int at = fonts.FindEntry(font);
    std::string identifier;
    TStringList lines;
    // A known font is rendered again only when the widget needs characters outside the entry's
    // range. Text, font and lines change together after a successful rendering; if it fails, the
    // entry keeps its old range and table.
    if (at >= 0) {
      TFontEntry& entry = fonts.Entries[size_t(at)];
      const std::optional<TFontSpec> merged = MergeFontRanges(font, entry.Font);
      if (merged && RenderFontSource(*merged, &lines, identifier, FContext.Language())) {
        entry.Text = EntryText(*merged, identifier);
        entry.Font = *merged;
        entry.Lines = std::move(lines);
      }
    } else if (RenderFontSource(font, &lines, identifier, FContext.Language())) {
      // A font that cannot be rendered gets no entry, so a later widget with the same font makes a
      // new attempt.
      fonts.Entries.push_back({EntryText(font, identifier), font, std::move(lines)});
    }
  }
  // Sorting waits until all controls are done and is repeated for each diagram, so an entry's
  // index must not be kept beyond this call.
  fonts.Sort();
}

void TCodeGeneratorAbstract::CollectFonts(TFontList& fonts) {
  fonts.Clear();
  if (ScreenList != nullptr)
    for (const TatDiagram* screen : *ScreenList) AddFontEntries(fonts, screen);
  AddFontEntries(fonts, ResourceScreen);
  // System fonts are removed only after all screens are merged, because a merge can turn such an
  // entry into a normal one. Going backwards keeps the indexes still to be visited valid after a
  // deletion, and an empty list ends the loop at once.
  for (size_t i = fonts.Count(); i-- > 0;)
    if (fonts.Entries[i].Font.SystemFont) fonts.Delete(i);
}

std::string TCodeGeneratorAbstract::MapFontName(const std::string& identifier) const {
  const auto* project = TGenerationContext::Project();
  // The compared name has the form RenderFontSource builds, with "_Regular" for the empty style
  // set, so a bold variant is not mapped. Without binary resources the identifier also passes
  // through unchanged.
  if (identifier != "Tahoma10x11_Regular" || project == nullptr || !project->UseBinaryResources()) return identifier;
  return Uses16BitTFTLibrary() ? "TFT_16bit_defaultFont" : "TFT_defaultFont";
}

TObjTypeSet TCodeGeneratorAbstract::GRamObjectTypes() const {
  // The classes must be registered before the Find and Create calls below can know them.
  qb::widgets::RegisterWidgetClasses();
  TObjTypeSet set;
  for (int t = 1; t <= kMaxObjType; ++t) {
    if (!UsedTypes.Has(t)) continue;
    // These four types are included without looking at their class. Any other used type has to
    // show a text capability.
    if (t == 7 || t == 8 || t == 35 || t == 36) {
      set.Include(t);
      continue;
    }
    const std::string className(ObjTypeClass(t));
    if (!qb::widgets::CurrentWidgetClasses().Find(className)) continue;
    // Capabilities can be asked only of an object, so a temporary widget of the class is made for
    // the question and destroyed at the end of the pass. Unregistered classes were skipped before
    // this.
    const std::unique_ptr<qb::diagram::TComponent> probe = qb::widgets::CurrentWidgetClasses().Create(className);
    if (qb::diagram::query<qb::diagram::IOvTextProperty>(probe.get()) != nullptr) set.Include(t);
  }
  return set;
}

// ---- pictures ----------------------------------------------------------------------------------

void TCodeGeneratorAbstract::CollectImages(TMyImageList* images) {
  // Adds to the list without clearing it, so a caller that wants a fresh collection clears it
  // first, as BuildBinaryResource does.
  if (images == nullptr) return;
  auto add = [images](const TatDiagram* diagram) {
    if (diagram == nullptr) return;
    for (size_t i = 0; i < diagram->ControlCount(); ++i) {
      TCustomDiagramBlock* control = diagram->Controls(i);
      if (auto* image = qb::diagram::query<qb::diagram::IOvImageProperties>(control))
        images->AddImage(image->GetPicturePath(), control);
    }
  };
  // The used types decide only whether the screens are searched at all. Once they are, each
  // control with the image capability is taken, whatever its type.
  if ((UsedTypes.Has(7) || UsedTypes.Has(8) || UsedTypes.Has(35)) && ScreenList != nullptr)
    for (const TatDiagram* screen : *ScreenList) add(screen);
  const auto* project = TGenerationContext::Project();
  if (project != nullptr && project->ExternalResources) add(ResourceScreen);
}

TStringList TCodeGeneratorAbstract::PictureArray(const TImageInfo& entry, int& kind) const {
  // On every path kind and the entry's WrittenKind end up equal: 1 for a bitmap, the empty one
  // included, and 2 for a JPEG.
  kind = 0;
  TStringList lines;
  const TCustomDiagramBlock* owner = entry.Owners.empty() ? nullptr : entry.Owners.front();
  std::string name = entry.Identifier;
  // An array under the entry's identifier that the display library draws as
  // nothing: the empty bitmap, as a 16-bit picture of 0 x 0 pixels (its six
  // header bytes).
  auto empty = [&](const std::string& identifier) {
    qb::designer::TBitmap nothing;
    nothing.BitCount = 24;
    TStringList out;
    qb::designer::BitmapToPixelArray(&nothing, identifier, &out);
    kind = 1;
    entry.WrittenKind = kind;
    return ByteArrayInLanguage(FContext.Language(), std::move(out));
  };
  // An entry without a picture or without an identifier is no error: it gets the empty bitmap
  // under a common name, and no dialog appears.
  const bool noPicture = entry.FileName.empty() || entry.FileName == "no_image_TFT_bmp.bmp" || name.empty();
  if (noPicture) return empty("no_image_TFT_bmp");
  // The extension only decides whether the file is accepted. Which decoder and array form are used
  // depends on the bytes further down, so a JPEG stored as ".bmp" is still written as a JPEG
  // array.
  const std::string extension = platform::UpperCase(platform::ExtractFileExt(entry.FileName));
  const std::string widget = owner != nullptr ? owner->Name : std::string();
  // Every widget that shows the picture names the array: when no picture
  // can be written, the empty one stands under its name, so the program
  // still builds, and the user is told.
  if (extension != ".BMP" && extension != ".JPG" && extension != ".JPEG") {
    FContext.Dialogs().ShowError("Picture resources",
                                 "The picture " + entry.FileName + " of " + widget +
                                     " is neither a BMP nor a JPEG file; the image shows no picture.",
                                 "Choose a BMP or JPEG picture for the image and generate the code again.");
    return empty(name);
  }
  // The file, else the picture the widget holds (each widget of the entry
  // in turn), else the designer's placeholder.
  TPictureSource source = TPictureSource::None;
  std::string bytes;
  // Each call tries the file before that widget's own copy, so a later owner matters only when the
  // earlier ones yielded nothing. The owner is moved to the widget that supplied the bytes, so
  // that the message about a held picture names the right one.
  for (const TCustomDiagramBlock* o : entry.Owners) {
    bytes = WidgetPictureBytes(entry.FileName, o, source);
    if (source != TPictureSource::None) {
      owner = o;
      break;
    }
  }
  // Without owners the loop above never ran, which leaves the file or the placeholder as sources.
  if (entry.Owners.empty()) bytes = WidgetPictureBytes(entry.FileName, nullptr, source);
  qb::designer::TPicture picture;
  std::string error;
  // FF D8 is the start marker of a JPEG stream. The casts are needed because a signed char would
  // hold FF as -1 and never equal 0xFF.
  const bool jpeg = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8;
  // Empty bytes reach no decoder, so the error text stays empty and the dialog leaves out the
  // detail.
  const bool decoded = !bytes.empty() && (jpeg ? qb::designer::DecodeJpeg(bytes, picture.Bitmap, &error)
                                                : qb::designer::DecodeBmp(bytes, picture.Bitmap, &error));
  if (!decoded) {
    FContext.Dialogs().ShowError(
        "Picture resources",
        "The picture " + entry.FileName + " of " + widget + " cannot be read" + (error.empty() ? "" : ": " + error) +
            ", and the design holds no copy of it; the image shows no picture.",
        "Load the picture into the image again and generate the code again.");
    return empty(name);
  }
  // The bytes are moved, not copied, so this has to follow the marker test and the decoding; bytes
  // must not be read afterwards.
  picture.FileBytes = std::move(bytes);
  if (source == TPictureSource::Held)
    FContext.Dialogs().ShowMessage("The picture file " + entry.FileName + " of " + owner->Name +
                                   " cannot be read; the picture the design holds is written in its place.");
  if (!jpeg) {
    qb::designer::BitmapToPixelArray(&picture.Bitmap, name, &lines);
    kind = 1;
  } else {
    qb::designer::GraphicStreamToArray(&picture, name, &lines);
    kind = 2;
  }
  entry.WrittenKind = kind;
  // The converters write BASIC; the head and the closing line take the
  // output language's form, the values stay.
  return ByteArrayInLanguage(FContext.Language(), std::move(lines));
}

void TCodeGeneratorAbstract::AddImageSources(TStringList& lines) {
  for (const TImageInfo& entry : Images.Items()) {
    // An entry that no widget shows needs no array, because nothing in the generated program would
    // name it.
    if (entry.Owners.empty()) continue;
    int kind = 0;
    TStringList array = PictureArray(entry, kind);
    if (array.empty()) continue;
    // The first line is the declaration in the output language. ImageHeads is only appended to
    // here, so a second call adds the heads again. Unlike AddImageArrays, this method leaves the
    // context's picture switches alone.
    ImageHeads.push_back(array.front());
    lines.insert(lines.end(), array.begin(), array.end());
  }
}

void AddImageArrays(TGenerationContext& context, TStringList* lines, TStringList* heads) {
  const TCodeGeneratorAbstract* generator = context.Generator;
  if (generator == nullptr) return;
  for (const TImageInfo& entry : generator->Images.Items()) {
    if (entry.Owners.empty()) continue;
    int kind = 0;
    // The array is made even when both lists are null, because its kind is needed for the
    // switches. PictureArray's dialogs therefore appear on such a call as well.
    const TStringList array = generator->PictureArray(entry, kind);
    // The switches are only ever turned on here, and both can be on after a mixed set of pictures.
    // An empty bitmap written for an unreadable picture counts as a bitmap.
    if (kind == 1) context.BitmapPictureUsed = true;
    if (kind == 2) context.JpegPictureUsed = true;
    if (heads != nullptr && !array.empty()) heads->push_back(array.front());
    if (lines != nullptr) lines->insert(lines->end(), array.begin(), array.end());
  }
}

// ---- resources ---------------------------------------------------------------------------------

void TCodeGeneratorAbstract::BuildResources(TStringList& moduleLines, TStringList& headerLines, std::string& stream) {
  const std::unique_ptr<IResourceBuilder> builder = FContext.MakeResourceBuilder();
  if (builder == nullptr) {
    FContext.Dialogs().ShowError("Binary resources",
                                 "The binary resource file cannot be built: no resource builder is installed.", "");
    return;
  }
  // The builder works on Fonts and Images as they stand; nothing is collected here, so both must
  // have been filled before.
  const std::string failure = builder->Generate(Fonts, Images, moduleLines, headerLines, stream);
  if (!failure.empty())
    FContext.Dialogs().ShowError("Binary resources", "The binary resource file cannot be built: " + failure, "");
}

std::string TCodeGeneratorAbstract::BuildBinaryResource() {
  CollectFonts(Fonts);
  // CollectFonts empties its list itself, but CollectImages does not, so pictures of an earlier
  // run would remain without this.
  Images.Clear();
  CollectImages(&Images);
  TStringList moduleLines, headerLines;
  std::string stream;
  BuildResources(moduleLines, headerLines, stream);
  return stream;
}

std::unique_ptr<TStringList> TCodeGeneratorAbstract::GenerateResources() {
  const auto* project = TGenerationContext::Project();
  // Null tells the caller that the project has no binary resources, whereas a failed build still
  // returns a list.
  if (project == nullptr || !project->UseBinaryResources()) return nullptr;
  auto module = std::make_unique<TStringList>();
  TStringList header;
  std::string stream;
  BuildResources(*module, header, stream);
  return module;
}

std::unique_ptr<TStringList> TCodeGeneratorAbstract::GenerateResourcesHeader() {
  const auto* project = TGenerationContext::Project();
  if (project == nullptr || !project->UseBinaryResources()) return nullptr;
  auto header = std::make_unique<TStringList>();
  TStringList module;
  std::string stream;
  // This is a complete build of its own, of which only the header lines are kept;
  // GenerateResources does the same for the module lines. A failure is therefore reported by each
  // of the two calls.
  BuildResources(module, *header, stream);
  return header;
}

// ---- board code ----------------------------------------------------------------------------------

void TCodeGeneratorAbstract::AddExtMemDeclarations(TStringList* lines) const {
  const TBoard* board = TGenerationContext::Board();
  const auto* project = TGenerationContext::Project();
  // The project is used without a null test of its own: the board is obtained through the active
  // project, so a board that is not null proves there is one. The board test must stay in front.
  if (lines == nullptr || board == nullptr || !project->UseBinaryResources() || board->ExtMem.DeclarationCode.empty())
    return;
  const std::string comment = FContext.Language() == olBasic ? "'" : "//";
  lines->emplace_back();
  lines->push_back(comment + " Extern memory interface");
  // The placeholder is recognised in any letter case and replaced by the name of the binary
  // resource file.
  for (const std::string& line : board->ExtMem.DeclarationCode)
    lines->push_back(ReplaceAnyCase(line, "%FILE_NAME", BinaryResourceFile));
  lines->push_back(comment + " End of extern memory interface");
  lines->emplace_back();
}

void TCodeGeneratorAbstract::AddExtMemInitCode(TStringList* lines) const {
  const TBoard* board = TGenerationContext::Board();
  const auto* project = TGenerationContext::Project();
  // The same order of tests as in AddExtMemDeclarations protects the project access. Without code
  // to add, not even the blank line is written.
  if (lines == nullptr || board == nullptr || !project->UseBinaryResources() ||
      board->ExtMem.InitialisationCode.empty())
    return;
  lines->emplace_back();
  for (const std::string& line : board->ExtMem.InitialisationCode)
    lines->push_back(ReplaceAnyCase(line, "%FILE_NAME", BinaryResourceFile));
}

void TCodeGeneratorAbstract::AddExtMemGetDataCode(TStringList* lines) const {
  const TBoard* board = TGenerationContext::Board();
  const auto* project = TGenerationContext::Project();
  if (lines == nullptr || board == nullptr || !project->UseBinaryResources() || board->ExtMem.ReadCode.empty())
    return;
  lines->emplace_back();
  // Each line is taken as a copy because it may be changed; the board's own code must stay as it
  // is for the next generation.
  for (std::string line : board->ExtMem.ReadCode) {
    // With a file system the data is read from the sector buffer instead. The file name is put in
    // afterwards, so a name that happens to contain the buffer's name is not altered.
    if (board->ExtMem.FileSystem) line = ReplaceAll(line, "Ext_Data_Buffer", "f16_sector.fSect");
    lines->push_back(ReplaceAnyCase(line, "%FILE_NAME", BinaryResourceFile));
  }
}

void TCodeGeneratorAbstract::AddBoardInitMcuCode(TStringList* lines) const {
  const TBoard* board = TGenerationContext::Board();
  // This code does not depend on binary resources and is inserted word for word, without replacing
  // a placeholder.
  if (lines == nullptr || board == nullptr || board->McuInit.empty()) return;
  lines->emplace_back();
  lines->insert(lines->end(), board->McuInit.begin(), board->McuInit.end());
}

}  // namespace qb::generators
