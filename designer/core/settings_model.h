// The screen designer's own settings: whether regenerated modules are
// merged with the user's edits, which merge messages are shown, the
// remembered answer of the manual-merge question and the default fonts of
// new text widgets. They live in section [Settings] of the IDE's settings
// file ("Settings.ini" in the per-user configuration folder, found without
// regard to case), beside the IDE's own sections.
//
// The model caches nothing: every getter reads the file and every setter
// writes its one key into the file at once, so the IDE's writer and this
// model share the file. The model never creates the file: without it the
// getters give the defaults and the setters do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "designer/core/patterns.h"

namespace qb::designer {

// Font style bits.
inline constexpr uint8_t kFontStyleBold = 1, kFontStyleItalic = 2, kFontStyleUnderline = 4, kFontStyleStrikeOut = 8;

class TSettingsModel : public TObservable {
 public:
  // Opens the file only when it exists (found without regard to case).
  explicit TSettingsModel(std::string iniFileName);

  // The designer's settings file: "settings.ini" in the IDE's per-user
  // configuration folder, as it is named on disk.
  static std::string DefaultFileName();

  // Whether the model has a file to work on, its name, and the section
  // ("Settings", or empty without a file).
  bool HasIniFile() const { return !FFileName.empty(); }
  const std::string& IniFileName() const { return FFileName; }
  const std::string& Section() const { return FSection; }

  int32_t GetActiveNode() const;
  void SetActiveNode(int32_t value);
  bool GetCodeMergeEnabled() const;
  void SetCodeMergeEnabled(bool value);
  bool GetMergeResources() const;
  void SetMergeResources(bool value);
  bool GetShowAutoMergeMsg() const;
  void SetShowAutoMergeMsg(bool value);
  bool GetShowMergeManuallyMsg() const;
  void SetShowMergeManuallyMsg(bool value);
  int32_t GetMergeManuallyAnswer() const;
  void SetMergeManuallyAnswer(int32_t value);
  bool GetShowHintOnUselected() const;
  void SetShowHintOnUselected(bool value);
  bool GetShowCodeGeneratedMsg() const;
  void SetShowCodeGeneratedMsg(bool value);
  std::string GetFontName() const;
  void SetFontName(std::string_view value);
  int32_t GetFontSize() const;
  void SetFontSize(int32_t value);
  int32_t GetFontColor() const;
  void SetFontColor(int32_t value);
  // Bits kFontStyleBold, kFontStyleItalic, kFontStyleUnderline, kFontStyleStrikeOut, one key each.
  uint8_t GetFontStyle() const;
  void SetFontStyle(uint8_t style);
  int32_t GetFontStartChar() const;
  void SetFontStartChar(int32_t value);
  int32_t GetFontEndChar() const;
  void SetFontEndChar(int32_t value);
  std::string GetSystemFontName() const;
  void SetSystemFontName(std::string_view value);
  int32_t GetSystemFontSize() const;
  void SetSystemFontSize(int32_t value);
  int32_t GetSystemFontColor() const;
  void SetSystemFontColor(int32_t value);
  int32_t GetSystemFontStartChar() const;
  void SetSystemFontStartChar(int32_t value);
  int32_t GetSystemFontEndChar() const;
  void SetSystemFontEndChar(int32_t value);

  // Passes a routed command on to the observers when it is "adjust system
  // size combo" or "adjust system charset combo"; null is ignored.
  void NotifyCommand(TCommand* command);
  // Notifies the observers with a command of that name carrying the object
  // for "setting has changed", "adjust system size combo", "adjust system
  // charset combo", "start char invalid" and "load settings from INI"; any
  // other name does nothing.
  void NotifyObject(std::string_view name, TObject* object);

 private:
  std::string ReadString(std::string_view key, std::string_view fallback) const;
  int32_t ReadInteger(std::string_view key, int32_t fallback) const;
  bool ReadBool(std::string_view key, bool fallback) const;
  void WriteString(std::string_view key, std::string_view value);
  void WriteInteger(std::string_view key, int32_t value);
  void WriteBool(std::string_view key, bool value);

  std::string FFileName;
  std::string FSection;
};

}  // namespace qb::designer
