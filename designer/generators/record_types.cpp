#include "designer/generators/record_types.h"

#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "designer/core/board.h"
#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/obj_types.h"

namespace qb::generators {

namespace {

// The type word of a field.
enum TFieldKind { fkByte, fkWord, fkCoord, fkCaption, fkRamCaption, fkData, fkEvent };

using TField = std::pair<const char*, TFieldKind>;
using TFields = std::initializer_list<TField>;

const TFields kEvents = {
    {"OnUpPtr", fkEvent}, {"OnDownPtr", fkEvent}, {"OnClickPtr", fkEvent}, {"OnPressPtr", fkEvent}};
const TFields kBounds = {{"Left_", fkCoord}, {"Top", fkCoord}, {"Width", fkCoord}, {"Height", fkCoord}};
const TFields kGradient = {{"Gradient", fkByte},
                           {"Gradient_Orientation", fkByte},
                           {"Gradient_Start_Color", fkWord},
                           {"Gradient_End_Color", fkWord},
                           {"Color", fkWord}};
const TFields kPress = {{"PressColEnabled", fkByte}, {"Press_Color", fkWord}};
const TFields kPenFlags = {
    {"Pen_Width", fkByte}, {"Pen_Color", fkWord}, {"Visible", fkByte}, {"Active", fkByte}, {"Transparent", fkByte}};
const TFields kCaptionBlock = {{"Caption", fkCaption},        {"TextAlign", fkByte},  {"TextAlignVertical", fkByte},
                               {"Fontname", fkData},          {"Font_Color", fkWord}, {"VerticalText", fkByte}};

class TRecordWriter {
 public:
  TRecordWriter(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant,
                const std::string& ramName)
      : Lines(lines), Coord(coordType), Constant(constant) {
    const TCodeGeneratorAbstract* generator = context.Generator;
    if (generator == nullptr) throw std::logic_error("record types written without a current generator");
    const auto* board = TGenerationContext::Board();
    Far = board != nullptr &&
          (board->Architecture == qb::designer::_arDsPIC || board->Architecture == qb::designer::_arAVR);
    const std::string name = constant ? "TC" + ramName.substr(1) : ramName;
    Lines.push_back("structure " + name);
    if (generator->HasStaticScreens())
      Field("OwnerScreenID", fkWord);
    else
      Field("OwnerScreenAddress", fkByte, "^byte");
    Field("Order", fkByte);
  }

  TRecordWriter& Add(TFields fields) {
    for (const auto& [name, kind] : fields) Field(name, kind);
    return *this;
  }

  void Close() {
    Lines.push_back(!Constant ? "end structure" : Far ? "end structure code far" : "end structure code");
    Lines.emplace_back();
  }

 private:
  void Field(const std::string& name, TFieldKind kind, const std::string& given = {}) {
    std::string type = given;
    if (type.empty()) {
      switch (kind) {
        case fkByte: type = "byte"; break;
        case fkWord: type = "word"; break;
        case fkCoord: type = Coord; break;
        case fkCaption: type = !Constant ? "^char" : Far ? "^ const far char" : "^ const char"; break;
        case fkRamCaption: type = "^char"; break;
        case fkData: type = Far ? "^ const far byte" : "^ const byte"; break;
        case fkEvent: type = "^TOnEventPtr"; break;
      }
    }
    Lines.push_back("  dim " + PadRight(name, 21) + "as " + type);
  }

  TStringList& Lines;
  std::string Coord;
  bool Constant;
  bool Far = false;
};

}  // namespace

void AddButtonRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant) {
  TRecordWriter(context, lines, coordType, constant, "TButton")
      .Add(kBounds).Add(kPenFlags).Add(kCaptionBlock).Add(kGradient).Add(kPress).Add(kEvents).Close();
}

void AddButtonRoundRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType,
                              bool constant) {
  TRecordWriter(context, lines, coordType, constant, "TButton_Round")
      .Add(kBounds).Add(kPenFlags).Add(kCaptionBlock).Add(kGradient).Add({{"Corner_Radius", fkByte}})
      .Add(kPress).Add(kEvents).Close();
}

void AddLabelRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant) {
  TRecordWriter(context, lines, coordType, constant, "TLabel")
      .Add(kBounds)
      .Add({{"Caption", fkCaption},
            {"Fontname", fkData},
            {"Font_Color", fkWord},
            {"VerticalText", fkByte},
            {"Visible", fkByte},
            {"Active", fkByte}})
      .Add(kEvents).Close();
}

void AddImageRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant) {
  TRecordWriter(context, lines, coordType, constant, "TImage")
      .Add(kBounds)
      .Add({{"Picture_Name", fkData},
            {"Visible", fkByte},
            {"Active", fkByte},
            {"Picture_Type", fkByte},
            {"Picture_Ratio", fkByte}})
      .Add(kEvents).Close();
}

void AddCircleRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant) {
  TRecordWriter(context, lines, coordType, constant, "TCircle")
      .Add({{"Left_", fkCoord}, {"Top", fkCoord}, {"Radius", fkCoord}})
      .Add(kPenFlags).Add(kGradient).Add(kPress).Add(kEvents).Close();
}

void AddCircleButtonRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType,
                               bool constant) {
  TRecordWriter(context, lines, coordType, constant, "TCircleButton")
      .Add({{"Left_", fkCoord}, {"Top", fkCoord}, {"Radius", fkCoord}})
      .Add(kPenFlags).Add(kCaptionBlock).Add(kGradient).Add(kPress).Add(kEvents).Close();
}

void AddBoxRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant) {
  TRecordWriter(context, lines, coordType, constant, "TBox")
      .Add(kBounds).Add(kPenFlags).Add(kGradient).Add(kPress).Add(kEvents).Close();
}

void AddBoxRoundRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType,
                           bool constant) {
  TRecordWriter(context, lines, coordType, constant, "TBox_Round")
      .Add(kBounds).Add(kPenFlags).Add(kGradient).Add({{"Corner_Radius", fkByte}}).Add(kPress).Add(kEvents).Close();
}

void AddLineRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant) {
  TRecordWriter(context, lines, coordType, constant, "TLine")
      .Add({{"First_Point_X", fkCoord},
            {"First_Point_Y", fkCoord},
            {"Second_Point_X", fkCoord},
            {"Second_Point_Y", fkCoord},
            {"Pen_Width", fkByte},
            {"Visible", fkByte},
            {"Color", fkWord}})
      .Close();
}

void AddPolygonRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType,
                          bool constant) {
  TRecordWriter(context, lines, coordType, constant, "TPolygon")
      .Add(kBounds).Add(kPenFlags).Add(kGradient).Add({{"Press_Color", fkWord}}).Add(kEvents).Close();
}

namespace {

// The check box and the radio button: `rounded` adds Rounded and
// Corner_Radius.
void AddCheckRecord(TGenerationContext& context, TStringList& lines, const std::string& coordType,
                    const std::string& name, bool rounded) {
  TRecordWriter writer(context, lines, coordType, false, name);
  writer.Add(kBounds)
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
      .Add(kGradient)
      .Add({{"Background_Color", fkWord}});
  if (rounded) writer.Add({{"Rounded", fkByte}, {"Corner_Radius", fkByte}});
  writer.Add(kPress).Add(kEvents).Close();
}

}  // namespace

void AddCheckBoxRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool) {
  AddCheckRecord(context, lines, coordType, "TCheckBox", true);
}

void AddRadioButtonRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool) {
  AddCheckRecord(context, lines, coordType, "TRadioButton", false);
}

void AddProgressBarRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool) {
  TRecordWriter(context, lines, coordType, false, "TProgressBar")
      .Add(kBounds)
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
            {"Corner_Radius", fkByte}})
      .Close();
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
  for (int v = 1; v <= 23; ++v) {
    if (!generator->UsedTypes.Has(v)) continue;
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

std::unique_ptr<TStringList> RecordTypeLines(TGenerationContext& context) {
  auto lines = std::make_unique<TStringList>();
  const TCodeGeneratorAbstract* generator = context.Generator;
  if (generator == nullptr) throw std::logic_error("record types asked for without a current generator");
  if (generator->CheckGenerationInputs()) AddObjectRecordTypes(context, CoordinateTypeName(olBasic), *lines);
  return lines;
}

}  // namespace qb::generators
