// The initialisers of the generic generator's screen objects (object types
// 1 to 23), in BASIC: the value list that follows the declaration of a
// static object's constant record, and the field assignments of a RAM
// object inside the generated routine InitializeObjects, which also sets
// the run-time fields of every dynamic screen record.
//
// Values are written as the generated code wants them: colours "0x" and
// four upper-case hexadecimal digits of the RGB565 value, coordinates and
// sizes rounded to the nearest integer with halves to the even neighbour,
// flags "1" or "0", text alignments as the objects module's constants
// "_taLeft" ... "_tavBottom", addresses "@" + identifier.
//
// Every widget is read through its capability interfaces; a value a widget
// has no interface for comes from its block (position, size, pen, fill and
// gradient) or is written as 0.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "designer/diagram/blocks.h"
#include "designer/diagram/diagram.h"
#include "designer/generators/generation_context.h"

namespace qb::generators {

using qb::diagram::TatDiagram;
using qb::diagram::TCustomDiagramBlock;

// An image initialiser was handed a widget without the image capability.
class EInvalidInterface : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- value formats --------------------------------------------------------------------

// "0x" + the colour in the display's 16-bit format, four upper-case digits.
std::string ColorValue(qb::diagram::TColor color);
// The value rounded to the nearest integer, halves to the even neighbour.
int64_t RoundCoordinate(double value);
std::string CoordinateValue(double value);
inline std::string FlagValue(bool value) { return value ? "1" : "0"; }
// "_taLeft", "_taCenter", "_taRight" for 0, 1, 2; empty for any other value.
std::string HorizontalAlignmentValue(int align);
// "_tavTop", "_tavMiddle", "_tavBottom" for 0, 1, 2; empty for any other.
std::string VerticalAlignmentValue(int align);
// The field label of a RAM assignment, left-justified in 21 characters.
std::string PadFieldLabel(std::string_view label);
// A screen record's field name, left-justified in 26 characters.
std::string PadScreenField(std::string_view name);

// ---- captions ------------------------------------------------------------------------------

// The text a caption variable receives: the widget's caption, with its CR LF
// pairs removed unless `keepLineBreaks`. Empty without the text capability.
std::string StoredCaption(TCustomDiagramBlock& widget, bool keepLineBreaks);
// Whether InitializeObjects stores the caption with its line breaks (radio
// buttons and progress bars do).
bool KeepsCaptionLineBreaks(const TCustomDiagramBlock& widget);

// ---- initialisers ----------------------------------------------------------------------------
//
// Each takes the lines to append to, the name of the screen holding the
// object, the widget and its place in the screen's drawing sequence (its
// Order). The constant forms write the parenthesised value list, each value
// with a comment naming its field, closed by ") code far" (dsPIC and AVR
// boards) or ") code"; the RAM forms an empty line and one assignment per
// field. Objects with events end with their four handler addresses.

void AddButtonConstInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                               TCustomDiagramBlock& widget, int32_t order);
void AddButtonRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                             TCustomDiagramBlock& widget, int32_t order);
void AddRoundButtonRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                                  TCustomDiagramBlock& widget, int32_t order);
void AddBoxConstInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                            TCustomDiagramBlock& widget, int32_t order);
void AddBoxRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                          TCustomDiagramBlock& widget, int32_t order);
void AddRoundBoxRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                               TCustomDiagramBlock& widget, int32_t order);
void AddLineConstInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                             TCustomDiagramBlock& widget, int32_t order);
void AddLineRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                           TCustomDiagramBlock& widget, int32_t order);
// Polygons: the designer's palette offers none and no draw routine exists
// for them; both forms write nothing.
void AddPolygonConstInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                                TCustomDiagramBlock& widget, int32_t order);
void AddPolygonRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                              TCustomDiagramBlock& widget, int32_t order);
void AddLabelConstInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                              TCustomDiagramBlock& widget, int32_t order);
void AddLabelRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                            TCustomDiagramBlock& widget, int32_t order);
void AddCircleConstInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                               TCustomDiagramBlock& widget, int32_t order);
void AddCircleRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                             TCustomDiagramBlock& widget, int32_t order);
void AddCircleButtonConstInitializer(TGenerationContext& context, TStringList& lines,
                                     const std::string& ownerScreenName, TCustomDiagramBlock& widget, int32_t order);
void AddCircleButtonRamInitializer(TGenerationContext& context, TStringList& lines,
                                   const std::string& ownerScreenName, TCustomDiagramBlock& widget, int32_t order);
// Images: EInvalidInterface ("Not IOvImageProperties interface") before any
// line for a widget without the image capability. A static image whose
// picture has no kind the display library draws (an empty path, an
// extension other than .bmp, .jpg and .jpeg) is reported in the error
// dialog and written with 0 for its picture, type and ratio.
void AddImageConstInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                              TCustomDiagramBlock& widget, int32_t order);
void AddImageRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                            TCustomDiagramBlock& widget, int32_t order);
void AddCheckBoxRamInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                               TCustomDiagramBlock& widget, int32_t order);
void AddRadioButtonRamInitializer(TGenerationContext& context, TStringList& lines,
                                  const std::string& ownerScreenName, TCustomDiagramBlock& widget, int32_t order);
void AddProgressBarRamInitializer(TGenerationContext& context, TStringList& lines,
                                  const std::string& ownerScreenName, TCustomDiagramBlock& widget, int32_t order);

// The constant form of the widget's kind (buttons and round buttons, boxes
// and round boxes, circles, images, circle buttons, labels, lines,
// polygons); nothing for any other widget.
void AddConstObjectInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                               TCustomDiagramBlock& widget, int32_t order);
// The RAM form of the widget's kind; nothing for a widget of no kind.
void AddRamObjectInitializer(TGenerationContext& context, TStringList& lines, const std::string& ownerScreenName,
                             TCustomDiagramBlock& widget, int32_t order);

// The routine InitializeObjects: the run-time fields of every dynamic
// screen (colour, size by its orientation, the count and pointer array of
// every type used on dynamic screens, the number of objects), an empty line
// per screen, then the RAM initialiser of every object that is not static,
// screen by screen in the diagram's order.
void AddInitializeObjects(TGenerationContext& context, TStringList& lines);

}  // namespace qb::generators
