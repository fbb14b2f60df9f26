// The legacy twins in the class registries (widget_classes.h): what reads
// the screens of older designer versions, and the caption rules by which
// the older FT8xx toggle and button are measured.
#include "designer/diagram/tft_utils.h"
#include "designer/widgets/legacy/dgr_box_old.h"
#include "designer/widgets/legacy/dgr_button_old.h"
#include "designer/widgets/legacy/dgr_check_radio_old.h"
#include "designer/widgets/legacy/dgr_circle_old.h"
#include "designer/widgets/legacy/dgr_clock_old.h"
#include "designer/widgets/legacy/dgr_ft_dial_old.h"
#include "designer/widgets/legacy/dgr_ft_gradient_old.h"
#include "designer/widgets/legacy/dgr_ft_keys_old.h"
#include "designer/widgets/legacy/dgr_ft_progress_bar_old.h"
#include "designer/widgets/legacy/dgr_ft_screen_saver_old.h"
#include "designer/widgets/legacy/dgr_ft_spinner_old.h"
#include "designer/widgets/legacy/dgr_ft_text_old.h"
#include "designer/widgets/legacy/dgr_ft_toggle_old.h"
#include "designer/widgets/legacy/dgr_image_old.h"
#include "designer/widgets/legacy/dgr_label_old.h"
#include "designer/widgets/legacy/dgr_line_old.h"
#include "designer/widgets/legacy/dgr_progress_bar_old.h"
#include "designer/widgets/legacy/dgr_round_buttons_old.h"
#include "designer/widgets/widget_classes.h"

namespace qb::widgets {

// Fills the registry from which older screens get their widgets. Each class named in
// LegacyScreenBlockRows has its line here, 27 in all. RegisterRow looks a row's class up by name
// and silently skips it when it is not found, so a new legacy class needs both a row there and a
// line here, and this function must have run before RegisterLegacyScreenBlocks goes through the
// rows.
void RegisterLegacyWidgetClasses() {
  RegisterWidgetClass<TDgrButtonOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrEveButtonOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrBoxOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrBoxRoundOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrCircleOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrEveClockOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrButtonRoundOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrCircleButtonOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrLabelOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrLineOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrImageOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrCheckBoxOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrRadioButtonOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrProgressBarOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrEveTextOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrEveNumberOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrEveKeysOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrEveToggleOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrEveProgressBarOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrEveSpinnerOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrEveScreenSaverOld>(LegacyWidgetClasses());
  // The hook is tied to its class by the name string alone, so the string has to change together
  // with the class name.
  SetCaptionHook("TDgrEveToggleOld", [](const TCustomDiagramBlock& block, TCaptionTexts& texts) {
    // The cast is not checked at run time: it holds only as long as the hook is called for blocks
    // of the class named above, and a wrong name would make it undefined.
    const auto& t = static_cast<const TDgrEveToggleOld&>(block);
    // A toggle has two captions, so the texts are worked out from the present state and both of
    // them, at each call, rather than stored.
    texts = ToggleCaptionTexts(t.State, t.StateOnCaption, t.StateOffCaption);
  });
  RegisterWidgetClass<TDgrEveDialOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrEveGaugeOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrEveSliderOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrEveScrollBarOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrEveGradientOld>(LegacyWidgetClasses());
  RegisterWidgetClass<TDgrEveSketchOld>(LegacyWidgetClasses());
  SetCaptionHook("TDgrEveButtonOld", [](const TCustomDiagramBlock& block, TCaptionTexts& texts) {
    // The button has a single caption, which serves for measuring the height as well as the width.
    texts.Height = texts.Width = static_cast<const TDgrEveButtonOld&>(block).Caption;
  });
}

}  // namespace qb::widgets
