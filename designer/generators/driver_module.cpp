// The generic generator's driver module: its frame and the fixed order of
// its sections, each written by the emitter of its part.
#include <string>

#include "designer/core/board.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/board_connections.h"
#include "designer/generators/code_generator_base.h"
#include "designer/generators/draw_routines.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/language_tokens.h"
#include "designer/generators/object_declarations.h"
#include "designer/generators/object_initializers.h"
#include "designer/generators/touch_processing.h"
#include "designer/generators/touch_startup.h"

namespace qb::generators {

namespace {

// The forward declaration of the draw routine of types 1 to 23.
const char* const kDrawDeclarations[] = {
    "sub procedure DrawButton(dim Abutton as ^TButton)",
    "sub procedure DrawCButton(dim Abutton as ^TCButton)",
    "sub procedure DrawRoundButton(dim Around_button as ^TButton_Round)",
    "sub procedure DrawCRoundButton(dim Around_button as ^TCButton_Round)",
    "sub procedure DrawLabel(dim ALabel as ^TLabel)",
    "sub procedure DrawCLabel(dim ALabel as ^TCLabel)",
    "sub procedure DrawImage(dim AImage as ^TImage)",
    "sub procedure DrawCImage(dim AImage as ^TCImage)",
    "sub procedure DrawCircle(dim ACircle as ^TCircle)",
    "sub procedure DrawCCircle(dim ACircle as ^TCCircle)",
    "sub procedure DrawCircleButton(dim ACircle_button as ^TCircleButton)",
    "sub procedure DrawCCircleButton(dim ACircle_button as ^TCCircleButton)",
    "sub procedure DrawBox(dim ABox as ^TBox)",
    "sub procedure DrawCBox(dim ABox as ^TCBox)",
    "sub procedure DrawRoundBox(dim Around_box as ^TBox_Round)",
    "sub procedure DrawCRoundBox(dim Around_box as ^TCBox_Round)",
    "sub procedure DrawLine(dim Aline as ^TLine)",
    "sub procedure DrawCLine(dim Aline as ^TCLine)",
    "sub procedure DrawPolygon(dim APolygon as ^TPolygon)",
    "sub procedure DrawCPolygon(dim APolygon as ^TCPolygon)",
    "sub procedure DrawCheckBox(dim ACheckBox as ^TCheckBox)",
    "sub procedure DrawRadioButton(dim ARadioButton as ^TRadioButton)",
    "sub procedure DrawProgressBar(dim AProgressBar as ^TProgressBar)",
};

// The Pascal forward declaration of a draw routine from its BASIC one:
// "sub procedure DrawX(dim A as ^T)" gives "procedure DrawX(A : ^T);".
std::string PascalDrawDeclaration(const std::string& basic) {
  // Both searches give the first occurrence. For "sub procedure DrawBox(dim ABox as ^TBox)" `open`
  // is 21 and `as` is 30, and the three pieces below are cut around those two positions.
  const size_t open = basic.find("(dim "), as = basic.find(" as ");
  // Text without a parameter of this form has no pieces to cut and comes back unchanged, still in
  // BASIC.
  if (open == std::string::npos || as == std::string::npos) return basic;
  // The 14 is the length of "sub procedure ", so a change of that prefix needs both the literal
  // and the number changed. In the example the name is 21 - 14 = 7 characters, "DrawBox".
  const std::string routine = basic.substr(std::string("sub procedure ").size(), open - 14);
  const std::string parameter = basic.substr(open + 5, as - open - 5);
  // Takes what follows " as " up to, but without, the closing parenthesis: 40 - 30 - 5 = 5
  // characters of the 40-character example, "^TBox".
  const std::string type = basic.substr(as + 4, basic.size() - as - 5);
  return "procedure " + routine + "(" + parameter + " : " + type + ");";
}

// The C driver includes the compiler's "built_in.h" for the 16-bit and
// 32-bit PIC devices only (a device name holding "P33" or "P32"); no AVR
// device needs it.
bool NeedsBuiltInHeader() {
  const auto* project = TGenerationContext::Project();
  if (project == nullptr) return false;
  return project->DeviceName.find("P33") != std::string::npos || project->DeviceName.find("P32") != std::string::npos;
}

}  // namespace

// Without a board the answer is 1, which lies in the range TouchProcessingEnabled accepts, so a
// project whose touch panel is on still gets its touch routines.
uint8_t TCodeGeneratorBase::TouchControllerCode() const {
  return Board != nullptr ? Board->GetTPControllerType() : 1;
}

// Combines project and board: the panel must be switched on and the controller code must be 1, 2
// or 3. AddDriverModule uses the answer for the declarations as well as for the bodies.
bool TCodeGeneratorBase::TouchProcessingEnabled() const {
  const uint8_t code = TouchControllerCode();
  return Project != nullptr && Project->TouchPanelEnabled && code >= 1 && code <= 3;
}

// Appends the whole module to `lines` in one pass. Nothing is reordered afterwards, so the order
// of the calls is the order of the text, and a call moved here moves its section in the generated
// driver.
void TCodeGeneratorBase::AddDriverModule(TStringList& lines) {
  TGenerationContext& c = FContext;
  SetDesignSize();
  // Tells an unsupported controller from a panel that is switched off: only the first shows the
  // dialog. Generation goes on in both cases, with `touch` below false.
  if (Project != nullptr && Project->TouchPanelEnabled && !TouchProcessingEnabled())
    c.Dialogs().ShowError("Unsupported touch controller",
                          "The touch controller \"" + (Board != nullptr ? Board->TPController : std::string()) +
                              "\" of the board is not supported by this generator. The driver is written without "
                              "touch processing",
                          "Goto Edit Project -> PNRA Settings to correct this.");
  SetCaptionTokenNames(c);
  const std::string p = ProjectName;
  // Read once and used for both the forward declarations and the bodies, so that the two agree on
  // which touch routines exist.
  const bool touch = TouchProcessingEnabled();
  const bool staticScreens = HasStaticScreens();

  const uint8_t language = c.Language();
  const bool cLanguage = language == olC, pascal = language == olPascal;

  // The head, the imports and the handlers the events module defines.
  if (cLanguage) {
    lines.push_back("#include \"" + p + "_objects.h\"");
    lines.push_back("#include \"" + p + "_resources.h\"");
    if (NeedsBuiltInHeader()) lines.emplace_back("#include \"built_in.h\"");
    lines.emplace_back();
  } else if (pascal) {
    lines.push_back("unit " + p + "_driver;");
    lines.emplace_back();
    lines.push_back("uses " + p + "_objects, " + p + "_resources;");
    lines.emplace_back();
    lines.emplace_back("/////////////////////////");
    lines.emplace_back("// External Declarations");
    AddEventRoutineDeclarations(c, lines, true);
    lines.emplace_back("/////////////////////////");
    lines.emplace_back();
  } else {
    lines.push_back("module " + p + "_driver");
    lines.emplace_back();
    lines.push_back("include " + p + "_objects");
    lines.push_back("include " + p + "_resources");
    lines.emplace_back();
    lines.emplace_back("' External Declarations");
    AddEventRoutineDeclarations(c, lines, true);
    lines.emplace_back("'/////////////////////////");
    lines.emplace_back();
  }

  // Forward declarations (the C objects header holds the prototypes).
  if (pascal) {
    // With static screens a screen is named by its number, otherwise by a pointer to its record.
    // The CurrentScreenID or CurrentScreen variable written further down follows the same choice.
    lines.emplace_back(staticScreens ? "procedure DrawScreen(aScreenID : word);"
                                     : "procedure DrawScreen(aScreen : ^TScreen);");
    // These two are declared under the flag that also guards their bodies at the end; Start_TP is
    // declared in either case because AddStartTP runs without the flag.
    if (touch) {
      lines.emplace_back("procedure Process_TP_Press( X : word; Y : word);");
      lines.emplace_back("procedure Check_TP();");
    }
    lines.emplace_back("procedure Start_TP();");
    // Type numbers start at 1 and the table at 0: type 13 takes entry 12, DrawBox. Types the
    // design does not use are left out, and types above 23 have no entry in the table.
    for (int type = 1; type <= 23; ++type) {
      if (!UsedTypes.Has(type)) continue;
      lines.push_back(PascalDrawDeclaration(kDrawDeclarations[type - 1]));
      // The progress bar brings three further routines that Pascal declares ahead; the BASIC
      // branch below declares only the last of them.
      if (type == 23) {
        lines.emplace_back("procedure Update_Percentage(AProgressBar : ^TProgressBar; locPosition : word);");
        lines.emplace_back(
            "procedure Update_Sector(AProgressBar : ^TProgressBar; AStartPos, AEndPos : word; ASectorAction : byte);");
        lines.emplace_back("procedure UpdatePBPosition(AProgressBar : ^TProgressBar);");
      }
    }
    lines.emplace_back();
  } else if (!cLanguage) {
    lines.emplace_back(staticScreens ? "sub procedure DrawScreen(dim aScreenID as word)"
                                     : "sub procedure DrawScreen(dim aScreen as ^TScreen)");
    if (touch) {
      lines.emplace_back("sub procedure Process_TP_Press(dim X as word, dim Y as word)");
      lines.emplace_back("sub procedure Check_TP()");
    }
    lines.emplace_back("sub procedure Start_TP()");
    for (int type = 1; type <= 23; ++type) {
      if (!UsedTypes.Has(type)) continue;
      lines.emplace_back(kDrawDeclarations[type - 1]);
      if (type == 23) lines.emplace_back("sub procedure UpdatePBPosition(dim AProgressBar as ^TProgressBar)");
    }
    lines.emplace_back();
  }

  AddExtMemInterface(c, lines);
  lines.emplace_back();
  AddModuleConnections(*this, lines);
  // C has no "implements" line to put the start-up routines after: they
  // follow the global variables, after the board-field check so that its
  // dialog comes before those of the configuration routines, as in the
  // other languages.
  if (cLanguage) AddInitializeTouchPanel(*this, lines);
  lines.emplace_back();
  if (language == olBasic) {
    lines.emplace_back();
  } else {
    lines.emplace_back("/////////////////////////");
  }
  if (cLanguage && staticScreens) {
    // The screen tables and numbers the objects header declares.
    const std::string far = FarArchitecture() ? "far " : "";
    // DScreens is left out when there is no dynamic screen, because C has no arrays of length
    // zero. CScreens needs no such test, as this block runs only with static screens.
    if (HasDynamicScreens()) {
      lines.push_back(" TScreen  * const code " + far + "DScreens[" + std::to_string(DynamicScreenCount()) + "] = ");
      AddScreenAddressList(c, lines, false);
    }
    lines.push_back(" TCScreen * const code " + far + "CScreens[" + std::to_string(StaticScreenCount()) + "] =");
    AddScreenAddressList(c, lines, true);
    lines.emplace_back();
    // Both the list and its entries may be null. Each remaining screen gets a named constant with
    // its number, static or dynamic alike.
    if (Screens() != nullptr)
      for (const TatDiagram* s : *Screens())
        if (s != nullptr)
          lines.push_back(PadTo22("  const " + s->Name + "ScreenID") + " = " + std::to_string(ScreenID(s)) + ";");
    lines.emplace_back();
  }
  // One variable holds the current screen: its number with static screens, a pointer when there
  // are only dynamic ones. A design with neither kind gets no variable.
  if (cLanguage) {
    if (staticScreens)
      lines.emplace_back("  unsigned int CurrentScreenID;");
    else if (HasDynamicScreens())
      lines.emplace_back("  TScreen*  CurrentScreen;");
  } else if (pascal) {
    if (staticScreens)
      lines.emplace_back("var CurrentScreenID : word;");
    else if (HasDynamicScreens())
      lines.emplace_back("var CurrentScreen : ^ TScreen;");
  } else {
    if (staticScreens)
      lines.emplace_back("dim CurrentScreenID as word");
    else if (HasDynamicScreens())
      lines.emplace_back("dim CurrentScreen as ^TScreen");
  }
  lines.emplace_back();
  // Ends with InitializeTouchPanel and the routines it calls (C: after the
  // global variables).
  AddObjectDeclarations(c, lines);
  AddInitializeObjects(c, lines);

  AddInsideTestAndAccessors(c, lines);
  AddDrawRoutines(c, lines);
  if (staticScreens) AddSetCurrentOvScreenByIndex(c, lines);
  AddDrawScreen(c, lines);
  // CurrentOvScreen is a record and CurrentScreen a pointer, hence the dereference in the second
  // text. The text has this one spelling whatever language is written.
  const std::string screenField = staticScreens ? "CurrentOvScreen." : "CurrentScreen^.";
  if (touch) {
    AddGetObject(c, lines, screenField);
    AddProcessTPPress(c, lines);
    AddProcessTPUp(c, lines);
    AddProcessTPDown(c, lines);
    AddCheckTP(c, lines);
  }
  AddMcuInitCode(c, lines);
  AddExtMemInit(c, lines);
  if (touch && TouchControllerCode() == 2) AddSTMPE610Config(*this, lines);
  AddStartTP(*this, lines);
}

}  // namespace qb::generators
