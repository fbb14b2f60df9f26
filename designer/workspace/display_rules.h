// The display model's rules over the list of screens, without the pages
// that show them: the start screen, the event-handler names, unique names
// across screens, the clearing of event settings and the fitting of a
// control to the project's display controller.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "designer/diagram/ov_diagram.h"

namespace qb::workspace {

using TScreens = std::vector<qb::diagram::TOvDiagram*>;

// A screen that was just added: the start screen when no screen is one yet.
void StartScreenOnAdd(const TScreens& screens, qb::diagram::TOvDiagram& screen);
// An inspector edit of StartScreen. Returns true when the inspector's box
// must be ticked again (the only screen cannot give the start up).
bool StartScreenOnEdit(const TScreens& screens, qb::diagram::TOvDiagram& screen, bool value);
// After a deletion: the first screen is the start screen, no other.
void StartScreenOnDelete(const TScreens& screens);

// The handler names in use on screens (with an event action) and their
// widgets with the events capability, sorted, each once.
std::set<std::string> CollectHandlerNames(const TScreens& screens);
// Empties every reference to the handler: on screens that are not static,
// and on every widget of every screen.
void RemoveHandlerReference(const TScreens& screens, const std::string& name);

// Answers of the reconciliation question.
enum class THandlerAnswer { Yes, No, NoToAll, YesToAll };
// The handlers the events source no longer has (list: the names of the
// routines it implements, compared without regard to case): each is asked about
// (the text is the one the question shows) unless a "to all" answer was
// given; removed references mark the design changed. On return the list
// holds the names whose empty handlers must be added, then "DISPLAY
// modified" and "CODEGEN needed" where they apply. Returns whether the
// design changed.
bool ReconcileHandlerNames(const TScreens& screens, std::vector<std::string>& list,
                           const std::function<THandlerAnswer(const std::string& text)>& ask);

// The unique-name rule across screens: the candidate stays unless a screen
// (letter case ignored) or a control of that name exists on one of the
// screens (all but the last with skipLast); then the naming rule's base for
// the object ("Screen", "Button" ...) takes the first number that is free on
// all those screens.
std::string UniqueName(const std::string& candidate, const TScreens& screens, bool skipLast,
                       const qb::diagram::TComponent& object);

// Tones, pitches, sounds and handler names of the four events become empty
// (volumes and Active stay); nothing without the events capability.
void ClearEvents(qb::diagram::TPersistent& object);

// Fits a control to the project's display controller (FT8xx or not).
void PrepareControl(qb::diagram::TCustomDiagramBlock& control, bool ft8xx);

}  // namespace qb::workspace
