// The lock, fuse and clock editors of the device forms and the control
// states they keep in the settings file.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "programmer/core/forms/device_form.h"
#include "programmer/core/forms/editor_texts.h"

namespace qb::programmer {

namespace {

// "True"/"Yes"/"Y" and "False"/"No"/"N" in any case, or a number.
bool ReadBoolText(const std::string& text, bool& value) {
  std::string t;
  for (char c : text) t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (t == "TRUE" || t == "YES" || t == "Y") {
    value = true;
    return true;
  }
  if (t == "FALSE" || t == "NO" || t == "N") {
    value = false;
    return true;
  }
  char* end = nullptr;
  const long n = std::strtol(t.c_str(), &end, 10);
  if (t.empty() || *end != 0) return false;
  value = n != 0;
  return true;
}

}  // namespace

// The editors' controls as the editor table describes them.
void TDeviceForm::CreateEditors() {
  for (std::size_t i = 0; i < ed_.LockLists.size(); ++i) {
    const TLockListSpec& l = ed_.LockLists[i];
    auto box = std::make_unique<TComboBox>(l.Name);
    box->SetItems(l.Items);
    box->SetItemIndex(0);
    box->SetHint(l.Hint);
    box->OnClick = [this, i] { LockListClick(i); };
    if (i == 0 || ed_.BootLockEnter) box->OnEnter = [this, i] { LockListClick(i); };
    LockLists.push_back(std::move(box));
  }
  for (const TFuseBoxSpec& f : ed_.FuseBoxes) {
    auto box = std::make_unique<TCheckBox>(f.Name);
    box->SetCaption(f.Caption);
    box->SetHint(f.Hint);
    box->SetEnabled(f.Enabled);
    box->SetChecked(f.Name == "CheckBox_FuseCKDIV8" || !f.Enabled);
    if (f.Name == "CheckBox_FuseCKOPT" &&
        (ed_.ClockExtras == TClockExtras::Crystal85 || ed_.ClockExtras == TClockExtras::Crystal128))
      box->OnClick = [this] { CheckBox_FuseCKOPTClick(); };
    FuseBoxes.push_back(std::move(box));
  }
  for (const TFuseListSpec& f : ed_.FuseLists) {
    auto list = std::make_unique<TComboBox>(f.Name);
    list->SetItems(f.Items);
    list->SetItemIndex(0);
    list->SetHint(f.Hint);
    if (f.Name == ed_.CkselList && ed_.StartupSets) list->OnClick = [this] { ComboBox_CKSELClick(); };
    if (f.Name == "ComboBox_BOD" && ed_.BrownOutStartup) list->OnClick = [this] { ComboBox_BODClick(); };
    FuseLists.push_back(std::move(list));
  }
}

// --- Settings storage ----------------------------------------------------------

void TDeviceForm::RestoreStorage() {
  platform::TIniFile& ini = state_.Settings.Ini();
  const std::string section = "Form_" + spec_.Name;
  environmentPositions_.clear();
  for (const std::string& stored : ed_.StoredProperties) {
    const std::size_t dot = stored.find('.');
    const std::string component = stored.substr(0, dot), property = stored.substr(dot + 1);
    const std::string key = component + "_" + property;
    if (property == "Items") {
      TComboBox* list = ComboBox(component);
      if (!list || !ini.ValueExists(section, key + "_Count")) continue;
      // The handlers rely on the list's own number of items: a stored list
      // of another length is ignored and the form's texts stay.
      const int count = ini.ReadInteger(section, key + "_Count", -1);
      if (count != static_cast<int>(list->Items().size())) continue;
      std::vector<std::string> items;
      for (int i = 0; i < count; ++i) items.push_back(ini.ReadString(section, key + "_Item" + std::to_string(i), ""));
      const int index = list->ItemIndex();
      list->SetItems(std::move(items));
      list->SetItemIndex(index);
      continue;
    }
    if (property == "ItemIndex" && ConvertedList(component)) {
      TComboBox* list = ComboBox(component);
      if (!list) continue;
      if (ini.ValueExists(section, key)) {
        list->SetItemIndex(ini.ReadInteger(section, key, list->ItemIndex()));
        environmentPositions_.push_back(component);
      } else if (const std::string own = component + "_FormIndex"; ini.ValueExists(section, own)) {
        list->SetItemIndex(ini.ReadInteger(section, own, list->ItemIndex()));
      }
      continue;
    }
    if (!ini.ValueExists(section, key)) continue;
    if (property == "Checked") {
      bool value = false;
      if (TCheckBox* box = CheckBox(component); box && ReadBoolText(ini.ReadString(section, key, ""), value))
        box->SetChecked(value);
    } else if (property == "ItemIndex") {
      if (TComboBox* list = ComboBox(component)) list->SetItemIndex(ini.ReadInteger(section, key, list->ItemIndex()));
    } else if (property == "Caption") {
      if (auto* label = dynamic_cast<TLabel*>(FindControl(component)))
        label->SetCaption(ini.ReadString(section, key, ""));
    }
  }
}

bool TDeviceForm::RestoredItemIndex(const std::string& list) const {
  return std::find(environmentPositions_.begin(), environmentPositions_.end(), list) != environmentPositions_.end();
}

bool TDeviceForm::ConvertedList(const std::string& list) const {
  const auto& steps = spec_.PositionSteps;
  if (list == "ComboBox_CKSEL")
    return std::any_of(steps.begin(), steps.end(), [](const TPositionStep& s) {
      return s.What == TPositionStep::CkselAbove || s.What == TPositionStep::CkselEquals;
    });
  if (list == "ComboBox_BOOTSZ")
    return std::any_of(steps.begin(), steps.end(),
                       [](const TPositionStep& s) { return s.What == TPositionStep::BootszReversed; });
  return false;
}

// Text with blanks at either end is written in quotes, which the reader
// takes off again.
static std::string QuotedIfPadded(const std::string& text) {
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) return '"' + text + '"';
  return text;
}

void TDeviceForm::SaveStorage() {
  platform::TIniFile& ini = state_.Settings.Ini();
  const std::string section = "Form_" + spec_.Name;
  ini.WriteInteger(section, "FormVersion", 0);
  for (const std::string& stored : ed_.StoredProperties) {
    const std::size_t dot = stored.find('.');
    const std::string component = stored.substr(0, dot), property = stored.substr(dot + 1);
    const std::string key = component + "_" + property;
    if (property == "Checked") {
      if (TCheckBox* box = CheckBox(component)) ini.WriteString(section, key, box->Checked() ? "True" : "False");
    } else if (property == "ItemIndex" && ConvertedList(component)) {
      // The form's own order, under its own key: the next restore does not
      // take it for a position of the environment.
      if (TComboBox* list = ComboBox(component)) {
        ini.WriteInteger(section, component + "_FormIndex", list->ItemIndex());
        ini.DeleteKey(section, key);
      }
    } else if (property == "ItemIndex") {
      if (TComboBox* list = ComboBox(component)) ini.WriteInteger(section, key, list->ItemIndex());
    } else if (property == "Items") {
      if (TComboBox* list = ComboBox(component)) {
        const auto& items = list->Items();
        ini.WriteInteger(section, key + "_Count", static_cast<std::int32_t>(items.size()));
        for (std::size_t i = 0; i < items.size(); ++i)
          ini.WriteString(section, key + "_Item" + std::to_string(i), QuotedIfPadded(items[i]));
      }
    } else if (property == "Caption") {
      if (auto* label = dynamic_cast<TLabel*>(FindControl(component)))
        ini.WriteString(section, key, QuotedIfPadded(label->Caption()));
    }
  }
  state_.Settings.Save();
  saved_ = true;
}

// --- Lock editor ------------------------------------------------------------------

void TDeviceForm::LockListClick(std::size_t i) {
  if (i >= LockLists.size()) return;
  const int index = LockLists[i]->ItemIndex();
  const auto& texts = ed_.LockLists[i].Texts;
  Label_LockHint.SetCaption(index >= 0 && index < static_cast<int>(texts.size())
                                ? texts[static_cast<std::size_t>(index)]
                                : std::string());
}

// A list without a selection counts as the field's value 00.
std::uint32_t TDeviceForm::LockBitsFromUI() {
  std::uint32_t lock = ed_.LockFixedOnes();
  for (std::size_t i = 0; i < LockLists.size(); ++i) {
    const TLockListSpec& l = ed_.LockLists[i];
    const int index = LockLists[i]->ItemIndex();
    if (index >= 0 && index < static_cast<int>(l.Codes.size()))
      lock |= static_cast<std::uint32_t>(l.Codes[static_cast<std::size_t>(index)]) << l.Low;
  }
  return 0xFF00 | lock;
}

// A field value that no item stands for leaves its list as it is; the hint
// shows the LB text of whatever LB now selects.
void TDeviceForm::LockBitsToUI(std::uint32_t lock) {
  for (std::size_t i = 0; i < LockLists.size(); ++i) {
    const TLockListSpec& l = ed_.LockLists[i];
    const std::uint8_t bits = (lock >> l.Low) & 3;
    const auto at = std::find(l.Codes.begin(), l.Codes.end(), bits);
    if (at != l.Codes.end()) LockLists[i]->SetItemIndex(static_cast<int>(at - l.Codes.begin()));
    if (i == 0) LockListClick(0);
  }
}

bool TDeviceForm::LockBitsMatch(std::uint32_t lock) {
  if (ed_.LockMatchMasked) return ((lock ^ LockBitsFromUI()) & ed_.LockMatchMask) == 0;
  return (lock | 0xFF00 | ed_.LockFixedOnes()) == LockBitsFromUI();
}

// --- Fuse editor ---------------------------------------------------------------------

std::uint32_t TDeviceForm::FuseBytesMask() const {
  return spec_.FuseBytes >= 3 ? 0xFFFFFFu : spec_.FuseBytes == 2 ? 0xFFFFu : 0xFFu;
}

// The word the controls stand for. A box writes its bit (a box the user
// cannot change, its bit of the device's default word); a list writes its
// field, as loaded while it keeps the selection it was loaded with. Where
// avr-libc describes the fuse bytes, a fuse without a control keeps the bit
// it was loaded with and a bit that is no fuse is written as 1; elsewhere
// the editor table's fixed ones stand for both.
std::uint32_t TDeviceForm::FuseBitsFromUI() {
  std::uint32_t covered = 0;
  for (std::size_t i = 0; i < FuseBoxes.size(); ++i)
    if (!ed_.FuseBoxes[i].Unwired && !ed_.FuseBoxes[i].DecodeOnly) covered |= 1u << ed_.FuseBoxes[i].Bit;
  for (const TFuseListSpec& l : ed_.FuseLists) covered |= ((1u << l.Width) - 1) << l.Low;
  std::uint32_t word = ed_.FuseFixedOnes;
  if (knownFuses_ != 0) {
    const std::uint32_t bytes = FuseBytesMask(), free = bytes & ~covered;
    word = (ed_.FuseFixedOnes & ~bytes) | (free & ~knownFuses_) | (free & knownFuses_ & loadedFuses_);
  }
  for (std::size_t i = 0; i < FuseBoxes.size(); ++i) {
    const TFuseBoxSpec& b = ed_.FuseBoxes[i];
    if (b.Unwired || b.DecodeOnly) continue;
    const bool unprogrammed = b.Enabled ? !FuseBoxes[i]->Checked() : ((spec_.DefaultFuse >> b.Bit) & 1) != 0;
    if (unprogrammed) word |= 1u << b.Bit;
  }
  // Every field is masked to its width: a list without a selection cannot
  // spill into its neighbours.
  for (std::size_t i = 0; i < FuseLists.size(); ++i) {
    const TFuseListSpec& l = ed_.FuseLists[i];
    const int index = FuseLists[i]->ItemIndex();
    const bool untouched = i < loadedIndex_.size() && index == loadedIndex_[i];
    word |= (untouched ? loadedCode_[i] : EncodeFuseField(l, index)) << l.Low;
  }
  return word & 0xFFFFFF;
}

std::string TDeviceForm::FuseBitName(int bit) const {
  static const char* const kBytes[3] = {"low", "high", "extended"};
  const int byte = bit / 8;
  const std::string where = spec_.FuseBytes == 1 ? "bit " + std::to_string(bit)
                                                 : std::string(kBytes[byte % 3]) + " byte, bit " + std::to_string(bit % 8);
  std::string name;
  if (namedFuses_ & (1u << bit)) {
    name = info_->FuseBitNames[static_cast<std::size_t>(byte)][static_cast<std::size_t>(bit % 8)];
  } else {
    for (std::size_t i = 0; i < FuseBoxes.size() && name.empty(); ++i)
      if (ed_.FuseBoxes[i].Bit == bit) name = ed_.FuseBoxes[i].Name.substr(ed_.FuseBoxes[i].Name.find("Fuse") + 4);
    for (const TFuseListSpec& l : ed_.FuseLists)
      if (name.empty() && bit >= l.Low && bit < l.Low + l.Width)
        name = l.Name.substr(std::string("ComboBox_").size());
  }
  return name.empty() ? where : name + " (" + where + ")";
}

std::uint32_t TDeviceForm::FuseBitsNamed(std::string_view fuse) const {
  std::uint32_t mask = 0;
  // Where avr-libc's names describe the form's word, they tell.
  for (int bit = 0; bit < 24; ++bit)
    if ((namedFuses_ & (1u << bit)) && info_->FuseBitNames[static_cast<std::size_t>(bit / 8)][static_cast<std::size_t>(bit % 8)] &&
        fuse == info_->FuseBitNames[static_cast<std::size_t>(bit / 8)][static_cast<std::size_t>(bit % 8)])
      mask |= 1u << bit;
  // Elsewhere the form's own box of that fuse does (the SPI box is SPIEN's).
  if (mask == 0)
    for (const TFuseBoxSpec& b : ed_.FuseBoxes) {
      const std::string name = b.Name.substr(b.Name.find("Fuse") + 4);
      if (name == fuse || (fuse == "SPIEN" && name == "SPI")) mask |= 1u << b.Bit;
    }
  return mask & FuseBytesMask();
}

std::string TDeviceForm::FuseBitNames(std::uint32_t mask) const {
  std::string names;
  for (int bit = 23; bit >= 0; --bit)
    if (mask & (1u << bit)) names += (names.empty() ? "" : ", ") + FuseBitName(bit);
  return names;
}

bool TDeviceForm::FuseBitsToUIExactly(std::uint32_t fuses, std::string& problem) {
  FuseBitsToUI(fuses);
  const std::uint32_t bytes = FuseBytesMask();
  const std::uint32_t built = FuseBitsFromUI();
  // Bits that are no fuse of the device are written as 1 (or, by an older
  // device's own instruction, not at all) whatever is given.
  const std::uint32_t compared = spec_.Legacy && spec_.Legacy->ComparedBits ? spec_.Legacy->ComparedBits
                                 : namedFuses_ != 0                          ? namedFuses_
                                                                             : bytes;
  std::uint32_t wrong = (built ^ fuses) & bytes & compared;
  // A list left without a selection cannot be written at all.
  for (std::size_t i = 0; i < FuseLists.size(); ++i)
    if (FuseLists[i]->ItemIndex() < 0) wrong |= ((1u << ed_.FuseLists[i].Width) - 1) << ed_.FuseLists[i].Low & bytes;
  problem.clear();
  if (wrong == 0) return true;
  const std::string names = FuseBitNames(wrong);
  // Two digits per fuse byte, the highest first.
  auto hex = [&](std::uint32_t word) {
    std::string text = "0x";
    for (int byte = std::clamp(spec_.FuseBytes, 1, 3) - 1; byte >= 0; --byte) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>((word >> (8 * byte)) & 0xFF));
      text += digits;
    }
    return text;
  };
  problem = "Can not program FUSE bits " + hex(fuses & bytes) + " on " + spec_.Name +
            ".\r\nThe device form cannot set as given: " + names + ".\r\nIt would program " + hex(built & bytes) + ".";
  return false;
}

void TDeviceForm::FuseBitsToUI(std::uint32_t fuses) {
  for (std::size_t i = 0; i < FuseBoxes.size(); ++i)
    if (!ed_.FuseBoxes[i].Unwired) FuseBoxes[i]->SetChecked(((fuses >> ed_.FuseBoxes[i].Bit) & 1) == 0);
  if (ed_.ClockExtras == TClockExtras::Crystal85 || ed_.ClockExtras == TClockExtras::Crystal128)
    CheckBox_FuseCKOPTClick();
  // The start-up position first, the clock source last: its handler keeps
  // the start-up position as loaded.
  TComboBox* cksel = nullptr;
  const TFuseListSpec* ckselSpec = nullptr;
  for (std::size_t i = 0; i < FuseLists.size(); ++i) {
    const TFuseListSpec& f = ed_.FuseLists[i];
    if (f.Name == ed_.CkselList) {
      cksel = FuseLists[i].get();
      ckselSpec = &f;
      continue;
    }
    FuseLists[i]->SetItemIndex(DecodeFuseField(f, fuses >> f.Low));
  }
  if (cksel) cksel->SetItemIndex(DecodeFuseField(*ckselSpec, fuses));
  if (ed_.StartupSets) ComboBox_CKSELClick();
  if (ed_.BrownOutStartup) ComboBox_BODClick();
  // What the controls now stand for: the word, and each list's selection
  // with its field as loaded.
  loadedFuses_ = fuses;
  loadedIndex_.clear();
  loadedCode_.clear();
  for (std::size_t i = 0; i < FuseLists.size(); ++i) {
    const TFuseListSpec& f = ed_.FuseLists[i];
    loadedIndex_.push_back(FuseLists[i]->ItemIndex());
    loadedCode_.push_back((fuses >> f.Low) & ((1u << f.Width) - 1));
  }
}

bool TDeviceForm::FuseBitsMatch(std::uint32_t fuses) {
  const std::uint32_t ui = FuseBitsFromUI();
  switch (ed_.FuseMatch) {
    case TFuseMatch::Mask:
      return (ui & ed_.FuseMatchMask) == (fuses & ed_.FuseMatchMask);
    case TFuseMatch::Whole:
      return ui == fuses;
    case TFuseMatch::Low12:
      return ui == ((fuses | 0xFFFF00) & 0xFFFFFF);
    case TFuseMatch::Low15:
      return ui == (fuses | 0xFFFF0C);
    case TFuseMatch::Forced:
      return ui == ((fuses | ed_.FuseForceOnes) & ed_.FuseForceAnd);
  }
  return false;
}

// --- Clock source and start-up editor ------------------------------------------------------

namespace {

// The CKOPT hint for a clock source; false where the source turns the box off.
bool CkoptHint(TClockExtras extras, int c, std::string& hint) {
  if (extras == TClockExtras::Crystal128) {
    if (c >= 1 && c <= 4) return false;
    if (c == 0) hint = "Enable internal 36 pF capacitor between XTAL1 and GND";
    else if (c >= 5 && c <= 8) hint = "Enable internal 36pF capacitors between XTAL1 and GND";
    else if (c == 9) hint = "Enable internal capacitors on XTAL1 and XTAL2";
    else if (c >= 10 && c <= 15) hint = "Oscillator Amplitude\r\ncheck for High amplitude";
    return true;
  }
  if (c == 0) hint = "Enable internal 36 pF capacitor between XTAL1 and GND";
  else if (c >= 1 && c <= 4) return false;
  else if (c >= 5 && c <= 8)
    hint = extras == TClockExtras::Crystal85 ? "Enable internal capacitors on XTAL1 and GND"
                                             : "Enable internal 36 pF capacitor between XTAL1 and GND";
  else if (c == 9)
    hint = extras == TClockExtras::Crystal85 ? "Enable internal capacitors on XTAL1 and XTAL2"
                                             : "Enable internal 36 pF capacitors between XTAL1(2) and GND";
  else if (c >= 10 && c <= 15) {
    if (extras != TClockExtras::Crystal85) return false;
    hint = "Oscillator Amplitude\r\ncheck for High amplitude";
  }
  return true;
}

}  // namespace

void TDeviceForm::ComboBox_CKSELClick() {
  TComboBox* cksel = ComboBox(ed_.CkselList);
  if (!cksel || !ed_.StartupSets) return;
  TComboBox* sut = ComboBox(ed_.SutList);
  const int remembered = sut ? sut->ItemIndex() : -1;
  TCheckBox* ckopt = ed_.ClockExtras != TClockExtras::None ? CheckBox("CheckBox_FuseCKOPT") : nullptr;
  if (ckopt) {
    ckopt->SetEnabled(true);
    ckopt->SetHint("");
  }
  const int c = cksel->ItemIndex();
  if (c >= 0 && c < 16 && sut) {
    const auto& texts = StartupSet((*ed_.StartupSets)[static_cast<std::size_t>(c)]);
    // Texts are replaced in place: the list keeps its number of items.
    for (std::size_t i = 0; i < texts.size() && i < sut->Items().size(); ++i)
      if (texts[i]) sut->SetItemText(static_cast<int>(i), texts[i]);
  }
  if (ckopt) {
    std::string hint;
    if (CkoptHint(ed_.ClockExtras, c, hint)) {
      ckopt->SetHint(hint);
    } else {
      ckopt->SetEnabled(false);
      ckopt->SetChecked(false);
    }
  }
  if (ed_.ClockExtras == TClockExtras::Pll26) {
    if (TCheckBox* pll = CheckBox("CheckBox_FusePLLCK")) {
      pll->SetEnabled(c == 1);
      if (c != 1) pll->SetChecked(false);
    }
  }
  if (sut) sut->SetItemIndex(remembered);
}

void TDeviceForm::CheckBox_FuseCKOPTClick() {
  TComboBox* cksel = ComboBox(ed_.CkselList);
  TCheckBox* ckopt = CheckBox("CheckBox_FuseCKOPT");
  if (!cksel || !ckopt) return;
  const int remembered = cksel->ItemIndex();
  if (ckopt->Checked()) {
    for (int i = 10; i < 16; ++i)
      cksel->SetItemText(i, i % 2 == 0 ? "Ext. XTAL >1.0MHz, Fast startup" : "Ext. XTAL >1.0MHz, Slow startup");
  } else {
    static const char* const texts[] = {"Ext. XTAL 0.4-0.9MHz, Fast startup", "Ext. XTAL 0.4-0.9MHz, Slow startup",
                                        "Ext. XTAL 0.9-3.0MHz, Fast startup", "Ext. XTAL 0.9-3.0MHz, Slow startup",
                                        "Ext. XTAL 3.0-8.0MHz, Fast startup", "Ext. XTAL 3.0-8.0MHz, Slow startup"};
    for (int i = 10; i < 16; ++i) cksel->SetItemText(i, texts[i - 10]);
  }
  // Set back by program: the start-up refresh does not run.
  cksel->SetItemIndex(remembered);
}

void TDeviceForm::ComboBox_BODClick() {
  TComboBox* cksel = ComboBox(ed_.CkselList);
  TComboBox* bod = ComboBox("ComboBox_BOD");
  if (!cksel || !bod) return;
  const int remembered = cksel->ItemIndex();
  const int level = bod->ItemIndex();
  if (level >= 0 && level <= 2) {
    cksel->SetItemText(0, "Startup: 18 CK + 64ms");
    cksel->SetItemText(1, "Startup: 18 CK + 64ms");
    cksel->SetItemText(2, "Startup: 18 CK + 4ms");
    cksel->SetItemText(3, level == 0 ? "Startup: 18 CK + 8us" : "Startup: 18 CK + 32us");
  }
  cksel->SetItemIndex(remembered);
}

}  // namespace qb::programmer
