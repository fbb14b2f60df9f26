/*
 * Applies project-wide rules to a list of screen diagrams: which one starts, which event handlers
 * are in use, which names are free, and how a control is fitted to the display controller.
 * ReconcileHandlerNames drives the handler work: it takes the names from CollectHandlerNames, asks
 * about the missing ones and lets RemoveHandlerReference clear those given up. All three rest on
 * the same event numbers and the same HasEventAction test. The functions keep no state between
 * calls, and they reach widget settings through capability queries, so a control without the
 * capability is passed over.
 */
#include "designer/workspace/display_rules.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <strings.h>

#include "designer/core/pnra_constants.h"
#include "designer/diagram/capabilities.h"
#include "designer/diagram/tft_utils.h"
#include "designer/widgets/dgr_image.h"

namespace qb::workspace {

using namespace qb::diagram;
using namespace qb::designer;

// The flag is worked out from the other screens alone and overwrites what the added screen brought
// along: one that arrives marked loses its mark when another screen already has it.
void StartScreenOnAdd(const TScreens& screens, TOvDiagram& screen) {
  bool some = false;
  for (TOvDiagram* s : screens)
    if (s != &screen && s->StartScreen) some = true;
  screen.StartScreen = !some;
}

// Unticking hands the start to another screen unless one is still marked. With screens A, B, C,
// unticking A marks C (the last), while unticking C marks A (the first). With A alone the flag is
// put back and true is returned.
bool StartScreenOnEdit(const TScreens& screens, TOvDiagram& screen, bool value) {
  if (value == screen.StartScreen) return false;
  screen.StartScreen = value;
  if (value) {
    for (TOvDiagram* s : screens)
      if (s != &screen) s->StartScreen = false;
    return false;
  }
  if (screens.size() <= 1) {
    screen.StartScreen = true;
    return true;
  }
  for (TOvDiagram* s : screens)
    if (s->StartScreen) return false;
  (screens.front() == &screen ? screens.back() : screens.front())->StartScreen = true;
  return false;
}

void StartScreenOnDelete(const TScreens& screens) {
  for (TOvDiagram* s : screens) s->StartScreen = false;
  if (!screens.empty()) screens.front()->StartScreen = true;
}

namespace {

// The screen's event slots as HasEventAction numbers them: up, down,
// tag change, press.
struct TScreenEvent {
  int Index;
  std::string TOvDiagram::*Handler;
};
// The first number, not the row's position, is what HasEventAction gets. No row has number 2,
// which is the click event of widgets.
const TScreenEvent kScreenEvents[] = {{0, &TOvDiagram::OnUp}, {1, &TOvDiagram::OnDown},
                                      {4, &TOvDiagram::OnTagChange}, {3, &TOvDiagram::OnPress}};

// Numbers 0 to 2 are up, down and click, and any other number means press, so callers stay within
// 0 to 3. SetWidgetHandler must keep the same numbering, or a name read from one event would be
// cleared in another.
std::string WidgetHandler(IOvEventsProperty& e, int event) {
  switch (event) {
    case 0: return e.GetOnUp();
    case 1: return e.GetOnDown();
    case 2: return e.GetOnClick();
    default: return e.GetOnPress();
  }
}

void SetWidgetHandler(IOvEventsProperty& e, int event, const std::string& v) {
  switch (event) {
    case 0: e.SetOnUp(v); break;
    case 1: e.SetOnDown(v); break;
    case 2: e.SetOnClick(v); break;
    default: e.SetOnPress(v); break;
  }
}

}  // namespace

// A handler name that is filled in but whose event has no handler action is not collected. The set
// tells letter cases apart, so "Go" and "go" are both kept.
std::set<std::string> CollectHandlerNames(const TScreens& screens) {
  std::set<std::string> names;
  for (TOvDiagram* s : screens)
    for (const auto& ev : kScreenEvents)
      if (HasEventAction(s, ev.Index, true) && !(s->*ev.Handler).empty()) names.insert(s->*ev.Handler);
  for (TOvDiagram* s : screens)
    for (size_t i = 0; i < s->ControlCount(); ++i) {
      TCustomDiagramBlock* c = s->Controls(i);
      auto* e = query<IOvEventsProperty>(c);
      if (!e) continue;
      for (int ev = 0; ev < 4; ++ev)
        if (HasEventAction(c, ev, false)) {
          const std::string h = WidgetHandler(*e, ev);
          if (!h.empty()) names.insert(h);
        }
    }
  return names;
}

void RemoveHandlerReference(const TScreens& screens, const std::string& name) {
  for (TOvDiagram* s : screens) {
    // Only the static screen's own slots are skipped here; the second loop still visits its
    // widgets.
    if (s->Static_) continue;
    for (const auto& ev : kScreenEvents)
      if (HasEventAction(s, ev.Index, true) && s->*ev.Handler == name) (s->*ev.Handler).clear();
  }
  for (TOvDiagram* s : screens)
    for (size_t i = 0; i < s->ControlCount(); ++i) {
      TCustomDiagramBlock* c = s->Controls(i);
      auto* e = query<IOvEventsProperty>(c);
      if (!e) continue;
      for (int ev = 0; ev < 4; ++ev)
        if (HasEventAction(c, ev, false) && WidgetHandler(*e, ev) == name) SetWidgetHandler(*e, ev, {});
    }
}

// Example: the design uses "Go" and "Stop", and the list holds "go". Only "Stop" is missing. The
// answer No leaves the list as "Stop", "CODEGEN needed" and returns false; the answer Yes leaves
// just "DISPLAY modified" and returns true.
bool ReconcileHandlerNames(const TScreens& screens, std::vector<std::string>& list,
                           const std::function<THandlerAnswer(const std::string& text)>& ask) {
  // BASIC names do not depend on letter case: a routine "nextpress" is the
  // handler "NextPress", and a second one would be a duplicate.
  std::vector<std::string> missing;
  for (const std::string& name : CollectHandlerNames(screens))
    if (std::none_of(list.begin(), list.end(),
                     [&](const std::string& held) { return strcasecmp(held.c_str(), name.c_str()) == 0; }))
      missing.push_back(name);
  // The list is input and output in one, so it can be emptied only now that the missing names have
  // been picked out.
  list.clear();
  bool yesToAll = false, noToAll = false, designChanged = false, codeNeeded = false;
  for (const std::string& name : missing) {
    THandlerAnswer answer;
    if (yesToAll) {
      answer = THandlerAnswer::Yes;
    } else if (noToAll) {
      answer = THandlerAnswer::No;
    } else {
      // The line feed and carriage return (in this order) between the two
      // sentences are what the question has always shown.
      answer = ask("Handler function [" + name +
                   "] deleted from code. Do you want to remove reference in design?\n\r"
                   "(Note: If No selected empty handler function will be added.)");
      // A "to all" answer also settles the name it was given for, through the test below; the
      // flags spare the later names the question.
      if (answer == THandlerAnswer::YesToAll) yesToAll = true;
      if (answer == THandlerAnswer::NoToAll) noToAll = true;
    }
    if (answer == THandlerAnswer::Yes || answer == THandlerAnswer::YesToAll) {
      RemoveHandlerReference(screens, name);
      designChanged = true;
    } else {
      list.push_back(name);
      codeNeeded = true;
    }
  }
  if (designChanged) list.push_back("DISPLAY modified");
  if (codeNeeded) list.push_back("CODEGEN needed");
  return designChanged;
}

namespace {

// The object is recognised by its address, so its own present name never counts as a clash. Only
// the first n screens are searched.
bool NameTaken(const std::string& name, const TScreens& screens, size_t n, const TComponent& object) {
  for (size_t i = 0; i < n; ++i) {
    TOvDiagram* s = screens[i];
    if (s != &object && strcasecmp(s->Name.c_str(), name.c_str()) == 0) return true;
    for (size_t k = 0; k < s->ControlCount(); ++k) {
      const TCustomDiagramBlock* c = s->Controls(k);
      if (c != &object && strcasecmp(c->Name.c_str(), name.c_str()) == 0) return true;
    }
  }
  return false;
}

}  // namespace

std::string UniqueName(const std::string& candidate, const TScreens& screens, bool skipLast, const TComponent& object) {
  // The test for an empty list keeps size() - 1 from wrapping round to a huge count.
  const size_t n = skipLast && !screens.empty() ? screens.size() - 1 : screens.size();
  if (!NameTaken(candidate, screens, n, object)) return candidate;
  // The naming rule's base ("Button", "Screen" ...) with the first number
  // that no screen and no control of the screens looked at has: numbering
  // per screen alone would hand a second screen "Screen1" again.
  std::string base = screens.empty() ? candidate : TOvDiagram::UniqueControlName(*screens.front(), object);
  while (!base.empty() && base.back() >= '0' && base.back() <= '9') base.pop_back();
  // Digits at the end of the base are gone by now, so "Button12" counts as "Button1", "Button2"
  // and so on. The loop ends because the screens hold a finite number of names.
  for (int number = 1;; ++number) {
    const std::string name = base + std::to_string(number);
    if (!NameTaken(name, screens, n, object)) return name;
  }
}

void ClearEvents(TPersistent& object) {
  auto* e = query<IOvEventsProperty>(&object);
  if (!e) return;
  e->SetToneUp({}), e->SetToneDown({}), e->SetToneClick({}), e->SetTonePress({});
  e->SetPitchUp({}), e->SetPitchDown({}), e->SetPitchClick({}), e->SetPitchPress({});
  e->SetSoundUp({}), e->SetSoundDown({}), e->SetSoundClick({}), e->SetSoundPress({});
  e->SetOnUp({}), e->SetOnDown({}), e->SetOnClick({}), e->SetOnPress({});
}

namespace {

// The FT8xx controllers show no JPEG pictures: an image of a ".jpg" or
// ".jpeg" file (letter case ignored) shows the placeholder picture instead,
// under the name " no image" (with its leading blank, as it has always been
// written) and the path "NO_IMAGE.BMP", and takes the placeholder's size.
void ShowNoImageForJpeg(qb::widgets::TDgrImage& image) {
  std::string extension = std::filesystem::path(image.FPicturePath).extension().string();
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (extension != ".jpg" && extension != ".jpeg") return;
  qb::designer::TPicture placeholder;
  placeholder.FileBytes = qb::widgets::ReadProgramResource("NO_IMAGE");
  qb::designer::DecodeBmp(placeholder.FileBytes, placeholder.Bitmap);
  image.FPictureName = " no image";
  image.FPicturePath = "NO_IMAGE.BMP";
  // The bytes are copied before the placeholder is moved into the image; from then on the size has
  // to be read from FDecoded, since the local picture has been emptied.
  image.Picture = placeholder.FileBytes;
  image.FDecoded = std::move(placeholder);
  image.Width = image.FDecoded.Bitmap.Width;
  image.Height = image.FDecoded.Bitmap.Height;
  // The original size is the placeholder's too: the JPEG's would scale the
  // placeholder and size its graphics memory after a picture no longer shown.
  image.FOriginalWidth = image.FDecoded.Bitmap.Width;
  image.FOriginalHeight = image.FDecoded.Bitmap.Height;
  image.Changed();
}

}  // namespace

// Other controllers only lose the system font. For FT8xx the control's settings and its property
// set, which is the choice of properties it offers, are changed together. Each block below reads
// the set anew and writes it back, so that it builds on what the block before it stored.
void PrepareControl(TCustomDiagramBlock& control, bool ft8xx) {
  const std::string cls = control.ClassName();
  if (!ft8xx) {
    if (auto* t = query<IOvTextProperty>(&control); t && t->GetSystemFont()) t->SetSystemFont(false);
    return;
  }
  if (auto* e = query<IOvEventsProperty>(&control)) {
    e->SetSoundUp("None"), e->SetSoundDown("None"), e->SetSoundClick("None"), e->SetSoundPress("None");
  }
  auto* ps = query<IOvPropertySet>(&control);
  auto* brush = query<IOvBrushProperty>(&control);
  if (ps && brush && cls != "TDgrEveSpinner") {
    TObjectPropertySet set = ps->GetPropertySet();
    for (TObjectProperty id : {_opTransparent, _opGradientEnabled, _opGradientDirection, _opGradientStartColor,
                               _opGradientEndColor})
      set.reset(id);
    // These classes do not gain the two second-colour properties; a bit they already have is left
    // as it is.
    static const char* const kNoColorTo[] = {"TDgrProgressBar", "TDgrBoxRound", "TDgrCircle", "TDgrCircleButton",
                                             "TDgrCheckBox", "TDgrButtonRound", "TDgrRadioButton"};
    if (std::none_of(std::begin(kNoColorTo), std::end(kNoColorTo), [&](const char* c) { return cls == c; }))
      set.set(_opColorTo), set.set(_opPressColorTo);
    brush->SetTransparent(false);
    if (cls == "TDgrEveGradient" || cls == "TDgrButton" || cls == "TDgrBox") {
      set.set(_opGradient);
      // The separate gradient colour properties were dropped from the set above, so the colours of
      // a gradient in use move to Color and ColorTo, where they can still be edited.
      if (brush->GetGradient()) {
        brush->SetColor(brush->GetGradientStartColor());
        brush->SetColorTo(brush->GetGradientEndColor());
      } else {
        brush->SetGradientDirection(TGradientDirection(0));
      }
    } else {
      brush->SetGradient(false);
      set.reset(_opGradient);
    }
    ps->SetPropertySet(set);
  }
  if (ps && cls != "TDgrProgressBar" && cls != "TDgrEveProgressBar") {
    TObjectPropertySet set = ps->GetPropertySet();
    set.reset(_opTextAlignVertical), set.reset(_opVerticalText), set.reset(_opPressColorEnabled);
    // The loop relies on the sound, pitch and tone ids standing together in the enumeration: an id
    // inserted between the two ends would be switched on as well.
    for (int id = _opSoundUp; id <= _opTonePress; ++id) set.set(size_t(id));
    ps->SetPropertySet(set);
  }
  if (auto* v = query<IOvVerticalTextProperty>(&control); v && v->GetVerticalText()) {
    v->SetVerticalText(false);
    v->SetTextAlignVertical(_tavMiddle);
  }
  if (cls == "TDgrImage") {
    control.Restrictions = 0;
    if (auto* b = query<IOvBlendColorProperty>(&control)) b->SetBlendColor(0x00FFFFFF);
    if (ps) {
      TObjectPropertySet set = ps->GetPropertySet();
      for (int id = _opOpacity; id <= _opBlendColor; ++id) set.set(size_t(id));
      set.set(_opTag);
      ps->SetPropertySet(set);
    }
    // Together with the cleared restrictions this shows the handles a limited image would have
    // kept hidden.
    for (TBlockHandle& handle : control.Handles) handle.Visible = true;
    if (auto* image = dynamic_cast<qb::widgets::TDgrImage*>(&control)) ShowNoImageForJpeg(*image);
  }
  // Reached on the FT8xx path only, where it replaces whatever tag the control had.
  control.Tag = 255;
}

}  // namespace qb::workspace
