/*
 * Holds window-independent rules as plain functions whose results depend on their arguments, on
 * files or on build settings. Update versions flow from an ini file located by FindFileNoCase
 * through ReadUpdateValue to UpdateVersionTextOf, which shortens them; the program's own version
 * comes from the QB_PROJECT_VERSION macro instead. The only data kept between calls are two
 * constant tables, each built on first use.
 */
#include "ide/shell/shell_core.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/ini.h"

#ifndef QB_PROJECT_VERSION
#define QB_PROJECT_VERSION ""
#endif

namespace qb::ide {

std::string UpdateVersionTextOf(std::string_view version) {
  // The length is unsigned, so subtracting 2 from a shorter one would wrap around.
  if (version.size() < 2) return {};
  return std::string(version.substr(0, version.size() - 2));
}

std::string ReadUpdateVersionText(const std::string& fileName) {
  platform::TIniFile ini;
  if (!ini.LoadFromFile(fileName)) return {};
  return UpdateVersionTextOf(ini.ReadString("UPDATE_VERSION", "Version", ""));
}

std::string FindFileNoCase(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The exact name wins, which also avoids reading the folder in the usual case.
  if (fs::exists(folder + name, ec)) return folder + name;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::string n = entry.path().filename().string();
    // The sizes must be compared first: std::equal reads as many characters from name as n has.
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b));
        }))
      return entry.path().string();
  }
  return folder + name;
}

std::string ReadUpdateValue(const std::string& configFolder, const std::string& ideFolder,
                            std::string_view section, std::string_view key, bool* found) {
  // The order sets the precedence: the user's copy is asked before the IDE folder's file.
  for (const std::string& folder : {configFolder, ideFolder}) {
    platform::TIniFile ini;
    if (!ini.LoadFromFile(FindFileNoCase(folder, "UpdateVersion.ini"))) continue;
    // A user's copy without the key is passed over, so the IDE's file still gets its turn.
    if (folder == configFolder && !ini.ValueExists(section, key)) continue;
    if (found) *found = true;
    return ini.ReadString(section, key, "");
  }
  if (found) *found = false;
  return {};
}

std::string ReadUpdateVersionText(const std::string& configFolder, const std::string& ideFolder) {
  return UpdateVersionTextOf(ReadUpdateValue(configFolder, ideFolder, "UPDATE_VERSION", "Version"));
}

std::string ShortVersionOf(std::string_view version) {
  size_t dots = 0;
  for (size_t i = 0; i < version.size(); ++i) {
    if (version[i] == '.' && ++dots == 3) return std::string(version.substr(0, i));
  }
  return std::string(version);
}

std::string FileVersionText() {
  // The build's project version has up to four numbers; missing ones are 0.
  std::string v = QB_PROJECT_VERSION;
  // Without this test an empty version would be padded to ".0.0.0".
  if (v.empty()) return {};
  size_t numbers = 1;
  for (char c : v) numbers += c == '.';
  for (; numbers < 4; ++numbers) v += ".0";
  return v;
}

std::string ShortFileVersionText() { return ShortVersionOf(FileVersionText()); }

std::vector<int> FadeAlphas() {
  std::vector<int> steps;
  int alpha = 0;
  while (alpha < 255) {
    // The steps shrink towards the end: 0 goes to 8, then 16, and 254 goes to 255. The + 1 keeps
    // the last steps from stalling, where the division gives 0, and the sum cannot pass 255.
    alpha += (255 - alpha) / 32 + 1;
    steps.push_back(alpha);
  }
  return steps;
}

const std::array<std::array<uint8_t, 256>, 256>& PremultiplyTable() {
  // Built once and then shared by reference, so callers copy nothing. The division rounds down:
  // t[128][200] is 25600 / 255 = 100.
  static const auto table = [] {
    std::array<std::array<uint8_t, 256>, 256> t{};
    for (int a = 0; a < 256; ++a)
      for (int c = 0; c < 256; ++c) t[a][c] = uint8_t(a * c / 255);
    return t;
  }();
  return table;
}

TSplitterDrawing SplitterPositions(int length) {
  TSplitterDrawing d;
  if (length < 40) return d;
  // For a length of 100 the grip area starts at 30: plain positions run from 0 to 29, grip
  // positions are 30, 34 and so on to 66, and plain ones resume at 70.
  int o = (length - 40) / 2;
  for (int x = 0; x < o; ++x) d.Plain.push_back(x);
  for (int x = o; x < o + 40; x += 4) d.Grip.push_back(x);
  for (int x = o + 40; x <= length; ++x) d.Plain.push_back(x);
  return d;
}

std::string BuildStateText(bool projectOpen, bool nothingUnsaved, bool compiled, bool programmed) {
  std::string text;
  if (projectOpen && nothingUnsaved && compiled) text = "Compiled";
  // Unsaved changes suppress only the first part, so a programmed project still reads "Programmed"
  // after an edit.
  if (projectOpen && programmed) text += text.empty() ? "Programmed" : "\\Programmed";
  return text;
}

int StyleNumberOf(int itemIndex) {
  return itemIndex >= 0 && itemIndex < int(kStyleNames.size()) ? itemIndex : kStyleLightSilver;
}

int StoredShowCmd(int showCmd) { return showCmd == 2 || showCmd == 6 || showCmd == 7 ? 1 : showCmd; }

bool IsSystemLayout(std::string_view name) {
  static constexpr std::string_view def = "default";
  if (name.size() != def.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // Folds ASCII letters by hand, so the result does not depend on the locale.
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != def[i]) return false;
  }
  return true;
}

bool IsLayoutFileName(std::string_view name) {
  // These two names denote folders, not files.
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

const std::vector<TFrameKey>& FrameKeys() {
  // The keys and defaults are views of string literals, so they stay valid for the whole run. The
  // order matters, as the entries are written in it.
  static const std::vector<TFrameKey> keys = {
      {"frmEditBookmarkLeft", "0", false},    {"frmEditBookmarkTop", "0", false},
      {"ComboBox1_ItemIndex", "0", false},    {"CodeAssistantWidth", "200", false},
      {"CodeAssistantHeight", "10", false},   {"JumpToInterruptsTop", "0", false},
      {"JumpToInterruptsLeft", "0", false},   {"JumpToInterruptsWidth", "100", false},
      {"JumpToInterruptsHeight", "100", false}, {"ShowErrors", "True", true},
      {"ShowHints", "True", true},            {"ShowWarnings", "True", true},
      {"MessagesColumn0Width", "150", false}, {"MessagesColumn1Width", "150", false},
      {"MessagesColumn2Width", "150", false}, {"MessagesColumn3Width", "150", false},
      {"LastLayout", "", false},              {"ShowCmd", "0", false},
  };
  return keys;
}

}  // namespace qb::ide
