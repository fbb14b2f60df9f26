// The initialisers of the FT8xx BASIC generator: the values of the screen,
// event and object records, as constant initialiser lists or as the
// assignments of InitObjects.
#include <algorithm>
#include <cmath>

#include "designer/core/board.h"
#include "designer/core/image_convert.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/tft_utils.h"
#include "designer/generators/ft8xx/code_generator_ft800_basic.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "designer/generators/ft8xx/init_values.h"
#include "designer/generators/gen_utils.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::generators::ft8xx {

using namespace qb::diagram;
using S = std::string;

// ---- values -------------------------------------------------------------------------------------

S HexColor(int64_t color) {
  // The format pads to four digits and lets longer values run on: 0x1F becomes "0x001F", while a
  // 24-bit colour takes up to six digits. The buffer of 16 holds the longest 32-bit result, ten
  // characters and the terminator.
  const uint32_t c = qb::designer::ColorToDisplayColor(uint32_t(color), false);
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", c);
  return text;
}

int64_t RoundEven(double value) { return std::isfinite(value) ? int64_t(std::nearbyint(value)) : 0; }

// The product is formed in 64 bits, so a large percentage cannot overflow an int. The range is the
// caller's concern: AddObjectInitializer brings an opacity into 0..100 before it calls.
S Percent255(int percent) { return std::to_string(int64_t(percent) * 255 / 100); }

// The comparison is case-sensitive; other texts, among them the default "None", give the constant
// for no action.
S SoundAction(const S& sound) {
  if (sound == "Play" || sound == "Start") return "PNRA_SNDACT_PLAY";
  if (sound == "Stop") return "PNRA_SNDACT_STOP";
  return "PNRA_SNDACT_NONE";
}

namespace {

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty: find would then match at every position and the
// loop would not end.
S Replaced(S text, const S& what, const S& by) {
  for (size_t at = 0; (at = text.find(what, at)) != S::npos; at += by.size()) text.replace(at, what.size(), by);
  return text;
}

}  // namespace

// With chip FT800 the tone "#" gives _FT800_SOUND_HASH. Other characters pass unchanged;
// AddEventInitializer checks afterwards that the result can be an identifier.
S SoundEffect(const S& chip, const S& tone) {
  if (tone.empty()) return "0";
  return "_" + chip + "_SOUND_" + Replaced(Replaced(tone, "#", "HASH"), "*", "STAR");
}

// With chip FT800 the pitch "C#4" gives _FT800_SOUND_PITCH_C_HASH_4.
S SoundPitch(const S& chip, const S& pitch) {
  if (pitch.empty()) return "0";
  return "_" + chip + "_SOUND_PITCH_" + Replaced(pitch, "#", "_HASH_");
}

// Callers must expect the empty text: AddObjectInitializer writes taNone for it, so that the
// record's field is not left without a value.
S TextAlignName(TTextAlignment align) {
  switch (align) {
    case _taLeft: return "taLeft";
    case _taCenter: return "taCenter";
    case _taRight: return "taRight";
    case _taCenterX: return "taCenterX";
    case _taCenterY: return "taCenterY";
    case _taRightX: return "taRightX";
    case _taNone: return "taNone";
    default: return {};
  }
}

// Property names are put together from a prefix and the event, so "Up" reads OnUp, SoundUp,
// ToneUp, PitchUp and VolumeUp. A property the screen's class does not publish gives the default
// its TEventData member has.
TEventData ScreenEvent(TPersistent& screen, const char* event) {
  auto text = [&](const S& name, const S& absent) {
    const TPropInfo* p = FindProperty(screen.ClassInfo(), name);
    return p != nullptr && p->Get && p->Kind == TPropKind::String ? p->Get(screen).Str : absent;
  };
  auto number = [&](const S& name) {
    const TPropInfo* p = FindProperty(screen.ClassInfo(), name);
    return p != nullptr && p->Get && p->Kind != TPropKind::String ? int(p->Get(screen).Int) : 0;
  };
  const S e = event;
  // The braces fill TEventData by position, so this order must follow the struct: handler, sound,
  // tone, pitch, volume.
  return {text("On" + e, ""), text("Sound" + e, "None"), text("Tone" + e, ""), text("Pitch" + e, ""),
          number("Volume" + e)};
}

TEventData ObjectEvent(TPersistent& object, int index) {
  auto* ev = query<IOvEventsProperty>(&object);
  // An object without the events capability gives an empty event whose sound is "None", which
  // SoundAction turns into no action.
  if (ev == nullptr) return {};
  switch (index) {
    case 0: return {ev->GetOnUp(), ev->GetSoundUp(), ev->GetToneUp(), ev->GetPitchUp(), ev->GetVolumeUp()};
    case 1:
      return {ev->GetOnDown(), ev->GetSoundDown(), ev->GetToneDown(), ev->GetPitchDown(), ev->GetVolumeDown()};
    case 2:
      return {ev->GetOnClick(), ev->GetSoundClick(), ev->GetToneClick(), ev->GetPitchClick(), ev->GetVolumeClick()};
    default:
      return {ev->GetOnPress(), ev->GetSoundPress(), ev->GetTonePress(), ev->GetPitchPress(), ev->GetVolumePress()};
  }
}

int64_t ScreenNumberProperty(const TatDiagram& screen, const char* name, int64_t absent) {
  // Int is read without a look at the property's kind, so the name must be that of a numeric
  // property. A property without a getter counts as absent too.
  const TPropInfo* p = FindProperty(screen.ClassInfo(), name);
  return p != nullptr && p->Get ? p->Get(screen).Int : absent;
}

// ---- elements -------------------------------------------------------------------------------------

void TCodeGeneratorFT800_Basic::AddInitElement(const S& field, const S& value) {
  // The caller sets list, owner, width and form in InitInfo before the first element and clears
  // them after the last; without a list or with a negative width nothing is written.
  TInitElementBasicInfo& r = InitInfo;
  if (r.List == nullptr || r.Width < 0) return;
  if (field.empty() && value.empty()) {
    r.List->emplace_back();
    return;
  }
  const S p = r.OwnerName.empty() ? S() : r.OwnerName + ".";
  // In the list form the value's position decides which field it fills, and the name is a mere
  // BASIC comment; otherwise the name is the assignment's target. Padding aside, Width 480 of Main
  // becomes "480, ' Main.Width" or "Main.Width = 480".
  if (r.ListForm)
    r.List->push_back(r.LinePrefix + PadRight(value + ",", r.Width) + " ' " + p + field);
  else
    r.List->push_back(r.LinePrefix + p + PadRight(field, r.Width) + " = " + value);
}

namespace {

// The list form's last element without its comma.
void DropLastComma(TStringList& lines) {
  // The value stands before the trailing comment, so a line's first comma is the separator behind
  // the value. Lines without a comma, such as brackets, are passed over. A space replaces the
  // comma to keep the comment column aligned.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const size_t comma = it->find(',');
    if (it->empty() || comma == S::npos) continue;
    (*it)[comma] = ' ';
    return;
  }
}

}  // namespace

// Elements must be added in the order of the record's fields, since the list form assigns by
// position: moving or dropping one shifts the values behind it.
void TCodeGeneratorFT800_Basic::AddScreenRecordInitializer(TStringList& lines, TatDiagram* screen, bool constant) {
  if (screen == nullptr) return;
  const S name = screen->Name;
  const bool staticScreen = ScreenIsStatic(screen);
  // The type set belongs to the kind of screen, not to this screen, so records of one kind share
  // the same fields.
  const TObjTypeSet& set = staticScreen ? UsedTypesStatic : UsedTypesDynamic;
  size_t width;
  if (constant) {
    width = name.size() + 1 + size_t(MaxArrayNameLength(set));
    for (const char* e : kScreenEvents) width = std::max(width, ScreenEvent(*screen, e).Handler.size());
    width = std::max<size_t>(width, 16);
  } else {
    // 17 is the length of "SniffObjectEvents"; the 5 makes room for "Count" behind the longest
    // array name.
    width = std::max<size_t>(17, size_t(MaxArrayNameLength(set)) + 5);
  }
  // A list of its own confines DropLastComma to this record, so that lines already in `lines` keep
  // their commas. InitInfo points to this local list and must be cleared before the function
  // returns.
  TStringList own;
  InitInfo.List = &own;
  InitInfo.OwnerName = name;
  InitInfo.Width = int32_t(width);
  InitInfo.ListForm = constant;
  InitInfo.LinePrefix = "  ";
  own.push_back("  ' " + name + ": Init block start");
  if (constant || !staticScreen) {
    const qb::designer::TBoard* board = TGenerationContext::Board();
    const int32_t larger = board != nullptr ? board->GetDisplayWidth() : 0;
    const int32_t smaller = board != nullptr ? board->GetDisplayHeight() : 0;
    // On a 480 x 272 board a landscape screen gets Width 480 and Height 272, another orientation
    // 272 and 480. Without a board both are 0.
    const bool landscape = ScreenOrientation(screen) == 1;
    AddInitElement("Color", HexColor(ScreenColor(screen)));
    AddInitElement("Width", std::to_string(landscape ? larger : smaller));
    AddInitElement("Height", std::to_string(landscape ? smaller : larger));
    AddInitElement("ObjectsCount", std::to_string(CountUsedObjectsOnScreen(screen)));
    // A type in the set gets its two elements even when this screen has no such object; count and
    // pointer are then both 0.
    for (int t = 0; t < 48; ++t) {
      if (!set.Has(t) || ObjTypeArrayName(t).empty()) continue;
      const int32_t count = CountObjectsOfType(screen, t);
      AddInitElement(ObjTypeArrayName(t) + "Count", std::to_string(count));
      AddInitElement(ObjTypeArrayName(t), count > 0 ? "@" + name + "_" + ObjTypeArrayName(t) : "0");
    }
    // The layout must have computed this screen before, otherwise the start is 0.
    AddInitElement("DynResStart", std::to_string(FLayout->StaticResourceSize(screen)));
    AddInitElement("Active", ScreenNumberProperty(*screen, "Active", 0) != 0 ? "1" : "0");
    if (UsesEveAnimationTypes()) {
      // The table index is the screen's place in the screen list, null entries counted. A name
      // that is not found leaves index 0.
      size_t index = 0;
      if (const TScreenList* screens = Screens())
        for (size_t i = 0; i < screens->size(); ++i)
          if ((*screens)[i] != nullptr && platform::SameText((*screens)[i]->Name, name)) {
            index = i;
            break;
          }
      AddInitElement("EveAnimation", "@ScreensEveAnimationTable[" + std::to_string(index) + "]");
    }
    AddInitElement("SniffObjectEvents", ScreenNumberProperty(*screen, "SniffObjectEvents", 0) != 0 ? "1" : "0");
    for (int i = 0; i < 4; ++i) {
      const S field = S("On") + kScreenEvents[i];
      // The pointer is written under the same test by which AddInitObjectsRoutine fills the
      // event's record; if the two tests differed, a pointer could lead to a record without
      // values.
      AddInitElement(field, qb::diagram::HasEventAction(screen, kScreenEventIndexes[i], true)
                                ? "@" + name + "_" + field
                                : "0");
    }
  }
  if (constant) DropLastComma(own);
  lines.insert(lines.end(), own.begin(), own.end());
  InitInfo.Clear();
}

// Volume, pitch, tone, sound and handler come in the reverse of the TEventData order; four of them
// are strings, so the compiler would not notice a swap.
void TCodeGeneratorFT800_Basic::AddEventInitializer(TStringList& lines, const S& name, bool constant, int volume,
                                                    const S& pitch, const S& tone, const S& sound,
                                                    const S& handler) {
  const S action = handler.empty() ? "0" : "@" + handler;
  S effect = SoundEffect(FTChipName, tone), pitchValue = SoundPitch(FTChipName, pitch);
  const S sndAct = SoundAction(sound);
  // A tone or pitch whose constant would not be an identifier names no
  // sound of the chip: none is played, and the event is named.
  auto check = [&](S& value, const char* what, const S& text) {
    // The check runs before the column width is taken, so a rejected constant no longer widens it.
    // A tone with a space in it, for example, fails here; the "0" of an empty tone passes.
    if (value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") == S::npos) return;
    FContext.Dialogs().ShowError("Code generation",
                                 S("The ") + what + " \"" + text + "\" of " + name + " names no sound of the " +
                                     FTChipName + "; it is written as 0.",
                                 "");
    value = "0";
  };
  check(effect, "tone", tone);
  check(pitchValue, "pitch", pitch);
  const S volumeValue = std::to_string(int64_t(volume) * 255 / 100);
  TStringList own;
  InitInfo.List = &own;
  InitInfo.OwnerName = name;
  InitInfo.ListForm = constant;
  InitInfo.LinePrefix = "  ";
  // The volume is left out because its text is shorter than any sound action constant, which has
  // at least 16 characters; the 1 is for the comma. The 12 of the other form is the length of
  // "Sound.SndAct".
  InitInfo.Width = constant ? int32_t(std::max({action.size(), sndAct.size(), effect.size(), pitchValue.size()}) + 1)
                            : 12;
  AddInitElement("Action", action);
  if (constant) own.push_back("  (");
  AddInitElement("Sound.SndAct", sndAct);
  AddInitElement("Sound.Effect", effect);
  AddInitElement("Sound.Pitch", pitchValue);
  AddInitElement("Sound.Volume", volumeValue);
  if (constant) {
    // Within the brackets the volume comes last and loses its comma. The comma behind Action
    // stays, as it separates the handler from the nested sound record.
    DropLastComma(own);
    own.push_back("  )");
  }
  lines.insert(lines.end(), own.begin(), own.end());
  InitInfo.Clear();
}

// Works in two passes, first the screens with their events, then the objects of the screens with
// theirs.
void TCodeGeneratorFT800_Basic::AddInitObjectsRoutine(TStringList& lines) {
  lines.emplace_back();
  lines.push_back("sub procedure InitObjects()");
  if (UsesEveAnimationTypes()) AddAnimationTable(lines, olBasic, false);
  const TScreenList* screens = Screens();
  // Even without a screen list the procedure is closed, so the generated module stays complete.
  if (screens == nullptr) {
    lines.push_back("end sub");
    return;
  }
  for (TatDiagram* screen : *screens) {
    if (screen == nullptr || ScreenIsStatic(screen)) continue;
    AddScreenRecordInitializer(lines, screen, false);
    for (int i = 0; i < 4; ++i)
      if (qb::diagram::HasEventAction(screen, kScreenEventIndexes[i], true)) {
        const TEventData e = ScreenEvent(*screen, kScreenEvents[i]);
        AddEventInitializer(lines, screen->Name + "_On" + kScreenEvents[i], false, e.Volume, e.Pitch, e.Tone,
                            e.Sound, e.Handler);
      }
    lines.emplace_back();
  }
  // Unlike the first pass, this one does not skip static screens; static objects are left out one
  // by one instead.
  for (TatDiagram* screen : *screens) {
    if (screen == nullptr) continue;
    // The orders run parallel to the screen's controls, so they are indexed by the control's
    // position, skipped controls included.
    const std::vector<int32_t> orders = DrawingOrders(screen);
    for (size_t i = 0; i < screen->ControlCount(); ++i) {
      TCustomDiagramBlock* control = screen->Controls(i);
      if (IsClassOrDerived(control, "TGroupBlock")) continue;
      if (IsStaticControl(control)) continue;
      // The drawing order counts the objects ObjectsCount counts, so that a
      // block without an object type between them leaves no gap the
      // drawing loop would stop at.
      AddObjectInitializer(lines, screen->Name, false, orders[i], *control);
      if (query<IOvEventsProperty>(control) != nullptr)
        for (int e = 0; e < 4; ++e)
          if (qb::diagram::HasEventAction(control, e, false)) {
            const TEventData d = ObjectEvent(*control, e);
            AddEventInitializer(lines, control->Name + "_On" + kObjectEvents[e], false, d.Volume, d.Pitch, d.Tone,
                                d.Sound, d.Handler);
          }
      lines.emplace_back();
    }
  }
  lines.push_back("end sub");
}

}  // namespace qb::generators::ft8xx
