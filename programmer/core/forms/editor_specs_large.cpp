// The editors of the large ATmega group. Three control sets: I is the
// ATmega644 form's (RSTDISBL at extended bit 0, four brown-out levels on
// bits 18:17), II the ATmega2561 form's (no RSTDISBL, eight levels on bits
// 18:16, boot blocks from 4096 words, the full clock-source list), III that
// of ATmega165P (no RSTDISBL, eight levels on bits 19:17 with bit 16 always
// 1, boot blocks from 1024 words, verified under the mask 0x0EFFFF). Beside
// the set a form differs in its start-up texts (A, B, C), its boot lock
// hints and, on ATmega645, two clock-source texts.
#include <algorithm>
#include <stdexcept>

#include "programmer/core/forms/editor_texts.h"
#include "programmer/core/forms/forms_large.h"

namespace qb::programmer {

namespace {

struct TLargeEditor {
  const char* Device;
  int Set;          // control set 1, 2 or 3
  char Startup;     // start-up texts 'A', 'B' or 'C'
  const char* Blb0; // boot lock hints of the application section
  const char* Blb1; // and of the boot loader section
};

constexpr TLargeEditor kEditors[] = {
    {"ATmega1284P", 1, 'A', "BLB0-2", "BLB1-2"}, {"ATmega1284", 1, 'A', "BLB0-2", "BLB1-2"},
    {"ATmega1281", 2, 'B', "BLB0-3", "BLB1-2"},  {"ATmega1280", 2, 'B', "BLB0-3", "BLB1-2"},
    {"ATmega640", 2, 'B', "BLB0-3", "BLB1-2"},   {"ATmega3250P", 1, 'C', "BLB0-1", "BLB1-1"},
    {"ATmega325P", 1, 'C', "BLB0-1", "BLB1-1"},  {"ATmega6450", 1, 'C', "BLB0-1", "BLB1-1"},
    {"ATmega645", 1, 'C', "BLB0-1", "BLB1-1"},   {"ATmega3250", 1, 'C', "BLB0-1", "BLB1-1"},
    {"ATmega325", 1, 'C', "BLB0-1", "BLB1-1"},   {"ATmega165P", 3, 'C', "BLB0-1", "BLB1-1"},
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

// Set III from set I: RSTDISBL leaves, the brown-out level moves up to bits
// 19:17 and gains four reserved codes, and the boot blocks are halved twice.
void ToSetIII(TEditorSpec& s) {
  const std::string rstdisbl = "CheckBox_FuseRSTDISBL";
  std::erase_if(s.FuseBoxes, [&](const TFuseBoxSpec& b) { return b.Name == rstdisbl; });
  std::erase(s.StoredProperties, rstdisbl + ".Checked");
  TFuseListSpec& bod = List(s, "ComboBox_BOD");
  bod.Items = LargeAtmegaBod165P();
  bod.Low = 17;
  bod.Width = 3;
  bod.Coding = TFuseCoding::Rev;
  List(s, "ComboBox_BOOTSZ").Items = *FuseListItems("BOOTSZ", "ATmega8535");
  s.FuseFixedOnes = 0xF10000;
  s.FuseMatchMask = 0x0EFFFF;
}

}  // namespace

void AppendLargeAtmegaEditors(std::vector<TEditorSpec>& table) {
  const TEditorSpec setI = Base(table, "ATmega644"), setII = Base(table, "ATmega2561");
  for (const TLargeEditor& e : kEditors) {
    TEditorSpec s = e.Set == 2 ? setII : setI;
    s.Device = e.Device;
    if (e.Set == 3) ToSetIII(s);
    s.LockLists.at(1).Texts = LockHintTexts(e.Blb0);
    s.LockLists.at(2).Texts = LockHintTexts(e.Blb1);
    s.StartupSets = e.Startup == 'A'   ? StartupSetMap("ATmega644")
                    : e.Startup == 'B' ? StartupSetMap("ATmega2561")
                                       : &LargeAtmegaStartupC();
    if (s.Device == "ATmega645") List(s, "ComboBox_CKSEL").Items = LargeAtmegaClock645();
    table.push_back(std::move(s));
  }
}

}  // namespace qb::programmer
