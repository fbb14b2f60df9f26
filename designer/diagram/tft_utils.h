// The designer's utility routines that work on blocks: colours by name,
// caption measuring for the painting of widget captions, the question whether a widget or screen
// has an event action, the selection record of the workspace and the one
// table that maps Windows font names onto the fonts installed here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "designer/diagram/blocks.h"
#include "designer/diagram/text_measurer.h"

namespace qb::diagram {

// ---- fonts ----------------------------------------------------------------------

// The installed family for a font name of a screen file: Windows names
// ("Arial", "MS Sans Serif", "Courier New" ...) map to their metric twins or
// to the pack font "DejaVu Sans"; other names (Roboto, the Liberation and
// DejaVu families) stay. Compared without regard to case.
std::string SubstituteFontName(std::string_view name);

// ---- colours ---------------------------------------------------------------------

// The colour a text names ("clRed", as object texts write colours) or
// numbers (decimal or "$" hexadecimal), masked to 0xFFFFFF; white
// (0xFFFFFF) for a text that is no colour.
TColor TextToColor(std::string_view text);

// ---- captions -------------------------------------------------------------------

// The texts a block's caption is measured by: one for the height, one for
// the width, and a factor for the height.
struct TCaptionTexts {
  std::string Height;
  std::string Width;
  double HeightFactor = 1;
};

// A widget class whose caption is not the text of its first text cell
// registers a hook that fills the texts (the FT8xx button, toggle and keys).
using TCaptionHook = std::function<void(const TCustomDiagramBlock& block, TCaptionTexts& texts)>;
// Sets the hook of a class; an empty hook removes it.
void SetCaptionHook(const std::string& className, TCaptionHook hook);
// The caption texts of a block: its first text cell's text for both, then
// the hook of its class, if any.
TCaptionTexts CaptionTexts(const TCustomDiagramBlock& block);
// The toggle's rule: the height by the caption of the current state, the
// width by the longer caption (the off caption when both are as long), the
// height taken 20/16 times.
TCaptionTexts ToggleCaptionTexts(bool state, const std::string& onCaption, const std::string& offCaption);

bool IsTrueTypeFont(TextMeasurer& measurer, const TDiagramFont& font);
// The caption's height and width in pixels in the first text cell's font
// (the block's font without a cell): measured bounds for an outline font,
// else the plain text height and width. Never negative.
double GetCaptionHeight(const TCustomDiagramBlock& block, TextMeasurer& measurer);
double GetCaptionWidth(const TCustomDiagramBlock& block, TextMeasurer& measurer);
// The width and height of "M" in the font, whatever key character is given.
double GetKeyCharWidth(const TCustomDiagramBlock& keys, char key, const TDiagramFont& font, TextMeasurer& measurer);
double GetKeyCharHeight(const TCustomDiagramBlock& keys, char key, const TDiagramFont& font, TextMeasurer& measurer);

// ---- events ---------------------------------------------------------------------

// Whether the event has a handler name or a sound. A screen (IsScreen)
// reads its published OnUp/SoundUp (0), OnDown/SoundDown (1),
// OnPress/SoundPress (3) and OnTagChange/SoundTagChange (4); a widget its
// events capability: 0 up, 1 down, 2 click, 3 press. True when the handler
// name is not empty, or else when the sound is not "None". Any other event,
// or a widget without the capability, gives false.
bool HasEventAction(TPersistent* object, int event, bool isScreen);

// ---- the selection record of the workspace ----------------------------------------

class TSetObject {
 public:
  TSetObject();
  ~TSetObject();
  TSetObject(const TSetObject&) = delete;
  TSetObject& operator=(const TSetObject&) = delete;

  TCustomDiagramBlock* Control = nullptr;  // not owned
  std::unique_ptr<std::vector<std::string>> Names;
  int32_t Count = 0;
  int32_t Value1 = 0;
  int32_t Value2 = 0;
  double Value3 = 100.0;
};

}  // namespace qb::diagram
