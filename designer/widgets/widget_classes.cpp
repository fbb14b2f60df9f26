/*
 * Keeps the tables that turn a class name into a new widget, and uses them to rebuild the blocks
 * of an older screen as current widgets. The two registries are shared by the whole program:
 * registration fills them, and the conversion looks names up in the current one.
 * RegisterWidgetClasses therefore has to run before ConvertLegacyBlocks, which reports a block as
 * skipped when its shortened name is not found. A made block is owned by a unique pointer until
 * the target screen takes it over; the scratch screen is only read.
 */
#include "designer/widgets/widget_classes.h"

#include "designer/diagram/capabilities.h"
#include "designer/diagram/tft_utils.h"
#include "designer/widgets/dgr_box.h"
#include "designer/widgets/dgr_button.h"
#include "designer/widgets/dgr_button_round.h"
#include "designer/widgets/dgr_check_radio.h"
#include "designer/widgets/dgr_circle.h"
#include "designer/widgets/dgr_circle_button.h"
#include "designer/widgets/dgr_clock.h"
#include "designer/widgets/dgr_image.h"
#include "designer/widgets/dgr_label.h"
#include "designer/widgets/dgr_line.h"
#include "designer/widgets/dgr_polygon.h"
#include "designer/widgets/dgr_progress_bar.h"
// FT8xx dial family and areas
#include "designer/widgets/dgr_ft_dial.h"
#include "designer/widgets/dgr_ft_gradient.h"
#include "designer/widgets/dgr_ft_slider.h"
// FT8xx text and animated widgets
#include "designer/widgets/dgr_ft_keys.h"
#include "designer/widgets/dgr_ft_progress_bar.h"
#include "designer/widgets/dgr_ft_screen_saver.h"
#include "designer/widgets/dgr_ft_spinner.h"
#include "designer/widgets/dgr_ft_text.h"
#include "designer/widgets/dgr_ft_toggle.h"

namespace qb::widgets {

// The registry is built on the first call, so code that runs during static initialisation can use
// it whatever the order of the source files.
TClassRegistry& CurrentWidgetClasses() {
  static TClassRegistry registry;
  return registry;
}

TClassRegistry& LegacyWidgetClasses() {
  static TClassRegistry registry;
  return registry;
}

namespace {

// Both ends belong to the range: 17 and 22 give true, 16 and 23 give false.
bool IsFT8xxType(uint8_t type) { return type >= 17 && type <= 22; }

}  // namespace

// The work sits in the initialiser of a local static, which C++ runs once even when several
// threads arrive together. If a registration throws, the static stays uninitialised and the next
// call starts again from the first class.
void RegisterWidgetClasses() {
  // Once per program run: the palette registration (screen_blocks.h) later
  // removes and adds current classes, and a second call must not undo it.
  static const bool registered = [] {
    RegisterWidgetClass<TDgrButton>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrEveButton>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrBox>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrBoxRound>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrCircle>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrEveClock>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrLabel>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrLine>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrImage>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrCheckBox>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrRadioButton>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrProgressBar>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrCircleButton>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrButtonRound>(CurrentWidgetClasses());
    // The polygon is known by name (the generators and the tools make it)
    // but never readable from a screen text.
    CurrentWidgetClasses().Register(TDgrPolygon::StaticClassInfo().Name, [] { return std::make_unique<TDgrPolygon>(); });
    // FT8xx text and animated widgets (the keys and the toggle are measured
    // by their own captions).
    RegisterWidgetClass<TDgrEveText>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrEveNumber>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrEveKeys>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrEveToggle>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrEveProgressBar>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrEveSpinner>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrEveScreenSaver>(CurrentWidgetClasses());
    // Both names get the same hook, because the two key classes are instances of one template and
    // differ only in its bool argument.
    for (const char* keys : {"TDgrEveKeys", "TDgrEveKeysOld"})
      SetCaptionHook(keys, [](const TCustomDiagramBlock& block, TCaptionTexts& texts) {
        // The dynamic_cast tells the two instances apart. The other branch casts without a check,
        // so this hook must be installed only for classes derived from one of them.
        texts.Height = texts.Width = dynamic_cast<const TEveKeysCommon<false>*>(&block) != nullptr
                                         ? static_cast<const TEveKeysCommon<false>&>(block).Caption
                                         : static_cast<const TEveKeysCommon<true>&>(block).Caption;
      });
    // The cast is unchecked and relies on the hook being stored under this one class name. Both
    // state captions are handed on, so the measuring does not depend on the caption of the current
    // state alone.
    SetCaptionHook("TDgrEveToggle", [](const TCustomDiagramBlock& block, TCaptionTexts& texts) {
      const auto& t = static_cast<const TDgrEveToggle&>(block);
      texts = ToggleCaptionTexts(t.State, t.StateOnCaption, t.StateOffCaption);
    });
    // FT8xx dial family and areas
    RegisterWidgetClass<TDgrEveDial>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrEveGauge>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrEveSlider>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrEveScrollBar>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrEveGradient>(CurrentWidgetClasses());
    RegisterWidgetClass<TDgrEveSketch>(CurrentWidgetClasses());
    // TDgrAudio is made from its object type only: no screen file names it.
    // The FT8xx buttons are measured by their captions.
    SetCaptionHook("TDgrEveButton", [](const TCustomDiagramBlock& block, TCaptionTexts& texts) {
      // The block arrives as const while GetCaption is called on a non-const button, hence the
      // const_cast. One caption serves for both height and width.
      texts.Height = texts.Width = const_cast<TDgrEveButton&>(static_cast<const TDgrEveButton&>(block)).GetCaption();
    });
    // The legacy twins, through which older screens are read.
    RegisterLegacyWidgetClasses();
    // The value itself means nothing; it only gives the static something to hold.
    return true;
  }();
  (void)registered;
}

std::vector<std::string> ConvertLegacyBlocks(const TatDiagram& scratch, TatDiagram& screen,
                                             uint8_t rememberedControllerType) {
  std::vector<std::string> skipped;
  for (size_t i = 0; i < scratch.ControlCount(); ++i) {
    const TCustomDiagramBlock& legacy = *scratch.Controls(i);
    const std::string& className = legacy.ClassName();
    // "TDgrEveKeysOld" has "Old" at position 11, which leaves "TDgrEveKeys". Without "Old", find
    // returns npos and substr keeps the whole name.
    const std::string current = className.substr(0, className.find("Old"));
    if (!CurrentWidgetClasses().Find(current)) {
      skipped.push_back(className);
      continue;
    }
    std::unique_ptr<TComponent> made = CurrentWidgetClasses().Create(current);
    // The made object stays owned by `made` during the cast, so a class that is no diagram block
    // is freed when the loop goes on.
    auto* block = dynamic_cast<TCustomDiagramBlock*>(made.get());
    if (block == nullptr) {
      skipped.push_back(className);
      continue;
    }
    // Ownership moves from the component pointer to a block pointer. Nothing between the release
    // and the new owner can throw, so the object cannot leak.
    made.release();
    std::unique_ptr<TCustomDiagramBlock> owned(block);
    // Assign comes before AddControl: if it throws, `owned` frees the half-filled block and the
    // screen holds only the blocks converted before it.
    owned->Assign(legacy);
    TCustomDiagramBlock& added = screen.AddControl(std::move(owned));
    // This runs after Assign, so a value taken over from the legacy block cannot undo it.
    if (auto* text = query<IOvTextProperty>(&added); text != nullptr && !IsFT8xxType(rememberedControllerType))
      text->SetSystemFont(false);
  }
  return skipped;
}

}  // namespace qb::widgets
