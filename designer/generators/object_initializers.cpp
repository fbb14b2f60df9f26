/*
 * Turns a widget's properties into source text, either as a constant value list or as RAM
 * assignments. A row builder such as ButtonRows collects named values in a TObjectInit, and
 * WriteConst or WriteRam then picks the rows by name, adds address tokens and writes them, so the
 * order of collecting does not decide the order of the output. AddConstObjectInitializer and
 * AddRamObjectInitializer choose the routine by object type. AddInitializeObjects writes the
 * generated InitializeObjects routine: first the fields of the dynamic screens, then their RAM
 * objects. Rows must be complete before writing starts, because the selected rows are pointers
 * into the collected list.
 */
#include "designer/generators/object_initializers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "designer/core/board.h"
#include "designer/core/diagram_utils.h"
#include "designer/core/image_convert.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/capabilities.h"
#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/obj_types.h"
#include "designer/generators/object_code.h"
#include "designer/generators/record_types.h"
#include "designer/generators/screen_records.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::generators {

using namespace qb::diagram;

// ---- value formats --------------------------------------------------------------------

std::string ColorValue(TColor color) {
  // The mask keeps the number to four hexadecimal digits, so the text with its terminating zero
  // takes 7 of the 16 places. A converted value of 0x1F is written as "0x001F".
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", unsigned(qb::designer::ColorToDisplayColor(uint32_t(color), false) & 0xFFFF));
  return text;
}

int64_t RoundCoordinate(double value) {
  // nearbyint rounds halves to the even neighbour in the default mode.
  const double r = std::nearbyint(value);
  // The test is written as a negated range so that NaN, which fails every comparison, gives 0 as
  // well. The bounds lie just inside the int64_t range, which keeps the conversion below defined.
  if (!(r > -9.2e18 && r < 9.2e18)) return 0;  // no number a display holds
  return int64_t(r);
}

// Going through an integer also removes the sign of a rounded zero: -0.4 is written as "0".
std::string CoordinateValue(double value) { return std::to_string(RoundCoordinate(value)); }

std::string HorizontalAlignmentValue(int align) {
  // Any other number gives an empty text, and that is also how a widget without a text property is
  // meant to come out, as TextAlign answers -1 for it. The row builders decide whether empty means
  // a default or no row.
  switch (align) {
    case _taLeft: return "_taLeft";
    case _taCenter: return "_taCenter";
    case _taRight: return "_taRight";
    default: return {};
  }
}

std::string VerticalAlignmentValue(int align) {
  switch (align) {
    case _tavTop: return "_tavTop";
    case _tavMiddle: return "_tavMiddle";
    case _tavBottom: return "_tavBottom";
    default: return {};
  }
}

std::string PadFieldLabel(std::string_view label) { return PadRight(label, 21); }
std::string PadScreenField(std::string_view name) { return PadRight(name, 26); }

// ---- captions ------------------------------------------------------------------------------

bool KeepsCaptionLineBreaks(const TCustomDiagramBlock& widget) {
  // The answer must agree with the keepLineBreaks argument that the row builders pass to
  // AddCaptionRows: true for radio button and progress bar, false for the rest. CaptionRoom and
  // CCaptionArray size the caption by this function, while the assigned literal follows the
  // argument.
  return IsClassOrDerived(&widget, "TDgrRadioButton") || IsClassOrDerived(&widget, "TDgrProgressBar");
}

std::string StoredCaption(TCustomDiagramBlock& widget, bool keepLineBreaks) {
  auto* text = query<IOvTextProperty>(&widget);
  // A widget without text gives an empty caption, so callers can measure the result without a test
  // of their own.
  if (text == nullptr) return {};
  const std::string caption = text->GetCaption();
  return keepLineBreaks ? caption : qb::designer::MakeVerticalText(caption, false);
}

namespace {

// The kind of a picture file by its extension: 0 bitmap, 1 JPEG, -1 none.
int PictureKind(const std::string& path) {
  // Upper case makes the comparison independent of how the extension is written: "photo.Jpg" gives
  // 1. Only the name is looked at, not the file's content.
  const std::string ext = platform::UpperCase(platform::ExtractFileExt(path));
  if (ext == ".BMP") return 0;
  if (ext == ".JPG" || ext == ".JPEG") return 1;
  return -1;
}

// One value of an object: the constant form's comment suffix, the RAM
// form's field text and the value, under the name of its row.
struct TRow {
  // Key is matched against record field names and the order lists. Suffix is used by WriteConst
  // alone and Label by WriteRam alone, so the kinds with no constant form leave Suffix empty.
  std::string Key, Suffix, Label, Value;
  // The address token the value takes by language and form: none, an
  // owner screen's or a data identifier's (caption, font, picture).
  enum TAddress { adNone, adOwner, adData } Address = adNone;
};

// The rows of one object, written in either form in an order of row names.
class TObjectInit {
 public:
  // Context, lines and widget are held by reference and must outlive the object, which the
  // routines below create as a local. The use is always in two steps: add the rows, then write
  // them in one form.
  TObjectInit(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
              TCustomDiagramBlock& widget, int32_t order)
      : FContext(context), FLines(lines), FOwner(ownerScreenName), W(widget), FOrder(order) {}

  void Add(const std::string& key, const std::string& suffix, const std::string& label, const std::string& value,
           TRow::TAddress address = TRow::adNone) {
    // Keys are not checked for duplicates. Two rows with the same key are both selected later, one
    // after the other.
    FRows.push_back({key, suffix, label, value, address});
  }

  // Owner: the screen's number with a static screen in the project (one
  // row for each listed screen of that name), else the screen's address.
  void AddOwner() {
    const TCodeGeneratorAbstract& g = FContext.CurrentGenerator("object initialisers written");
    // Once the project has a static screen, objects of dynamic screens are given a number too. If
    // no listed screen has the owner's name, no Owner row is added. The number is a plain value
    // without an address token.
    if (g.HasStaticScreens()) {
      for (const TatDiagram* s : *g.Screens())
        if (s != nullptr && s->Name == FOwner)
          Add("Owner", ".OwnerScreenID", ".OwnerScreenID", std::to_string(g.ScreenID(s)));
    } else {
      Add("Owner", ".OwnerScreen", FContext.Language() == olC ? ".OwnerScreen" : ".OwnerScreenAddress", FOwner,
          TRow::adOwner);
    }
  }

  void AddOrder(const std::string& suffix) { Add("Order", suffix, ".Order", std::to_string(FOrder)); }

  std::string FontIdentifier() const {
    const TCodeGeneratorAbstract& g = FContext.CurrentGenerator("object initialisers written");
    // The font found for the widget is mapped to its identifier. An empty result is passed on only
    // for a widget without text; for one with text the name of the display library's default font
    // follows.
    const std::string name = g.MapFontName(g.FindFontName(&W));
    if (!name.empty() || query<IOvTextProperty>(&W) == nullptr) return name;
    // A font the font library could not make has no table (the user was
    // told): the display library's own font stands in, so that the record
    // names a font that exists.
    return TCodeGeneratorAbstract::Uses16BitTFTLibrary() ? "TFT_16bit_defaultFont" : "TFT_defaultFont";
  }
  // A data identifier's row (font, picture): its address, none with
  // binary resources, where the identifier is the offset in the file.
  void AddData(const std::string& key, const std::string& suffix, const std::string& label,
               const std::string& identifier) {
    Add(key, suffix, label, identifier, TGenerationContext::UseBinaryResources() ? TRow::adNone : TRow::adData);
  }

  // ---- values ----
  int PenWidth() {
    // This reader and those below ask the widget's capability interface first and otherwise use
    // the block's own field. Where the block has no such field they answer false, 0 or -1, so a
    // row builder can call any of them for any widget.
    auto* pen = query<IOvPenProperty>(&W);
    return pen != nullptr ? pen->GetPenWidth() : W.Pen.Width;
  }
  TColor PenColor() {
    auto* pen = query<IOvPenProperty>(&W);
    return pen != nullptr ? pen->GetPenColor() : W.Pen.Color;
  }
  bool Visible() {
    auto* v = query<IOvVisibleProperty>(&W);
    return v != nullptr ? v->GetVisible() : W.Visible;
  }
  bool Active() {
    auto* e = query<IOvEventsProperty>(&W);
    return e != nullptr && e->GetActive();
  }
  bool Filled() {
    auto* b = query<IOvBrushProperty>(&W);
    // The value goes into the record's Transparent field, with the sense turned round: a
    // transparent widget yields false there and a filled one true. Keep the negation when changing
    // either side.
    return !(b != nullptr ? b->GetTransparent() : W.Transparent);
  }
  TColor FillColor() {
    auto* b = query<IOvBrushProperty>(&W);
    return b != nullptr ? b->GetColor() : W.Color;
  }
  bool PressColorEnabled() {
    auto* b = query<IOvBrushProperty>(&W);
    return b != nullptr && b->GetPressColorEnabled();
  }
  TColor PressColor() {
    auto* b = query<IOvBrushProperty>(&W);
    return b != nullptr ? b->GetPressColor() : 0;
  }
  int TextAlign() {
    auto* t = query<IOvTextProperty>(&W);
    // -1 marks a missing text property and is not an alignment; HorizontalAlignmentValue is
    // expected to answer it with an empty text.
    return t != nullptr ? int(t->GetTextAlign()) : -1;
  }
  int TextAlignVertical() {
    auto* v = query<IOvVerticalTextProperty>(&W);
    return v != nullptr ? int(v->GetTextAlignVertical()) : -1;
  }
  TColor FontColor() {
    auto* t = query<IOvTextProperty>(&W);
    return t != nullptr ? t->GetFontColor() : 0;
  }

  // The gradient rows: orientation 1 left-right, the colours exchanged for
  // the reversed directions (bottom to top, right to left).
  struct TGradient {
    bool Shown = false, Exchanged = false;
    std::string Orientation, Start, End;
  };
  TGradient Gradient() {
    auto* b = query<IOvBrushProperty>(&W);
    TGradient g;
    g.Shown = b != nullptr ? b->GetGradient() : W.Gradient.Visible;
    const TGradientDirection d = b != nullptr ? b->GetGradientDirection() : W.Gradient.Direction;
    const TColor start = b != nullptr ? b->GetGradientStartColor() : W.Gradient.StartColor;
    const TColor end = b != nullptr ? b->GetGradientEndColor() : W.Gradient.EndColor;
    // Four directions are expressed by two orientations and the order of the colours. Right to
    // left from red to blue becomes orientation "1" with blue as the start and red as the end;
    // bottom to top does the same under "0". Any direction not named here counts as "0" with the
    // colours in place.
    g.Orientation = d == grLeftRight || d == grRightLeft ? "1" : "0";
    g.Exchanged = d == grBottomTop || d == grRightLeft;
    g.Start = ColorValue(g.Exchanged ? end : start);
    g.End = ColorValue(g.Exchanged ? start : end);
    return g;
  }

  // The five gradient and colour rows with the given suffixes (the end
  // colour's depending on the exchange).
  void AddGradientRows(const std::string& shown, const std::string& orientation, const std::string& start,
                       const std::string& endInPlace, const std::string& endExchanged, const std::string& color,
                       const std::string& colorLabel = ".Color") {
    // The two end colour suffixes differ only in trailing blanks at the call sites, so the
    // exchange changes the spacing of a comment and not its words. The label
    // ".Gradient_Orientation " carries its own blank, as the bare name already fills the 21 places
    // to which WriteRam pads in BASIC and Pascal.
    const TGradient g = Gradient();
    Add("Gradient", shown, ".Gradient", FlagValue(g.Shown));
    Add("Gradient_Orientation", orientation, ".Gradient_Orientation ", g.Orientation);
    Add("Gradient_Start_Color", start, ".Gradient_Start_Color ", g.Start);
    Add("Gradient_End_Color", g.Exchanged ? endExchanged : endInPlace, ".Gradient_End_Color ", g.End);
    Add("Color", color, colorLabel, ColorValue(FillColor()));
  }

  // The caption address and, for the RAM form, the caption variable's
  // literal.
  void AddCaptionRows(const std::string& suffix, bool keepLineBreaks) {
    // Two different things share the name: this row is the record's pointer field, while the
    // CaptionVar row below has a label without a dot. WriteRam therefore writes "Button1.Caption"
    // for the first and "Button1_Caption", the separate string variable, for the second.
    Add("Caption", suffix, ".Caption", W.Name + "_Caption", TRow::adData);
    // The C caption array is initialised where it is declared.
    if (FContext.Language() != olC)
      Add("CaptionVar", "", "_Caption", QuoteStringLiteral(FContext.Language(), StoredCaption(W, keepLineBreaks)));
  }

  // ---- writing ----
  // The constant form: a value list in the order of the kind's record,
  // the event pointers last when the record has them.
  void WriteConst(TRecordKind kind) {
    const uint8_t language = FContext.Language();
    const std::string comment = language == olBasic ? "'" : "//";
    const std::vector<TRecordField> fields = RecordFields(kind, language);
    const bool events = HasEvents(fields);
    // Owner and Order lead the list and the record's fields follow in their own order. There is no
    // test for duplicates as in WriteRam, so a field list that also named these two would write
    // them twice.
    std::vector<const TRow*> rows = Select({"Owner", "Order"});
    // A value list is positional, and a field without a row is passed over silently, which would
    // move all later values one place forward. The constant row builders therefore have to supply
    // a row for each field of their record.
    for (const TRow* row : Select(fields)) rows.push_back(row);
    FLines.push_back(language == olC ? "         {" : "         (");
    for (size_t i = 0; i < rows.size(); ++i) {
      // The final row goes without a comma only if no event pointers follow; otherwise
      // AddConstEventPointers continues the same list. The comma stands before the comment sign
      // because the rest of the line is comment.
      const bool last = !events && i + 1 == rows.size();
      FLines.push_back("         " + PadTo22(Token(*rows[i], true) + rows[i]->Value) + (last ? "  " : ", ") + comment +
                       " " + "  " + W.Name + rows[i]->Suffix);
    }
    if (events) AddConstEventPointers(FLines, W, FContext.Language());
    // BASIC and Pascal put the code-memory qualifier behind the closing bracket, while C gets just
    // the brace and semicolon here.
    switch (language) {
      case olC:
        FLines.push_back("         };");
        break;
      case olPascal:
        FLines.push_back(std::string("         );") + (FarArchitecture() ? " code; far;" : " code;"));
        break;
      default:
        FLines.push_back(std::string("         )") + (FarArchitecture() ? " code far" : " code"));
        break;
    }
  }

  // The RAM form: one assignment per row in the order given (the caption
  // variable's literal as "CaptionVar"), then any field of the kind's
  // record the order leaves out, so that no field stays unset; the event
  // pointers last when the record has them.
  void WriteRam(TRecordKind kind, std::initializer_list<const char*> order) {
    const uint8_t language = FContext.Language();
    const std::string indent = language == olPascal ? "    " : "  ";
    const std::string assign = language == olPascal ? ":=" : "=";
    const std::string end = language == olBasic ? "" : ";";
    const std::vector<TRecordField> fields = RecordFields(kind, language);
    const bool events = HasEvents(fields);
    // Names in the order that have no row are skipped, which lets related kinds share one order
    // list.
    std::vector<const TRow*> rows = Select(order);
    // Both selections point into FRows, so comparing pointers is enough to tell whether a row has
    // been taken. For a circle, whose order names only Owner and Order, this loop supplies all the
    // other fields in record order.
    for (const TRow* row : Select(fields))
      if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
    FLines.emplace_back();
    for (const TRow* row : rows) {
      // The field is called Left_ in BASIC and Left in the other two languages. Only the label
      // changes; the key stays "Left_", so the record's field list must use that name in each
      // language.
      const std::string label = language != olBasic && row->Label == ".Left_" ? ".Left" : row->Label;
      // A row for Top with the value 20 becomes "Button1.Top", padding, "= 20" in BASIC and ":=
      // 20;" in Pascal. The padding covers the label alone, so the signs line up within one object
      // but not between objects with names of different length.
      FLines.push_back(indent + W.Name + PadRight(label, language == olC ? 17 : 21) + assign + " " +
                       Token(*row, false) + row->Value + end);
    }
    if (events) AddEventPointerAssignments(FLines, W, FContext.Language());
  }

  // These members are public because the row builders, which are free functions, read the widget
  // through o.W. The owner's name is a copy, unlike the three references.
  TGenerationContext& FContext;
  TStringList& FLines;
  std::string FOwner;
  TCustomDiagramBlock& W;
  int32_t FOrder;

 private:
  // "@" in BASIC and Pascal; in C "&" before an owner screen and, in the
  // constant form, before a data identifier (a RAM field takes the array).
  std::string Token(const TRow& row, bool constant) const {
    // For Label1_Caption the constant form in C gives "&Label1_Caption" and the RAM form plain
    // "Label1_Caption", while BASIC and Pascal give "@Label1_Caption" in both. An owner screen
    // takes "&" in either C form, because it is a record and not an array.
    if (row.Address == TRow::adNone) return {};
    if (FContext.Language() != olC) return "@";
    return row.Address == TRow::adOwner || constant ? "&" : "";
  }

  std::vector<const TRow*> Select(std::initializer_list<const char*> order) const {
    std::vector<const TRow*> rows;
    // The outer loop runs over the wanted names, so the result has their order and not the order
    // of adding. A name without a row adds nothing, and a name with several rows adds them all.
    for (const char* key : order)
      for (const TRow& row : FRows)
        if (row.Key == key) rows.push_back(&row);
    return rows;
  }
  // The rows of the record's fields (the event pointers are written apart).
  std::vector<const TRow*> Select(const std::vector<TRecordField>& fields) const {
    std::vector<const TRow*> rows;
    // Event fields are passed over here because they have no rows; the two writers add them
    // through separate calls after the values.
    for (const TRecordField& field : fields)
      if (field.Kind != fkEvent)
        for (const TRow& row : FRows)
          if (row.Key == field.Name) rows.push_back(&row);
    return rows;
  }
  static bool HasEvents(const std::vector<TRecordField>& fields) {
    return std::any_of(fields.begin(), fields.end(), [](const TRecordField& f) { return f.Kind == fkEvent; });
  }
  // Select hands out pointers into this vector. An Add could move the elements, so none may happen
  // between a selection and the writing of its lines.
  std::vector<TRow> FRows;
};

// The record of a button or box widget: the round kind by its object type.
TRecordKind ButtonKind(const TCustomDiagramBlock& widget) {
  // A static button type uses the same record kind as its RAM counterpart; only the round shape
  // makes a difference.
  const auto type = ObjTypeOfControl(&widget);
  return type == qb::designer::_otButton_Round || type == qb::designer::_otStaticButton_Round ? TRecordKind::ButtonRound
                                                                                              : TRecordKind::Button;
}
TRecordKind BoxKind(const TCustomDiagramBlock& widget) {
  const auto type = ObjTypeOfControl(&widget);
  return type == qb::designer::_otBox_Round || type == qb::designer::_otStaticBox_Round ? TRecordKind::BoxRound
                                                                                        : TRecordKind::Box;
}

// ---- buttons ----

// The rows of a button or round button; `constant` chooses the readings
// of the alignment rows that the two forms differ in.
void ButtonRows(TObjectInit& o, bool constant) {
  o.AddOwner();
  // The blanks at the end of the suffixes reach only the comments of the constant form. They can
  // be changed without any effect on the generated values.
  o.AddOrder(".Order           ");
  o.Add("Left_", ".Left            ", ".Left_", CoordinateValue(o.W.Left));
  o.Add("Top", ".Top              ", ".Top", CoordinateValue(o.W.Top));
  o.Add("Width", ".Width            ", ".Width", CoordinateValue(o.W.Width));
  o.Add("Height", ".Height        ", ".Height", CoordinateValue(o.W.Height));
  o.Add("Pen_Width", ".Pen_Width          ", ".Pen_Width", std::to_string(o.PenWidth()));
  o.Add("Pen_Color", ".Pen_Color       ", ".Pen_Color", ColorValue(o.PenColor()));
  o.Add("Visible", ".Visible         ", ".Visible", FlagValue(o.Visible()));
  o.Add("Active", ".Active           ", ".Active", FlagValue(o.Active()));
  o.Add("Transparent", ".Transparent     ", ".Transparent", FlagValue(o.Filled()));
  o.AddCaptionRows(".Caption        ", false);
  // A value list must hold every field: an alignment the display library
  // has no constant for is written as the left or top one there.
  std::string h = HorizontalAlignmentValue(o.TextAlign()), v = VerticalAlignmentValue(o.TextAlignVertical());
  if (constant && h.empty()) h = "_taLeft";
  // The default is tied to the vertical text property: a widget without it gets no
  // TextAlignVertical row in either form. In the RAM form an alignment without a constant stays
  // empty and its assignment is left out.
  if (constant && v.empty() && query<IOvVerticalTextProperty>(&o.W) != nullptr) v = "_tavTop";
  if (!h.empty()) o.Add("TextAlign", ".TextAlign        ", ".TextAlign", h);
  if (!v.empty()) o.Add("TextAlignVertical", ".TextAlignVertical        ", ".TextAlignVertical", v);
  o.AddData("Fontname", ".FontName        ", ".FontName", o.FontIdentifier());
  o.Add("Font_Color", ".FontColor       ", ".Font_Color", ColorValue(o.FontColor()));
  if (auto* vertical = query<IOvVerticalTextProperty>(&o.W))
    o.Add("VerticalText", ".VerticalText       ", ".VerticalText", FlagValue(vertical->GetVerticalText()));
  o.AddGradientRows(".Gradient        ", ".Gradient_Orientation    ", ".Gradient_Start_Color    ",
                    ".Gradient_End_Color    ", ".Gradient_End_Color    ", ".Color           ");
  // The radius needs both the interface and the round class, so a plain button gets no such row
  // even if it offers the interface.
  if (auto* corner = query<IOvCornerRadiusProperty>(&o.W); corner != nullptr && IsClassOrDerived(&o.W, "TDgrButtonRound"))
    o.Add("Corner_Radius", ".CornerRadius           ", ".Corner_Radius", std::to_string(corner->GetCornerRadius()));
  o.Add("PressColEnabled", ".PressColEnabled ", ".PressColEnabled", FlagValue(o.PressColorEnabled()));
  o.Add("Press_Color", ".Press_Color     ", ".Press_Color", ColorValue(o.PressColor()));
}

// The order of the RAM assignments for plain and round buttons together. Corner_Radius has no row
// for a plain button and is then skipped. CaptionVar is in the list because it is not reached as a
// record field, and in C it has no row.
constexpr auto kButtonRam = {"Owner", "Order", "Left_", "Top", "Width", "Height", "Pen_Width", "Pen_Color", "Visible",
                             "Active", "Transparent", "Caption", "CaptionVar", "TextAlign", "TextAlignVertical",
                             "Fontname", "PressColEnabled", "Font_Color", "VerticalText", "Gradient",
                             "Gradient_Orientation", "Gradient_Start_Color", "Gradient_End_Color", "Color",
                             "Press_Color", "Corner_Radius"};

// ---- boxes ----

void BoxRows(TObjectInit& o) {
  // A box has no caption or alignment, so both forms use the same values and no flag for the
  // constant form is needed.
  o.AddOwner();
  o.AddOrder(".Order           ");
  o.Add("Left_", ".Left           ", ".Left_", CoordinateValue(o.W.Left));
  o.Add("Top", ".Top             ", ".Top", CoordinateValue(o.W.Top));
  o.Add("Width", ".Width           ", ".Width", CoordinateValue(o.W.Width));
  o.Add("Height", ".Height          ", ".Height", CoordinateValue(o.W.Height));
  o.Add("Pen_Width", ".Pen_Width       ", ".Pen_Width", std::to_string(o.PenWidth()));
  o.Add("Pen_Color", ".Pen_Color       ", ".Pen_Color", ColorValue(o.PenColor()));
  o.Add("Visible", ".Visible         ", ".Visible", FlagValue(o.Visible()));
  o.Add("Active", ".Active          ", ".Active", FlagValue(o.Active()));
  o.Add("Transparent", ".Transparent     ", ".Transparent", FlagValue(o.Filled()));
  o.AddGradientRows(".Gradient        ", ".Gradient_Orientation    ", ".Gradient_Start_Color    ",
                    ".Gradient_End_Color      ", ".Gradient_End_Color    ", ".Color           ");
  if (auto* corner = query<IOvCornerRadiusProperty>(&o.W); corner != nullptr && IsClassOrDerived(&o.W, "TDgrBoxRound"))
    o.Add("Corner_Radius", ".CornerRadius           ", ".Corner_Radius", std::to_string(corner->GetCornerRadius()));
  o.Add("PressColEnabled", ".PressColEnabled ", ".PressColEnabled", FlagValue(o.PressColorEnabled()));
  o.Add("Press_Color", ".Press_Color     ", ".Press_Color", ColorValue(o.PressColor()));
}

// As with the buttons, one order serves both box shapes. A field that is missing from this list
// would still be written by WriteRam, after the listed ones.
constexpr auto kBoxRam = {"Owner", "Order", "Left_", "Top", "Width", "Height", "Pen_Width", "Pen_Color", "Visible",
                          "Active", "Transparent", "Gradient", "Gradient_Orientation", "Gradient_Start_Color",
                          "Gradient_End_Color", "Color", "PressColEnabled", "Press_Color", "Corner_Radius"};

// ---- circles ----

// Radius: the constant form halves the width and rounds, the RAM form
// rounds the width and halves it without remainder.
std::string ConstRadius(const TCustomDiagramBlock& w) { return CoordinateValue(w.Width / 2); }
std::string RamRadius(const TCustomDiagramBlock& w) { return std::to_string(RoundCoordinate(w.Width) / 2); }

}  // namespace

void AddButtonConstInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                               TCustomDiagramBlock& widget, int32_t order) {
  TObjectInit o(context, lines, owner, widget, order);
  ButtonRows(o, true);
  // The kind is chosen from the object type at this point, so one routine serves plain and round
  // buttons in their constant form.
  o.WriteConst(ButtonKind(widget));
}

void AddButtonRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                             TCustomDiagramBlock& widget, int32_t order) {
  TObjectInit o(context, lines, owner, widget, order);
  ButtonRows(o, false);
  o.WriteRam(ButtonKind(widget), kButtonRam);
}

void AddRoundButtonRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                                  TCustomDiagramBlock& widget, int32_t order) {
  // Nothing is special about the round shape here: AddButtonRamInitializer finds the record
  // through ButtonKind, and ButtonRows has added the radius.
  AddButtonRamInitializer(context, lines, owner, widget, order);
}

void AddBoxConstInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                            TCustomDiagramBlock& widget, int32_t order) {
  TObjectInit o(context, lines, owner, widget, order);
  BoxRows(o);
  o.WriteConst(BoxKind(widget));
}

void AddBoxRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                          TCustomDiagramBlock& widget, int32_t order) {
  TObjectInit o(context, lines, owner, widget, order);
  BoxRows(o);
  o.WriteRam(BoxKind(widget), kBoxRam);
}

void AddRoundBoxRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                               TCustomDiagramBlock& widget, int32_t order) {
  // BoxKind and BoxRows already tell the two shapes apart, so the call is passed on unchanged.
  AddBoxRamInitializer(context, lines, owner, widget, order);
}

namespace {

void LineRows(TObjectInit& o) {
  o.AddOwner();
  o.AddOrder(".Order");
  auto* points = query<IOvLinePointsProperty>(&o.W);
  // Without explicit end points the line runs along the diagonal of the widget's box, from its top
  // left to its bottom right corner. Left 10 and Width 50 then give the x values 10 and 60.
  const double x1 = points != nullptr ? points->GetFirstLeft() : o.W.Left;
  const double y1 = points != nullptr ? points->GetFirstTop() : o.W.Top;
  const double x2 = points != nullptr ? points->GetSecondLeft() : o.W.Left + o.W.Width;
  const double y2 = points != nullptr ? points->GetSecondTop() : o.W.Top + o.W.Height;
  o.Add("First_Point_X", ".First_Point_X  ", ".First_Point_X", CoordinateValue(x1));
  o.Add("First_Point_Y", ".First_Point_Y  ", ".First_Point_Y", CoordinateValue(y1));
  o.Add("Second_Point_X", ".Second_Point_X ", ".Second_Point_X", CoordinateValue(x2));
  o.Add("Second_Point_Y", ".Second_Point_Y ", ".Second_Point_Y", CoordinateValue(y2));
  o.Add("Pen_Width", ".Pen_Width      ", ".Pen_Width", std::to_string(o.PenWidth()));
  o.Add("Visible", ".Visible        ", ".Visible", FlagValue(o.Visible()));
  // A line is drawn with the pen, so its Color field takes the pen colour and not the block's fill
  // colour.
  o.Add("Color", ".Color         ", ".Color", ColorValue(o.PenColor()));
}

}  // namespace

void AddLineConstInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                             TCustomDiagramBlock& widget, int32_t order) {
  TObjectInit o(context, lines, owner, widget, order);
  LineRows(o);
  o.WriteConst(TRecordKind::Line);
}

void AddLineRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                           TCustomDiagramBlock& widget, int32_t order) {
  TObjectInit o(context, lines, owner, widget, order);
  LineRows(o);
  o.WriteRam(TRecordKind::Line, {"Owner", "Order", "First_Point_X", "First_Point_Y", "Second_Point_X", "Second_Point_Y",
                                 "Visible", "Pen_Width", "Color"});
}

// Polygons add no text in either form. The dispatchers call these two routines like the others,
// and the driver's list of array types has no entry for polygons.
void AddPolygonConstInitializer(TGenerationContext&, TStringList&, const std::string&, TCustomDiagramBlock&, int32_t) {}
void AddPolygonRamInitializer(TGenerationContext&, TStringList&, const std::string&, TCustomDiagramBlock&, int32_t) {}

namespace {

void LabelRows(TObjectInit& o) {
  o.AddOwner();
  o.AddOrder(".Order          ");
  o.Add("Left_", ".Left           ", ".Left_", CoordinateValue(o.W.Left));
  o.Add("Top", ".Top             ", ".Top", CoordinateValue(o.W.Top));
  o.Add("Width", ".Width         ", ".Width", CoordinateValue(o.W.Width));
  o.Add("Height", ".Height       ", ".Height", CoordinateValue(o.W.Height));
  o.AddCaptionRows(".Caption        ", false);
  o.AddData("Fontname", ".FontName       ", ".FontName", o.FontIdentifier());
  o.Add("Font_Color", ".Font_Color     ", ".Font_Color", ColorValue(o.FontColor()));
  auto* vertical = query<IOvVerticalTextProperty>(&o.W);
  // The row is added even without the interface, with false as its value, so the positional list
  // of a constant label keeps this place filled.
  o.Add("VerticalText", ".VerticalText   ", ".VerticalText", FlagValue(vertical != nullptr && vertical->GetVerticalText()));
  o.Add("Visible", ".Visible        ", ".Visible", FlagValue(o.Visible()));
  o.Add("Active", ".Active        ", ".Active", FlagValue(o.Active()));
}

void CircleRows(TObjectInit& o, bool constant) {
  o.AddOwner();
  o.AddOrder(".Order           ");
  o.Add("Left_", ".Left            ", ".Left_", CoordinateValue(o.W.Left));
  o.Add("Top", ".Top             ", ".Top", CoordinateValue(o.W.Top));
  // This is the one value that depends on the form. Only the width enters the radius; the height
  // is not read, and Left and Top remain the corner of the surrounding box.
  o.Add("Radius", ".Radius          ", ".Radius", constant ? ConstRadius(o.W) : RamRadius(o.W));
  o.Add("Pen_Width", ".Pen_Width       ", ".Pen_Width", std::to_string(o.PenWidth()));
  o.Add("Pen_Color", ".Pen_Color       ", ".Pen_Color", ColorValue(o.PenColor()));
  o.Add("Visible", ".Visible         ", ".Visible", FlagValue(o.Visible()));
  o.Add("Active", ".Active          ", ".Active", FlagValue(o.Active()));
  o.Add("Transparent", ".Transparent     ", ".Transparent", FlagValue(o.Filled()));
  o.AddGradientRows(".Gradient        ", ".Gradient_Orientation    ", ".Gradient_Start_Color", ".Gradient_End_Color",
                    ".Gradient_End_Color", ".Color           ");
  o.Add("PressColEnabled", ".PressColEnabled ", ".PressColEnabled", FlagValue(o.PressColorEnabled()));
  o.Add("Press_Color", ".Press_Color     ", ".Press_Color", ColorValue(o.PressColor()));
}

void CircleButtonRows(TObjectInit& o, bool constant) {
  o.AddOwner();
  o.AddOrder(".Order           ");
  o.Add("Left_", ".Left           ", ".Left_", CoordinateValue(o.W.Left));
  o.Add("Top", ".Top            ", ".Top", CoordinateValue(o.W.Top));
  o.Add("Radius", ".Radius         ", ".Radius", constant ? ConstRadius(o.W) : RamRadius(o.W));
  o.Add("Pen_Width", ".Pen_Width      ", ".Pen_Width", std::to_string(o.PenWidth()));
  o.Add("Pen_Color", ".Pen_Color     ", ".Pen_Color", ColorValue(o.PenColor()));
  o.Add("Visible", ".Visible        ", ".Visible", FlagValue(o.Visible()));
  o.Add("Active", ".Active         ", ".Active", FlagValue(o.Active()));
  o.Add("Transparent", ".Transparent    ", ".Transparent", FlagValue(o.Filled()));
  o.AddCaptionRows(".Caption        ", false);
  std::string h = HorizontalAlignmentValue(o.TextAlign()), v = VerticalAlignmentValue(o.TextAlignVertical());
  if (constant && h.empty()) h = "_taLeft";
  // Unlike in ButtonRows, the default does not depend on the vertical text property, so a constant
  // circle button has both alignment rows in any case. The RAM form still leaves out an alignment
  // without a constant.
  if (constant && v.empty()) v = "_tavTop";
  if (!h.empty()) o.Add("TextAlign", ".TextAlign        ", ".TextAlign", h);
  if (!v.empty()) o.Add("TextAlignVertical", ".TextAlignVertical ", ".TextAlignVertical", v);
  o.AddData("Fontname", ".FontName       ", ".FontName", o.FontIdentifier());
  o.Add("Font_Color", ".Font_Color     ", ".Font_Color", ColorValue(o.FontColor()));
  auto* vertical = query<IOvVerticalTextProperty>(&o.W);
  // Written as false when the interface is missing, so the field has a value in both forms.
  o.Add("VerticalText", ".VerticalText   ", ".VerticalText", FlagValue(vertical != nullptr && vertical->GetVerticalText()));
  o.AddGradientRows(".Gradient       ", ".Gradient_Orientation      ", ".Gradient_Start_Color    ",
                    ".Gradient_End_Color      ", ".Gradient_End_Color    ", ".Color          ", ".Color ");
  o.Add("PressColEnabled", ".PressColEnabled ", ".PressColEnabled", FlagValue(o.PressColorEnabled()));
  o.Add("Press_Color", ".Press_Color    ", ".Press_Color ", ColorValue(o.PressColor()));
}

// The image's picture: its identifier (by its exact path in the
// generator's image list), its kind by the extension and the ratio.
struct TPictureRows {
  // Identifier is empty when the picture is not in the generator's image list. Kind uses the
  // numbers of PictureKind, where -1 means that there is no picture to draw.
  std::string Path, Identifier;
  int Kind = -1;
  int Ratio = 0;
};

TPictureRows PictureOf(const TGenerationContext& context, TCustomDiagramBlock& widget) {
  auto* image = query<IOvImageProperties>(&widget);
  // Any widget that is not an image stops the generation here. The image routines call this
  // function before they add a line, so no half-written object is left behind.
  if (image == nullptr) throw EInvalidInterface("Not IOvImageProperties interface");
  TPictureRows p;
  p.Path = image->GetPicturePath();
  // The path must match the list's entry for the picture to be found. WrittenKind holds the kind
  // plus one, with 0 for not written yet: 1 gives kind 0, a bitmap, and 2 gives kind 1, a JPEG.
  // While it is 0 the extension decides, so the result can depend on whether the resources were
  // written first.
  const TImageInfo* entry = context.CurrentGenerator("object initialisers written").Images.Find(p.Path);
  p.Identifier = entry != nullptr ? entry->Identifier : std::string();
  // The array written under the identifier decides, once the resources
  // module made it (an unreadable picture gives the empty bitmap).
  p.Kind = entry != nullptr && entry->WrittenKind != 0 ? entry->WrittenKind - 1 : PictureKind(p.Path);
  p.Ratio = image->GetPictureRatio();
  return p;
}

void ImageRows(TObjectInit& o) {
  // Only the common rows are added here. The picture rows are left to the two callers, because
  // they treat a missing picture and the ratio differently.
  o.AddOwner();
  o.AddOrder(".Order          ");
  o.Add("Left_", ".Left           ", ".Left_", CoordinateValue(o.W.Left));
  o.Add("Top", ".Top            ", ".Top", CoordinateValue(o.W.Top));
  o.Add("Width", ".Width          ", ".Width", CoordinateValue(o.W.Width));
  o.Add("Height", ".Height         ", ".Height", CoordinateValue(o.W.Height));
}

}  // namespace

void AddLabelConstInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                              TCustomDiagramBlock& widget, int32_t order) {
  TObjectInit o(context, lines, owner, widget, order);
  LabelRows(o);
  o.WriteConst(TRecordKind::Label);
}

void AddLabelRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                            TCustomDiagramBlock& widget, int32_t order) {
  TObjectInit o(context, lines, owner, widget, order);
  LabelRows(o);
  o.WriteRam(TRecordKind::Label, {"Owner", "Order", "Left_", "Top", "Width", "Height", "Visible", "Active", "Caption",
                                  "CaptionVar", "Fontname", "Font_Color", "VerticalText"});
}

void AddCircleConstInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                               TCustomDiagramBlock& widget, int32_t order) {
  TObjectInit o(context, lines, owner, widget, order);
  CircleRows(o, true);
  o.WriteConst(TRecordKind::Circle);
}

void AddCircleRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                             TCustomDiagramBlock& widget, int32_t order) {
  TObjectInit o(context, lines, owner, widget, order);
  CircleRows(o, false);
  o.WriteRam(TRecordKind::Circle, {"Owner", "Order"});
}

void AddCircleButtonConstInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                                     TCustomDiagramBlock& widget, int32_t order) {
  TObjectInit o(context, lines, owner, widget, order);
  CircleButtonRows(o, true);
  o.WriteConst(TRecordKind::CircleButton);
}

void AddCircleButtonRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                                   TCustomDiagramBlock& widget, int32_t order) {
  TObjectInit o(context, lines, owner, widget, order);
  CircleButtonRows(o, false);
  o.WriteRam(TRecordKind::CircleButton, {"Owner", "Order", "Left_", "Top", "Radius", "Pen_Width", "Pen_Color",
                                         "Visible", "Active", "Transparent", "Caption", "CaptionVar", "TextAlign",
                                         "TextAlignVertical", "Fontname", "PressColEnabled", "Font_Color",
                                         "VerticalText", "Gradient", "Gradient_Orientation", "Gradient_Start_Color",
                                         "Gradient_End_Color", "Color", "Press_Color"});
}

void AddImageConstInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                              TCustomDiagramBlock& widget, int32_t order) {
  const TPictureRows p = PictureOf(context, widget);
  TObjectInit o(context, lines, owner, widget, order);
  ImageRows(o);
  // Two cases end here: no path at all, and a path whose kind is unknown. The message adds the
  // path only in the second case, and generation goes on after it.
  if (p.Path.empty() || p.Kind < 0) {
    // Every field needs its value: a picture the display library cannot
    // draw is left out, and the user is told.
    context.Dialogs().ShowError(
        "Code generation",
        owner + "." + widget.Name + " shows no picture that the display library draws (a .bmp, .jpg or .jpeg file)" +
            (p.Path.empty() ? "" : ": \"" + p.Path + "\"") + ". The image is generated without a picture.",
        "Choose a picture for the image in the designer and generate the code again.");
    // Added with Add and not with AddData, so that the 0 gets no address sign in front of it. The
    // three zeros keep the later values of the list in their places.
    o.Add("Picture_Name", ".Picture_Name  ", ".Picture_Name", "0");
    o.Add("Picture_Type", ".Picture_Type        ", ".Picture_Type", "0");
    o.Add("Picture_Ratio", ".Picture_Ratio       ", ".Picture_Ratio", "0");
  } else {
    o.AddData("Picture_Name", ".Picture_Name  ", ".Picture_Name", p.Identifier);
    // The two suffixes differ only in their trailing blanks; the value is the kind itself, 0 for a
    // bitmap and 1 for a JPEG.
    o.Add("Picture_Type", p.Kind == 0 ? ".Picture_Type        " : ".Picture_Type   ", ".Picture_Type",
          std::to_string(p.Kind));
    o.Add("Picture_Ratio", ".Picture_Ratio       ", ".Picture_Ratio", std::to_string(p.Ratio));
  }
  o.Add("Visible", ".Visible      ", ".Visible", FlagValue(o.Visible()));
  o.Add("Active", ".Active         ", ".Active", FlagValue(o.Active()));
  o.WriteConst(TRecordKind::Image);
}

void AddImageRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                            TCustomDiagramBlock& widget, int32_t order) {
  const TPictureRows p = PictureOf(context, widget);
  TObjectInit o(context, lines, owner, widget, order);
  ImageRows(o);
  // Only a bitmap takes over the widget's ratio; a JPEG is given 1 whatever the widget holds. Here
  // the suffixes are empty because these rows are never written in the constant form.
  if (p.Kind == 0) {
    o.Add("Picture_Type", "", ".Picture_Type", "0");
    o.Add("Picture_Ratio", "", ".Picture_Ratio", std::to_string(p.Ratio));
  } else if (p.Kind == 1) {
    o.Add("Picture_Type", "", ".Picture_Type", "1");
    o.Add("Picture_Ratio", "", ".Picture_Ratio", "1");
  }
  o.AddData("Picture_Name", "", ".Picture_Name", p.Identifier);
  o.Add("Visible", "", ".Visible", FlagValue(o.Visible()));
  o.Add("Active", "", ".Active", FlagValue(o.Active()));
  o.WriteRam(TRecordKind::Image, {"Owner", "Order", "Left_", "Top", "Width", "Height", "Picture_Type", "Picture_Ratio",
                                  "Picture_Name", "Visible", "Active"});
}

namespace {

// Check box and radio button: left or right alignment only.
std::string SideAlignment(int align) {
  // A centred text gives an empty result, and SelectableRows then adds no TextAlign row, so no
  // assignment to that field appears.
  if (align == _taLeft) return "_taLeft";
  if (align == _taRight) return "_taRight";
  return {};
}

void SelectableRows(TObjectInit& o, bool keepLineBreaks) {
  o.AddOwner();
  // The suffixes are empty throughout, as check box and radio button have no constant initialiser
  // that would write them.
  o.AddOrder("");
  o.Add("Left_", "", ".Left_", CoordinateValue(o.W.Left));
  o.Add("Top", "", ".Top", CoordinateValue(o.W.Top));
  o.Add("Width", "", ".Width", CoordinateValue(o.W.Width));
  o.Add("Height", "", ".Height", CoordinateValue(o.W.Height));
  o.Add("Pen_Width", "", ".Pen_Width", std::to_string(o.PenWidth()));
  o.Add("Pen_Color", "", ".Pen_Color", ColorValue(o.PenColor()));
  o.Add("Visible", "", ".Visible", FlagValue(o.Visible()));
  o.Add("Active", "", ".Active", FlagValue(o.Active()));
  auto* checked = query<IOvCheckedProperty>(&o.W);
  // A widget without the checked property counts as not checked.
  o.Add("Checked", "", ".Checked", FlagValue(checked != nullptr && checked->GetChecked()));
  o.Add("Transparent", "", ".Transparent", FlagValue(o.Filled()));
  o.AddCaptionRows("", keepLineBreaks);
  if (const std::string a = SideAlignment(o.TextAlign()); !a.empty()) o.Add("TextAlign", "", ".TextAlign", a);
  o.AddData("Fontname", "", ".FontName", o.FontIdentifier());
  o.Add("PressColEnabled", "", ".PressColEnabled", FlagValue(o.PressColorEnabled()));
  o.Add("Font_Color", "", ".Font_Color", ColorValue(o.FontColor()));
  o.AddGradientRows("", "", "", "", "", "");
  o.Add("Press_Color", "", ".Press_Color", ColorValue(o.PressColor()));
}

TColor BackColor(TCustomDiagramBlock& w) {
  auto* back = query<IOvBackColorProperty>(&w);
  return back != nullptr ? back->GetBackColor() : 0;
}

void AddCornerRows(TObjectInit& o) {
  auto* corner = query<IOvCornerRadiusProperty>(&o.W);
  // Both rows are added in any case, with false and 0 when the widget has no corner property, so
  // the two fields are assigned for every check box and progress bar.
  o.Add("Rounded", "", ".Rounded", FlagValue(corner != nullptr && corner->GetRounded()));
  o.Add("Corner_Radius", "", ".Corner_Radius", std::to_string(corner != nullptr ? corner->GetCornerRadius() : 0));
}

// The combined order for check box and radio button. Background_Color has a row only for the radio
// button, and Rounded and Corner_Radius only for the check box; each kind skips what it lacks.
constexpr auto kSelectableOrder = {"Owner", "Order", "Left_", "Top", "Width", "Height", "Pen_Width", "Pen_Color",
                                   "Visible", "Active", "Checked", "Transparent", "Caption", "CaptionVar", "TextAlign",
                                   "Fontname", "PressColEnabled", "Font_Color", "Gradient", "Gradient_Orientation",
                                   "Gradient_Start_Color", "Gradient_End_Color", "Color", "Press_Color",
                                   "Background_Color", "Rounded", "Corner_Radius"};

}  // namespace

void AddCheckBoxRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                               TCustomDiagramBlock& widget, int32_t order) {
  TObjectInit o(context, lines, owner, widget, order);
  // Line breaks are removed for a check box and kept for a radio button. A change of this argument
  // needs the same change in KeepsCaptionLineBreaks, or the caption's declared room no longer fits
  // the assigned text.
  SelectableRows(o, false);
  AddCornerRows(o);
  o.WriteRam(TRecordKind::CheckBox, kSelectableOrder);
}

void AddRadioButtonRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                                  TCustomDiagramBlock& widget, int32_t order) {
  TObjectInit o(context, lines, owner, widget, order);
  SelectableRows(o, true);
  o.Add("Background_Color", "", ".Background_Color ", ColorValue(BackColor(widget)));
  o.WriteRam(TRecordKind::RadioButton, kSelectableOrder);
}

void AddProgressBarRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                                  TCustomDiagramBlock& widget, int32_t order) {
  TObjectInit o(context, lines, owner, widget, order);
  o.AddOwner();
  o.AddOrder("");
  o.Add("Left_", "", ".Left_", CoordinateValue(widget.Left));
  o.Add("Top", "", ".Top", CoordinateValue(widget.Top));
  o.Add("Width", "", ".Width", CoordinateValue(widget.Width));
  o.Add("Height", "", ".Height", CoordinateValue(widget.Height));
  o.Add("Pen_Width", "", ".Pen_Width", std::to_string(o.PenWidth()));
  o.Add("Pen_Color", "", ".Pen_Color", ColorValue(o.PenColor()));
  o.Add("Visible", "", ".Visible", FlagValue(o.Visible()));
  o.Add("Transparent", "", ".Transparent", FlagValue(o.Filled()));
  // The literal is the caption with its line breaks, as KeepsCaptionLineBreaks has it for this
  // class. In C only the address row is added, because the array got its text at its declaration.
  o.AddCaptionRows("", true);
  // The progress bar's record has no alignment field and its routines
  // place the text themselves: its TextAlign is not written.
  o.AddData("Fontname", "", ".FontName", o.FontIdentifier());
  o.Add("Font_Color", "", ".Font_Color", ColorValue(o.FontColor()));
  o.AddGradientRows("", "", "", "", "", "");
  o.Add("Background_Color", "", ".Background_Color ", ColorValue(BackColor(widget)));
  auto* progress = query<IOvProgressProperty>(&widget);
  // Without the progress interface the position and both limits are 0. The position is used twice
  // below, so Prev_Position starts out equal to Position.
  const int position = progress != nullptr ? progress->GetPosition() : 0;
  o.Add("Min", "", ".Min", std::to_string(progress != nullptr ? progress->GetMinPos() : 0));
  o.Add("Max", "", ".Max", std::to_string(progress != nullptr ? progress->GetMaxPos() : 0));
  o.Add("Position", "", ".Position", std::to_string(position));
  o.Add("Prev_Position", "", ".Prev_Position", std::to_string(position));
  o.Add("Show_Position", "", ".Show_Position", FlagValue(progress != nullptr && progress->GetShowPosition()));
  o.Add("Show_Percentage", "", ".Show_Percentage", FlagValue(progress != nullptr && progress->GetShowPercentage()));
  o.Add("Smooth", "", ".Smooth", FlagValue(progress != nullptr && progress->GetSmooth()));
  AddCornerRows(o);
  o.WriteRam(TRecordKind::ProgressBar, {"Owner", "Order", "Left_", "Top", "Width", "Height", "Pen_Width", "Pen_Color",
                                        "Visible", "Transparent", "Caption", "CaptionVar", "Fontname",
                                        "Font_Color", "Gradient", "Gradient_Orientation", "Gradient_Start_Color",
                                        "Gradient_End_Color", "Color", "Background_Color", "Min", "Max", "Position",
                                        "Prev_Position", "Show_Position", "Show_Percentage", "Smooth", "Rounded",
                                        "Corner_Radius"});
}

// ---- dispatch ---------------------------------------------------------------------------------

void AddConstObjectInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                               TCustomDiagramBlock& widget, int32_t order) {
  using namespace qb::designer;
  // Static and RAM types lead to the same routine, so the caller decides which form is right.
  // Types without a case, among them check box, radio button and progress bar, add no lines.
  switch (ObjTypeOfControl(&widget)) {
    case _otButton: case _otStaticButton: case _otButton_Round: case _otStaticButton_Round:
      return AddButtonConstInitializer(context, lines, owner, widget, order);
    case _otBox: case _otStaticBox: case _otBox_Round: case _otStaticBox_Round:
      return AddBoxConstInitializer(context, lines, owner, widget, order);
    case _otCircle: case _otStaticCircle:
      return AddCircleConstInitializer(context, lines, owner, widget, order);
    case _otImage: case _otStaticImage:
      return AddImageConstInitializer(context, lines, owner, widget, order);
    case _otCircleButton: case _otStaticCircleButton:
      return AddCircleButtonConstInitializer(context, lines, owner, widget, order);
    case _otLabel: case _otStaticLabel:
      return AddLabelConstInitializer(context, lines, owner, widget, order);
    case _otLine: case _otStaticLine:
      return AddLineConstInitializer(context, lines, owner, widget, order);
    case _otPolygon: case _otStaticPolygon:
      return AddPolygonConstInitializer(context, lines, owner, widget, order);
    default:
      return;
  }
}

void AddRamObjectInitializer(TGenerationContext& context, TStringList& lines, const std::string& owner,
                             TCustomDiagramBlock& widget, int32_t order) {
  using namespace qb::designer;
  // The static types are listed here as well, although AddInitializeObjects leaves static controls
  // out before it calls.
  switch (ObjTypeOfControl(&widget)) {
    case _otButton: case _otStaticButton:
      return AddButtonRamInitializer(context, lines, owner, widget, order);
    case _otButton_Round: case _otStaticButton_Round:
      return AddRoundButtonRamInitializer(context, lines, owner, widget, order);
    case _otBox: case _otStaticBox:
      return AddBoxRamInitializer(context, lines, owner, widget, order);
    case _otBox_Round: case _otStaticBox_Round:
      return AddRoundBoxRamInitializer(context, lines, owner, widget, order);
    case _otLine: case _otStaticLine:
      return AddLineRamInitializer(context, lines, owner, widget, order);
    case _otPolygon: case _otStaticPolygon:
      return AddPolygonRamInitializer(context, lines, owner, widget, order);
    case _otCircle: case _otStaticCircle:
      return AddCircleRamInitializer(context, lines, owner, widget, order);
    case _otCircleButton: case _otStaticCircleButton:
      return AddCircleButtonRamInitializer(context, lines, owner, widget, order);
    case _otImage: case _otStaticImage:
      return AddImageRamInitializer(context, lines, owner, widget, order);
    case _otLabel: case _otStaticLabel:
      return AddLabelRamInitializer(context, lines, owner, widget, order);
    case _otCheckBox:
      return AddCheckBoxRamInitializer(context, lines, owner, widget, order);
    case _otRadioButton:
      return AddRadioButtonRamInitializer(context, lines, owner, widget, order);
    case _otProgressBar:
      return AddProgressBarRamInitializer(context, lines, owner, widget, order);
    default:
      return;
  }
}

// ---- InitializeObjects ---------------------------------------------------------------------------

void AddInitializeObjects(TGenerationContext& context, TStringList& lines) {
  const TCodeGeneratorAbstract& g = context.CurrentGenerator("object initialisers written");
  const auto* board = TGenerationContext::Board();
  const uint8_t language = context.Language();
  const std::string indent = language == olPascal ? "    " : "  ";
  const std::string assign = language == olPascal ? ":= " : "= ";
  const std::string end = language == olBasic ? "" : ";";
  // The address of a screen's object array; C takes the array itself.
  const std::string address = language == olC ? "" : "@";
  // Writes one assignment to a screen field. The caller pads the field name, so that Color and
  // Width of Screen1 end in the same column before the sign.
  auto field = [&](const std::string& screen, const std::string& paddedField, const std::string& value) {
    lines.push_back(indent + screen + "." + paddedField + assign + value + end);
  };
  lines.emplace_back();
  switch (language) {
    case olC:
      lines.push_back("static void InitializeObjects() {");
      break;
    case olPascal:
      lines.push_back("procedure InitializeObjects();    // static");
      lines.push_back("  begin");
      break;
    default:
      lines.push_back("sub procedure InitializeObjects()    ' static");
      break;
  }
  static const TScreenList kNone;
  const TScreenList& screens = g.Screens() != nullptr ? *g.Screens() : kNone;
  for (const TatDiagram* screen : screens) {
    if (screen == nullptr) continue;
    // Only dynamic screens get assignments, since a static screen is a constant. The empty line
    // below the block is written for both kinds.
    if (!ScreenIsStatic(screen)) {
      const std::string& name = screen->Name;
      const int32_t large = board != nullptr ? board->GetDisplayWidth() : 0;
      const int32_t small = board != nullptr ? board->GetDisplayHeight() : 0;
      const bool landscape = ScreenOrientation(screen) == 1;
      field(name, "Color                     ", ColorValue(ScreenColor(screen)));
      // The board's width and height change places unless the orientation is 1. On a display of
      // 320 by 240 such a screen gets 320 and 240, any other 240 and 320. Without a board both are
      // 0.
      field(name, "Width                     ", std::to_string(landscape ? large : small));
      field(name, "Height                    ", std::to_string(landscape ? small : large));
      for (int t = 1; t <= 23; ++t) {
        // The test covers all dynamic screens together, so a screen gets a count for a type that
        // only another screen uses. This keeps the assigned fields the same from one dynamic
        // screen to the next.
        if (!g.UsedTypesDynamic.Has(t)) continue;
        const std::string array = ScreenArrayName(t);
        const int32_t count = g.CountObjectsOfType(screen, t);
        field(name, PadScreenField(array + "Count"), std::to_string(count));
        // A type with no object on this screen has no pointer array, as AddObjectDeclarations
        // leaves it out, so its name must not be mentioned here. The count of 0 is still written
        // above.
        if (count > 0) field(name, PadScreenField(array), address + name + "_" + array);
      }
      field(name, "ObjectsCount              ", std::to_string(g.CountUsedObjectsOnScreen(screen)));
    }
    lines.emplace_back();
  }
  // A second pass over the screens: the objects follow once the fields of all dynamic screens have
  // been assigned.
  for (TatDiagram* screen : screens) {
    if (screen == nullptr) continue;
    // The numbers cover all controls of the screen, including those skipped below, so that the
    // index i fits both lists.
    const std::vector<int32_t> orders = g.DrawingOrders(screen);
    for (size_t i = 0; i < screen->ControlCount(); ++i) {
      TCustomDiagramBlock* control = screen->Controls(i);
      // A static control already has its values from its declaration and cannot be assigned. An
      // unknown type has no record to fill.
      if (ObjTypeOfControl(control) == qb::designer::_otUnknown || IsStaticControl(control)) continue;
      AddRamObjectInitializer(context, lines, screen->Name, *control, orders[i]);
    }
  }
  // Closes what the language switch above has opened; Pascal's "end;" belongs to the "begin"
  // written there.
  lines.push_back(language == olC ? "}" : language == olPascal ? "  end;" : "end sub");
}

}  // namespace qb::generators
