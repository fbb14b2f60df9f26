// The lock, fuse and clock editors of the device forms and the control
// states they keep in the settings file.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "programmer/core/device_form.h"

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
  // The empty test is needed because strtol leaves end at the terminator for empty text too. "12x"
  // is refused, and value then keeps what the caller put in it.
  if (t.empty() || *end != 0) return false;
  value = n != 0;
  return true;
}

}  // namespace

// The editors' controls as the editor table describes them.
void TDeviceForm::CreateEditors() {
  // Controls are appended in table order, so LockLists[i] belongs to ed_.LockLists[i], and the
  // fuse controls pair with their tables likewise. The methods below rely on that shared index; a
  // second call would append duplicates and break the pairing.
  for (std::size_t i = 0; i < ed_.LockLists.size(); ++i) {
    const TLockListSpec& l = ed_.LockLists[i];
    auto box = std::make_unique<TComboBox>(l.Name);
    box->SetItems(l.Items);
    box->SetItemIndex(0);
    box->SetHint(l.Hint);
    box->OnClick = [this, i] { LockListClick(i); };
    // The lock lists share one hint label, so entering a list must show its text even when the
    // selection does not change.
    box->OnEnter = [this, i] { LockListClick(i); };
    LockLists.push_back(std::move(box));
  }
  for (const TFuseBoxSpec& f : ed_.FuseBoxes) {
    auto box = std::make_unique<TCheckBox>(f.Name);
    box->SetCaption(f.Caption);
    box->SetHint(f.Hint);
    box->SetEnabled(f.Enabled);
    FuseBoxes.push_back(std::move(box));
  }
  for (const TFuseListSpec& f : ed_.FuseLists) {
    auto list = std::make_unique<TComboBox>(f.Name);
    list->SetItems(f.Items);
    list->SetItemIndex(0);
    list->SetHint(f.Hint);
    if (f.Name == ed_.CkselList) list->OnClick = [this] { ComboBox_CKSELClick(); };
    FuseLists.push_back(std::move(list));
  }
}

// --- Settings storage ----------------------------------------------------------

void TDeviceForm::RestoreStorage() {
  // Values missing from the file leave their controls as they are, and names without a matching
  // control are skipped. Section and key must be built exactly as in SaveStorage: "X.Checked" is
  // kept under "X_Checked".
  platform::TIniFile& ini = state_.Settings.Ini();
  const std::string section = "Form_" + spec_.Name;
  for (const std::string& stored : ed_.StoredProperties) {
    const std::size_t dot = stored.find('.');
    const std::string component = stored.substr(0, dot), property = stored.substr(dot + 1);
    const std::string key = component + "_" + property;
    if (property == "Items") {
      TComboBox* list = ComboBox(component);
      if (!list || !ini.ValueExists(section, key + "_Count")) continue;
      // Bounds the loop against a damaged count: -5 gives an empty list and 100000 gives 256
      // items.
      const int count = std::clamp(ini.ReadInteger(section, key + "_Count", 0), 0, 256);
      std::vector<std::string> items;
      for (int i = 0; i < count; ++i) items.push_back(ini.ReadString(section, key + "_Item" + std::to_string(i), ""));
      // The selection is taken before the items are replaced and set again afterwards, so an
      // ItemIndex restored earlier in the loop is applied to the new list too.
      const int index = list->ItemIndex();
      list->SetItems(std::move(items));
      list->SetItemIndex(index);
      continue;
    }
    if (!ini.ValueExists(section, key)) continue;
    if (property == "Checked") {
      bool value = false;
      // Text that ReadBoolText refuses leaves the box unchanged instead of clearing it.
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

// Text with blanks at either end is written in quotes, which the reader
// takes off again.
static std::string QuotedIfPadded(const std::string& text) {
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) return '"' + text + '"';
  return text;
}

void TDeviceForm::SaveStorage() {
  platform::TIniFile& ini = state_.Settings.Ini();
  const std::string section = "Form_" + spec_.Name;
  // RestoreStorage does not read this value.
  ini.WriteInteger(section, "FormVersion", 0);
  for (const std::string& stored : ed_.StoredProperties) {
    const std::size_t dot = stored.find('.');
    const std::string component = stored.substr(0, dot), property = stored.substr(dot + 1);
    const std::string key = component + "_" + property;
    if (property == "Checked") {
      if (TCheckBox* box = CheckBox(component)) ini.WriteString(section, key, box->Checked() ? "True" : "False");
    } else if (property == "ItemIndex") {
      if (TComboBox* list = ComboBox(component)) ini.WriteInteger(section, key, list->ItemIndex());
    } else if (property == "Items") {
      if (TComboBox* list = ComboBox(component)) {
        const auto& items = list->Items();
        // The count tells RestoreStorage where to stop, so item keys left over from a longer list
        // are not read back.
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

// --- Lock and fuse editors ---------------------------------------------------------

void TDeviceForm::LockListClick(std::size_t i) {
  if (i >= LockLists.size()) return;
  const int index = LockLists[i]->ItemIndex();
  const auto& texts = ed_.LockLists[i].Texts;
  // An index without a text clears the label, so the hint of an earlier selection does not linger.
  Label_LockHint.SetCaption(index >= 0 && index < static_cast<int>(texts.size())
                                ? texts[static_cast<std::size_t>(index)]
                                : std::string());
}

void TDeviceForm::ComboBox_CKSELClick() {
  TComboBox* sut = ComboBox(ed_.SutList);
  TComboBox* cksel = ComboBox(ed_.CkselList);
  // A device whose table lacks either list or the text function keeps its fixed start-up texts.
  if (!sut || !cksel || !ed_.StartupTexts) return;
  std::array<std::string, 4> texts;
  if (!ed_.StartupTexts(cksel->ItemIndex(), texts)) return;
  // Renaming the items must not change the chosen start-up time, so the index is noted here and
  // set again after the loop.
  const int selected = sut->ItemIndex();
  for (int i = 0; i < 4 && i < static_cast<int>(sut->Items().size()); ++i)
    sut->SetItemText(i, texts[static_cast<std::size_t>(i)]);
  sut->SetItemIndex(selected);
}

std::uint32_t TDeviceForm::LockBitsFromUI() {
  // Starts with every bit at 1, the unprogrammed state, and lets each list replace its own two-bit
  // field.
  std::uint32_t lock = 0xFF;
  for (std::size_t i = 0; i < LockLists.size(); ++i) {
    const TLockListSpec& l = ed_.LockLists[i];
    const int index = LockLists[i]->ItemIndex();
    const std::uint32_t code = index >= 0 && index < static_cast<int>(l.Codes.size())
                                   ? l.Codes[static_cast<std::size_t>(index)]
                                   : 3;  // no selection: the field stays unprogrammed
    // The field is cleared first because OR alone could not turn its ones into zeros. With Low 2
    // and code 0, 0xFF & ~0x0C gives 0xF3, and the method returns 0xFFF3 if no fixed ones are
    // added.
    lock = (lock & ~(3u << l.Low)) | code << l.Low;
  }
  return 0xFF00 | lock | ed_.LockFixedOnes;
}

void TDeviceForm::LockBitsToUI(std::uint32_t lock) {
  for (std::size_t i = 0; i < LockLists.size(); ++i) {
    const TLockListSpec& l = ed_.LockLists[i];
    // Reverses the packing: 0xF3 with Low 2 gives 0x3C & 3 = 0, which is then looked up among the
    // codes, since list order need not follow code order.
    const std::uint8_t bits = (lock >> l.Low) & 3;
    const auto at = std::find(l.Codes.begin(), l.Codes.end(), bits);
    // A code the list does not offer leaves the old selection in place.
    if (at != l.Codes.end()) LockLists[i]->SetItemIndex(static_cast<int>(at - l.Codes.begin()));
    if (i == 0) LockListClick(0);
  }
}

bool TDeviceForm::LockBitsMatch(std::uint32_t lock) {
  // The device value gets the same forced ones as the value from LockBitsFromUI, so its upper byte
  // and the fixed bits cannot cause a mismatch.
  return LockBitsFromUI() == ((lock & 0xFF) | 0xFF00 | ed_.LockFixedOnes);
}

std::uint32_t TDeviceForm::FuseBitsFromUI() {
  std::uint32_t word = ed_.FuseFixedOnes;
  // A programmed fuse is 0, so an unchecked box sets its bit and a checked one leaves it clear.
  for (std::size_t i = 0; i < FuseBoxes.size(); ++i)
    if (!FuseBoxes[i]->Checked()) word |= 1u << ed_.FuseBoxes[i].Bit;
  for (std::size_t i = 0; i < FuseLists.size(); ++i) {
    const TFuseListSpec& f = ed_.FuseLists[i];
    // Width 4 gives mask 15; a reversed list at index 2 then stores 15 - 2 = 13. An index of -1
    // becomes all ones in a plain field and 0 in a reversed one.
    const std::uint32_t mask = (1u << f.Width) - 1;
    const auto index = static_cast<std::uint32_t>(FuseLists[i]->ItemIndex());
    // Every field is masked: a list without a selection cannot spill into
    // its neighbours.
    const std::uint32_t value = (f.Reversed ? mask - index : index) & mask;
    word |= value << f.Low;
  }
  return word;
}

void TDeviceForm::FuseBitsToUI(std::uint32_t fuses) {
  for (std::size_t i = 0; i < FuseLists.size(); ++i) {
    const TFuseListSpec& f = ed_.FuseLists[i];
    const std::uint32_t mask = (1u << f.Width) - 1;
    const std::uint32_t bits = (fuses >> f.Low) & mask;
    // Undoes the reversal with the same subtraction: bits 13 in a four-bit field select index 2
    // again.
    FuseLists[i]->SetItemIndex(static_cast<int>(f.Reversed ? mask - bits : bits));
  }
  for (std::size_t i = 0; i < FuseBoxes.size(); ++i)
    FuseBoxes[i]->SetChecked(((fuses >> ed_.FuseBoxes[i].Bit) & 1) == 0);
  // Runs after the lists are set, because the start-up texts depend on the clock selection just
  // loaded; the start-up selection itself is kept.
  ComboBox_CKSELClick();
}

bool TDeviceForm::FuseBitsMatch(std::uint32_t fuses) {
  // Bits outside FuseUsedMask are dropped on both sides, so a device that reads them differently
  // still matches.
  return (FuseBitsFromUI() & ed_.FuseUsedMask) == (fuses & ed_.FuseUsedMask);
}

}  // namespace qb::programmer
