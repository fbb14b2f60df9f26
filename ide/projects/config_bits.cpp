/*
 * Turns the fuse section of an XML device definition into a model of bytes and fields, ties check
 * boxes and lists to it, and computes the byte values from what is chosen. Loading runs through
 * ParseFuseByte and LocateFieldBits into Bytes, then FillControls. Choices pass through
 * SelectItem, SetChecked or ApplyDefaults to ComputeConfigWords, which starts each byte at 255 and
 * clears bits. Bytes owns the descriptions; FListDescs points into them and is emptied before a
 * reload. Captions and item texts double as lookup keys, so altering one breaks its link to the
 * field.
 */
#include "ide/projects/config_bits.h"

#include <algorithm>
#include <pugixml.hpp>
#include <stdexcept>

#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide {

using platform::AnsiSameText;
using platform::AnsiUpperCase;
using platform::Trim;

namespace {

// A fuse byte that cannot be read; the byte is left out of the model.
struct EFuseFormat : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Indexed by TFuseListId. The start-up entry is empty because that list goes by two names; an
// empty prefix would match every field, so FillControls and ListDesc treat flSTARTUP apart.
const char* const kListPrefixes[flCount] = {"BODLEVEL", "BOOTSZ", "", "CKSEL",
                                            "WDWPER",   "WDPER",  "BODACT", "BODPD"};

// The bit position of a field: mask 0x30 gives 4. The builtin is undefined for 0, so callers need
// a non-zero mask; BitsToValue tests for it and ParseFuseByte admits 1 to 255.
int TrailingZeros(int32_t mask) { return __builtin_ctz(static_cast<uint32_t>(mask)); }

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr cuts at the end of the text, so a text shorter than the prefix just compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// A missing node or child gives an empty string, since pugixml's null nodes can be read like real
// ones.
std::string Child(const pugi::xml_node& node, const std::string& name) {
  return node.child(name.c_str()).text().as_string();
}

int32_t DecimalOf(const std::string& text, const char* what) {
  std::string t = Trim(text);
  // Nine characters at most keep the number within int32_t, so stoi cannot overflow.
  if (t.empty() || t.size() > 9 || !std::all_of(t.begin(), t.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '-';
      }))
    throw EFuseFormat(std::string(what) + " is not a number: \"" + t + "\"");
  return std::stoi(t);
}

// Most significant bit first with a blank between the nibbles: 0xD9 gives "1101 1001".
std::string Binary8(int32_t v) {
  std::string s;
  for (int bit = 7; bit >= 0; --bit) {
    s += (v >> bit) & 1 ? '1' : '0';
    if (bit == 4) s += ' ';
  }
  return s;
}

}  // namespace

TConfigBits::TConfigBits() {
  // Placeholder captions; FillControls replaces them with fuse names, by which the boxes are then
  // looked up.
  for (int32_t i = 0; i < kCheckBoxCount; ++i) CheckBoxes[size_t(i)].Caption = "CheckBox" + std::to_string(i);
  RadioGroupBootLoader.Items = {"Application (Boot Flash Section is reserved)",
                                "Application (Boot Flash Section can be used)", "Bootloader"};
  XMEGARadioGroupBootLoader.Items = {"Application", "Bootloader"};
}

TConfigBits::~TConfigBits() = default;

// Collects the message in Messages and lets the caller carry on, so one load can report several
// bad bytes.
void TConfigBits::Report(std::string instruction, std::string content, std::string details,
                         std::string reason) {
  Messages.push_back({std::move(instruction), std::move(content), std::move(details), std::move(reason)});
}

// Reads binary digits from the right and shifts them to the mask's lowest bit: "101" with mask
// 0x0E is 5, shifted by 1 to 0x0A. Characters other than "1" count as 0, and digits beyond the
// 31st from the right are ignored, which keeps the sign bit clear.
int32_t TConfigBits::BitsToValue(std::string_view digits, int32_t mask) {
  int32_t value = 0;
  for (size_t i = 0; i < digits.size() && i < 31; ++i)
    if (digits[digits.size() - 1 - i] == '1') value |= int32_t(1) << i;
  return mask == 0 ? value : int32_t(uint32_t(value) << TrailingZeros(mask));
}

// Exact, case-sensitive match; the first description in byte order wins. The pointer belongs to
// Bytes and dies with the next load.
TFuseDesc* TConfigBits::FindFuseDesc(std::string_view name) const {
  for (const auto& byte : Bytes)
    for (const auto& desc : byte->Descriptions)
      if (desc->FirstName == name) return desc.get();
  return nullptr;
}

// ---------------------------------------------------------------------------
// Reading the FUSE element

void TConfigBits::LocateFieldBits(TFuseDesc& desc, const pugi::xml_node& element,
                                  const std::string& secondName, const std::string& firstName) {
  // Slot 0 is the first field and slot 1 the second, although the parameters come the other way
  // round; both are strings, so the compiler would not catch a swap.
  const std::string* names[2] = {&firstName, &secondName};
  int top[2] = {-1, -1}, bottom[2] = {-1, -1};
  bool open[2] = {false, false};
  // FUSEk is bit 7-k: the visit runs from the least significant bit upwards.
  for (int k = 7; k >= 0; --k) {
    pugi::xml_node bit = element.child(("FUSE" + std::to_string(k)).c_str());
    std::string name = bit ? std::string(bit.child("NAME").text().as_string()) : "";
    for (int n = 0; n < 2; ++n) {
      // A substring match, so the field CKSEL finds bits named CKSEL0 to CKSEL3. An empty second
      // name matches nothing.
      bool match = bit && !names[n]->empty() && name.find(*names[n]) != std::string::npos;
      if (match && !open[n]) {
        open[n] = true;
        // "Top" is the highest FUSE index of the run and thus its least significant bit; "bottom"
        // is the index just past the run. A field on FUSE7 to FUSE4 gets 7 and 3, width 4. A run
        // that reaches FUSE0 is never closed and keeps -1, which gives the right width as well.
        top[n] = k;
        bottom[n] = -1;
      } else if (!match && open[n]) {
        open[n] = false;
        bottom[n] = k;
      }
    }
  }
  if (top[0] < 0) throw EFuseFormat("no bit is named after the field " + firstName);
  desc.FirstName = firstName;
  desc.SecondName = secondName;
  desc.FirstWidth = uint8_t(top[0] - bottom[0]);
  desc.SecondWidth = top[1] < 0 ? 0 : uint8_t(top[1] - bottom[1]);
  pugi::xml_node firstTop = element.child(("FUSE" + std::to_string(top[0])).c_str());
  if (!firstTop.child("TEXT")) throw EFuseFormat("the top bit of " + firstName + " has no TEXT");
  desc.FirstHint = firstTop.child("TEXT").text().as_string();
  if (top[1] >= 0)
    desc.SecondHint = Child(element.child(("FUSE" + std::to_string(top[1])).c_str()), "TEXT");
  // Needs desc.Mask, which ParseFuseByte sets before it calls this method.
  int z = TrailingZeros(desc.Mask);
  auto defaultOf = [&](int k) {
    pugi::xml_node bit = element.child(("FUSE" + std::to_string(k)).c_str());
    return std::pair<bool, bool>(bool(bit), Trim(Child(bit, "DEFAULT")) == "1");
  };
  desc.Default = 0;
  if (desc.SecondWidth == 0) {
    for (int k = top[0]; k > bottom[0]; --k)
      if (defaultOf(k).second) desc.Default |= 1 << (z + (top[0] - k));
  } else {
    // Two fields share one mask, so the default covers the span of both. A bit without an element
    // inside the span counts as 1, the unprogrammed state.
    int spanTop = std::max(top[0], top[1]), spanBottom = std::min(bottom[0], bottom[1]);
    for (int k = spanTop; k > spanBottom; --k) {
      auto [exists, one] = defaultOf(k);
      if (!exists || one) desc.Default |= 1 << (z + (spanTop - k));
    }
  }
}

// Reads TEXT1 to TEXTn and gathers neighbouring settings with the same mask into one description.
// A null result leaves the byte out without a message; an EFuseFormat leaves it out and
// LoadDeviceDefinitionText reports it.
std::unique_ptr<TFuseByte> TConfigBits::ParseFuseByte(const pugi::xml_node& element) {
  auto byte = std::make_unique<TFuseByte>();
  byte->Name = element.name();
  int32_t n = DecimalOf(Child(element, "NMB_TEXT"), "NMB_TEXT");
  TFuseDesc* current = nullptr;
  bool hasPrevMask = false;
  int32_t prevMask = 0;
  std::string prevText, prevSecondText, prevDigits;
  // Start-up suffixes waiting for the end of a run of equal texts.
  bool pending = false;
  size_t split = 0;
  std::string earlier, later;
  for (int32_t i = 1; i <= n; ++i) {
    pugi::xml_node setting = element.child(("TEXT" + std::to_string(i)).c_str());
    if (!setting) continue;
    int32_t mask = DecimalOf(Child(setting, "MASK"), "MASK");
    // A mask of 0 governs no bit and leaves the bit position of its values
    // undefined.
    if (mask <= 0 || mask > 255) throw EFuseFormat("TEXT" + std::to_string(i) + " has the MASK " + std::to_string(mask));
    std::string full = Child(setting, "TEXT");
    if (full == "JTAG User ID [INPUT8]") return nullptr;
    size_t open = full.find('[');
    std::string head = open == std::string::npos ? "" : Trim(full.substr(0, open));
    // Settings without a text before "[" are skipped before prevMask is touched, so they do not
    // split a group of equal masks.
    if (head.empty()) continue;
    bool opened = !hasPrevMask || mask != prevMask;
    if (opened) {
      auto desc = std::make_unique<TFuseDesc>();
      desc->Owner = byte.get();
      desc->Mask = mask;
      current = desc.get();
      byte->Descriptions.push_back(std::move(desc));
    }
    // A trailing ";" goes first, or it would count as a separator below.
    if (!head.empty() && head.back() == ';') head = Trim(head.substr(0, head.size() - 1));
    std::string text, second;
    // The number of ";" decides how the text splits into a first and a second part, such as clock
    // source and start-up time. "A; B" gives "A" and "B", but stays whole if it contains "Boot".
    // "A; B; C" gives "A, B" and "C".
    switch (std::count(head.begin(), head.end(), ';')) {
      case 0:
        text = head;
        break;
      case 1:
        if (head.find("Boot") != std::string::npos) {
          text = head;
        } else {
          text = Trim(head.substr(0, head.find(';')));
          second = Trim(head.substr(head.find(';') + 1));
        }
        break;
      case 2: {
        std::string h = head;
        h[h.find(';')] = ',';
        text = Trim(h.substr(0, h.find(';')));
        second = Trim(h.substr(h.find(';') + 1));
        break;
      }
      default:
        // What three or more ";" would mean is not defined.
        throw EFuseFormat("TEXT" + std::to_string(i) + " has more than two \";\": " + full);
    }
    size_t close = full.find(']');
    // The bracket holds one or two assignments parted by a blank: "[CKSEL=0010 SUT=10]" gives the
    // first field CKSEL with 0010 and the second SUT with 10. Without a blank the second name is
    // empty and its digits are "0".
    std::string bracket = Trim(full.substr(open + 1, close == std::string::npos || close < open
                                                         ? std::string::npos
                                                         : close - open - 1));
    size_t blank = bracket.find(' ');
    std::string a1 = blank == std::string::npos ? bracket : Trim(bracket.substr(0, blank));
    std::string a2 = blank == std::string::npos ? "0" : Trim(bracket.substr(blank + 1));
    auto nameOf = [](const std::string& a) { return Trim(a.substr(0, a.find('='))); };
    auto digitsOf = [](const std::string& a) {
      size_t eq = a.find('=');
      return eq == std::string::npos ? std::string() : Trim(a.substr(eq + 1));
    };
    std::string firstName = nameOf(a1), secondName = blank == std::string::npos ? "" : nameOf(a2);
    std::string firstDigits = digitsOf(a1), secondDigits = blank == std::string::npos ? "0" : digitsOf(a2);

    // The same text with other digits would give two list entries that look alike. The place where
    // the digits change is kept in split, and both sides get a suffix once the run ends.
    if (!AnsiSameText(text, "Reserved") && text == prevText && firstDigits != prevDigits && !opened) {
      split = current->Values.size();
      auto number = [](const std::string& d) {
        std::string t = d.substr(0, 9);
        return t.empty() || !std::all_of(t.begin(), t.end(), ::isdigit) ? 0L : std::stol(t);
      };
      // The binary digits are compared as decimal numbers, which orders strings of equal length
      // the same way: 0010 reads as 10 and 0011 as 11, so 0010 is the fast one.
      bool faster = number(prevDigits) < number(firstDigits);
      earlier = faster ? ", Fast startup" : ", Slow startup";
      later = faster ? ", Slow startup" : ", Fast startup";
      pending = true;
    }
    current->Values.push_back(
        {BitsToValue(firstDigits, mask), BitsToValue(secondDigits, mask), text, second});
    bool runGoesOn = text == prevText && element.child(("TEXT" + std::to_string(i + 1)).c_str());
    if (!runGoesOn && pending) {
      auto& values = current->Values;
      // Codes 0010, 0010, 0011, 0011 under one text give split 2: the first loop walks back over
      // both 0010 values and the second forward over both 0011 values. The wait for the end of the
      // run is what lets the last value get its suffix.
      if (split > 0 && split < values.size()) {
        int32_t first = values[split - 1].FirstValue;
        for (size_t j = split; j-- > 0 && values[j].FirstValue == first;) values[j].Text += earlier;
        first = values[split].FirstValue;
        for (size_t j = split; j < values.size() && values[j].FirstValue == first; ++j)
          values[j].Text += later;
      }
      pending = false;
    }
    prevText = text;
    prevDigits = firstDigits;
    // Once per description, with the names from its first setting. If it throws, the whole byte is
    // discarded, as it is still owned by this function.
    if (opened) LocateFieldBits(*current, element, secondName, firstName);
    hasPrevMask = true;
    prevMask = mask;
  }
  return byte;
}

bool TConfigBits::LoadDeviceDefinition(const std::string& fileName) {
  std::string bytes;
  // A file that cannot be read leaves the definition loaded before in place.
  if (!platform::FileExists(fileName) || !platform::ReadFileBytes(fileName, bytes)) {
    Report("File not found.", "Failed to load qlk file.",
           "Error occured in attempt to read file : " + fileName);
    return false;
  }
  return LoadDeviceDefinitionText(bytes, fileName);
}

// Replaces the model with that of the given XML. False means the XML did not parse, and the
// earlier bytes and controls remain. A single bad fuse byte is reported and skipped, and the
// result is still true.
bool TConfigBits::LoadDeviceDefinitionText(std::string_view xml, const std::string& fileName) {
  auto badFormat = [&](const std::string& reason) {
    Report("Bad file format.", "Failed to load qlk file.",
           "Error occured in attempt to read file : " + fileName, reason);
  };
  // Forgets the last clock row, so that ClockChange does not take the same row number in a new
  // device for no change.
  FLastClockIndex = -1;
  FDefinitionFile = fileName;
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    badFormat(parsed.description());
    return false;
  }
  pugi::xml_node root = doc.document_element();
  CurrentDevice = root.child("DEVICE_NAME").text().as_string();
  // The first definition loaded sets the selected device; later ones leave it alone.
  if (SelectedDevice.empty()) SelectedDevice = CurrentDevice;
  std::string list = root.child("FUSE").child("LIST").text().as_string();
  list.erase(std::remove_if(list.begin(), list.end(), [](char c) { return c == '[' || c == ']'; }),
             list.end());
  // These pointers lead into Bytes, so they are cleared before the descriptions are destroyed.
  FListDescs.fill(nullptr);
  while (!Bytes.empty()) Bytes.pop_back();
  DefinitionLoaded = true;
  size_t start = 0;
  // The list names the byte elements, as in "[LOW:HIGH]", which gives LOW and HIGH. With start
  // equal to the size the loop runs once more, so a trailing ":" yields an empty piece, which is
  // reported.
  while (!list.empty() && start <= list.size()) {
    size_t colon = list.find(':', start);
    std::string piece = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    start = colon == std::string::npos ? list.size() + 1 : colon + 1;
    pugi::xml_node element = root.child("FUSE").child(piece.c_str());
    if (piece.empty() || !element) {
      badFormat("the fuse byte " + piece + " has no element");
      continue;
    }
    try {
      if (auto byte = ParseFuseByte(element)) Bytes.push_back(std::move(byte));
    } catch (const EFuseFormat& e) {
      badFormat(piece + ": " + e.what());
    }
  }
  for (auto& l : Lists) l = TFuseList{};
  // Comes after the lists are reset and before the radio groups, since the boot loader choice is
  // shown when this call finds a boot size field.
  FillControls();
  RadioGroupBootLoader.Shown = Lists[flBOOT].Shown;
  XMEGARadioGroupBootLoader.Shown = AnsiUpperCase(CurrentDevice).find("XMEGA") != std::string::npos;
  return true;
}

// ---------------------------------------------------------------------------
// Controls

void TConfigBits::FillList(TFuseListId id, const TFuseDesc& desc, bool leaveOutReserved) {
  TFuseList& l = Lists[id];
  l.Items.clear();
  l.ValuePositions.clear();
  for (size_t i = 0; i < desc.Values.size(); ++i) {
    if (leaveOutReserved && AnsiSameText(desc.Values[i].Text, "Reserved")) continue;
    l.Items.push_back(desc.Values[i].Text);
    // Links the row to its place in desc.Values, which differs once a reserved value is left out:
    // "A", "Reserved", "B" gives the positions 0 and 2.
    l.ValuePositions.push_back(int32_t(i));
  }
  l.Shown = true;
  FListDescs[id] = &desc;
}

// Gives each field its control by width and name: a single bit without a second field becomes a
// check box, a field with a second name feeds the clock and start-up lists, and the rest go to the
// list whose prefix matches. A later field with the same prefix replaces the earlier one.
void TConfigBits::FillControls() {
  size_t box = 0;
  for (auto& cb : CheckBoxes) cb.Shown = false;
  for (const auto& byte : Bytes) {
    for (const auto& d : byte->Descriptions) {
      std::string first = AnsiUpperCase(d->FirstName), second = AnsiUpperCase(d->SecondName);
      if (d->FirstWidth == 1 && d->SecondWidth == 0) {
        if (box >= CheckBoxes.size()) {
          Report("Bad file format.", "Failed to load qlk file.",
                 "Error occured in attempt to read file : " + FDefinitionFile,
                 "more than twelve single-bit settings");
          // Fields after this one get no control, so their bits stay 1 in the computed bytes.
          return;
        }
        TFuseCheckBox& cb = CheckBoxes[box++];
        cb.Caption = d->FirstName;
        cb.Hint = d->FirstHint;
        // A reserved bit is hidden but still uses up a box.
        cb.Shown = first != "RESERVED";
        cb.Enabled = true;
        if (d->FirstName == "SPIEN") {
          cb.Checked = true;
          cb.Enabled = false;
        } else if (first == "RSTDISBL" || first == "DWEN") {
          cb.Checked = false;
          cb.Enabled = false;
        }
      } else if (!d->SecondName.empty()) {
        // Shown but left without items: they depend on the clock source, and ClockChange fills
        // them in.
        if (StartsWith(second, "SUT") || StartsWith(first, "STARTUPTIME")) Lists[flSTARTUP].Shown = true;
        if (StartsWith(first, "CKSEL")) {
          TFuseList& l = Lists[flCLOCK];
          l.Items.clear();
          l.ValuePositions.clear();
          for (size_t i = 0; i < d->Values.size(); ++i) {
            // A clock source recurs once for each start-up time; the list takes its text once,
            // with the position of its first value.
            if (std::find(l.Items.begin(), l.Items.end(), d->Values[i].Text) != l.Items.end()) continue;
            l.Items.push_back(d->Values[i].Text);
            l.ValuePositions.push_back(int32_t(i));
          }
          l.Shown = true;
          FListDescs[flCLOCK] = d.get();
        }
      } else {
        for (int32_t id = 0; id < flCount; ++id) {
          bool match = id == flSTARTUP ? StartsWith(first, "SUT") || StartsWith(first, "STARTUPTIME")
                                       : StartsWith(first, kListPrefixes[id]);
          if (match) FillList(TFuseListId(id), *d, id == flWDWPER || id == flWDPER);
        }
      }
    }
  }
}

// The description whose values fill the list; a list filled otherwise (the
// start-up list of a clock field) takes the description of that name.
const TFuseDesc* TConfigBits::ListDesc(TFuseListId id) const {
  // The description FillControls chose comes first; the names are the fallback.
  if (FListDescs[id]) return FListDescs[id];
  switch (id) {
    case flSTARTUP: {
      const TFuseDesc* d = FindFuseDesc("SUT");
      return d ? d : FindFuseDesc("STARTUPTIME");
    }
    case flBOD: return FindFuseDesc("BODLEVEL");
    default: return FindFuseDesc(kListPrefixes[id]);
  }
}

const TFuseDesc* TConfigBits::ClockDesc() const {
  return FListDescs[flCLOCK] ? FListDescs[flCLOCK] : FindFuseDesc("CKSEL");
}

// The reverse of ValuePositions: the row that shows a given value, or -1 if it was left out of the
// list.
int32_t TConfigBits::ItemOfPosition(TFuseListId id, int32_t position) const {
  const auto& p = Lists[id].ValuePositions;
  auto it = std::find(p.begin(), p.end(), position);
  return it == p.end() ? -1 : int32_t(it - p.begin());
}

void TConfigBits::ApplyDefaults() {
  if (!ProjectOpen) return;
  for (auto& cb : CheckBoxes) {
    const TFuseDesc* d = cb.Shown ? FindFuseDesc(cb.Caption) : nullptr;
    if (!d) continue;
    std::string c = AnsiUpperCase(cb.Caption);
    // A fuse is programmed when its bit is 0, so mask 0x80 with default 0x00 ticks the box and
    // default 0x80 leaves it clear. JTAGEN, CKDIV8 and M103C start unticked whatever the
    // definition says.
    cb.Checked = c == "JTAGEN" || c == "CKDIV8" || c == "M103C" ? false : (d->Default & d->Mask) == 0;
    // The boxes the user cannot change keep the state they are fixed in, as
    // after reading a ".cfg": serial programming stays enabled (a device
    // whose definition gives SPIEN unprogrammed could not be programmed as
    // the dialog shows it), reset and debugWIRE stay as they are.
    if (cb.Caption == "SPIEN")
      cb.Checked = true;
    else if (c == "RSTDISBL" || c == "DWEN")
      cb.Checked = false;
  }
  for (TFuseListId id : {flBOD, flBOOT, flWDWPER, flWDPER, flBODACT, flBODPD}) {
    const TFuseDesc* d = ListDesc(id);
    if (!Lists[id].Shown || !d) continue;
    for (size_t i = 0; i < d->Values.size(); ++i)
      if (d->Values[i].FirstValue == d->Default) {
        Lists[id].ItemIndex = ItemOfPosition(id, int32_t(i));
        break;
      }
  }
  if (const TFuseDesc* d = ClockDesc(); d && Lists[flCLOCK].Shown) {
    // The clock source and start-up time the chip leaves the factory with:
    // the value whose bits, as ComputeConfigWords writes them, are the
    // definition's default. A chip set to an external clock stops on a board
    // that feeds none, so that choice is only the fallback of a definition
    // whose default no value stands for.
    size_t factory = d->Values.size();
    for (size_t i = 0; i < d->Values.size() && factory == d->Values.size(); ++i) {
      const TValText& v = d->Values[i];
      // The second value was shifted by the shared mask alone, so it still has to move above the
      // first field: 0x02 and 0x02 with a first width of 4 give 0x22.
      const int32_t bits = d->SecondWidth > 0 ? v.FirstValue | (v.SecondValue << d->FirstWidth) : v.FirstValue;
      if ((bits & d->Mask) == (d->Default & d->Mask)) factory = i;
    }
    for (size_t i = 0; i < d->Values.size() && factory == d->Values.size(); ++i) {
      std::string t = AnsiUpperCase(d->Values[i].Text);
      if (t.find("EXT. CLOCK") != std::string::npos || t.find("EXT. CK") != std::string::npos ||
          t.find("EXTERNAL CLOCK") != std::string::npos)
        factory = i;
    }
    if (factory < d->Values.size()) {
      // The list holds each text once: the item of that text.
      const auto& items = Lists[flCLOCK].Items;
      auto at = std::find(items.begin(), items.end(), d->Values[factory].Text);
      if (at != items.end()) Lists[flCLOCK].ItemIndex = int32_t(at - items.begin());
    }
    // Fills the start-up list for the clock row set above and selects its first item, so the
    // factory start-up time can be chosen only after this.
    ClockChange();
    if (factory < d->Values.size() && d->SecondWidth > 0 && Lists[flSTARTUP].Shown) {
      int32_t item = ItemOfPosition(flSTARTUP, int32_t(factory));
      if (item >= 0) Lists[flSTARTUP].ItemIndex = item;
    }
  }
  // Devices without a clock list have a start-up field of its own, matched by its default like the
  // other lists.
  if (const TFuseDesc* d = ListDesc(flSTARTUP); d && Lists[flSTARTUP].Shown && !Lists[flCLOCK].Shown) {
    for (size_t i = 0; i < d->Values.size(); ++i)
      if (d->Values[i].FirstValue == d->Default) {
        Lists[flSTARTUP].ItemIndex = ItemOfPosition(flSTARTUP, int32_t(i));
        break;
      }
  }
  // ClockChange has computed the bytes already, but the start-up item may have changed since.
  UpdateMemo();
}

// With the internal RC oscillator (clock source codes 1 to 4 of the
// devices with a CKOPT fuse) CKOPT has to stay unprogrammed, and the
// programmer refuses a value that programs it: the box is off while such a
// clock source is chosen, and says why.
void TConfigBits::ApplyClockRules() {
  for (auto& cb : CheckBoxes) {
    if (!cb.Shown || cb.Caption != "CKOPT") continue;
    const TFuseDesc* ckopt = FindFuseDesc("CKOPT");
    const TFuseDesc* clock = ClockDesc();
    bool internalRc = false;
    const TFuseList& l = Lists[flCLOCK];
    if (clock && l.Shown && l.ItemIndex >= 0 && l.ItemIndex < int32_t(l.ValuePositions.size()) &&
        AnsiUpperCase(clock->FirstName).rfind("CKSEL", 0) == 0 && clock->FirstWidth == 4) {
      const size_t position = size_t(l.ValuePositions[size_t(l.ItemIndex)]);
      if (position < clock->Values.size()) {
        // Brings the stored value back to the plain code: with mask 0x0F the value 0x04 is code 4
        // and counts as internal RC. A missing selection leaves internalRc false.
        const int32_t code = (clock->Values[position].FirstValue >> TrailingZeros(clock->Mask)) & 0xF;
        internalRc = code >= 1 && code <= 4;
      }
    }
    cb.Enabled = !internalRc;
    if (internalRc) {
      cb.Checked = false;
      cb.Hint = kCkoptWithInternalRc;
    } else if (ckopt) {
      // Another clock source unlocks the box and restores the definition's hint; the tick removed
      // earlier does not come back.
      cb.Hint = ckopt->FirstHint;
    }
  }
}

void TConfigBits::ComputeConfigWords() {
  // Has to run first, as it may untick CKOPT, which the loop over the boxes reads.
  ApplyClockRules();
  MemoConfigWord.clear();
  for (auto& b : Bytes) b->Value = 255;
  auto clear = [](TFuseDesc& d, int32_t first) {
    // Clears the bits that are in the mask but 0 in the value and leaves the others: mask 0x06
    // with value 0x02 clears bit 2, so 0xFF becomes 0xFB.
    d.Owner->Value &= ~(d.Mask & ~first);
  };
  for (const auto& cb : CheckBoxes) {
    TFuseDesc* d = cb.Shown && cb.Checked ? FindFuseDesc(cb.Caption) : nullptr;
    // A ticked box writes the first value listed for its fuse; an unticked one leaves the bit at
    // 1.
    if (d && !d->Values.empty()) clear(*d, d->Values[0].FirstValue);
  }
  for (TFuseListId id : {flBOD, flBOOT, flSTARTUP, flWDWPER, flWDPER, flBODACT, flBODPD}) {
    // With a clock list the start-up bits are written together with the clock below.
    if (!Lists[id].Shown || (id == flSTARTUP && Lists[flCLOCK].Shown)) continue;
    // ListDesc is const, but Bytes holds the descriptions as non-const, and the write goes to the
    // owning byte's value.
    TFuseDesc* d = const_cast<TFuseDesc*>(ListDesc(id));
    if (!d) continue;
    std::string text = Lists[id].Text();
    for (const auto& v : d->Values)
      if (v.Text == text) clear(*d, v.FirstValue);
  }
  if (TFuseDesc* d = const_cast<TFuseDesc*>(ClockDesc()); d && Lists[flCLOCK].Shown) {
    std::string clock = Lists[flCLOCK].Text(), startup = Lists[flSTARTUP].Text();
    for (const auto& v : d->Values)
      if (v.Text == clock && v.SecondText == startup)
        d->Owner->Value &= (~d->Mask | v.FirstValue | (v.SecondValue << d->FirstWidth)) & 0xFF;
  }
  size_t width = 0;
  for (const auto& b : Bytes) width = std::max(width, b->Name.size());
  for (const auto& b : Bytes) {
    char hex[8];
    snprintf(hex, sizeof hex, "%02X", b->Value & 0xFF);
    std::string name = b->Name;
    // Pads names to the longest so the values line up; a byte of 0xE2 ends in "= 0xE2 = 1110
    // 0010".
    name.resize(width, ' ');
    MemoConfigWord.push_back(name + " = 0x" + hex + " = " + Binary8(b->Value));
  }
}

void TConfigBits::UpdateMemo() {
  ComputeConfigWords();
  ChangedFlag = true;
}

void TConfigBits::ClockChange() {
  TFuseList& clock = Lists[flCLOCK];
  // Choosing the same row again must not reset the start-up time to its first item.
  if (clock.ItemIndex == FLastClockIndex) return;
  TFuseList& startup = Lists[flSTARTUP];
  if (startup.Shown) {
    startup.Items.clear();
    startup.ValuePositions.clear();
    std::string text = clock.Text();
    for (const auto& b : Bytes)
      for (const auto& d : b->Descriptions) {
        if (d->SecondName.empty()) continue;
        // Collects the start-up time of each value with the chosen clock text. The position kept
        // is that of the value, which lets ApplyDefaults find the factory row.
        for (size_t i = 0; i < d->Values.size(); ++i)
          if (d->Values[i].Text == text) {
            startup.Items.push_back(d->Values[i].SecondText);
            startup.ValuePositions.push_back(int32_t(i));
          }
      }
    // A start-up item must be selected before UpdateMemo, because ComputeConfigWords looks for the
    // pair.
    startup.ItemIndex = startup.Items.empty() ? -1 : 0;
  }
  UpdateMemo();
  FLastClockIndex = clock.ItemIndex;
}

// Takes the index as it is, without a range check. A clock row goes through ClockChange, so that
// the start-up list follows it.
void TConfigBits::SelectItem(TFuseListId list, int32_t index) {
  Lists[list].ItemIndex = index;
  if (list == flCLOCK)
    ClockChange();
  else
    UpdateMemo();
}

void TConfigBits::SetChecked(int32_t box, bool checked) {
  // Disabled boxes are refused here too, so SPIEN, RSTDISBL, DWEN and a locked CKOPT keep their
  // state when the call does not come from a click.
  if (box < 0 || box >= kCheckBoxCount || !CheckBoxes[size_t(box)].Enabled) return;
  CheckBoxes[size_t(box)].Checked = checked;
  UpdateMemo();
}

}  // namespace qb::ide
