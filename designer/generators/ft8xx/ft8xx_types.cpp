/*
 * Builds BASIC source text by appending lines to the caller's list; no state of its own is kept
 * between calls. What a widget class can do is reduced to a set of bits, read from a freshly made
 * widget or from a fixed table, and those bits decide which fields an object record gets, with
 * exceptions by class name. AddCommonTypes runs the event, rectangle and object record writers in
 * that order, since the records name the event types written before them. The screen writer emits
 * only field lines, so its caller supplies the structure's opening and closing lines. The constant
 * writers each produce either definitions or external declarations from one list of names.
 */
#include "designer/generators/ft8xx/ft8xx_types.h"

#include <algorithm>
#include <array>

#include "designer/core/board.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/gen_utils.h"
#include "designer/widgets/widget_classes.h"

namespace qb::generators::ft8xx {

using namespace qb::diagram;

namespace {

// One row of the table below: the exact class name and the bits it stands for.
struct TClassCapabilities {
  std::string_view Class;
  uint32_t Capabilities;
};

// The capabilities of every widget class of an object type.
constexpr uint32_t kCommon = wcVisible | wcOpacity;
// Fallback for classes that are not registered, so a row has to agree with what a widget of that
// class would answer, or the record changes with the way the class was looked up. TDgrAudio has no
// bits, yet its record still gets the owner, Order and Tag fields, which depend on no capability.
// The array size must grow with each added row.
constexpr std::array<TClassCapabilities, 29> kKnownCapabilities = {{
    {"TDgrButton", kCommon | wcBounds | wcPen | wcBrush | wcText | wcEvents},
    {"TDgrButtonRound", kCommon | wcBounds | wcPen | wcBrush | wcText | wcCornerRadius | wcEvents},
    {"TDgrLabel", kCommon | wcBounds | wcText | wcNoTextAlign | wcEvents},
    {"TDgrImage", kCommon | wcBounds | wcImage | wcRotation | wcEvents},
    {"TDgrCircle", kCommon | wcCircle | wcPen | wcBrush | wcEvents},
    {"TDgrCircleButton", kCommon | wcCircle | wcPen | wcBrush | wcText | wcEvents},
    {"TDgrBox", kCommon | wcBounds | wcPen | wcBrush | wcEvents},
    {"TDgrBoxRound", kCommon | wcBounds | wcPen | wcBrush | wcCornerRadius | wcEvents},
    {"TDgrLine", kCommon | wcPen},
    {"TDgrPolygon", kCommon | wcBounds | wcPen | wcBrush | wcEvents},
    {"TDgrCheckBox",
     kCommon | wcBounds | wcPen | wcBackColor | wcBrush | wcText | wcCornerRadius | wcChecked | wcEvents},
    {"TDgrRadioButton", kCommon | wcBounds | wcPen | wcBackColor | wcBrush | wcText | wcChecked | wcEvents},
    {"TDgrProgressBar", kCommon | wcBounds | wcPen | wcBackColor | wcBrush | wcText | wcNoTextAlign | wcCornerRadius},
    {"TDgrAudio", 0},
    {"TDgrEveClock", kCommon | wcCircle | wcPen | wcBrush | wcClockTime | wcFlat | wcNoBackground |
                         wcHourMinuteVisible | wcSecondVisible | wcTicksVisible | wcEvents},
    {"TDgrEveGauge", kCommon | wcCircle | wcPen | wcBrush | wcTicks | wcValue | wcRange | wcFlat | wcNoBackground |
                         wcNoPointer | wcTicksVisible | wcEvents},
    {"TDgrEveDial", kCommon | wcCircle | wcPen | wcBrush | wcValue | wcFlat | wcEvents},
    {"TDgrEveKeys", kCommon | wcBounds | wcBrush | wcText | wcNoTextAlign | wcFlat | wcKeys | wcEvents},
    {"TDgrEveProgressBar", kCommon | wcBounds | wcBackColor | wcBrush | wcValue | wcRange | wcFlat},
    {"TDgrEveScrollBar",
     kCommon | wcBounds | wcBackColor | wcBrush | wcValue | wcRange | wcScrollSize | wcFlat | wcEvents},
    {"TDgrEveToggle", kCommon | wcBounds | wcPen | wcBackColor | wcBrush | wcText | wcNoTextAlign | wcFlat | wcEvents},
    {"TDgrEveSlider", kCommon | wcBounds | wcBackColor | wcBrush | wcValue | wcRange | wcFlat | wcEvents},
    {"TDgrEveSpinner", wcBounds | wcBrush},
    {"TDgrEveScreenSaver", wcOpacity | wcBounds | wcImage},
    {"TDgrEveSketch", kCommon | wcBounds | wcPen | wcSketchColor | wcBackColor | wcBrush | wcSketchFormat |
                          wcSketchClear | wcEvents},
    {"TDgrEveButton", kCommon | wcBounds | wcBrush | wcText | wcNoTextAlign | wcFlat | wcEvents},
    {"TDgrEveGradient", wcVisible | wcBounds | wcBrush | wcEvents},
    {"TDgrEveText", kCommon | wcBounds | wcText | wcEvents},
    {"TDgrEveNumber", kCommon | wcBounds | wcText | wcValue | wcEvents},
}};

// Only the presence of the interface counts, not the values behind it. The answer is the bit
// itself or 0, so that many answers can be joined with |.
template <class I>
uint32_t Has(TPersistent* probe, uint32_t bit) {
  return query<I>(probe) != nullptr ? bit : 0;
}

// A field line "  dim " + Pad(name, width) + " as " + type.
void Field(TStringList& lines, const std::string& name, int width, const std::string& type) {
  lines.push_back("  dim " + PadRight(name, width) + " as " + type);
}

// Without a project the answer is false, and the records then use typed pointers for font and
// picture names.
bool BinaryResources() {
  const auto* project = TGenerationContext::Project();
  return project != nullptr && project->UseBinaryResources();
}

// The code memory qualifier in its BASIC form, which goes into pointer types and after "end
// structure" of constant records.
std::string Q3() { return CodeMemoryQualifier(olBasic); }

}  // namespace

// Registers the widget classes first, so a caller need not have done it. An empty or unregistered
// name is answered with 0 before a widget is made, which means that 0 can stand for an unknown
// class as well as for a class without capabilities.
uint32_t RegisteredWidgetCapabilities(std::string_view className) {
  qb::widgets::RegisterWidgetClasses();
  const std::string name(className);
  if (name.empty() || !qb::widgets::CurrentWidgetClasses().Find(name)) return 0;
  // The widget is owned here and destroyed on return; probe only borrows it and must not outlive
  // this function.
  const std::unique_ptr<TComponent> owned = qb::widgets::CurrentWidgetClasses().Create(name);
  TPersistent* probe = owned.get();
  uint32_t caps = Has<IOvVisibleProperty>(probe, wcVisible) | Has<IOvBoundsProperty>(probe, wcBounds) |
                  Has<IOvEventsProperty>(probe, wcEvents) | Has<IOvBrushProperty>(probe, wcBrush) |
                  Has<IOvTextProperty>(probe, wcText) | Has<IOvPenProperty>(probe, wcPen) |
                  Has<IOvCheckedProperty>(probe, wcChecked) | Has<IOvCircleProperty>(probe, wcCircle) |
                  Has<IOvCornerRadiusProperty>(probe, wcCornerRadius) | Has<IOvOpacityProperty>(probe, wcOpacity) |
                  Has<IOvFlatProperty>(probe, wcFlat) | Has<IOvClockTimeProperty>(probe, wcClockTime) |
                  Has<IOvTicksProperty>(probe, wcTicks) | Has<IOvKeysProperty>(probe, wcKeys) |
                  Has<IOvHourMinuteVisibleProperty>(probe, wcHourMinuteVisible) |
                  Has<IOvSecondVisibleProperty>(probe, wcSecondVisible) |
                  Has<IOvTicksVisibleProperty>(probe, wcTicksVisible) |
                  Has<IOvNoBackgroundProperty>(probe, wcNoBackground) | Has<IOvNoPointerProperty>(probe, wcNoPointer) |
                  Has<IOvValueProperty>(probe, wcValue) | Has<IOvRangeProperty>(probe, wcRange) |
                  Has<IOvBackColorProperty>(probe, wcBackColor) | Has<IOvScrollSizeProperty>(probe, wcScrollSize) |
                  Has<IOvSketchClearProperty>(probe, wcSketchClear) |
                  Has<IOvSketchFormatProperty>(probe, wcSketchFormat) |
                  Has<IOvSketchColorProperty>(probe, wcSketchColor) | Has<IOvImageProperties>(probe, wcImage) |
                  Has<IOvRotationProperty>(probe, wcRotation);
  // Alignment cannot be told from the interface alone, since a class may have text and still no
  // alignment. The value a new widget starts with decides, and the bit later suppresses the
  // TextAlign field.
  if (auto* text = query<IOvTextProperty>(probe); text != nullptr && text->GetTextAlign() == _taNoAlignmentObject)
    caps |= wcNoTextAlign;
  return caps;
}

// Registration decides, not the result: a registered class whose widget answers with no bits gives
// 0 and does not fall back on the table.
uint32_t WidgetCapabilities(std::string_view className) {
  qb::widgets::RegisterWidgetClasses();
  if (!className.empty() && qb::widgets::CurrentWidgetClasses().Find(std::string(className)))
    return RegisteredWidgetCapabilities(className);
  return KnownWidgetCapabilities(className);
}

// The comparison is exact, including case. An unknown name gives 0, the same as the TDgrAudio row.
uint32_t KnownWidgetCapabilities(std::string_view className) {
  for (const TClassCapabilities& known : kKnownCapabilities)
    if (known.Class == className) return known.Capabilities;
  return 0;
}

// Without a board the controller type counts as 0. The result is asked for again with each record,
// so all colour fields follow the board current at that time.
std::string ColorTypeName() {
  const qb::designer::TBoard* board = TGenerationContext::Board();
  const int type = board != nullptr ? board->GetControllerType() : 0;
  return type == qb::designer::_ctFT812 || type == qb::designer::_ctFT813 ? "uintcolor_ft" : "word";
}

// The order of the lines matters: TPointer and TBytePtr come before TObjInfo, which uses one of
// them, and TObjInfo comes before TTouchStat, which contains it. The coordinate type is used for
// the touch and rectangle fields only; the object records below write their positions as integer.
void AddCommonTypes(const TCodeGeneratorAbstract& generator, const std::string& coordinateType, TStringList& lines) {
  const std::string& c = coordinateType;
  lines.insert(lines.end(), {"typedef TPointer   as longword", "typedef TBytePtr   as ^byte",
                             "typedef TTextAlign as byte", "", "structure TObjInfo"});
  // The byte pointer is chosen only when the program has dynamic objects and no static ones. With
  // both kinds, or with neither, Obj is the untyped TPointer.
  lines.push_back(generator.HasDynamicObjects && !generator.HasStaticObjects ? "  dim Obj   as TBytePtr"
                                                                              : "  dim Obj   as TPointer");
  lines.insert(lines.end(), {"  dim Type  as byte", "  dim Order as byte", "  dim Flags as byte", "",
                             "  dim HitTag as byte", "  dim HitX   as " + c, "  dim HitY   as " + c, "end structure",
                             "typedef TObjInfoPtr as ^TObjInfo", "", "structure TTouchStat", "  dim Pressed as byte",
                             "", "  dim Tag as byte", "  dim X   as " + c, "  dim Y   as " + c, "",
                             "  dim ActObjInfo as TObjInfo", "end structure", ""});
  AddEventTypes(lines);
  AddRectTypes(c, lines);
  // Object types are numbered from 0 to 47 here, and records come out in ascending type number. A
  // used type whose number has no widget class adds nothing.
  for (int t = 0; t < 48; ++t)
    if (generator.UsedTypes.Has(t)) AddObjectRecordType(generator, t, lines);
}

// TEvtAction and TEvtSound have to come first, because both event structures have fields of these
// types.
void AddEventTypes(TStringList& lines) {
  lines.insert(lines.end(), {"typedef TDrawHandlerProc as procedure(dim aObj as TPointer)",
                             "typedef TDrawHandler as ^TDrawHandlerProc", "", "typedef TEvtActionProc as procedure()",
                             "typedef TEvtAction as ^TEvtActionProc", "", "structure TEvtSound",
                             "  dim SndAct as byte", "  dim Effect as byte", "  dim Pitch  as byte",
                             "  dim Volume as byte", "end structure", "", "structure TCEvent "});
  // One field list serves TCEvent and TEvent, so the two keep the same layout and differ only in
  // where they are stored.
  auto fields = [&] {
    Field(lines, "Action", 6, "TEvtAction");
    Field(lines, "Sound", 6, "TEvtSound ");
  };
  fields();
  // The qualifier after "end structure" makes TCEvent the code memory form; TEvent below closes
  // without one.
  lines.push_back("end structure " + Q3());
  lines.insert(lines.end(), {"", "structure TEvent"});
  fields();
  lines.insert(lines.end(), {"end structure", ""});
}

// Follows the same pattern as the events: TCRect with the code memory qualifier, TRect without,
// both from one field list so that their layouts agree. Each also gets a pointer type.
void AddRectTypes(const std::string& coordinateType, TStringList& lines) {
  auto fields = [&] {
    for (const char* name : {"Left_", "Top", "Width", "Height"}) Field(lines, name, 6, coordinateType);
  };
  lines.push_back("structure TCRect");
  fields();
  lines.insert(lines.end(), {"end structure " + Q3(), "typedef TCRectPtr as ^TCRect", "", "structure TRect"});
  fields();
  lines.insert(lines.end(), {"end structure", "typedef TRectPtr as ^TRect", ""});
}

// Works in two passes over the same capabilities: the first finds the width of the name column,
// the second writes the fields. A field added to the second pass should also be considered in the
// first. The order of the field calls is the order of the fields in the generated structure, so
// moving one changes the record's layout.
void AddObjectRecordType(const TCodeGeneratorAbstract& generator, int type, TStringList& lines) {
  const std::string className(ObjTypeClass(type));
  if (className.empty()) return;
  const uint32_t caps = WidgetCapabilities(className);
  auto has = [caps](uint32_t bit) { return (caps & bit) != 0; };
  auto is = [&className](std::string_view name) { return className == name; };
  // Static object types give constant records: their captions and events are then pointers to code
  // memory data, and the structure itself closes with the qualifier. Dynamic types get plain
  // pointers for both.
  const bool constant = IsStaticObjTypeByName(type);
  const std::string record = ObjTypeRecordName(type);
  const std::string C = ColorTypeName(), q3 = Q3();
  const std::string cap = constant ? "^" + q3 + " char " : "^char";
  const std::string st = constant ? "^" + q3 + " byte " : "^byte";
  const std::string ev = constant ? "^TCEvent" : "^TEvent";
  const bool binary = BinaryResources();
  // Font and picture names do not depend on constant: they point to code memory even in a dynamic
  // object's record. With binary resources they become untyped TPointer fields instead.
  const std::string fn = binary ? "TPointer" : "^" + q3 + " char ";
  const std::string pn = binary ? "TPointer" : "^" + q3 + " char";

  // The name column.
  size_t w = generator.HasStaticScreens() ? 13 : 11;
  // The starting width is the length of the owner field: 13 for OwnerScreenID, 11 for OwnerScreen.
  // Each call can only raise it. A dynamic TDgrCheckBox without static screens goes from 11 to 13
  // through Press_ColorTo and to 16 through Background_Color.
  auto widen = [&w](bool condition, std::string_view name) {
    if (condition) w = std::max(w, name.size());
  };
  widen(has(wcVisible), "Visible");
  widen(has(wcEvents), "OnPress");
  widen(has(wcBounds), "Height");
  // Names given to widen are only measured, never written, so one may stand here that the record
  // lacks. TDgrCircle is widened to 13 by this name although it gets just Color and Press_Color.
  widen(has(wcBrush), "Press_ColorTo");
  widen(has(wcBackColor), "Background_Color");
  widen(has(wcText), is("TDgrEveToggle") ? "Right_Color" : is("TDgrEveNumber") ? "Text_Length" : "Font_Color");
  widen(has(wcPen), "Pen_Color");
  widen(has(wcChecked), "Checked");
  widen(has(wcCornerRadius), "Corner_Radius");
  widen(has(wcCircle), "Radius");
  widen(has(wcOpacity), "Opacity");
  widen(has(wcClockTime), "Hour");
  widen(has(wcTicks), "Major");
  widen(has(wcFlat), "Flat");
  widen(has(wcNoBackground), "NoBackground");
  widen(has(wcNoPointer), "NoPointer");
  widen(has(wcKeys), "AutoSize");
  widen(has(wcHourMinuteVisible), "HandsVisible");
  widen(has(wcSecondVisible), "SecsVisible");
  widen(has(wcTicksVisible), "TicksVisible");
  widen(has(wcSketchColor), "Draw_Color");
  widen(has(wcSketchFormat), "ColorFormat");
  widen(has(wcSketchClear), "Clear_");
  widen(is("TDgrEveSketch"), "Source");
  widen(is("TDgrEveSpinner"), "Style");
  widen(has(wcValue), "Value");
  widen(has(wcValue) && is("TDgrEveNumber"), "Signed");
  widen(has(wcRange), "Range");
  widen(has(wcScrollSize), "Size");
  widen(is("TDgrLine"), "Second_Point_X");
  widen(!is("TDgrLine") && has(wcImage), "Picture_Ratio");
  widen(!is("TDgrLine") && !has(wcImage) && is("TDgrAudio"), "Buffer_Size");
  const int W = int(w);
  auto field = [&](const std::string& name, const std::string& fieldType) { Field(lines, name, W, fieldType); };

  lines.push_back("structure " + record);
  // Must use the same condition as the starting width above. With static screens the owner is a
  // 16-bit ID in every record, dynamic ones included; otherwise it is a pointer.
  if (generator.HasStaticScreens())
    field("OwnerScreenID", "word");
  else
    field("OwnerScreen", "TPointer");
  if (!is("TDgrEveSpinner")) field("Order", "byte");
  if (has(wcVisible)) field("Visible", "byte");
  if (has(wcOpacity)) field("Opacity", "byte");
  field("Tag", "byte");
  // Bounds are split in two steps because two classes take only half of them: TDgrEveScreenSaver
  // has Width and Height but no position, and TDgrEveSpinner has a position but no size.
  if (has(wcBounds) && !is("TDgrEveScreenSaver")) {
    field("Left_", "integer");
    field("Top", "integer");
  }
  if (has(wcBounds) && !is("TDgrEveSpinner")) {
    field("Width", "integer");
    field("Height", "integer");
  }
  // A line has no bounds in the table; its two end points take their place.
  if (is("TDgrLine"))
    for (const char* name : {"First_Point_X", "First_Point_Y", "Second_Point_X", "Second_Point_Y"}) field(name, "integer");
  // Source is also written for text and for TDgrEveSketch. No class in the table combines two of
  // these cases; one that did would get the field twice.
  if (has(wcImage)) {
    field("Picture_Name", pn);
    field("Picture_Type", "byte");
    field("Picture_Ratio", "byte");
    field("Blend_Color", C);
    field("Source", "longint");
  }
  // The circle fields repeat Left_ and Top, so a class must not have both wcCircle and wcBounds.
  // None in the table does.
  if (has(wcCircle)) {
    field("Left_", "integer");
    field("Top", "integer");
    field("Radius", "integer");
  }
  if (has(wcPen)) {
    field("Pen_Width", "byte");
    field("Pen_Color", C);
  }
  if (has(wcSketchColor)) field("Draw_Color", C);
  if (has(wcBackColor)) field("Background_Color", C);
  if (is("TDgrEveSlider")) field("Thumb_Color", C);
  // The sketch uses its brush only to tell whether it is transparent; its colours come from
  // Draw_Color and Background_Color.
  if (has(wcBrush) && is("TDgrEveSketch")) field("Transparent", "byte");
  // How many colour fields follow depends on the class. TDgrProgressBar gets Color alone,
  // TDgrCircle adds Press_Color, TDgrEveButton adds ColorTo and Press_ColorTo as well, and TDgrBox
  // has all of these plus Gradient.
  if (has(wcBrush) && !is("TDgrEveSketch")) {
    field("Color", C);
    if (!is("TDgrProgressBar") && !is("TDgrEveProgressBar") && !is("TDgrEveSpinner")) field("Press_Color", C);
    if (is("TDgrEveGradient") || is("TDgrBox") || is("TDgrButton") || is("TDgrEveButton") || is("TDgrEveKeys")) {
      field("ColorTo", C);
      field("Press_ColorTo", C);
      if (!is("TDgrEveButton") && !is("TDgrEveKeys")) field("Gradient", "byte");
    }
  }
  if (has(wcSketchFormat)) field("ColorFormat", "byte");
  if (has(wcSketchClear)) field("Clear_", "byte");
  if (is("TDgrEveSketch")) field("Source", "longint");
  if (is("TDgrEveSpinner")) {
    field("Style", "byte");
    field("Scale", "byte");
  }
  if (has(wcText)) {
    // Three shapes of text: a toggle has one caption for each state, a number has no caption but
    // the length of its digits' text, and the others have a single caption. The font fields after
    // this are common to all three.
    if (is("TDgrEveToggle")) {
      field("StateOFF_Caption", st);
      field("StateON_Caption", st);
    } else if (!is("TDgrEveNumber")) {
      field("Caption", cap);
    } else {
      field("Text_Length", "byte");
    }
    // Left out where a new widget has no alignment, as with TDgrLabel or TDgrEveKeys.
    if (!has(wcNoTextAlign)) field("TextAlign", "TTextAlign");
    field("FontName", fn);
    field("Font_Color", C);
    field("FontHandle", "byte");
    field("Source", "longint");
  }
  if (has(wcCornerRadius)) field("Corner_Radius", "byte");
  if (has(wcChecked)) field("Checked", "byte");
  if (has(wcClockTime))
    for (const char* name : {"Hour", "Min", "Sec"}) field(name, "byte");
  if (has(wcTicks)) {
    field("Major", "byte");
    field("Minor", "byte");
  }
  // A number needs the wider signed type and a byte that tells how to show it; gauges, dials,
  // sliders and bars keep their value in a word.
  if (has(wcValue)) {
    if (is("TDgrEveNumber")) {
      field("Value", "longint");
      field("Signed", "byte");
    } else {
      field("Value", "word");
    }
  }
  if (has(wcRange)) field("Range", "word");
  if (has(wcScrollSize)) field("Size", "word");
  // TDgrProgressBar has neither wcValue nor wcRange in the table, so its limits and position are
  // written here by class name.
  if (is("TDgrProgressBar")) {
    for (const char* name : {"Min", "Max", "Position"}) field(name, "word");
    for (const char* name : {"Show_Position", "Show_Percentage", "Smooth"}) field(name, "byte");
  }
  if (is("TDgrEveToggle")) field("State", "word");
  // The array's order is the order of the fields and is not that of the bits: NoBackground comes
  // before AutoSize although wcKeys is the lower bit. Sorting the list would change the records.
  const std::pair<uint32_t, const char*> switches[] = {
      {wcFlat, "Flat"},           {wcNoBackground, "NoBackground"}, {wcNoPointer, "NoPointer"},
      {wcKeys, "AutoSize"},       {wcHourMinuteVisible, "HandsVisible"}, {wcSecondVisible, "SecsVisible"},
      {wcTicksVisible, "TicksVisible"}};
  for (const auto& [bit, name] : switches)
    if (has(bit)) field(name, "byte");
  if (has(wcRotation)) {
    for (const char* name : {"RotationAngle", "RotationCenterLeft", "RotationCenterTop"}) field(name, "integer");
    field("ScaleX", "float");
    field("ScaleY", "float");
  }
  // The handlers point to TCEvent for static types and to TEvent for dynamic ones, in step with
  // where the record itself is kept.
  if (has(wcEvents)) {
    field("Active", "byte");
    for (const char* name : {"OnUp", "OnDown", "OnClick", "OnPress"}) field(name, ev);
  }
  // The qualifier puts a static type's record in code memory. The pointer type that follows has
  // none of its own.
  lines.push_back(constant ? "end structure " + q3 : "end structure");
  lines.push_back("typedef " + record + "Ptr as ^" + record);
  lines.emplace_back();
}

// Writes the fields shared by the three screen structures. All kinds run through the same calls,
// so after Static_, which only kind 0 has, the fields come in the same order.
void AddScreenRecordFields(const TCodeGeneratorAbstract& generator, const TObjTypeSet& types, int kind,
                           TStringList& lines) {
  // The 5 makes room for "Count" after the longest array name, and 17 is the length of
  // SniffObjectEvents. A longest name of 14 letters gives 19; one of 10 would give 15 and is
  // raised to 17.
  const int W = std::max(MaxArrayNameLength(types) + 5, 17);
  auto field = [&](const std::string& name, const std::string& fieldType) { Field(lines, name, W, fieldType); };
  if (kind == 0) field("Static_", "byte");
  field("Color", ColorTypeName());
  field("Width", "word");
  field("Height", "word");
  field("ObjectsCount", "byte");
  // The Pascal form of the qualifier may carry semicolons. They are removed because the text goes
  // into the middle of a pointer type, where a semicolon would break the line.
  std::string q2 = CodeMemoryQualifier(olPascal);
  q2.erase(std::remove(q2.begin(), q2.end(), ';'), q2.end());
  // A type in the set without an array name is skipped. The others give a pair, the count and then
  // the pointer to the array, in ascending type number.
  for (int t = 0; t < 48; ++t) {
    if (!types.Has(t) || ObjTypeArrayName(t).empty()) continue;
    field(ObjTypeArrayName(t) + "Count", "byte");
    lines.push_back("  dim " + PadRight(ObjTypeArrayName(t), W + 1) + " as ^" + q2 + " ^" + ObjTypeRecordName(t));
  }
  field("DynResStart", "longword");
  field("Active", "byte");
  if (generator.UsesEveAnimationTypes()) lines.push_back("  " + PadRight("EveAnimation", W) + " as ^^byte");
  field("SniffObjectEvents", "byte");
  // Any kind other than 0 and 1 is treated as 2. The leading space belongs to the text, since the
  // line below ends in "as" without one.
  const std::string event = kind == 0 ? " TPointer" : kind == 1 ? " ^TCEvent" : " ^TEvent";
  for (const char* name : {"OnUp", "OnDown", "OnTagChange", "OnPress"})
    lines.push_back("  dim " + PadRight(name, W) + " as" + event);
}

namespace {

// Joins the heading lines, the constants and the closing line; both headings and closing line are
// BASIC comments that frame the block.
void Block(TStringList& lines, std::initializer_list<const char*> head, const TStringList& body, const char* close) {
  for (const char* h : head) lines.push_back(h);
  lines.insert(lines.end(), body.begin(), body.end());
  lines.push_back(close);
}

}  // namespace

// The names carry trailing spaces so that the columns line up. With external the value is left out
// and only the name and type are declared.
void AddTextAlignConstants(TStringList& lines, bool external) {
  static constexpr std::pair<const char*, const char*> kNames[] = {
      {"taNone   ", "0"}, {"taLeft   ", "1"}, {"taCenter ", "2"}, {"taRight  ", "3"},
      {"taCenterX", "4"}, {"taCenterY", "5"}, {"taRightX ", "6"}};
  TStringList body;
  for (const auto& [name, value] : kNames)
    body.push_back(std::string("const ") + name + (external ? " as TTextAlign external" : std::string(" as TTextAlign = ") + value));
  Block(lines, {"' Text alignment", "' Usage: internally used by PNRA stack"}, body, "' ~Text alignment");
}

// The counter moves only when definitions are written, giving 0, 1 and 2 in the order of the
// names. Reordering the names would therefore change their values.
void AddSoundActionConstants(TStringList& lines, bool external) {
  TStringList body;
  int value = 0;
  for (const char* name : {"PNRA_SNDACT_NONE", "PNRA_SNDACT_PLAY", "PNRA_SNDACT_STOP"})
    body.push_back(std::string("const ") + name + (external ? " as byte external" : " as byte = " + std::to_string(value++)));
  Block(lines, {"' Sound action constants", "' Usage: sound event action property and ProcessEvent"}, body,
        "' ~Sound action constants");
}

// Each value text includes a BASIC comment, so nothing may be appended after it on the line.
// Static is bit 0 and dynamic is bit 1, which makes ALL, 0x03, the two together.
void AddResourceLoadingConstants(TStringList& lines, bool external) {
  static constexpr std::pair<const char*, const char*> kNames[] = {
      {"PNRA_LOAD_RES_NONE   ", "0x00 ' do not load g-ram resources"},
      {"PNRA_LOAD_RES_STATIC ", "0x01 ' load g-ram resources for static objects"},
      {"PNRA_LOAD_RES_DYNAMIC", "0x02 ' load g-ram resources for dynamic objects"},
      {"PNRA_LOAD_RES_ALL    ", "0x03 ' load g-ram resources for all objects"}};
  TStringList body;
  for (const auto& [name, value] : kNames)
    body.push_back(std::string("const ") + name + (external ? " as byte external" : std::string(" as byte = ") + value));
  Block(lines, {"' Resource loading constants.", "' Usage: DrawScreenO and LoadCurrentScreenResToGRAM"}, body,
        "' ~Resource loading constants");
}

// The values 0x04 and 0x08 share no bits with the resource loading constants, whose highest is
// 0x03. LIGHTS_FADE with LOAD_RES_ALL, for example, gives 0x07 and both parts can still be told
// apart.
void AddDisplayEffectConstants(TStringList& lines, bool external) {
  static constexpr std::pair<const char*, const char*> kNames[] = {
      {"PNRA_DISPLAY_EFF_NONE       ", "0x00 ' no effect when switching between screens"},
      {"PNRA_DISPLAY_EFF_LIGHTS_FADE", "0x04 ' backlight: fade out before, fade in after drawing new screen"},
      {"PNRA_DISPLAY_EFF_LIGHTS_OFF ", "0x08 ' backlight: turn off before, turn on after drawing new screen"}};
  TStringList body;
  for (const auto& [name, value] : kNames)
    body.push_back(std::string("const ") + name + (external ? " as byte external" : std::string(" as byte = ") + value));
  Block(lines, {"' Display effect constants", "' Usage: DrawScreenO"}, body, "' ~Display effect constants");
}

}  // namespace qb::generators::ft8xx
