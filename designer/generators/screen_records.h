// The screens of the generated program: the screen record types (TCScreen
// for constant screens, TScreen for RAM screens, TOvScreen for the working
// copy of the current constant screen), the declaration of each screen with
// the initialiser of a constant one, the two declaration lines of a
// screen's object pointer array, the handler section of the events module
// and the board's custom display routines. The context's output language
// chooses BASIC, Pascal or C; the C screen record heads and the C header's
// prefixed declarations belong to the C objects header.
#pragma once

#include <string>

#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/generation_context.h"
#include "designer/generators/record_types.h"

namespace qb::generators {

// The name of a type's fields in the screen records: the array name of the
// type, except "Polygones" and "CPolygones" for the polygons.
std::string ScreenArrayName(int type);

// The fields and the closing line of one screen record type (the head line
// is the caller's): Color, Width, Height, ObjectsCount, then for each type
// of the set from 1 to 23 its count and its pointer field.
void AddScreenRecordFields(TGenerationContext& context, const TObjTypeSet& types, bool constantScreen,
                           TStringList& lines);
void AddScreenArrayFields(TGenerationContext& context, const std::string& arrayName, const std::string& recordName,
                          TStringList& lines);

// "const <screen>           as TCScreen =" and the initialiser of a
// constant screen, "dim <screen>           as TScreen" for a RAM screen.
void AddScreenDeclaration(TGenerationContext& context, TStringList& lines, const TatDiagram& screen,
                          const std::string& prefix = {});
// The initialiser of a constant screen: colour, size by the screen's
// orientation, the number of objects of the used types, and per type used
// on constant screens its count and the address of the screen's pointer
// array ("0" without objects of the type).
void AddConstScreenInitializer(TGenerationContext& context, TStringList& lines, const TatDiagram& screen);

// The forward declaration and the declaration head of a screen's pointer
// array of one type.
// C has no forward declaration (empty); its array head takes the prefix
// ("extern " in the C header).
std::string AddForwardObjectArray(const std::string& arrayName, const std::string& recordName, int count,
                                  const std::string& screenName, uint8_t language = olBasic);
std::string AddObjectArrayHead(const std::string& arrayName, const std::string& recordName, int count,
                               const std::string& screenName, const std::string& terminator = "=",
                               uint8_t language = olBasic, const std::string& prefix = {});

// The handler section of the events module: "' Event Handlers", then the
// previous text's handler section when it holds the user-code marker and
// the section is not blank, else a skeleton per used handler name.
void AddEventHandlersSection(TGenerationContext& context, TStringList& lines);
// True when no line of the text holds the user-code start marker (letter
// case ignored; blanks around the marker do not matter).
// The Pascal marker is written with "//"; C has none (always false).
bool LacksUserCodeMarker(const TStringList& previousText, uint8_t language = olBasic);
void AddHandlerSkeletons(TGenerationContext& context, TStringList& lines);

// With custom display routines: the board's auxiliary, set-index,
// write-command and write-data code blocks, each after a blank line, and a
// blank line. Nothing otherwise.
void AddCustomTFTRoutines(TStringList& lines);

}  // namespace qb::generators
