/*
 * Keeps typed settings in one section of an INI file and passes a fixed set of named commands on
 * to observers. The constructor settles whether there is a file to work on, and every later call
 * relies on that decision. Getters go through three read helpers that open the file anew and
 * supply the default, while setters all end in WriteString, which changes one key and saves.
 * Changing a setting does not notify anyone by itself: observers hear only what is passed to
 * NotifyCommand or NotifyObject.
 */
#include "designer/core/settings_model.h"

#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/user_folders.h"

namespace qb::designer {

// Both fields are set together or both stay empty, so an empty FFileName is the sign for "no file"
// that the helpers test. Nothing sets them later, so a file that appears after construction is not
// picked up by this object.
TSettingsModel::TSettingsModel(std::string iniFileName) {
  const std::string found = platform::ResolveFileName(platform::NormalizePath(iniFileName));
  if (!found.empty() && platform::FileExists(found)) {
    FFileName = found;
    FSection = "Settings";
  }
}

// When no such file is found, the lower-case name is returned instead of an empty string, so the
// result may name a file that does not exist. The constructor makes its own existence check, so
// the result can be handed to it as it is.
std::string TSettingsModel::DefaultFileName() {
  const std::string name = platform::IdeConfigFolder() + "settings.ini";
  const std::string found = platform::ResolveFileName(name);
  return found.empty() ? name : found;
}

// Without a file the fallback is returned before any TIniFile is made. The same guard opens
// ReadInteger and ReadBool.
std::string TSettingsModel::ReadString(std::string_view key, std::string_view fallback) const {
  if (FFileName.empty()) return std::string(fallback);
  return platform::TIniFile(FFileName).ReadString(FSection, key, fallback);
}

int32_t TSettingsModel::ReadInteger(std::string_view key, int32_t fallback) const {
  if (FFileName.empty()) return fallback;
  return platform::TIniFile(FFileName).ReadInteger(FSection, key, fallback);
}

bool TSettingsModel::ReadBool(std::string_view key, bool fallback) const {
  if (FFileName.empty()) return fallback;
  return platform::TIniFile(FFileName).ReadBool(FSection, key, fallback);
}

// The one place that changes the file. Existence is tested again here because the file may have
// been removed since construction; the write is then dropped silently, so callers get no sign that
// the value was not kept.
void TSettingsModel::WriteString(std::string_view key, std::string_view value) {
  // The file as it is now, with this one key changed: whatever the IDE or
  // another model wrote meanwhile stays.
  if (FFileName.empty() || !platform::FileExists(FFileName)) return;
  // The object lives for this call only, so UpdateFile has to come before the return.
  platform::TIniFile ini(FFileName);
  ini.WriteString(FSection, key, value);
  ini.UpdateFile();
}

// Numbers are stored as signed decimal text, so -1 is written as "-1".
void TSettingsModel::WriteInteger(std::string_view key, int32_t value) { WriteString(key, std::to_string(value)); }

void TSettingsModel::WriteBool(std::string_view key, bool value) { WriteString(key, value ? "1" : "0"); }

// Each getter and its setter repeat the same key text, and a change to one must be made in the
// other or stored values are no longer found. The default belongs to the getter alone and is not
// written to the file by reading.
int32_t TSettingsModel::GetActiveNode() const { return ReadInteger("ActiveNode", 0); }
void TSettingsModel::SetActiveNode(int32_t value) { WriteInteger("ActiveNode", value); }
bool TSettingsModel::GetCodeMergeEnabled() const { return ReadBool("CodeMergeEnabled", true); }
void TSettingsModel::SetCodeMergeEnabled(bool value) { WriteBool("CodeMergeEnabled", value); }
bool TSettingsModel::GetMergeResources() const { return ReadBool("MergeResources", false); }
void TSettingsModel::SetMergeResources(bool value) { WriteBool("MergeResources", value); }
bool TSettingsModel::GetShowAutoMergeMsg() const { return ReadBool("ShowAutoMergeMsg", true); }
void TSettingsModel::SetShowAutoMergeMsg(bool value) { WriteBool("ShowAutoMergeMsg", value); }
bool TSettingsModel::GetShowMergeManuallyMsg() const { return ReadBool("ShowMergeManuallyMsg", true); }
void TSettingsModel::SetShowMergeManuallyMsg(bool value) { WriteBool("ShowMergeManuallyMsg", value); }
// The answer is kept as the bare number the caller passes, without a range check; 6 is returned
// while none is stored.
int32_t TSettingsModel::GetMergeManuallyAnswer() const { return ReadInteger("MergeManuallyAnswer", 6); }
void TSettingsModel::SetMergeManuallyAnswer(int32_t value) { WriteInteger("MergeManuallyAnswer", value); }
bool TSettingsModel::GetShowHintOnUselected() const { return ReadBool("ShowHintOnUselected", true); }
void TSettingsModel::SetShowHintOnUselected(bool value) { WriteBool("ShowHintOnUselected", value); }
bool TSettingsModel::GetShowCodeGeneratedMsg() const { return ReadBool("ShowCodeGeneratedMsg", true); }
void TSettingsModel::SetShowCodeGeneratedMsg(bool value) { WriteBool("ShowCodeGeneratedMsg", value); }
// An empty name or a size of 0 means that nothing is stored, so callers need their own choice of
// font for that case.
std::string TSettingsModel::GetFontName() const { return ReadString("FontName", ""); }
void TSettingsModel::SetFontName(std::string_view value) { WriteString("FontName", value); }
int32_t TSettingsModel::GetFontSize() const { return ReadInteger("FontSize", 0); }
void TSettingsModel::SetFontSize(int32_t value) { WriteInteger("FontSize", value); }
int32_t TSettingsModel::GetFontColor() const { return ReadInteger("FontColor", 0); }
void TSettingsModel::SetFontColor(int32_t value) { WriteInteger("FontColor", value); }
// A file without the keys gives the settings page's own range, 32 to 127,
// which its check accepts (0 to 0 would refuse the first OK).
int32_t TSettingsModel::GetFontStartChar() const { return ReadInteger("FontStartChar", 32); }
void TSettingsModel::SetFontStartChar(int32_t value) { WriteInteger("FontStartChar", value); }
int32_t TSettingsModel::GetFontEndChar() const { return ReadInteger("FontEndChar", 127); }
void TSettingsModel::SetFontEndChar(int32_t value) { WriteInteger("FontEndChar", value); }
std::string TSettingsModel::GetSystemFontName() const { return ReadString("SystemFontName", ""); }
void TSettingsModel::SetSystemFontName(std::string_view value) { WriteString("SystemFontName", value); }
int32_t TSettingsModel::GetSystemFontSize() const { return ReadInteger("SystemFontSize", 0); }
void TSettingsModel::SetSystemFontSize(int32_t value) { WriteInteger("SystemFontSize", value); }
int32_t TSettingsModel::GetSystemFontColor() const { return ReadInteger("SystemFontColor", 0); }
void TSettingsModel::SetSystemFontColor(int32_t value) { WriteInteger("SystemFontColor", value); }
int32_t TSettingsModel::GetSystemFontStartChar() const { return ReadInteger("SystemFontStartChar", 0); }
void TSettingsModel::SetSystemFontStartChar(int32_t value) { WriteInteger("SystemFontStartChar", value); }
int32_t TSettingsModel::GetSystemFontEndChar() const { return ReadInteger("SystemFontEndChar", 0); }
void TSettingsModel::SetSystemFontEndChar(int32_t value) { WriteInteger("SystemFontEndChar", value); }

// Builds the bit set from four separate keys, where a missing key counts as off. With bold and
// underline stored as on, the result is 1 | 4 = 5.
uint8_t TSettingsModel::GetFontStyle() const {
  uint8_t style = 0;
  if (ReadBool("FontStyleBold", false)) style |= kFontStyleBold;
  if (ReadBool("FontStyleItalic", false)) style |= kFontStyleItalic;
  if (ReadBool("FontStyleUnderline", false)) style |= kFontStyleUnderline;
  if (ReadBool("FontStyleStrikeout", false)) style |= kFontStyleStrikeOut;
  return style;
}

// Writes all four keys, also those that are off, so that a style stored earlier is cleared. For 5
// the keys become 1, 0, 1, 0. Each key is a load and save of its own, so the file passes through
// mixed states on the way, and bits beyond the four are ignored.
void TSettingsModel::SetFontStyle(uint8_t style) {
  WriteBool("FontStyleBold", (style & kFontStyleBold) != 0);
  WriteBool("FontStyleItalic", (style & kFontStyleItalic) != 0);
  WriteBool("FontStyleUnderline", (style & kFontStyleUnderline) != 0);
  WriteBool("FontStyleStrikeout", (style & kFontStyleStrikeOut) != 0);
}

void TSettingsModel::NotifyCommand(TCommand* command) {
  if (command == nullptr) return;
  if (command->Matches("adjust system size combo") || command->Matches("adjust system charset combo"))
    Notify(command);
}

void TSettingsModel::NotifyObject(std::string_view name, TObject* object) {
  // Names are compared exactly, case included, and a new notification has to be added to this list
  // before it reaches the observers.
  for (const std::string_view known : {"setting has changed", "adjust system size combo",
                                       "adjust system charset combo", "start char invalid", "load settings from INI"}) {
    if (name != known) continue;
    // Unlike NotifyCommand, which hands on the caller's command, this makes a new one with its own
    // copy of the name. The object pointer is passed along unchecked and may be null.
    Notify(std::make_unique<TCommand>(std::string(name), nullptr, object, std::string(), 0, true));
    return;
  }
}

}  // namespace qb::designer
