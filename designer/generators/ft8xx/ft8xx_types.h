// The record types and constant blocks of the FT8xx generator's BASIC
// modules: the common types, the event and rectangle types, one structure
// per used object type (built from the widget class's capabilities), the
// three screen structures of the types module, and the constant blocks the
// driver module defines and its ".inc" declares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "designer/generators/code_generator_abstract.h"

namespace qb::generators::ft8xx {

// What a widget class can do, as the record fields of its objects need it.
enum TWidgetCapability : uint32_t {
  wcVisible = 1u << 0,
  wcBounds = 1u << 1,
  wcEvents = 1u << 2,
  wcBrush = 1u << 3,
  wcText = 1u << 4,
  wcPen = 1u << 5,
  wcChecked = 1u << 6,
  wcCircle = 1u << 7,
  wcCornerRadius = 1u << 8,
  wcOpacity = 1u << 9,
  wcFlat = 1u << 10,
  wcClockTime = 1u << 11,
  wcTicks = 1u << 12,
  wcKeys = 1u << 13,
  wcHourMinuteVisible = 1u << 14,
  wcSecondVisible = 1u << 15,
  wcTicksVisible = 1u << 16,
  wcNoBackground = 1u << 17,
  wcNoPointer = 1u << 18,
  wcValue = 1u << 19,
  wcRange = 1u << 20,
  wcBackColor = 1u << 21,
  wcScrollSize = 1u << 22,
  wcSketchClear = 1u << 23,
  wcSketchFormat = 1u << 24,
  wcSketchColor = 1u << 25,
  wcImage = 1u << 26,
  wcRotation = 1u << 27,
  // A new widget of the class has no text alignment (_taNoAlignmentObject).
  wcNoTextAlign = 1u << 28,
};

// The capabilities of a widget class: asked of a widget made for the
// question when the class is registered, else those the class is known to
// have. 0 for a name that is no widget class of an object type.
uint32_t WidgetCapabilities(std::string_view className);
// The same, asked of a widget made for the question only; 0 for a class
// that is not registered.
uint32_t RegisteredWidgetCapabilities(std::string_view className);
// What the class is known to have, without asking a widget.
uint32_t KnownWidgetCapabilities(std::string_view className);

// The colour type of the records: "uintcolor_ft" on FT812 and FT813
// boards, else "word".
std::string ColorTypeName();

// "typedef TPointer ..." to the end of the object structures (the common
// types of the types module), for the coordinate type given.
void AddCommonTypes(const TCodeGeneratorAbstract& generator, const std::string& coordinateType, TStringList& lines);
void AddEventTypes(TStringList& lines);
void AddRectTypes(const std::string& coordinateType, TStringList& lines);
// The structure of one used object type; nothing for a type without a
// widget class.
void AddObjectRecordType(const TCodeGeneratorAbstract& generator, int type, TStringList& lines);
// The field lines of a screen structure over the type set: kind 0
// TOvScreen (with Static_ and untyped event pointers), 1 TCScreen, 2
// TScreen.
void AddScreenRecordFields(const TCodeGeneratorAbstract& generator, const TObjTypeSet& types, int kind,
                           TStringList& lines);

// The constant blocks of the driver module: definitions, or with
// `external` the declarations of its ".inc".
void AddTextAlignConstants(TStringList& lines, bool external);
void AddSoundActionConstants(TStringList& lines, bool external);
void AddResourceLoadingConstants(TStringList& lines, bool external);
void AddDisplayEffectConstants(TStringList& lines, bool external);

}  // namespace qb::generators::ft8xx
