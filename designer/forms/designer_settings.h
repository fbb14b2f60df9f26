// The screen designer's page of the IDE's Options dialog: code merge and
// message options, the default Windows font of new text widgets and the
// default built-in font of FT8xx text widgets, kept in the section
// "Settings" of the IDE's settings file through the settings model.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "designer/core/patterns.h"
#include "designer/core/settings_model.h"
#include "ide/common/dialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

namespace qb::designer {

class TfrmSettings : public QWidget, public IObserver, public TObject {
 public:
  explicit TfrmSettings(QWidget* parent = nullptr);

  QTreeWidget* settingsTreeView;
  QStackedWidget* pageList;
  QCheckBox *ShowMergeManuallyMsgChkBox, *ShowAutoMergeMsgChkBox, *EnableCodeMergeChkBox, *MergeResChkBox,
      *ShowHintOnUnselObjChkBox, *ShowOnGeneratedCodeChB;
  QLabel *PreviewText, *SystemFontPreview;
  QComboBox *FontSelector, *FontSizeSelector, *SystemFontChrSetComboBox, *SystemFontSelector, *SystemFontSize;
  QLineEdit *FontColorPicker, *SystemFontColor;  // COLORREF as "$00BBGGRR"
  QToolButton *BoldFontBtn, *ItalicFontBtn, *UnderlineFontBtn, *StrikeoutFontBtn;
  QSpinBox *StartChar, *EndChar;
  qb::ide::ITaskDialog* TaskDialog = nullptr;  // the warning of an invalid range

  // The Options dialog: its changed state (Apply) and keeping it open
  // after a refused OK.
  std::function<void(bool)> SetOptionsModified;
  std::function<void()> KeepOptionsOpen;

  void LoadSettings(const TSettingsModel& model);
  void SaveSettings(TSettingsModel& model) const;
  void SettingChanged(QObject* control);
  void AdjustSystemSizeCombo(const QString& font, int size);
  void AdjustCharsetCombo(const QString& font, int startChar);
  void ShowCharRangeError();
  void Update(TCommand& command) override;

  // Every control's change, as the controller plugs it in.
  std::function<void(QObject* control)> OnSettingChange;
  std::function<void()> OnSystemFontChange;

 private:
  void ShowNode(int index);
  bool FLoading = false;
};

// The range of the Windows font's characters: start < end, 0 <= start <=
// 254, 0 < end <= 255.
bool CharRangeValid(int start, int end);

class TSettingsController : public TController {
 public:
  explicit TSettingsController(std::string iniFileName = TSettingsModel::DefaultFileName());
  ~TSettingsController() override;
  TSettingsModel& Model() { return *FModel; }
  TfrmSettings& Form() { return *FForm; }

 protected:
  void HandleCommand(TCommand& command) override;
  void HandleObject(const std::string& name, TObject* object) override;

 private:
  std::unique_ptr<TSettingsModel> FModel;
  std::unique_ptr<TfrmSettings> FForm;
  std::unique_ptr<qb::ide::ITaskDialog> FOwnTask;
};

}  // namespace qb::designer
