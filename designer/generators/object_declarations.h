// The declarations of the generic generator's driver module, in the
// context's output language (BASIC, Pascal or C): the external
// declarations of the event handlers, every object of every screen (a RAM
// variable with its caption variable, or a constant record in code memory
// with its caption constant and value list), the per-screen
// arrays of object pointers with their forward declarations, the screen
// records, the arrays of screens, the working copy of the current constant
// screen, and the board's code blocks (external memory, ADC and MCU
// initialisation), copied line by line as the board file holds them.
#pragma once

#include <cstdint>
#include <string>

#include "designer/diagram/blocks.h"
#include "designer/diagram/diagram.h"
#include "designer/generators/generation_context.h"

namespace qb::generators {

using qb::diagram::TatDiagram;
using qb::diagram::TCustomDiagramBlock;

// For each used handler name, in list order: "sub procedure " + name +
// "() external" (or without " external").
void AddEventRoutineDeclarations(TGenerationContext& context, TStringList& lines, bool external);

// The room of a text widget's caption variable or constant: its MaxLength
// (5 for a progress bar's variable), or the length of its caption without
// line breaks when that is 0, at least 1, and never less than the text the
// generated code stores in it (a caption longer than the room would run
// over the memory after the variable).
int32_t CaptionRoom(TCustomDiagramBlock& widget, bool constant);

// The declaration of one object of a screen: "dim " + name + " as " +
// record type and, for a text widget, its caption variable; for a static
// object (and an empty prefix) its caption constant and "    const " + name
// + " as " + record type + " = " followed by its value list. `order` is the
// object's place in the screen's drawing sequence. Nothing for a control of
// no object type.
void AddObjectDeclaration(TGenerationContext& context, TStringList& lines, TCustomDiagramBlock& object,
                          const std::string& screenName, int32_t order, const std::string& prefix = {});

// The element list of a screen's pointer array of one object type: "@" +
// name of every object of the type, nothing when there is none. Every
// control of the screen has its use of the screen's font switched off on
// the way.
void AddObjectAddressList(TGenerationContext& context, TStringList& lines, TatDiagram& screen, int type);
// The element list of the array of the static or the dynamic screens, each
// element commented with the screen's number.
void AddScreenAddressList(TGenerationContext& context, TStringList& lines, bool isStatic);

// Per screen: the forward declarations of its pointer arrays, its screen
// record, its objects, its pointer arrays with their elements; then the
// arrays of screens and the working copy of the current constant screen
// (with a static screen), "implements" and an empty line; for the generic
// generator (and no prefix) then the touch panel's initialisation routines
// (AddInitializeTouchPanel).
void AddObjectDeclarations(TGenerationContext& context, TStringList& lines, const std::string& prefix = {});

// ---- the board's code blocks ---------------------------------------------------------------
// Only when the project keeps its resources in a binary resource file; every
// "%FILE_NAME" (any letter case) becomes the resource file's name.

// "' Extern memory interface", the declaration lines, "' End of extern
// memory interface" and an empty line.
void AddExtMemInterface(TGenerationContext& context, TStringList& lines);
// An empty line and the read routine's lines.
void AddExtMemGetData(TGenerationContext& context, TStringList& lines);
// An empty line and the initialisation lines, when there are any.
void AddExtMemInit(TGenerationContext& context, TStringList& lines);
// With touch enabled: an empty line and the resistive touch panel's ADC
// initialisation lines, when there are any.
void AddTouchADCInitCode(TGenerationContext& context, TStringList& lines);
// An empty line and the board's MCU initialisation lines, when there are any.
void AddMcuInitCode(TGenerationContext& context, TStringList& lines);

// C only (nothing in the other languages): the objects header's
// declarations of the event routines and of the caption arrays of the
// objects that have one, each with the qualifiers of its definition.
void AddCExternDeclarations(TGenerationContext& context, TStringList& lines);

}  // namespace qb::generators
