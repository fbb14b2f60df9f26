/*
 * Writes the touch handling of the generated program in BASIC, Pascal or C: its variables, the hit
 * search Get_Object, the polling routine Check_TP and the three Process_TP routines. In that
 * program Check_TP calls the Process_TP routines, and each of them calls Get_Object, which leaves
 * the winning order in _object_count and the objects hit in the exec_ pointers. Process_TP_Down
 * keeps the object in PressedObject and PressedObjectType until Process_TP_Up uses and clears
 * them. One table, filtered by the used types, drives the variables, the search and the dispatch,
 * so their names and order agree.
 */
#include "designer/generators/touch_processing.h"

#include <stdexcept>

#include "designer/core/board.h"
#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/language_tokens.h"

namespace qb::generators {

namespace {

// One object type the touch processing visits, in the order every routine
// visits them.
struct TTouchType {
  // The object type number, tested against the generator's UsedTypes before anything is written
  // for the row.
  int Type;
  // Completes the exec_ and local_ variable names.
  const char* Stem;
  const char* Record;
  // The variable that takes the order of the object hit. It need not be the stem plus "_order":
  // round_box goes with box_round_order.
  const char* Order;
  // The count field in the screen record, written directly behind the screenField text.
  const char* Count;
  // The generated program's function that turns an index into a pointer to the object.
  const char* Getter;
  const char* SearchComment;
  // True for records measured by Radius, for which the search passes Radius * 2 as both width and
  // height.
  bool Circle;
  // Process_TP_Down stores this number and Process_TP_Up selects its release case by it, so it
  // must be unique in the table. 0 is a real value here, which is why -1 stands for nothing
  // pressed.
  int Number;               // PressedObjectType
  const char* Label;        // release case; null: none
  const char* UpComment;    // release block
  // Types without a draw routine get no pressed-colour block in Process_TP_Down and must stay out
  // of the released set of Process_TP_Up.
  const char* Draw;         // null: no press colours
};

// The row order is also the order of the generated comparisons. Get_Object compares with ">", so
// of two types with an equal order the earlier row wins.
constexpr TTouchType kTouchTypes[] = {
    {1, "button", "TButton", "button_order", "ButtonsCount", "GetButton", " Buttons", false, 0, "Button", "Buttons",
     "DrawButton"},
    {2, "cbutton", "TCButton", "cbutton_order", "CButtonsCount", "GetCButton", " CButtons", false, 8, "CButton",
     "CButtons", "DrawCButton"},
    {3, "round_button", "TButton_Round", "round_button_order", "Buttons_RoundCount", "GetRoundButton",
     " Buttons with Round Edges", false, 1, "Round Button", "Buttons with Round Edges", "DrawRoundButton"},
    {4, "round_cbutton", "TCButton_Round", "round_cbutton_order", "CButtons_RoundCount", "GetCRoundButton",
     " CButtons with Round Edges", false, 9, "Round CButton", "CButtons with Round Edges", "DrawCRoundButton"},
    {5, "label", "TLabel", "label_order", "LabelsCount", "GetLabel", " Labels", false, 2, nullptr, "Labels", nullptr},
    {6, "clabel", "TCLabel", "clabel_order", "CLabelsCount", "GetCLabel", " CLabels", false, 10, nullptr, "CLabels",
     nullptr},
    {7, "image", "TImage", "image_order", "ImagesCount", "GetImage", " Images", false, 3, nullptr, "Images", nullptr},
    {8, "cimage", "TCImage", "cimage_order", "CImagesCount", "GetCImage", " CImages", false, 11, nullptr, "CImages",
     nullptr},
    {9, "circle", "TCircle", "circle_order", "CirclesCount", "GetCircle", " Circles", true, 4, "Circle", "Circles",
     "DrawCircle"},
    {10, "ccircle", "TCCircle", "ccircle_order", "CCirclesCount", "GetCCircle", " CCircles", true, 12, "CCircle",
     "CCircles", "DrawCCircle"},
    {11, "circle_button", "TCircleButton", "circle_button_order", "CircleButtonsCount", "GetCircleButton",
     " Circle Buttons", true, 5, "Circle Button", "Circle Buttons", "DrawCircleButton"},
    {12, "ccircle_button", "TCCircleButton", "ccircle_button_order", "CCircleButtonsCount", "GetCCircleButton",
     " CCircle Buttons", true, 13, "CCircle Button", "CCircle Buttons", "DrawCCircleButton"},
    {13, "box", "TBox", "box_order", "BoxesCount", "GetBox", " Boxes", false, 6, "Box", "Boxes", "DrawBox"},
    {14, "cbox", "TCBox", "cbox_order", "CBoxesCount", "GetCBox", " CBoxes", false, 14, "CBox", "CBoxes", "DrawCBox"},
    {15, "round_box", "TBox_Round", "box_round_order", "Boxes_RoundCount", "GetBox_Round", " Boxes with Round Edges",
     false, 7, "Round Box", "Boxes with Round Edges", "DrawRoundBox"},
    {16, "round_cbox", "TCBox_Round", "cbox_round_order", "CBoxes_RoundCount", "GetCBox_Round",
     " CBoxes with Round Edges", false, 15, "CRound Box", "CBoxes with Round Edges", "DrawCRoundBox"},
    {21, "checkbox", "TCheckBox", "checkbox_order", "CheckBoxesCount", "GetCheckBox", "CheckBoxes", false, 16, nullptr,
     "CheckBoxes", "DrawCheckBox"},
    {22, "radio_button", "TRadioButton", "radio_button_order", "RadioButtonsCount", "GetRadioButton", "RadioButtons",
     false, 17, "Radio Button", "RadioButtons", "DrawRadioButton"},
};

std::string Exec(const TTouchType& t) { return std::string("exec_") + t.Stem; }
std::string Local(const TTouchType& t) { return std::string("local_") + t.Stem; }

// Left-justified in `width` characters, with at least one blank after it.
std::string Field(const std::string& name, int width) { return PadRight(name + " ", width); }

// The cast PressedObject is compared and assigned through.
std::string PointerCast(const TCodeGeneratorAbstract& g) {
  // TBytePtr is chosen only when there are dynamic objects and no static ones. Process_TP_Down and
  // Process_TP_Up both take the cast from here, so the pointer stored and the pointer compared
  // have the same type.
  return g.HasStaticObjects || !g.HasDynamicObjects ? "TPointer" : "TBytePtr";
}


}  // namespace

// Declares what the other routines work with. The set of used types must be the same when those
// are written, or they would name variables that have no declaration.
void AddTouchVariables(TGenerationContext& context, TStringList& lines) {
  const TCodeGeneratorAbstract& g = context.CurrentGenerator("touch routines written");
  const uint8_t language = context.Language();
  // One variable: BASIC and Pascal write name and type, C type and name.
  auto variable = [&](const std::string& name, const std::string& basicType, const std::string& cType) {
    switch (language) {
      case olC:
        lines.push_back(cType + name + ";");
        break;
      case olPascal:
        lines.push_back("    " + name + " : " + basicType + ";");
        break;
      default:
        lines.push_back("    " + name + " as " + basicType);
        break;
    }
  };
  // BASIC and Pascal open the block with a keyword, while each C line is a declaration of its own.
  if (language != olC) lines.emplace_back(language == olPascal ? "var" : "dim");
  variable("_object_count", "integer", "int ");
  variable("object_pressed", "byte", "unsigned short ");
  // Each type gets three variables: local_ for the object being examined, exec_ for the object
  // hit, and the order of that hit.
  auto variables = [&](const std::string& stem, const std::string& record, const std::string& order) {
    variable("local_" + stem, "^" + record, record + " *");
    variable("exec_" + stem, "^" + record, record + " *");
    variable(order, "integer", "int ");
  };
  for (const TTouchType& t : kTouchTypes)
    if (g.UsedTypes.Has(t.Type)) variables(t.Stem, t.Record, t.Order);
  // The touch table has no row for type 23, so the progress bar gets variables here but no search
  // or dispatch code.
  if (g.UsedTypes.Has(23)) variables("progress_bar", "TProgressBar", "progress_bar_order");
}

namespace {

// Get_Object in C and Pascal: the same search as the BASIC routine.
void AddGetObjectCPascal(TGenerationContext& context, TStringList& lines, std::string screenField) {
  const TCodeGeneratorAbstract& g = context.CurrentGenerator("touch routines written");
  const bool c = context.Language() == olC;
  // Callers pass the field access in its BASIC and Pascal spelling; only this exact text is turned
  // into the C arrow, and other text is used as it stands.
  if (c && screenField == "CurrentScreen^.") screenField = "CurrentScreen->";
  const std::string in = c ? "  " : "    ", assign = c ? "= " : ":= ", member = c ? "->" : "^.";
  lines.emplace_back();
  if (c) {
    lines.emplace_back("void Get_Object(unsigned int X, unsigned int Y) {");
  } else {
    lines.emplace_back("procedure Get_Object( X : word; Y : word);");
    lines.emplace_back("var counter : integer;");
    lines.emplace_back("  begin");
  }
  // The generated search starts each order at -1, so a type without a hit can never exceed the
  // starting value of the final comparison.
  for (const TTouchType& t : kTouchTypes)
    if (g.UsedTypes.Has(t.Type)) lines.push_back(in + Field(t.Order, 20) + assign + "-1;");
  // Each used type gets its own loop over the objects of the screen. A later hit overwrites an
  // earlier one, so the last matching object of a type is the one remembered.
  for (const TTouchType& t : kTouchTypes) {
    if (!g.UsedTypes.Has(t.Type)) continue;
    const std::string local = Local(t);
    lines.push_back(in + "// " + t.SearchComment);
    // Both forms end with the parenthesis that closes the IsInsideObject call, so the lines below
    // add only the comparison.
    const std::string size = t.Circle ? "(" + local + member + "Radius * 2), (" + local + member + "Radius * 2))"
                                      : local + member + "Width, " + local + member + "Height)";
    if (c) {
      lines.push_back("  for ( _object_count = 0 ; _object_count < " + screenField + t.Count +
                      " ; _object_count++ ) {");
      lines.push_back("    " + local + " = " + t.Getter + "(_object_count);");
      lines.push_back("    if (" + local + "->Active != 0) {");
      lines.push_back("      if (IsInsideObject(X, Y, " + local + "->Left, " + local + "->Top,");
      lines.push_back("                        " + size + " == 1) {");
      // The order and the exec_ pointer are set together; the dispatch relies on them describing
      // the same object.
      lines.push_back(std::string("        ") + t.Order + " = " + local + "->Order;");
      lines.push_back("        " + Exec(t) + " = " + local + ";");
      lines.emplace_back("      }");
      lines.emplace_back("    }");
      lines.emplace_back("  }");
    } else {
      lines.push_back("    counter := " + screenField + t.Count + ";");
      // With a count of 0 the loop runs from 0 to -1, which is no pass at all.
      lines.emplace_back("    for _object_count := 0 to counter - 1 do");
      lines.emplace_back("      begin");
      lines.push_back("        " + local + " := " + t.Getter + "(_object_count);");
      lines.push_back("        if (" + local + "^.Active <> 0) then");
      lines.push_back("          if IsInsideObject(X, Y, " + local + "^.Left, " + local + "^.Top,");
      lines.push_back("                            " + size + " = 1 then");
      lines.emplace_back("            begin");
      lines.push_back(std::string("              ") + t.Order + " := " + local + "^.Order;");
      lines.push_back("              " + Exec(t) + " := " + local + ";");
      lines.emplace_back("            end;");
      lines.emplace_back("      end;");
    }
    lines.emplace_back();
  }
  // The loop counter is used again as the result, so it must go back to -1 first. If nothing was
  // hit it stays there, and the dispatch routines test for that.
  lines.push_back(in + "_object_count " + assign + "-1;");
  for (const TTouchType& t : kTouchTypes) {
    if (!g.UsedTypes.Has(t.Type)) continue;
    std::string stem = t.Order;
    // Cuts the last six characters, so "button_order" becomes "button" before the ending is put
    // back on in the condition.
    stem.erase(stem.size() - 6);  // "_order"
    // The generated comparisons keep the highest order: with button_order 3 and label_order 5,
    // _object_count goes from -1 to 3 and then to 5, so the label wins.
    lines.push_back(in + "if (" + stem + "_order >  _object_count )" + (c ? "" : " then"));
    lines.push_back(in + "  _object_count " + assign + t.Order + ";");
  }
  lines.emplace_back(c ? "}" : "  end;");
  lines.emplace_back();
}

}  // namespace

// The BASIC text is written here and the other languages are handed on. The algorithm has to stay
// the same in both places, because the dispatch code reads the results in the same way for all
// three.
void AddGetObject(TGenerationContext& context, TStringList& lines, const std::string& screenField) {
  if (context.Language() == olC || context.Language() == olPascal) {
    AddGetObjectCPascal(context, lines, screenField);
    return;
  }
  const TCodeGeneratorAbstract& g = context.CurrentGenerator("touch routines written");
  lines.emplace_back();
  lines.emplace_back("sub procedure Get_Object(dim X as word, dim Y as word)");
  lines.emplace_back("dim counter as integer");
  for (const TTouchType& t : kTouchTypes)
    if (g.UsedTypes.Has(t.Type)) lines.push_back("  " + Field(t.Order, 20) + "= -1");
  for (const TTouchType& t : kTouchTypes) {
    if (!g.UsedTypes.Has(t.Type)) continue;
    const std::string local = Local(t);
    lines.push_back(std::string("  ' ") + t.SearchComment);
    lines.push_back("  counter = " + screenField + t.Count);
    lines.emplace_back("  for _object_count = 0 to counter - 1");
    lines.push_back("    " + local + " = " + t.Getter + "(_object_count)");
    lines.push_back("    if (" + local + "^.Active <> 0) then");
    // BASIC names the field Left_, while the C and Pascal text uses Left.
    lines.push_back("      if IsInsideObject(X, Y, " + local + "^.Left_, " + local + "^.Top,");
    if (t.Circle)
      lines.push_back("                        " + local + "^.Radius * 2, " + local + "^.Radius * 2) = 1 then");
    else
      lines.push_back("                        " + local + "^.Width, " + local + "^.Height) = 1 then");
    lines.push_back(std::string("        ") + t.Order + " = " + local + "^.Order");
    lines.push_back("        " + Exec(t) + " = " + local);
    lines.emplace_back("      end if");
    lines.emplace_back("    end if");
    lines.emplace_back("  next _object_count");
    lines.emplace_back();
  }
  // Clears what the loops left in the shared counter before the highest order is chosen.
  lines.emplace_back("  _object_count = -1");
  for (const TTouchType& t : kTouchTypes) {
    if (!g.UsedTypes.Has(t.Type)) continue;
    std::string stem = t.Order;
    stem.erase(stem.size() - 6);  // "_order"
    lines.push_back("  if (" + stem + "_order >  _object_count ) then");
    lines.push_back(std::string("    _object_count = ") + t.Order);
    lines.emplace_back("  end if");
  }
  lines.emplace_back("end sub");
  lines.emplace_back();
}

std::string PressDetectRoutineName() { return TGenerationContext::TouchControllerType() == 1 ? "Press_Detect" : "PressDetect"; }

std::string CoordinatesRoutineName() {
  switch (TGenerationContext::TouchControllerType()) {
    case 1:
      return "Get_Coordinates";
    case 2:
      return "GetLastCoordinates";
    case 3:
      return "GetCoordinates";
    default:
      return {};
  }
}

// Also stores the routine prefix in the context, where it stays after the call. In the generated
// routine a detected press with coordinates read calls Process_TP_Press on every poll, while
// PenDown limits Process_TP_Down and Process_TP_Up to one call for each touch.
void AddCheckTP(TGenerationContext& context, TStringList& lines) {
  context.TouchPrefix = TouchRoutinePrefix();
  const std::string& p = context.TouchPrefix;
  if (context.Language() == olC) {
    lines.emplace_back("void Check_TP() {");
    lines.push_back("  if (" + p + PressDetectRoutineName() + "()) {");
    lines.push_back("    if (" + p + CoordinatesRoutineName() + "(&Xcoord, &Ycoord) == 0) {");
    lines.emplace_back("    // After a PRESS is detected read X-Y and convert it to Display dimensions space");
    lines.emplace_back("      Process_TP_Press(Xcoord, Ycoord);");
    // PenDown is set before the call and cleared only at release, so holding the pen down does not
    // repeat the down event.
    lines.emplace_back("      if (PenDown == 0) {");
    lines.emplace_back("        PenDown = 1;");
    lines.emplace_back("        Process_TP_Down(Xcoord, Ycoord);");
    lines.emplace_back("      }");
    lines.emplace_back("    }");
    lines.emplace_back("  }");
    lines.emplace_back("  else if (PenDown == 1) {");
    lines.emplace_back("    PenDown = 0;");
    // No coordinates are read at release, so the up event gets the last ones stored in Xcoord and
    // Ycoord.
    lines.emplace_back("    Process_TP_Up(Xcoord, Ycoord);");
    lines.emplace_back("  }");
    lines.emplace_back("}");
    return;
  }
  if (context.Language() == olPascal) {
    lines.emplace_back("procedure Check_TP();");
    lines.emplace_back("  begin");
    lines.push_back("    if (" + p + PressDetectRoutineName() + "()) then");
    lines.emplace_back("      begin");
    lines.push_back("        if (" + p + CoordinatesRoutineName() + "(@Xcoord, @Ycoord) = 0) then");
    lines.emplace_back("          begin");
    lines.emplace_back("          // After a PRESS is detected read X-Y and convert it to Display dimensions space");
    lines.emplace_back("            Process_TP_Press(Xcoord, Ycoord);");
    lines.emplace_back("            if PenDown = 0 then");
    lines.emplace_back("              begin");
    lines.emplace_back("                PenDown := 1;");
    lines.emplace_back("                Process_TP_Down(Xcoord, Ycoord);");
    lines.emplace_back("              end;");
    lines.emplace_back("          end;");
    lines.emplace_back("      end");
    lines.emplace_back("    else if PenDown = 1 then");
    lines.emplace_back("      begin");
    lines.emplace_back("        PenDown := 0;");
    lines.emplace_back("        Process_TP_Up(Xcoord, Ycoord);");
    lines.emplace_back("      end;");
    lines.emplace_back("  end;");
    return;
  }
  lines.emplace_back("sub procedure Check_TP()");
  lines.push_back("  if (" + p + PressDetectRoutineName() + "()) then");
  lines.push_back("    if (" + p + CoordinatesRoutineName() + "(@Xcoord, @Ycoord) = 0) then");
  lines.emplace_back("    ' After a PRESS is detected read X-Y and convert it to Display dimensions space");
  lines.emplace_back("      Process_TP_Press(Xcoord, Ycoord)");
  lines.emplace_back("      if PenDown = 0 then");
  lines.emplace_back("        PenDown = 1");
  lines.emplace_back("        Process_TP_Down(Xcoord, Ycoord)");
  lines.emplace_back("      end if");
  lines.emplace_back("    end if");
  // The else belongs to the press test, not to the coordinate test: a failed read during a press
  // leaves PenDown unchanged and is not taken as a release.
  lines.emplace_back("  else");
  lines.emplace_back("    if PenDown = 1 then");
  lines.emplace_back("      PenDown = 0");
  lines.emplace_back("      Process_TP_Up(Xcoord, Ycoord)");
  lines.emplace_back("    end if");
  lines.emplace_back("  end if");
  lines.emplace_back("end sub");
}

namespace {

// The nested blocks of the three dispatch routines in the output language.
// BASIC: "if ... then" ... "end if", two blanks a level. C: "if (...) {"
// ... "}", two blanks a level, statements ended by ";". Pascal: one level
// deeper, "if ... then", "begin" ... "end;" two blanks further in,
// statements ended by ";". A condition is given in its BASIC spelling
// (field access "^.", "=" and "<>"); C gets "->", "==" and "!=" and
// parentheses around a condition that has none.
class TDispatchWriter {
 public:
  // Keeps a reference to the caller's lines, which must outlive the writer. The caller may add
  // lines directly between the writer's calls, as AddProcessTPUp does, but must then indent them
  // itself.
  TDispatchWriter(uint8_t language, TStringList& lines) : FLanguage(language), FLines(lines) {}
  bool C() const { return FLanguage == olC; }
  bool Pascal() const { return FLanguage == olPascal; }

  void Blank() { FLines.emplace_back(); }
  // Passes the text as no condition, so "=" stays an assignment in C.
  void Statement(const std::string& text) {
    FLines.push_back(Indent() + Text(text, false) + (FLanguage == olBasic ? "" : ";"));
  }
  // Opens one level, which needs a matching End. The condition must not be empty, because its
  // first character is examined for C.
  void If(const std::string& condition) {
    // The text is translated before the parentheses are checked: "PressedObject = x" becomes
    // "PressedObject == x" and is then wrapped for C.
    std::string c = Text(condition, true);
    if (C() && c.front() != '(') c = "(" + c + ")";
    FLines.push_back(Indent() + "if " + c + (C() ? " {" : " then"));
    if (Pascal()) FLines.push_back(Indent() + "  begin");
    ++FDepth;
  }
  void End() {
    // The level drops before the line is written, so the closing word lines up with its If.
    --FDepth;
    FLines.push_back(Indent() + (C() ? "}" : Pascal() ? "  end;" : "end if"));
  }
  // Leaves the generated routine, so none of the later object blocks run.
  void Exit() { Statement(C() ? "return" : "exit"); }
  // The routine's head and end.
  void Head(const std::string& name) {
    switch (FLanguage) {
      case olC:
        FLines.push_back("void " + name + "(unsigned int X, unsigned int Y) {");
        break;
      case olPascal:
        FLines.push_back("procedure " + name + "( X : word; Y : word); // static");
        FLines.emplace_back("  begin");
        break;
      default:
        FLines.push_back("sub procedure " + name + "(dim X as word, dim Y as word) ' static");
        break;
    }
  }
  void Tail() { FLines.emplace_back(C() ? "}" : Pascal() ? "  end;" : "end sub"); }
  // "name = 0" with the name in a field of `width`.
  void Reset(const std::string& name, int width) {
    // C needs no translation here, since its assignment is spelled as in BASIC.
    const std::string assign = Pascal() ? ":=" : "=";
    FLines.push_back(Indent() + Field(name, width) + assign + " 0" + (FLanguage == olBasic ? "" : ";"));
  }
  void SearchCall() {
    Blank();
    // Reads the X and Y parameters that Head declared; the blocks written after it depend on
    // _object_count and the exec_ pointers it sets.
    Statement("Get_Object(X, Y)");
    Blank();
  }
  // A comment line, at the given BASIC indent.
  void Comment(const std::string& indent, const std::string& text) {
    FLines.push_back(indent + (FLanguage == olBasic ? "'" : "//") + text);
  }
  // A handler call through its pointer field; `deref`: BASIC writes "^()".
  void Call(const std::string& exec, const std::string& field, bool deref) {
    // The arrow is written directly for C, and deref has an effect only in the other two
    // languages.
    if (C())
      Statement(exec + "->" + field + "()");
    else
      Statement(exec + "^." + field + (deref ? "^()" : "()"));
  }
  std::string Assign() const { return Pascal() ? " := " : " = "; }
  std::string Cast(const std::string& cast, const std::string& exec) const {
    // C casts to TPointer when the objects call for it and to void * in place of TBytePtr, with
    // the type in front of the name instead of around it.
    if (C()) return (cast == "TPointer" ? "(TPointer)" : "(void *)") + exec;
    return cast + "(" + exec + ")";
  }
  int Depth() const { return FDepth; }

 private:
  std::string Indent() const {
    // Pascal needs four blanks a level because begin and end take a step of their own: at depth 3
    // a line starts after 16 blanks, in C and BASIC after 8.
    const int blanks = Pascal() ? 4 + 4 * FDepth : 2 + 2 * FDepth;
    return std::string(size_t(blanks), ' ');
  }
  // For C, "(exec_box^.Active <> 0)" becomes "(exec_box->Active != 0)". BASIC and Pascal text
  // passes through unchanged.
  std::string Text(std::string text, bool condition) const {
    if (!C()) return text;
    auto replace = [&text](const std::string& what, const std::string& by) {
      // The search goes on behind the inserted text, so a replacement is never matched again.
      for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += by.size()) text.replace(at, what.size(), by);
    };
    replace("^.", "->");
    // Comparison and logic signs change only in conditions; in a statement the same " = " is an
    // assignment. The blanks around each sign are part of the match, so conditions must be written
    // with them.
    if (condition) {
      replace(" <> ", " != ");
      replace(" = ", " == ");
      replace(" and ", " && ");
    }
    return text;
  }
  uint8_t FLanguage;
  TStringList& FLines;
  // Only If raises and End lowers the level, so an If without its End shifts every later line.
  int FDepth = 0;
};

}  // namespace

// Writes the routine that Check_TP calls on each poll with the pen down. It runs the OnPressPtr
// handler of the topmost object, judged by the highest order, and does not touch PressedObject.
void AddProcessTPPress(TGenerationContext& context, TStringList& lines) {
  const TCodeGeneratorAbstract& g = context.CurrentGenerator("touch routines written");
  TDispatchWriter w(context.Language(), lines);
  w.Blank();
  w.Head("Process_TP_Press");
  w.Blank();
  // Get_Object sets an exec_ pointer only on a hit, so they are cleared first and none keeps an
  // object from an earlier touch.
  for (const TTouchType& t : kTouchTypes)
    if (g.UsedTypes.Has(t.Type)) w.Reset(Exec(t), 20);
  w.SearchCall();
  // Everything up to the last End lies inside this test, so a touch on empty screen space does
  // nothing.
  w.If("(_object_count <> -1)");
  for (const TTouchType& t : kTouchTypes) {
    if (!g.UsedTypes.Has(t.Type)) continue;
    const std::string exec = Exec(t);
    // The type is recognised by its order alone: its block runs when its own hit supplied the
    // winning value.
    w.If(std::string("(_object_count = ") + t.Order + ")");
    w.If("(" + exec + "^.Active <> 0)");
    w.If("(" + exec + "^.OnPressPtr <> 0)");
    w.Call(exec, "OnPressPtr", true);
    // Sits inside the handler test, so the routine is left early only after a handler was called.
    w.Exit();
    w.End();
    w.End();
    w.End();
    w.Blank();
  }
  w.End();
  w.Tail();
  w.Blank();
}

// Writes the routine for the start of a touch. It shows the pressed colours, remembers the object
// for the release and calls its OnDownPtr handler, in that order.
void AddProcessTPDown(TGenerationContext& context, TStringList& lines) {
  const TCodeGeneratorAbstract& g = context.CurrentGenerator("touch routines written");
  const std::string cast = PointerCast(g);
  TDispatchWriter w(context.Language(), lines);
  w.Head("Process_TP_Down");
  w.Blank();
  // object_pressed starts at 0 and becomes 1 only for an object with press colours.
  w.Reset("object_pressed", 20);
  for (const TTouchType& t : kTouchTypes)
    if (g.UsedTypes.Has(t.Type)) w.Reset(Exec(t), 20);
  w.SearchCall();
  w.If("(_object_count <> -1)");
  for (const TTouchType& t : kTouchTypes) {
    if (!g.UsedTypes.Has(t.Type)) continue;
    const std::string exec = Exec(t);
    w.If(std::string("(_object_count = ") + t.Order + ")");
    w.If("(" + exec + "^.Active <> 0)");
    if (t.Draw != nullptr) {
      w.If("(" + exec + "^.PressColEnabled <> 0)");
      // The flag is set before the draw call, so it already holds 1 while the object is being
      // drawn.
      w.Statement("object_pressed" + w.Assign() + "1");
      w.Statement(std::string(t.Draw) + "(" + exec + ")");
      w.End();
    }
    // Stored before the handler runs, because the exit after the handler would otherwise skip it
    // and the release would not know the object. Inactive objects are not stored.
    w.Statement("PressedObject" + w.Assign() + w.Cast(cast, exec));
    w.Statement("PressedObjectType" + w.Assign() + std::to_string(t.Number));
    w.If("(" + exec + "^.OnDownPtr <> 0)");
    w.Call(exec, "OnDownPtr", true);
    w.Exit();
    w.End();
    w.End();
    w.End();
    w.Blank();
  }
  w.End();
  w.Tail();
  w.Blank();
}

// Writes the routine for the end of a touch in two parts. The first redraws the object remembered
// by Process_TP_Down; the second searches for the object under the pen, calls its OnUpPtr handler
// and, if it is the same object, treats the release as a click.
void AddProcessTPUp(TGenerationContext& context, TStringList& lines) {
  const TCodeGeneratorAbstract& g = context.CurrentGenerator("touch routines written");
  const uint8_t language = context.Language();
  const std::string cast = PointerCast(g);
  TDispatchWriter w(language, lines);
  const bool c = language == olC, pascal = language == olPascal;
  // Whether the pressed object belongs to the screen shown now: by number
  // with static screens, else by its owner's address (C keeps the owner as
  // a screen pointer).
  std::string screenTest =
      g.HasStaticScreens() ? "^.OwnerScreenID = CurrentScreenID" : "^.OwnerScreenAddress = ^byte(CurrentScreen)";
  // The release cases below add this text to the lines directly, without the writer's translation,
  // so it must already be spelled for the output language.
  if (c) screenTest = g.HasStaticScreens() ? "->OwnerScreenID == CurrentScreenID" : "->OwnerScreen == CurrentScreen";
  if (pascal && !g.HasStaticScreens()) screenTest = "^.OwnerScreenAddress = TBytePtr(CurrentScreen)";
  w.Head("Process_TP_Up");
  w.Blank();
  // Types 5 to 8 are left out, since they have no draw routine and nothing to restore.
  const TObjTypeSet released = {1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16, 21, 22};
  bool anyReleased = false;
  // Keeps the program free of a case statement without any case when only labels or images are
  // used.
  for (int t = 0; t <= kMaxObjType; ++t) anyReleased = anyReleased || (released.Has(t) && g.UsedTypes.Has(t));
  if (anyReleased) {
    // The pressed object of a type with a release case, redrawn in its
    // normal colours when it belongs to the screen shown now.
    lines.emplace_back(c ? "  switch (PressedObjectType) {" : pascal ? "    case PressedObjectType of" : "  select case PressedObjectType");
    for (const TTouchType& t : kTouchTypes) {
      if (!released.Has(t.Type) || !g.UsedTypes.Has(t.Type)) continue;
      const std::string exec = Exec(t);
      // The check box row has a null label, and building a string from null is undefined, so its
      // text is supplied here. The other null labels were skipped by the released test.
      const std::string label = t.Type == 21 ? "Check Box" : t.Label;
      // PressedObject has no record type, so the generated code casts it to the type that its
      // number stands for before using any field.
      const std::string conversion = c ? "(" + std::string(t.Record) + "*)PressedObject"
                                       : "^" + std::string(t.Record) + "(PressedObject)";
      if (c) {
        lines.push_back("    // " + label);
        lines.push_back("    case " + std::to_string(t.Number) + ": {");
        lines.emplace_back("      if (PressedObject != 0) {");
        lines.push_back("        " + exec + " = " + conversion + ";");
        // A check box only gets its exec_ pointer set here; it is drawn again in the click part,
        // after its state has changed.
        if (t.Type != 21) {
          lines.push_back("        if ((" + exec + "->PressColEnabled != 0) && (" + exec + screenTest + ")) {");
          lines.push_back(std::string("          ") + t.Draw + "(" + exec + ");");
          lines.emplace_back("        }");
        }
        lines.emplace_back("      }");
        lines.emplace_back("      break;");
        lines.emplace_back("    }");
      } else if (pascal) {
        lines.push_back("      // " + label);
        lines.push_back("      " + std::to_string(t.Number) + " : begin");
        lines.emplace_back("          if (PressedObject <> 0) then");
        lines.emplace_back("            begin");
        lines.push_back("              " + exec + " := " + conversion + ";");
        if (t.Type != 21) {
          lines.push_back("              if ((" + exec + "^.PressColEnabled <> 0) and (" + exec + screenTest + ")) then");
          lines.push_back(std::string("                ") + t.Draw + "(" + exec + ");");
        }
        lines.emplace_back("            end;");
        lines.emplace_back("        end;");
      } else if (t.Type == 21) {
        // The BASIC check box case is fixed text, so its 16 must stay equal to the Number in the
        // touch table.
        lines.insert(lines.end(), {"    ' Check Box", "    case 16", "      if (PressedObject <> 0) then",
                                   "        exec_checkbox = ^TCheckBox(PressedObject)", "      end if", ""});
        // The fixed text already ends with a blank line, so the common one below is skipped.
        continue;
      } else {
        lines.push_back(std::string("    ' ") + t.Label);
        lines.push_back("    case " + std::to_string(t.Number));
        lines.emplace_back("      if (PressedObject <> 0) then");
        lines.push_back("        " + exec + " = " + conversion);
        lines.push_back("        if ((" + exec + "^.PressColEnabled <> 0) and (" + exec + screenTest + ")) then");
        lines.push_back(std::string("          ") + t.Draw + "(" + exec + ")");
        lines.emplace_back("        end if");
        lines.emplace_back("      end if");
      }
      lines.emplace_back();
    }
    lines.emplace_back(c ? "  }" : pascal ? "    end;" : "  end select");
    lines.emplace_back();
  }
  // These four types have no release case that would set their exec_ pointer, so it is cleared
  // before the search.
  for (const auto& [type, name, width] : {std::tuple{5, "exec_label", 20}, std::tuple{6, "exec_clabel", 21},
                                          std::tuple{7, "exec_image", 20}, std::tuple{8, "exec_cimage", 21}})
    if (g.UsedTypes.Has(type)) w.Reset(name, width);
  // This search may find a different object from the one pressed, as the pen can have moved since;
  // the comparison with PressedObject below tells them apart.
  w.SearchCall();
  w.If("(_object_count <> -1)");
  for (const TTouchType& t : kTouchTypes) {
    if (!g.UsedTypes.Has(t.Type)) continue;
    const std::string exec = Exec(t);
    w.Comment(pascal ? "    " : "  ", std::string(" ") + t.UpComment);
    w.If(std::string("(_object_count = ") + t.Order + ")");
    w.If("(" + exec + "^.Active <> 0)");
    w.If("(" + exec + "^.OnUpPtr <> 0)");
    // No exit follows, unlike in the press and down routines, because the click test and the
    // clearing of PressedObject still have to run.
    w.Call(exec, "OnUpPtr", false);
    w.End();
    // A click needs the release on the object where the touch began: pressing one button and
    // releasing on another calls the second one's OnUpPtr but not its OnClickPtr.
    w.If("PressedObject = " + w.Cast(cast, exec));
    // The lines are added without the writer, so their indent is fixed for depth 4: 10 blanks in
    // BASIC and C, 20 in Pascal. Another level around this block would need them changed. The
    // Pascal line before else has no semicolon, as one there would end the if.
    if (t.Type == 21) {
      if (c)
        lines.insert(lines.end(), {"          if (exec_checkbox->Checked != 0)", "            exec_checkbox->Checked = 0;",
                                   "          else", "            exec_checkbox->Checked = 1;",
                                   "          DrawCheckBox(exec_checkbox);"});
      else if (pascal)
        lines.insert(lines.end(), {"                    if exec_checkbox^.Checked <> 0 then",
                                   "                      exec_checkbox^.Checked := 0", "                    else",
                                   "                      exec_checkbox^.Checked := 1;",
                                   "                    DrawCheckBox(exec_checkbox);"});
      else
        lines.insert(lines.end(), {"          if exec_checkbox^.Checked <> 0 then", "            exec_checkbox^.Checked = 0",
                                   "          else", "            exec_checkbox^.Checked = 1", "          end if",
                                   "          DrawCheckBox(exec_checkbox)"});
    } else if (t.Type == 22) {
      // A radio button is only ever switched on here; a click on one already checked changes and
      // redraws nothing, but still reaches the click handler.
      w.If("(" + exec + "^.Checked = 0)");
      w.Statement(exec + (c ? "->" : "^.") + "Checked" + w.Assign() + "1");
      w.Statement("DrawRadioButton(" + exec + ")");
      w.End();
    }
    // Comes after the state change, so the handler of a check box or radio button sees the new
    // Checked value.
    w.If("(" + exec + "^.OnClickPtr <> 0)");
    w.Call(exec, "OnClickPtr", true);
    w.End();
    w.End();
    // Outside the click test but inside the Active test, so any active object hit ends the touch,
    // whether or not it is the one pressed.
    w.Statement("PressedObject" + w.Assign() + "0");
    w.Statement("PressedObjectType" + w.Assign() + "-1");
    w.Exit();
    w.End();
    w.End();
    w.Blank();
  }
  w.End();
  // Covers the paths without an exit, a release on empty space or on an inactive object, so that
  // the next touch does not start with the old object.
  w.Statement("PressedObject" + w.Assign() + "0");
  w.Statement("PressedObjectType" + w.Assign() + "-1");
  w.Tail();
  w.Blank();
}

}  // namespace qb::generators
