// The record types the generated objects module declares for the widgets
// of the generic generator (object types 1 to 23), in BASIC: one RAM
// record per kind and, for the kinds that can live in code memory, a
// constant record with the same fields.
//
// Every record starts with the owner field (OwnerScreenID word when at least
// one screen is static, else OwnerScreenAddress ^byte) and Order. Field
// types: coordinates "byte" or "word" by the display size; the caption
// pointer "^char" in a RAM record and "^ const far char" ("^ const char"
// off dsPIC and AVR) in a constant one; font and picture data
// "^ const far byte" ("^ const byte"); event pointers "^TOnEventPtr".
//
// The context's output language chooses the form: Pascal writes
// "type TButton = record", "  Name<21 columns>: type;" and "end;" ("end; code;"
// or "end; code; far;" for a constant record); C writes
// "typedef struct  Button {", the members type first and "} TButton;", with
// char / unsigned int for byte / word, Left for Left_, FontName, an
// OwnerScreen pointer in place of OwnerScreenAddress and event routine
// pointers. The C and Pascal check box has no Background_Color.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "designer/generators/generation_context.h"

namespace qb::generators {

// The type word of a record field.
enum TFieldKind { fkByte, fkWord, fkCoord, fkCaption, fkRamCaption, fkData, fkEvent };

struct TRecordField {
  const char* Name;
  TFieldKind Kind;
};

// The widget kinds that have a record.
enum class TRecordKind {
  Button,
  ButtonRound,
  Label,
  Image,
  Circle,
  CircleButton,
  Box,
  BoxRound,
  Line,
  Polygon,
  CheckBox,
  RadioButton,
  ProgressBar
};

// A kind's fields after the owner field and Order, in the record's order,
// by their BASIC names (Left_, Fontname); the event pointers last. The
// record types are written from this list and the constant initialisers
// list their values in its order, so that the two cannot drift apart.
std::vector<TRecordField> RecordFields(TRecordKind kind, uint8_t language);

// One emitter per widget kind: appends the record ("structure " + name,
// one "  dim " line per field, "end structure" or, for a constant record,
// "end structure code far" / "end structure code") and a blank line. The
// owner field and the board are read through the context's current
// generator. constant: the constant record (ignored by the kinds that have
// none: check box, radio button, progress bar).
void AddButtonRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant);
void AddButtonRoundRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType,
                              bool constant);
void AddLabelRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant);
void AddImageRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant);
void AddCircleRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant);
void AddCircleButtonRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType,
                               bool constant);
void AddBoxRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant);
void AddBoxRoundRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType,
                           bool constant);
void AddLineRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool constant);
void AddPolygonRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType,
                          bool constant);
void AddCheckBoxRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool);
void AddRadioButtonRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool);
void AddProgressBarRecordType(TGenerationContext& context, TStringList& lines, const std::string& coordType, bool);

// The record-types step of the objects module: for every value 1 to 23 of
// the current generator's used-type set, in ascending order, its kind's
// record (the constant record for the even values up to 20) with the
// coordinate type given. Writes nothing with no used type.
void AddObjectRecordTypes(TGenerationContext& context, const std::string& coordType, TStringList& lines);

// The record-type lines of the current generator's design: the generation
// inputs are checked first (an empty list after the dialog when they
// fail), then the record-types step.
std::unique_ptr<TStringList> RecordTypeLines(TGenerationContext& context);

}  // namespace qb::generators
