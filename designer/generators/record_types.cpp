/*
 * Writes the declarations of the widget records as lines of BASIC, C or Pascal source.
 * RecordTypeLines checks the design's inputs and hands over to AddObjectRecordTypes, which walks
 * the used object types and calls one emitter per type. Each emitter names its record and kind,
 * and WriteRecordType joins two halves: RecordFields builds the ordered field list from shared
 * blocks, and TRecordWriter turns it into text. The writer's constructor puts down the opening and
 * the two leading fields, so Add must follow it and Close must come last. A missing generator ends
 * in a std::logic_error.
 */
#include "designer/generators/record_types.h"

#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

#include "designer/core/board.h"
#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/obj_types.h"

namespace qb::generators {

namespace {

using TFields = std::initializer_list<TRecordField>;

// The blocks below are spliced into several records, so a field added, dropped or moved here
// changes each kind that uses the block. A namespace-scope initializer_list keeps its backing
// array as long as the list itself, and copies of the list share that array.
const TFields kEvents = {
    {"OnUpPtr", fkEvent}, {"OnDownPtr", fkEvent}, {"OnClickPtr", fkEvent}, {"OnPressPtr", fkEvent}};
// Left_ is the BASIC spelling; TRecordWriter::Field drops the underscore for C and Pascal.
const TFields kBounds = {{"Left_", fkCoord}, {"Top", fkCoord}, {"Width", fkCoord}, {"Height", fkCoord}};
const TFields kGradient = {{"Gradient", fkByte},
                           {"Gradient_Orientation", fkByte},
                           {"Gradient_Start_Color", fkWord},
                           {"Gradient_End_Color", fkWord},
                           {"Color", fkWord}};
// The polygon takes Press_Color alone and therefore does not use this block.
const TFields kPress = {{"PressColEnabled", fkByte}, {"Press_Color", fkWord}};
// The check box, radio button and progress bar spell these fields out themselves, because they put
// Checked before Transparent or have no Active.
const TFields kPenFlags = {
    {"Pen_Width", fkByte}, {"Pen_Color", fkWord}, {"Visible", fkByte}, {"Active", fkByte}, {"Transparent", fkByte}};
// Caption is fkCaption here, so its pointer turns const in a constant record. The RAM-only kinds
// use fkRamCaption instead, which is a plain char pointer in every language.
const TFields kCaptionBlock = {{"Caption", fkCaption},        {"TextAlign", fkByte},  {"TextAlignVertical", fkByte},
                               {"Fontname", fkData},          {"Font_Color", fkWord}, {"VerticalText", fkByte}};

// Appends one record to a caller's list, straight from the constructor on. An instance serves a
// single record: nothing resets it after Close.
class TRecordWriter {
 public:
  TRecordWriter(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant,
                const std::string& ramName)
      : Lines(lines), Coord(coordType), Constant(constant), Language(context.Language()) {
    const TCodeGeneratorAbstract* generator = context.Generator;
    // Checked before the first push_back, so a throw leaves the caller's list as it was.
    if (generator == nullptr) throw std::logic_error("record types written without a current generator");
    const auto* board = TGenerationContext::Board();
    // Without a board the flag stays false and the plain const forms are written, as for any
    // architecture other than dsPIC and AVR.
    Far = board != nullptr &&
          (board->Architecture == qb::designer::_arDsPIC || board->Architecture == qb::designer::_arAVR);
    // The constant record gets a C after the leading T: "TButton" becomes "TCButton". The name
    // must not be empty, since substr(1) throws on an empty string.
    Name = constant ? "TC" + ramName.substr(1) : ramName;
    // The C structure tag is the name without its leading T; the three
    // RAM-only kinds have one blank before it, the others two.
    const bool ramOnly = ramName == "TCheckBox" || ramName == "TRadioButton" || ramName == "TProgressBar";
    // C states const and far here, in the opening line, while Pascal and BASIC state the storage
    // at the end, in Close. For TButton the C line is "typedef struct  Button {", and for its
    // constant record on a far board "typedef const far struct  CButton {".
    switch (Language) {
      case olC:
        Lines.push_back(std::string(!Constant ? "typedef struct " : Far ? "typedef const far struct "
                                                                         : "typedef const struct ") +
                        (ramOnly ? "" : " ") + Name.substr(1) + " {");
        break;
      case olPascal:
        Lines.push_back("type " + Name + " = record");
        break;
      default:
        Lines.push_back("structure " + Name);
        break;
    }
    // The C pointer line is pushed directly, because CField has no layout for a TScreen pointer.
    // The last branch is reached for BASIC and Pascal only and passes "^byte" as a ready type,
    // which overrides the fkByte given with it.
    if (generator->HasStaticScreens())
      Field("OwnerScreenID", fkWord);
    else if (Language == olC)
      Lines.push_back("  TScreen*  OwnerScreen;");
    else
      Field("OwnerScreenAddress", fkByte, "^byte");
    Field("Order", fkByte);
  }

  // Writes the fields in the order received and returns the writer, so that Close can be chained
  // on it.
  TRecordWriter& Add(const std::vector<TRecordField>& fields) {
    for (const auto& [name, kind] : fields) Field(name, kind);
    return *this;
  }

  // Ends the record and adds the blank line that parts it from the next one. The name is repeated
  // only in C, where the typedef name follows the brace.
  void Close() {
    switch (Language) {
      case olC:
        Lines.push_back("} " + Name + ";");
        break;
      case olPascal:
        Lines.push_back(!Constant ? "end;" : Far ? "end; code; far;" : "end; code;");
        break;
      default:
        Lines.push_back(!Constant ? "end structure" : Far ? "end structure code far" : "end structure code");
        break;
    }
    Lines.emplace_back();
  }

 private:
  // Takes the BASIC name and adapts it to the language before writing. A non-empty given type
  // replaces the one derived from the kind, but only for BASIC and Pascal: the C branch returns
  // before it is looked at.
  void Field(const std::string& basicName, TFieldKind kind, const std::string& given = {}) {
    std::string name = basicName;
    if (Language != olBasic && name == "Left_") name = "Left";
    if (Language == olC) {
      CField(name == "Fontname" ? "FontName" : name, kind);
      return;
    }
    // The kinds map to the BASIC and Pascal type words alike; only the line layout further down
    // differs. Coordinates take the word handed to the constructor.
    std::string type = given;
    if (type.empty()) {
      switch (kind) {
        case fkByte: type = "byte"; break;
        case fkWord: type = "word"; break;
        case fkCoord: type = Coord; break;
        case fkCaption: type = !Constant ? "^char" : Far ? "^ const far char" : "^ const char"; break;
        case fkRamCaption: type = "^char"; break;
        // Font and picture pointers are const in a RAM record too, so this case looks at Far but
        // not at Constant, unlike fkCaption.
        case fkData: type = Far ? "^ const far byte" : "^ const byte"; break;
        case fkEvent: type = "^TOnEventPtr"; break;
      }
    }
    // The longest names in the lists, such as Gradient_Start_Color, take 20 of the 21 columns,
    // which leaves one blank before the colon or "as".
    if (Language == olPascal)
      Lines.push_back("  " + PadRight(name, 21) + ": " + type + ";");
    else
      Lines.push_back("  dim " + PadRight(name, 21) + "as " + type);
  }

  // A C member: the type left-justified in 14 columns (one blank after a
  // longer type), then the name; coordinates, pointers and event routines
  // have their own layouts.
  void CField(const std::string& name, TFieldKind kind) {
    // Only fkByte and fkWord leave the switch with a type set and reach the shared layout at the
    // end; the other kinds push their line and return.
    std::string type;
    switch (kind) {
      case fkByte:
        // The two alignment fields are bytes in the field list but get their own type names in C,
        // picked by field name. Renaming either field in the lists would turn it into a char.
        type = name == "TextAlign" ? "TTextAlign" : name == "TextAlignVertical" ? "TTextAlignVertical" : "char";
        break;
      case fkWord:
        type = "unsigned int";
        break;
      case fkCoord:
        Lines.push_back("  " + Coord + "  " + name + ";");
        return;
      case fkCaption:
        Lines.push_back(!Constant ? "  char          *" + name + ";"
                        : Far     ? "  const far char      *" + name + ";"
                                  : "  const char          *" + name + ";");
        return;
      case fkRamCaption:
        Lines.push_back("  char          *" + name + ";");
        return;
      case fkData:
        Lines.push_back((Far ? "  const far char    *" : "  const char    *") + name + ";");
        return;
      case fkEvent:
        Lines.push_back("  void          (*" + name + ")();");
        return;
    }
    // "unsigned int" has 12 characters and is padded to 14, while "TTextAlignVertical" has 18 and
    // just gets one blank, so its name starts further right.
    Lines.push_back("  " + (type.size() < 14 ? PadRight(type, 14) : type + " ") + name + ";");
  }

  // Borrowed from the caller, so the list must outlive the writer.
  TStringList& Lines;
  std::string Coord;
  bool Constant;
  uint8_t Language;
  // Affects the text of constant captions, of font and picture pointers, and of the constant
  // record's opening or closing line.
  bool Far = false;
  std::string Name;
};

// The fields of a record, built up from the blocks several kinds share.
class TFieldList {
 public:
  // Copies the fields at once. That matters for the braced lists passed in directly, whose backing
  // arrays last only until the end of the calling statement.
  TFieldList& Add(TFields fields) {
    List.insert(List.end(), fields.begin(), fields.end());
    return *this;
  }
  std::vector<TRecordField> List;
};

}  // namespace

// The language matters for the check box alone; for the other kinds the list is the same in all
// three. Names are pointers to string literals, so the result stays valid after the call.
std::vector<TRecordField> RecordFields(TRecordKind kind, uint8_t language) {
  TFieldList f;
  switch (kind) {
    case TRecordKind::Button:
      // This gives 4 + 5 + 6 + 5 + 2 + 4 = 26 fields, to which the writer adds the owner field and
      // Order in front.
      f.Add(kBounds).Add(kPenFlags).Add(kCaptionBlock).Add(kGradient).Add(kPress).Add(kEvents);
      break;
    case TRecordKind::ButtonRound:
      // Corner_Radius sits between the gradient and the press fields, the same place as in the
      // rounded box.
      f.Add(kBounds).Add(kPenFlags).Add(kCaptionBlock).Add(kGradient).Add({{"Corner_Radius", fkByte}});
      f.Add(kPress).Add(kEvents);
      break;
    case TRecordKind::Label:
      f.Add(kBounds)
          .Add({{"Caption", fkCaption},
                {"Fontname", fkData},
                {"Font_Color", fkWord},
                {"VerticalText", fkByte},
                {"Visible", fkByte},
                {"Active", fkByte}})
          .Add(kEvents);
      break;
    case TRecordKind::Image:
      f.Add(kBounds)
          .Add({{"Picture_Name", fkData},
                {"Visible", fkByte},
                {"Active", fkByte},
                {"Picture_Type", fkByte},
                {"Picture_Ratio", fkByte}})
          .Add(kEvents);
      break;
    case TRecordKind::Circle:
      // Circles have a Radius in place of Width and Height, so kBounds does not fit them.
      f.Add({{"Left_", fkCoord}, {"Top", fkCoord}, {"Radius", fkCoord}});
      f.Add(kPenFlags).Add(kGradient).Add(kPress).Add(kEvents);
      break;
    case TRecordKind::CircleButton:
      f.Add({{"Left_", fkCoord}, {"Top", fkCoord}, {"Radius", fkCoord}});
      f.Add(kPenFlags).Add(kCaptionBlock).Add(kGradient).Add(kPress).Add(kEvents);
      break;
    case TRecordKind::Box:
      f.Add(kBounds).Add(kPenFlags).Add(kGradient).Add(kPress).Add(kEvents);
      break;
    case TRecordKind::BoxRound:
      f.Add(kBounds).Add(kPenFlags).Add(kGradient).Add({{"Corner_Radius", fkByte}}).Add(kPress).Add(kEvents);
      break;
    case TRecordKind::Line:
      // A line has two end points instead of bounds, and neither Active nor event pointers.
      f.Add({{"First_Point_X", fkCoord},
             {"First_Point_Y", fkCoord},
             {"Second_Point_X", fkCoord},
             {"Second_Point_Y", fkCoord},
             {"Pen_Width", fkByte},
             {"Visible", fkByte},
             {"Color", fkWord}});
      break;
    case TRecordKind::Polygon:
      f.Add(kBounds).Add(kPenFlags).Add(kGradient).Add({{"Press_Color", fkWord}}).Add(kEvents);
      break;
    case TRecordKind::CheckBox:
    case TRecordKind::RadioButton: {
      // The radio button has no Rounded and Corner_Radius.
      const bool rounded = kind == TRecordKind::CheckBox;
      // Written out because Checked stands between Active and Transparent, and because these kinds
      // have no TextAlignVertical or VerticalText. Background_Color, added after the gradient,
      // goes into every radio button but only into the BASIC check box.
      f.Add(kBounds)
          .Add({{"Pen_Width", fkByte},
                {"Pen_Color", fkWord},
                {"Visible", fkByte},
                {"Active", fkByte},
                {"Checked", fkByte},
                {"Transparent", fkByte},
                {"Caption", fkRamCaption},
                {"TextAlign", fkByte},
                {"Fontname", fkData},
                {"Font_Color", fkWord}})
          .Add(kGradient);
      // The C and Pascal check box records carry no background colour.
      if (!rounded || language == olBasic) f.Add({{"Background_Color", fkWord}});
      if (rounded) f.Add({{"Rounded", fkByte}, {"Corner_Radius", fkByte}});
      f.Add(kPress).Add(kEvents);
      break;
    }
    case TRecordKind::ProgressBar:
      // No Active, press or event fields here: the list ends with the bar's own settings.
      f.Add(kBounds)
          .Add({{"Pen_Width", fkByte},
                {"Pen_Color", fkWord},
                {"Visible", fkByte},
                {"Transparent", fkByte},
                {"Caption", fkRamCaption},
                {"Fontname", fkData},
                {"Font_Color", fkWord}})
          .Add(kGradient)
          .Add({{"Background_Color", fkWord},
                {"Min", fkWord},
                {"Max", fkWord},
                {"Position", fkWord},
                {"Prev_Position", fkWord},
                {"Show_Position", fkByte},
                {"Show_Percentage", fkByte},
                {"Smooth", fkByte},
                {"Rounded", fkByte},
                {"Corner_Radius", fkByte}});
      break;
  }
  // List is a member of the local object, not a local variable itself, so without std::move the
  // vector would be copied.
  return std::move(f.List);
}

namespace {

// The writer is a temporary that lives for this one statement: its constructor, Add and Close run
// in that order. Name and kind must belong together, as nothing here compares them.
void WriteRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant,
                     const std::string& name, TRecordKind kind) {
  TRecordWriter(context, lines, coordType, constant, name).Add(RecordFields(kind, context.Language())).Close();
}

}  // namespace

void AddButtonRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant) {
  WriteRecordType(context, lines, coordType, constant, "TButton", TRecordKind::Button);
}

void AddButtonRoundRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType,
                              bool constant) {
  WriteRecordType(context, lines, coordType, constant, "TButton_Round", TRecordKind::ButtonRound);
}

void AddLabelRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant) {
  WriteRecordType(context, lines, coordType, constant, "TLabel", TRecordKind::Label);
}

void AddImageRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant) {
  WriteRecordType(context, lines, coordType, constant, "TImage", TRecordKind::Image);
}

void AddCircleRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant) {
  WriteRecordType(context, lines, coordType, constant, "TCircle", TRecordKind::Circle);
}

void AddCircleButtonRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType,
                               bool constant) {
  WriteRecordType(context, lines, coordType, constant, "TCircleButton", TRecordKind::CircleButton);
}

void AddBoxRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant) {
  WriteRecordType(context, lines, coordType, constant, "TBox", TRecordKind::Box);
}

void AddBoxRoundRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType,
                           bool constant) {
  WriteRecordType(context, lines, coordType, constant, "TBox_Round", TRecordKind::BoxRound);
}

void AddLineRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant) {
  WriteRecordType(context, lines, coordType, constant, "TLine", TRecordKind::Line);
}

void AddPolygonRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType,
                          bool constant) {
  WriteRecordType(context, lines, coordType, constant, "TPolygon", TRecordKind::Polygon);
}

// The constant flag is left unnamed and false is passed on, so a caller asking for a constant
// record still gets the RAM one. The radio button and progress bar do the same.
void AddCheckBoxRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool) {
  WriteRecordType(context, lines, coordType, false, "TCheckBox", TRecordKind::CheckBox);
}

void AddRadioButtonRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool) {
  WriteRecordType(context, lines, coordType, false, "TRadioButton", TRecordKind::RadioButton);
}

void AddProgressBarRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool) {
  WriteRecordType(context, lines, coordType, false, "TProgressBar", TRecordKind::ProgressBar);
}

void AddObjectRecordTypes(TGenerationContext& context, const std::string& coord, TStringList& lines) {
  using TEmitter = void (*)(TGenerationContext&, TStringList&, const std::string&, bool);
  // Indexed by (value + 1) / 2 for the pairs 1..20, then 21, 22, 23.
  static constexpr TEmitter kPairs[] = {nullptr,
                                        AddButtonRecordType,
                                        AddButtonRoundRecordType,
                                        AddLabelRecordType,
                                        AddImageRecordType,
                                        AddCircleRecordType,
                                        AddCircleButtonRecordType,
                                        AddBoxRecordType,
                                        AddBoxRoundRecordType,
                                        AddLineRecordType,
                                        AddPolygonRecordType};
  const TCodeGeneratorAbstract* generator = context.Generator;
  if (generator == nullptr) throw std::logic_error("record types written without a current generator");
  // Ascending order puts a kind's RAM record directly before its constant record when both are
  // used.
  for (int v = 1; v <= 23; ++v) {
    if (!generator->UsedTypes.Has(v)) continue;
    // Odd values are RAM records, even ones constant. Value 3 gives slot (3 + 1) / 2 = 2 with
    // constant false, and value 4 gives 5 / 2 = 2 with constant true, so both reach the rounded
    // button. The null slot 0 is never called, as the smallest value, 1, already gives slot 1.
    if (v <= 20)
      kPairs[(v + 1) / 2](context, lines, coord, v % 2 == 0);
    else if (v == 21)
      AddCheckBoxRecordType(context, lines, coord, false);
    else if (v == 22)
      AddRadioButtonRecordType(context, lines, coord, false);
    else
      AddProgressBarRecordType(context, lines, coord, false);
  }
}

// The result is never null: failed inputs give an empty list, the same as a design with no used
// type in range.
std::unique_ptr<TStringList> RecordTypeLines(TGenerationContext& context) {
  auto lines = std::make_unique<TStringList>();
  const TCodeGeneratorAbstract* generator = context.Generator;
  if (generator == nullptr) throw std::logic_error("record types asked for without a current generator");
  // The coordinate word is chosen for the context's language, so it matches the form the writer
  // will use.
  if (generator->CheckGenerationInputs()) AddObjectRecordTypes(context, CoordinateTypeName(context.Language()), *lines);
  return lines;
}

}  // namespace qb::generators
