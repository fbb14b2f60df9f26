// The editors of the large ATmega group. Three control sets: I (the
// ATmega325 family) has RSTDISBL at extended bit 0 and four brown-out levels
// on bits 18:17; II the ATmega2561 form's (no RSTDISBL, eight levels on bits
// 18:16, boot blocks from 4096 words, the full clock-source list), III that
// of ATmega165P (no RSTDISBL, eight levels on bits 19:17 with bit 16 always
// 1, boot blocks from 1024 words, verified under the mask 0x0EFFFF).
// ATmega1284P and ATmega1284 take the ATmega644 form as their hardware has
// it (no RSTDISBL, eight levels on bits 18:16, boot blocks from 2048 words).
// Beside the set a form differs in its boot lock hints; its list items and
// start-up texts come from the text tables by device.
#include <algorithm>
#include <stdexcept>

#include "programmer/core/forms/editor_texts.h"
#include "programmer/core/forms/forms_large.h"

namespace qb::programmer {

namespace {

struct TLargeEditor {
  const char* Device;
  int Set;          // control set 1, 2 or 3; 0: the ATmega644 form's
  const char* Blb0; // boot lock hints of the application section
  const char* Blb1; // and of the boot loader section
};

constexpr TLargeEditor kEditors[] = {
    {"ATmega1284P", 0, "BLB0-2", "BLB1-2"}, {"ATmega1284", 0, "BLB0-2", "BLB1-2"},
    {"ATmega1281", 2, "BLB0-3", "BLB1-2"},  {"ATmega1280", 2, "BLB0-3", "BLB1-2"},
    {"ATmega640", 2, "BLB0-3", "BLB1-2"},   {"ATmega3250P", 1, "BLB0-1", "BLB1-1"},
    {"ATmega325P", 1, "BLB0-1", "BLB1-1"},  {"ATmega6450", 1, "BLB0-1", "BLB1-1"},
    {"ATmega645", 1, "BLB0-1", "BLB1-1"},   {"ATmega3250", 1, "BLB0-1", "BLB1-1"},
    {"ATmega325", 1, "BLB0-1", "BLB1-1"},   {"ATmega165P", 3, "BLB0-1", "BLB1-1"},
};

TEditorSpec Base(const std::vector<TEditorSpec>& table, std::string_view device) {
  for (const TEditorSpec& s : table)
    if (s.Device == device) return s;
  throw std::logic_error("the large ATmega editors need the " + std::string(device) + " editor row");
}

TFuseListSpec& List(TEditorSpec& s, std::string_view name) {
  for (TFuseListSpec& l : s.FuseLists)
    if (l.Name == name) return l;
  throw std::logic_error("no " + std::string(name) + " in the " + s.Device + " editor row");
}

// Set I from the ATmega644 form: RSTDISBL at extended bit 0 (stored before
// WDTON), the brown-out level above it in bits 18:17.
void ToSetI(TEditorSpec& s) {
  s.FuseBoxes.insert(s.FuseBoxes.begin(), StandardFuseBox(s.Device, "RSTDISBL", 16));
  const auto wdton = std::find(s.StoredProperties.begin(), s.StoredProperties.end(), "CheckBox_FuseWDTON.Checked");
  s.StoredProperties.insert(wdton, "CheckBox_FuseRSTDISBL.Checked");
  TFuseListSpec& bod = List(s, "ComboBox_BOD");
  bod.Low = 17;
  bod.Width = 2;
  bod.Coding = TFuseCoding::Rev;
}

// Set III from the ATmega644 form: the brown-out level moves up to bits
// 19:17 (and the boot blocks are halved twice: the device's texts).
void ToSetIII(TEditorSpec& s) {
  TFuseListSpec& bod = List(s, "ComboBox_BOD");
  bod.Low = 17;
  bod.Width = 3;
  bod.Coding = TFuseCoding::Rev;
  s.FuseFixedOnes = 0xF10000;
  s.FuseMatchMask = 0x0EFFFF;
}

}  // namespace

void AppendLargeAtmegaEditors(std::vector<TEditorSpec>& table) {
  const TEditorSpec m644 = Base(table, "ATmega644"), setII = Base(table, "ATmega2561");
  for (const TLargeEditor& e : kEditors) {
    TEditorSpec s = e.Set == 2 ? setII : m644;
    s.Device = e.Device;
    if (e.Set == 1) ToSetI(s);
    if (e.Set == 3) ToSetIII(s);
    s.LockLists.at(1).Texts = LockHintTexts(e.Blb0);
    s.LockLists.at(2).Texts = LockHintTexts(e.Blb1);
    // The device's own texts in place of the base form's.
    for (TFuseListSpec& l : s.FuseLists)
      if (const auto* items = FuseListItems(l.Name.substr(std::string("ComboBox_").size()), s.Device)) l.Items = *items;
    s.StartupSets = StartupSetMap(s.Device);
    table.push_back(std::move(s));
  }
}

}  // namespace qb::programmer
