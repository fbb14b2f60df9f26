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
  int Type;
  const char* Stem;
  const char* Record;
  const char* Order;
  const char* Count;
  const char* Getter;
  const char* SearchComment;
  bool Circle;
  int Number;               // PressedObjectType
  const char* Label;        // release case; null: none
  const char* UpComment;    // release block
  const char* Draw;         // null: no press colours
};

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

const TCodeGeneratorAbstract& Current(const TGenerationContext& context) {
  if (context.Generator == nullptr) throw std::logic_error("touch routines written without a current generator");
  return *context.Generator;
}

std::string Exec(const TTouchType& t) { return std::string("exec_") + t.Stem; }
std::string Local(const TTouchType& t) { return std::string("local_") + t.Stem; }

// Left-justified in `width` characters, with at least one blank after it.
std::string Field(const std::string& name, int width) { return PadRight(name + " ", width); }

// The cast PressedObject is compared and assigned through.
std::string PointerCast(const TCodeGeneratorAbstract& g) {
  return g.HasStaticObjects || !g.HasDynamicObjects ? "TPointer" : "TBytePtr";
}

uint8_t TouchCode() {
  const auto* board = TGenerationContext::Board();
  return board != nullptr ? board->GetTPControllerType() : 1;
}

void SearchCall(TStringList& lines) {
  lines.emplace_back();
  lines.emplace_back("  Get_Object(X, Y)");
  lines.emplace_back();
}

}  // namespace

void AddTouchVariables(TGenerationContext& context, TStringList& lines) {
  const TCodeGeneratorAbstract& g = Current(context);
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
  if (language != olC) lines.emplace_back(language == olPascal ? "var" : "dim");
  variable("_object_count", "integer", "int ");
  variable("object_pressed", "byte", "unsigned short ");
  auto variables = [&](const std::string& stem, const std::string& record, const std::string& order) {
    variable("local_" + stem, "^" + record, record + " *");
    variable("exec_" + stem, "^" + record, record + " *");
    variable(order, "integer", "int ");
  };
  for (const TTouchType& t : kTouchTypes)
    if (g.UsedTypes.Has(t.Type)) variables(t.Stem, t.Record, t.Order);
  if (g.UsedTypes.Has(23)) variables("progress_bar", "TProgressBar", "progress_bar_order");
}

namespace {

// Get_Object in C and Pascal: the same search as the BASIC routine.
void AddGetObjectCPascal(TGenerationContext& context, TStringList& lines, std::string screenField) {
  const TCodeGeneratorAbstract& g = Current(context);
  const bool c = context.Language() == olC;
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
  for (const TTouchType& t : kTouchTypes)
    if (g.UsedTypes.Has(t.Type)) lines.push_back(in + Field(t.Order, 20) + assign + "-1;");
  for (const TTouchType& t : kTouchTypes) {
    if (!g.UsedTypes.Has(t.Type)) continue;
    const std::string local = Local(t);
    lines.push_back(in + "// " + t.SearchComment);
    const std::string size = t.Circle ? "(" + local + member + "Radius * 2), (" + local + member + "Radius * 2))"
                                      : local + member + "Width, " + local + member + "Height)";
    if (c) {
      lines.push_back("  for ( _object_count = 0 ; _object_count < " + screenField + t.Count +
                      " ; _object_count++ ) {");
      lines.push_back("    " + local + " = " + t.Getter + "(_object_count);");
      lines.push_back("    if (" + local + "->Active != 0) {");
      lines.push_back("      if (IsInsideObject(X, Y, " + local + "->Left, " + local + "->Top,");
      lines.push_back("                        " + size + " == 1) {");
      lines.push_back(std::string("        ") + t.Order + " = " + local + "->Order;");
      lines.push_back("        " + Exec(t) + " = " + local + ";");
      lines.emplace_back("      }");
      lines.emplace_back("    }");
      lines.emplace_back("  }");
    } else {
      lines.push_back("    counter := " + screenField + t.Count + ";");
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
  lines.push_back(in + "_object_count " + assign + "-1;");
  for (const TTouchType& t : kTouchTypes) {
    if (!g.UsedTypes.Has(t.Type)) continue;
    std::string stem = t.Order;
    stem.erase(stem.size() - 6);  // "_order"
    lines.push_back(in + "if (" + stem + "_order >  _object_count )" + (c ? "" : " then"));
    lines.push_back(in + "  _object_count " + assign + t.Order + ";");
  }
  lines.emplace_back(c ? "}" : "  end;");
  lines.emplace_back();
}

}  // namespace

void AddGetObject(TGenerationContext& context, TStringList& lines, const std::string& screenField) {
  if (context.Language() == olC || context.Language() == olPascal) {
    AddGetObjectCPascal(context, lines, screenField);
    return;
  }
  const TCodeGeneratorAbstract& g = Current(context);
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

std::string PressDetectRoutineName() { return TouchCode() == 1 ? "Press_Detect" : "PressDetect"; }

std::string CoordinatesRoutineName() {
  switch (TouchCode()) {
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

void AddCheckTP(TGenerationContext& context, TStringList& lines) {
  context.TouchPrefix = TouchRoutinePrefix();
  const std::string& p = context.TouchPrefix;
  if (context.Language() == olC) {
    lines.emplace_back("void Check_TP() {");
    lines.push_back("  if (" + p + PressDetectRoutineName() + "()) {");
    lines.push_back("    if (" + p + CoordinatesRoutineName() + "(&Xcoord, &Ycoord) == 0) {");
    lines.emplace_back("    // After a PRESS is detected read X-Y and convert it to Display dimensions space");
    lines.emplace_back("      Process_TP_Press(Xcoord, Ycoord);");
    lines.emplace_back("      if (PenDown == 0) {");
    lines.emplace_back("        PenDown = 1;");
    lines.emplace_back("        Process_TP_Down(Xcoord, Ycoord);");
    lines.emplace_back("      }");
    lines.emplace_back("    }");
    lines.emplace_back("  }");
    lines.emplace_back("  else if (PenDown == 1) {");
    lines.emplace_back("    PenDown = 0;");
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
  lines.emplace_back("  else");
  lines.emplace_back("    if PenDown = 1 then");
  lines.emplace_back("      PenDown = 0");
  lines.emplace_back("      Process_TP_Up(Xcoord, Ycoord)");
  lines.emplace_back("    end if");
  lines.emplace_back("  end if");
  lines.emplace_back("end sub");
}

void AddProcessTPPress(TGenerationContext& context, TStringList& lines) {
  const TCodeGeneratorAbstract& g = Current(context);
  lines.emplace_back();
  lines.emplace_back("sub procedure Process_TP_Press(dim X as word, dim Y as word) ' static");
  lines.emplace_back();
  for (const TTouchType& t : kTouchTypes)
    if (g.UsedTypes.Has(t.Type)) lines.push_back("  " + Field(Exec(t), 20) + "= 0");
  SearchCall(lines);
  lines.emplace_back("  if (_object_count <> -1) then");
  for (const TTouchType& t : kTouchTypes) {
    if (!g.UsedTypes.Has(t.Type)) continue;
    const std::string exec = Exec(t);
    lines.push_back(std::string("    if (_object_count = ") + t.Order + ") then");
    lines.push_back("      if (" + exec + "^.Active <> 0) then");
    lines.push_back("        if (" + exec + "^.OnPressPtr <> 0) then");
    lines.push_back("          " + exec + "^.OnPressPtr^()");
    lines.emplace_back("          exit");
    lines.emplace_back("        end if");
    lines.emplace_back("      end if");
    lines.emplace_back("    end if");
    lines.emplace_back();
  }
  lines.emplace_back("  end if");
  lines.emplace_back("end sub");
  lines.emplace_back();
}

void AddProcessTPDown(TGenerationContext& context, TStringList& lines) {
  const TCodeGeneratorAbstract& g = Current(context);
  const std::string cast = PointerCast(g);
  lines.emplace_back("sub procedure Process_TP_Down(dim X as word, dim Y as word) ' static");
  lines.emplace_back();
  lines.emplace_back("  object_pressed      = 0");
  for (const TTouchType& t : kTouchTypes)
    if (g.UsedTypes.Has(t.Type)) lines.push_back("  " + Field(Exec(t), 20) + "= 0");
  SearchCall(lines);
  lines.emplace_back("  if (_object_count <> -1) then");
  for (const TTouchType& t : kTouchTypes) {
    if (!g.UsedTypes.Has(t.Type)) continue;
    const std::string exec = Exec(t);
    lines.push_back(std::string("    if (_object_count = ") + t.Order + ") then");
    lines.push_back("      if (" + exec + "^.Active <> 0) then");
    if (t.Draw != nullptr) {
      lines.push_back("        if (" + exec + "^.PressColEnabled <> 0) then");
      lines.emplace_back("          object_pressed = 1");
      lines.push_back(std::string("          ") + t.Draw + "(" + exec + ")");
      lines.emplace_back("        end if");
    }
    lines.push_back("        PressedObject = " + cast + "(" + exec + ")");
    lines.push_back("        PressedObjectType = " + std::to_string(t.Number));
    lines.push_back("        if (" + exec + "^.OnDownPtr <> 0) then");
    lines.push_back("          " + exec + "^.OnDownPtr^()");
    lines.emplace_back("          exit");
    lines.emplace_back("        end if");
    lines.emplace_back("      end if");
    lines.emplace_back("    end if");
    lines.emplace_back();
  }
  lines.emplace_back("  end if");
  lines.emplace_back("end sub");
  lines.emplace_back();
}

void AddProcessTPUp(TGenerationContext& context, TStringList& lines) {
  const TCodeGeneratorAbstract& g = Current(context);
  const std::string cast = PointerCast(g);
  const std::string screenTest =
      g.HasStaticScreens() ? "^.OwnerScreenID = CurrentScreenID" : "^.OwnerScreenAddress = ^byte(CurrentScreen)";
  lines.emplace_back("sub procedure Process_TP_Up(dim X as word, dim Y as word) ' static");
  lines.emplace_back();
  const TObjTypeSet released = {1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16, 21, 22};
  bool anyReleased = false;
  for (int t = 0; t <= kMaxObjType; ++t) anyReleased = anyReleased || (released.Has(t) && g.UsedTypes.Has(t));
  if (anyReleased) {
    lines.emplace_back("  select case PressedObjectType");
    for (const TTouchType& t : kTouchTypes) {
      if (!released.Has(t.Type) || !g.UsedTypes.Has(t.Type)) continue;
      if (t.Type == 21) {
        lines.insert(lines.end(), {"    ' Check Box", "    case 16", "      if (PressedObject <> 0) then",
                                   "        exec_checkbox = ^TCheckBox(PressedObject)", "      end if", ""});
        continue;
      }
      const std::string exec = Exec(t);
      lines.push_back(std::string("    ' ") + t.Label);
      lines.push_back("    case " + std::to_string(t.Number));
      lines.emplace_back("      if (PressedObject <> 0) then");
      lines.push_back("        " + exec + " = ^" + t.Record + "(PressedObject)");
      lines.push_back("        if ((" + exec + "^.PressColEnabled <> 0) and (" + exec + screenTest + ")) then");
      lines.push_back(std::string("          ") + t.Draw + "(" + exec + ")");
      lines.emplace_back("        end if");
      lines.emplace_back("      end if");
      lines.emplace_back();
    }
    lines.emplace_back("  end select");
    lines.emplace_back();
  }
  for (const auto& [type, name, width] : {std::tuple{5, "exec_label", 20}, std::tuple{6, "exec_clabel", 21},
                                          std::tuple{7, "exec_image", 20}, std::tuple{8, "exec_cimage", 21}})
    if (g.UsedTypes.Has(type)) lines.push_back("  " + Field(name, width) + "= 0");
  SearchCall(lines);
  lines.emplace_back("  if (_object_count <> -1) then");
  for (const TTouchType& t : kTouchTypes) {
    if (!g.UsedTypes.Has(t.Type)) continue;
    const std::string exec = Exec(t);
    lines.push_back(std::string("  ' ") + t.UpComment);
    lines.push_back(std::string("    if (_object_count = ") + t.Order + ") then");
    lines.push_back("      if (" + exec + "^.Active <> 0) then");
    lines.push_back("        if (" + exec + "^.OnUpPtr <> 0) then");
    lines.push_back("          " + exec + "^.OnUpPtr()");
    lines.emplace_back("        end if");
    lines.push_back("        if PressedObject = " + cast + "(" + exec + ") then");
    if (t.Type == 21) {
      lines.insert(lines.end(), {"          if exec_checkbox^.Checked <> 0 then", "            exec_checkbox^.Checked = 0",
                                 "          else", "            exec_checkbox^.Checked = 1", "          end if",
                                 "          DrawCheckBox(exec_checkbox)"});
    } else if (t.Type == 22) {
      lines.push_back("          if (" + exec + "^.Checked = 0) then");
      lines.push_back("            " + exec + "^.Checked = 1");
      lines.push_back("            DrawRadioButton(" + exec + ")");
      lines.emplace_back("          end if");
    }
    lines.push_back("          if (" + exec + "^.OnClickPtr <> 0) then");
    lines.push_back("            " + exec + "^.OnClickPtr^()");
    lines.emplace_back("          end if");
    lines.emplace_back("        end if");
    lines.emplace_back("        PressedObject = 0");
    lines.emplace_back("        PressedObjectType = -1");
    lines.emplace_back("        exit");
    lines.emplace_back("      end if");
    lines.emplace_back("    end if");
    lines.emplace_back();
  }
  lines.emplace_back("  end if");
  lines.emplace_back("  PressedObject = 0");
  lines.emplace_back("  PressedObjectType = -1");
  lines.emplace_back("end sub");
  lines.emplace_back();
}

}  // namespace qb::generators
