// The generators' free utility routines that are not about object types:
// string literals of the output language, the code-memory qualifier,
// fixed-width fields, constant names, the coordinate type, font style
// names, the picture format of an image widget, questions about widgets,
// the designer project, its board and device, the product links of the
// header comment and the place of the touch-poll line of a main module.
// None keeps state. Board and project questions read the active designer
// project; without one they answer false or an empty text.
//
// (The palette check of paletted bitmaps is the designer's
// CheckBitmapPalette, designer/core/image_convert.h.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "designer/diagram/blocks.h"
#include "designer/diagram/capabilities.h"
#include "designer/diagram/diagram.h"
#include "designer/generators/generation_context.h"

namespace qb::generators {

// ---- text pieces ----------------------------------------------------------------

// The text as a string literal of the output language (1 C, 2 Pascal, 3
// BASIC; empty for any other value).
std::string QuoteStringLiteral(uint8_t language, std::string_view text);
// BASIC (quote code 34) and Pascal (39): maximal runs of plain characters
// become quoted literals; the quote character and every control character
// (0 to 31 and 127: a line break would end the literal in the source)
// become pieces "Chr(" + code + ")"; the pieces are joined with " + ". An
// empty text gives two quote characters; a text that is one such
// character gives its piece followed by " + " and an empty literal.
std::string QuoteWithChr(std::string_view text, int quoteCode);
// C: in double quotes, with a backslash before each of " ' ? \, CR and LF
// as \r and \n, other control characters as \xNN (the literal is closed
// and opened again when a hexadecimal digit follows).
std::string QuoteCString(std::string_view text);

// Whether the board's architecture (dsPIC, AVR) keeps constants in far
// code memory.
bool FarArchitecture();

// A bracketed list of already formatted values in code memory: "{" … "};"
// (C), "(" … "); code;" (Pascal), "(" … ") code" (BASIC), with "far" on a
// far architecture.
void AddBracketedList(uint8_t language, TStringList& lines, const TStringList& values);

// The code-memory qualifier: "far const code" / "const code" (C),
// "code; far;" / "code;" (Pascal), "code far" / "code" (BASIC), the far
// forms on dsPIC and AVR boards; empty for any other language.
std::string CodeMemoryQualifier(uint8_t language);

// A constant byte array in code memory as the picture converters write it
// in BASIC ("const NAME as byte[N] = (", the value lines, the closing line
// ") code far" or ") code", then a blank line) turned into the output
// language: C "const code far unsigned char NAME[N] = {" ... "};", Pascal
// "const NAME : array[N] of byte = (" ... "); code; far;", without "far" on
// architectures other than dsPIC and AVR. The value lines and the blank
// line stay; BASIC (and any list whose first line is no such head) is
// returned unchanged.
TStringList ByteArrayInLanguage(uint8_t language, TStringList lines);
// The first line of a C font table ("const unsigned short NAME[] = {" from
// the font library) in code memory: its first "const" becomes "const code"
// and its first "unsigned short" "far char" on dsPIC and AVR, else "char".
std::string CFontTableHead(std::string line);
// The declaration of a C array for its module's header: the array's head
// line without its first "= {", trimmed, with ";" appended.
std::string CHeaderDeclaration(std::string head);

// Every occurrence of `what` (not empty) in any letter case replaced by
// `by`.
std::string ReplaceAnyCase(const std::string& text, std::string_view what, const std::string& by);

// The text left-justified in a field of `width` (22) characters; a longer
// text is returned whole.
std::string PadRight(std::string_view text, int width);
inline std::string PadTo22(std::string_view text) { return PadRight(text, 22); }

// The infix of the display library's routines for texts in code memory:
// empty for a RAM object or on a 32-bit architecture (PIC32, ARM, ARM
// with an STM device); else "Const" on an FT8xx controller and "Const_" on
// any other.
std::string ConstObjectPrefix(bool isConstant);
inline std::string CopyIdentifier(std::string_view text) { return std::string(text); }

// "_" + chip word + the brush constant of the gradient direction: top to
// bottom, bottom to top, left to right, right to left, from the left top
// corner, from the right bottom corner; every other direction gives the
// top-to-bottom one.
std::string GradientBrushConstant(qb::diagram::TGradientDirection direction, std::string_view chipWord);
// "_BITMAP_FORMAT_L8" or "_BITMAP_FORMAT_L1".
std::string BitmapFormatConstant(bool eightBit);

// The type of coordinates and sizes in the generated records: "byte"
// (BASIC, Pascal) or "char" (C) when the display's width and height are
// both below 256, else "word" or "unsigned int"; empty without an active
// designer project or for another language.
std::string CoordinateTypeName(uint8_t language);

// The name of a font style set (bit 0 bold, 1 italic, 2 underline, 3
// strike-out) as generated font identifiers carry it: "BoldUnderLine" ...;
// empty for the empty set.
std::string FontStyleName(qb::diagram::TFontStyles style);

// ---- pictures -----------------------------------------------------------------------

// A picture path as the generators read it: one that begins with "./" or
// ".\" lies in the project file's folder; "\" reads as "/".
std::string PicturePathInProject(std::string_view path);

// Where the bytes of a widget's picture came from.
enum class TPictureSource { None, File, Held, Placeholder };
// Whether a picture path names the placeholder a new image shows
// ("NO_IMAGE.BMP", letter case ignored, in any folder).
bool IsPlaceholderPicturePath(std::string_view path);
// The bytes of the picture a widget shows under `path` (its PicturePath):
// those of the picture file (PicturePathInProject); when that cannot be
// read, those the widget holds (the designer file keeps them with the
// widget; for the placeholder path they are the placeholder); for the
// placeholder path without either, the designer's own placeholder picture.
// Empty, with TPictureSource::None, when there are none.
std::string WidgetPictureBytes(std::string_view path, const qb::diagram::TCustomDiagramBlock* widget,
                               TPictureSource& source);

// The picture format code of an image widget: 0 without the image
// capability; 9 when the picture file is not a ".BMP" (in any case) unless
// the widget has no picture ("no image" and no path); otherwise by the
// pixel format of the picture of an image or screen-saver widget: 1-bit 1,
// 4-bit 2, 8-bit 3, any other 7. The pixel format is read from the picture
// the widget shows (WidgetPictureBytes) (other widgets, and a picture that
// cannot be read, count as the device format).
int ImageBitmapFormat(qb::diagram::TCustomDiagramBlock* widget);

// The source arrays of the current generator's collected pictures (the
// resources module): a bitmap array or a JPEG array per picture, setting
// the context's BitmapPictureUsed or JpegPictureUsed; the lines go to the
// list when one is given. A picture path that begins with "./" or ".\" is
// read from the project file's folder.
// With `heads` each array's first line (its declaration) is also appended
// there, for the C resources header.
void AddImageArrays(TGenerationContext& context, TStringList* lines, TStringList* heads = nullptr);

// ---- widget questions -----------------------------------------------------------------

// True when the widget has the bounds and the image capabilities, which are
// handed out with its rotation capability (null when it has none); false
// with all three cleared otherwise.
bool SupportsImageObject(qb::diagram::TPersistent* widget, qb::diagram::IOvBoundsProperty*& bounds,
                         qb::diagram::IOvImageProperties*& image, qb::diagram::IOvRotationProperty*& rotation);
// Text aligned left or right and top or bottom (needs the text and the
// vertical-text capabilities).
bool TextAlignedToCorner(qb::diagram::TPersistent* widget);
// The vertical-text switch of a widget with both capabilities, else false.
bool IsVerticalTextWidget(qb::diagram::TPersistent* widget);
// The name of the screen's first control with the enabled capability
// switched on, else "0".
std::string FirstEnabledAnimationName(const qb::diagram::TatDiagram* screen);

// ---- project, board and device -----------------------------------------------------------

// The folder of the IDE project file with a trailing "/"; empty without a
// project.
std::string ProjectFolder();
// One of the 24 AVR devices with more than 64K words of flash (any case).
bool IsLargeFlashDevice(std::string_view deviceName);
// The device name contains "MZ" (any case).
bool IsPic32MzDevice(std::string_view deviceName);
bool CustomTFTRoutinesEnabled();
// One of the two dsPIC33EP boards that need the peripheral pin select
// library (compared with case).
bool BoardNeedsPinSelect(std::string_view boardName);
bool IsPlusSSD1963Board();
bool IsSTM32Board();
// One of the 18 boards with the other calibration screen (any case).
bool IsSpecialCalibrationBoard();

// ---- product links of the header comment ----------------------------------------------------

std::string CompilerProductLink(std::string_view compilerName);
std::string DeviceProductLink();
std::string ProjectBoardProductLink();
std::string BoardProductLink(std::string_view boardName);

// ---- names ---------------------------------------------------------------------------------

// Whether `name` can be an identifier of a generated BASIC program: ASCII
// letters, digits and "_", not beginning with a digit.
bool IsBasicIdentifier(std::string_view name);
// The names a device's definition unit declares at its top level (its
// variables, constants, types, structures and routines), upper-cased, from
// the unit's text.
std::vector<std::string> DefinitionUnitNames(std::string_view unitText);

// ---- main module ---------------------------------------------------------------------------

// Puts the touch poll (commented out without touch) in place of the first
// line holding "Check_TP()", else after the first line holding
// "Start_TP()" as a new last line; the last line is never examined.
// Nothing without a list.
void InsertCheckTPLine(bool touchEnabled, uint8_t language, TStringList* lines);

}  // namespace qb::generators
