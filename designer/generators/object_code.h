// Two small pieces of the generated object code: the event pointer rows of
// an object (the four handler addresses, as elements of a constant object
// or as assignments in InitializeObjects) and the accessor routine of an
// object type, which turns an index into a pointer to that object of the
// current screen. BASIC forms.
#pragma once

#include <string>

#include "designer/diagram/blocks.h"
#include "designer/generators/generation_context.h"

namespace qb::generators {

// OnUpPtr, OnDownPtr, OnClickPtr, OnPressPtr as the last elements of a
// constant object's initialiser: "@" + handler or "0", a comment naming
// the field; the last without its comma.
// C writes the routine's name and "//" comments, Pascal "//" comments.
void AddConstEventPointers(TStringList& lines, qb::diagram::TCustomDiagramBlock& widget,
                           uint8_t language = olBasic);
// The same four as assignments; nothing for a widget without events.
// C: "Name.Field<16> = handler;", Pascal: "    Name.Field<20>:= @handler;".
void AddEventPointerAssignments(TStringList& lines, qb::diagram::TCustomDiagramBlock& widget,
                                uint8_t language = olBasic);

// The accessor routine of type name N ("Button", "CButton_Round" ...):
// "Get" + N (GetRoundButton, GetCRoundButton for the round buttons),
// reading the array of the current screen (CurrentOvScreen. with constant
// screens, else CurrentScreen^.; CurrentScreen-> in C). C writes a
// macro "#define GetButton(index)" padded to 38 columns, Pascal a function.
void AddObjectAccessor(TGenerationContext& context, TStringList& lines, const std::string& typeName);

}  // namespace qb::generators
