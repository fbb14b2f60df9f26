/*
 * Saves the watch tree as text and rebuilds it against the variables the simulator knows. Saving
 * goes through the nodes depth first and stores names, formats, flags and an index, but no values.
 * Loading tells the form by the first bytes of the data and passes each top-level name to
 * AddWatchByName, which finds the variable and adds the root; the XML form then restores the
 * settings of the members below it. The simulator and its variable list have to be in place before
 * loading, since without them no name is found and no watch is added.
 */
#include "ide/debugger-tools/core/watch_file.h"

#include <cstring>
#include <iterator>
#include <pugixml.hpp>

#include "platform/ini.h"
#include "platform/markup.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide {

namespace {

const char* BoolText(bool b) { return b ? "True" : "False"; }

void WriteNodes(TWatchTree& tree, const std::vector<std::unique_ptr<TWatchNode>>& list, std::string& out) {
  for (size_t pos = 0; pos < list.size(); ++pos) {
    TWatchNode* node = list[pos].get();
    const TWatchClass& e = *node->Entry;
    // Only children already built count here: a pointer whose children were never asked for is
    // written as a single closed item. The index is the entry's ListIndex for a node with children
    // and the position among its siblings for a leaf; on loading it is no more than a hint.
    const bool children = !node->Children.empty();
    out += "<item n=\"" +
           platform::MarkupEscape(e.Symbol ? e.Symbol->AsmName : std::string(), platform::TMarkupQuotes::Both) +
           "\" r=\"" + std::to_string(e.Format) + "\" s=\"" + BoolText(e.Signed) + "\" e=\"" + BoolText(e.Expanded) +
           "\" i=\"" + std::to_string(children ? e.ListIndex : static_cast<int32_t>(pos)) + "\"" +
           (children ? ">" : "/>") + "\r\n";
    if (children) {
      WriteNodes(tree, node->Children, out);
      out += "</item>\r\n";
    }
  }
}

// "True"/"False" without regard to case, or a number (true when not 0).
bool ReadBool(const pugi::xml_attribute& a, bool defaultValue) {
  if (!a) return defaultValue;
  const std::string t = a.value();
  if (platform::SameText(t, "True")) return true;
  if (platform::SameText(t, "False")) return false;
  int64_t v = 0;
  // std::stoll throws for a text without digits and for one out of range, and stops quietly at the
  // first other character. Both cases give the default, so "1x" is not taken as 1.
  try {
    size_t used = 0;
    v = std::stoll(t, &used, 10);
    if (used != t.size()) return defaultValue;
  } catch (...) {
    return defaultValue;
  }
  return v != 0;
}

int32_t ReadInt(const pugi::xml_attribute& a, int32_t defaultValue) {
  if (!a) return defaultValue;
  const std::string t = a.value();
  try {
    size_t used = 0;
    const long v = std::stol(t, &used, 10);
    return used == t.size() ? static_cast<int32_t>(v) : defaultValue;
  } catch (...) {
    return defaultValue;
  }
}

// Initialise has to run first, because a pointer's children do not exist until then and the search
// would find nothing. Members are matched by assembler name and not by position, so a record whose
// layout has changed keeps the settings of the members it still has; the first sibling of a name
// wins. Settings are restored below a node only if it was saved expanded.
void RestoreChildren(TWatchTree& tree, TWatchNode* node, const pugi::xml_node& item) {
  tree.Initialise(node);
  for (pugi::xml_node child = item.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string name = child.attribute("n").value();
    TWatchNode* found = nullptr;
    for (auto& c : node->Children)
      if (c->Entry->Symbol && platform::SameText(c->Entry->Symbol->AsmName, name)) {
        found = c.get();
        break;
      }
    if (!found) continue;
    found->Entry->Format = static_cast<uint8_t>(ReadInt(child.attribute("r"), 0));
    found->Entry->Signed = ReadBool(child.attribute("s"), false) ? 1 : 0;
    const bool expanded = ReadBool(child.attribute("e"), false);
    found->Entry->Expanded = expanded ? 1 : 0;
    if (expanded) RestoreChildren(tree, found, child);
  }
}

// Lowest byte first: 2C 01 00 00 gives 300. The cast to uint8_t keeps a byte such as 0xFF from
// being sign-extended over the others. The caller must have checked that four bytes are there.
int32_t Int32At(const std::string& data, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(data[at + i])) << (8 * i);
  return static_cast<int32_t>(v);
}

}  // namespace

std::string WatchFileText(TWatchTree& tree) {
  // LoadWatchFile knows this form by "<WCH" at the very first byte, so nothing, not even an XML
  // declaration, may be written before it.
  std::string out = "<WCH v=\"2\">\r\n";
  WriteNodes(tree, tree.Roots, out);
  return out + "</WCH>\r\n";
}

bool SaveWatchFile(TWatchTree& tree, const std::string& fileName) {
  if (!tree.Changed) return true;
  // The mark is cleared only after a successful write, so a failed save is tried again the next
  // time.
  if (!platform::WriteFileReplacing(fileName, WatchFileText(tree))) return false;
  tree.Changed = false;
  return true;
}

TWatchNode* AddWatchByName(TWatchTree& tree, const std::string& name, int32_t indexHint, int32_t format,
                           bool isSigned, bool expanded) {
  TAvrCore* sim = tree.Simulator();
  if (!sim) return nullptr;
  TVarStringList& list = *sim->GlobalWatches;
  TWatchClass* entry = nullptr;
  // The variable list may have changed since the file was written, so the index is believed only
  // if the name there agrees. Otherwise the whole list is searched and the first match is taken.
  if (indexHint != -1 && indexHint >= 0 && indexHint < list.Count()) {
    TWatchClass* at = list.Objects(indexHint);
    if (at && at->Symbol && platform::SameText(at->Symbol->AsmName, name)) entry = at;
  }
  if (!entry)
    for (int32_t i = 0; i < list.Count() && !entry; ++i) {
      TWatchClass* at = list.Objects(i);
      if (at && at->Symbol && platform::SameText(at->Symbol->AsmName, name)) entry = at;
    }
  if (!entry) return nullptr;
  // Format and sign go in with the call, before the member nodes are built: AddChild copies them
  // from the parent, and IsText needs the format to decide whether a char array gets element nodes
  // at all.
  TWatchNode* node = tree.AddWatch(format, isSigned ? 1 : 0, entry);
  if (!node) return nullptr;
  entry->Expanded = expanded ? 1 : 0;
  entry->Signed = isSigned ? 1 : 0;
  entry->Format = static_cast<uint8_t>(format);
  return node;
}

bool LoadWatchFile(TWatchTree& tree, const std::string& fileName) {
  // A list a user keeps is a few kilobytes; a missing file is an empty list.
  std::string data;
  platform::TReadError why;
  if (!platform::ReadFileBytes(fileName, data, uint64_t(16) << 20, &why))
    return why.Failure == platform::TReadFailure::Missing;
  if (data.rfind("<WCH", 0) == 0) {
    pugi::xml_document doc;
    if (!doc.load_buffer(data.data(), data.size())) return false;
    pugi::xml_node root = doc.document_element();
    for (pugi::xml_node item = root.first_child(); item; item = item.next_sibling()) {
      // Text and comments between the items are also siblings in the parsed tree and are passed
      // over.
      if (item.type() != pugi::node_element) continue;
      const bool expanded = ReadBool(item.attribute("e"), false);
      TWatchNode* node = AddWatchByName(tree, item.attribute("n").value(), ReadInt(item.attribute("i"), -1),
                                        ReadInt(item.attribute("r"), 0), ReadBool(item.attribute("s"), false),
                                        expanded);
      // A name the simulator no longer knows is dropped together with everything saved below it.
      if (node) RestoreChildren(tree, node, item);
    }
    return true;
  }
  if (data.rfind("WCH", 0) == 0) {
    // Records up to the end of the file; one cut short is a failure.
    size_t at = 3;
    // A record is a 4-byte name length, the name, three bytes for format, sign and expansion, and
    // a 4-byte index. A three-letter name therefore takes 4 + 3 + 7 = 14 bytes.
    while (at < data.size()) {
      if (data.size() - at < 4) return false;
      const int32_t length = Int32At(data, at);
      at += 4;
      // A negative length has to be ruled out before the cast, which would turn it into a huge
      // size and let the sum wrap around. The subtraction cannot wrap, since at has not passed the
      // end of the data.
      if (length < 0 || data.size() - at < static_cast<size_t>(length) + 7) return false;
      const std::string name = data.substr(at, static_cast<size_t>(length));
      at += static_cast<size_t>(length);
      const uint8_t format = static_cast<uint8_t>(data[at]), isSigned = static_cast<uint8_t>(data[at + 1]),
                    expanded = static_cast<uint8_t>(data[at + 2]);
      const int32_t index = Int32At(data, at + 3);
      at += 7;
      // An unknown variable is skipped without failing the load; the position has already moved on
      // to the next record.
      AddWatchByName(tree, name, index, format, isSigned != 0, expanded != 0);
    }
    return true;
  }
  platform::TIniFile ini;
  ini.LoadFromText(data);
  // The watches named by the keys present, Name1 .. Name<WatchCount>: the
  // count in the file is no bound to walk.
  const int32_t count = ini.ReadInteger("frmWatchValues", "WatchCount", 0);
  // This form has no index, so 0 is given as the hint and a name that is not the first variable is
  // found by the search. It holds top-level watches only.
  for (const auto& [i, name] : ini.ReadIndexedKeys("frmWatchValues", "Name", 1, count)) {
    const std::string n = std::to_string(i);
    AddWatchByName(tree, name, 0,
                   ini.ReadInteger("frmWatchValues", "ShowType" + n, 0),
                   ini.ReadBool("frmWatchValues", "Signed" + n, false),
                   ini.ReadBool("frmWatchValues", "Expanded" + n, false));
  }
  return true;
}

}  // namespace qb::ide
