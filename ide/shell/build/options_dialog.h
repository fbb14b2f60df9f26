// The Options dialog: a navigation bar of groups and items, a page for each
// item, and OK, Apply and Cancel. Its controls are the settings themselves;
// the build, the programmer start and the start-up read them from here. The
// dialog persists them in section "frmOptions2" of the main window's
// settings file: the stored properties of its controls whenever it closes,
// and the named values whenever the settings are applied.
#pragma once

#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ide/shell/build/build_core.h"
#include "ide/shell/build/external_tools.h"
#include "platform/ini.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qb::ide {

class IDialogs;
class TColorSchemePage;
class TAutoCorrectPage;
class TAutoCompletePage;

// A group of radio buttons with an item index (-1 when none is chosen).
class TRadioGroupBox : public QGroupBox {
  Q_OBJECT
 public:
  TRadioGroupBox(const QString& name, const QString& caption, const QStringList& items, QWidget* parent);
  int ItemIndex() const;
  void SetItemIndex(int index);
  int Count() const;
  void SetItemText(int index, const QString& text);
  QString ItemText(int index) const;
  QButtonGroup* Buttons() const { return FButtons; }

 private:
  QButtonGroup* FButtons;
};

class TfrmOptions : public QDialog {
  Q_OBJECT
 public:
  // `settings` is the main window's settings file in memory; `dialogs`
  // asks "Apply changes?" when the dialog closes with unapplied changes.
  TfrmOptions(platform::TIniFile& settings, IDialogs* dialogs, QWidget* parent = nullptr);
  ~TfrmOptions() override;

  // --- what the rest of the IDE reads ---------------------------------------
  TBuildOptions BuildOptions() const;
  bool CloseWhenFinished() const;
  bool LoadLastProject() const;
  bool ShowStartPage() const;
  bool AutoSaveEnabled() const;
  int AutoSaveMinutes() const;
  // "Debug Layout" is "Use \"Debug Layout\"".
  bool UseDebugLayout() const;
  const std::string& SchemeName() const { return FSchemeName; }

  // --- steps ------------------------------------------------------------------
  void ApplySettings();
  void SetModified(bool flag);
  bool Modified() const { return FModified; }
  // The form storage saves the stored properties.
  void StoreSettings();
  // The form storage restores the stored properties, then the restore step
  // reads the named values with their defaults.
  void RestoreSettings();
  // What the IDE's start-up does to the dialog: shows "Generate COFF file"
  // and "Enable SSA optimization", disables "Generate BIN image file",
  // disables and clears "ANSI Pack BitFields".
  void ApplyStartupState();
  // Opens the Output page (the Edit Project form's way in).
  void ShowOutputPage();
  // Shows the page of a navigation item ("Output Settings").
  void SelectItem(const QString& caption);
  int CurrentPage() const;

  // The main window's option refresh, run by "Apply".
  std::function<void()> OnApplyOptions;
  // The main window's style list and its selection, copied when shown.
  std::function<QStringList()> StyleItems;
  std::function<int()> StyleIndex;
  // A change of the style was applied: the new item index.
  std::function<void(int)> OnStyleChanged;

  void done(int result) override;

  // --- the external tools and the editor pages ------------------------------
  // The per-user folder of "tools.ini", the colour schemes,
  // "autocorrect.ini" and "AutoComplete.ini"; ends with "/".
  void SetIdeFolder(const std::string& folder);
  // "tools.ini" into the tool list and the navigation items' captions;
  // false (the list unchanged) when the file is there but damaged.
  bool LoadTools();
  void SaveTools();
  const TToolList& Tools() const { return FTools; }
  // A tool's navigation item clicked: its fields fill the Tools page.
  void SelectToolItem(int index);
  int CurrentToolIndex() const { return FCurrentToolIndex; }
  // The navigation item of a tool (its caption follows the tool's name).
  QTreeWidgetItem* ToolItem(int index) const;
  void SetShowStartPage(bool on);
  // The three editor pages from their files.
  void LoadEditorSettings();
  TColorSchemePage* ColorPage() const { return FColorPage; }
  TAutoCorrectPage* CorrectPage() const { return FCorrectPage; }
  TAutoCompletePage* CompletePage() const { return FCompletePage; }
  QLineEdit* ToolNameEdit() const { return LabeledEdit1; }
  QLineEdit* ToolFileEdit() const { return AdvFileNameEdit1; }
  QLineEdit* ToolParametersEdit() const { return LabeledEdit2; }
  QComboBox* MacroBox() const { return ColumnComboBox1; }
  QComboBox* ShortcutBox() const { return ComboBox2; }
  void InsertMacro();
  void ClearToolFields();

  // --- the editor font ("Advanced Editor Options") --------------------------
  // "Open options dialog": asks for the editor font through ChooseEditorFont;
  // a font taken goes to the sample editor and marks the dialog modified.
  void OpenEditorOptions();
  // Shows the font question on the given font and changes it; false when the
  // user cancelled. The default is the font dialog (monospaced fonts).
  std::function<bool(QFont&)> ChooseEditorFont;
  // The font the user chose, kept in the settings as "SynEdit1_Font"; empty
  // while none was ever chosen and the pages keep their own.
  const std::optional<QFont>& EditorFont() const { return FEditorFont; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QCheckBox* AddCheck(QWidget* parent, const char* name, const QString& caption, bool checked);
  void BuildSettingsPage(QWidget* page);
  void BuildOutputPage(QWidget* page);
  void BuildIdePage(QWidget* page);
  void BuildToolsPage(QWidget* page);
  void RestoreNamedValues();
  void OkClick();
  void ApplyClick();
  void CancelClick();
  QCheckBox* Check(const char* name) const;
  TRadioGroupBox* Radio(const char* name) const;
  QComboBox* Combo(const char* name) const;

  platform::TIniFile& FSettings;
  IDialogs* FDialogs;
  std::string FSchemeName = "quorDream";
  bool FModified = false;
  bool FStyleChanged = false;
  QTreeWidget* FNavigation = nullptr;
  QStackedWidget* FPages = nullptr;
  QPushButton *FOk = nullptr, *FApply = nullptr, *FCancel = nullptr;
  QSpinBox* FInterval = nullptr;
  QTreeWidgetItem* FPnraItem = nullptr;

  void ToolEdited();
  void UpdateToolCaption(int index);
  std::string FIdeFolder;
  TToolList FTools;
  int FCurrentToolIndex = 0;
  bool FLoading = false;
  QList<QTreeWidgetItem*> FToolItems;
  QLineEdit *LabeledEdit1 = nullptr, *AdvFileNameEdit1 = nullptr, *LabeledEdit2 = nullptr;
  QComboBox *ColumnComboBox1 = nullptr, *ComboBox2 = nullptr;
  TColorSchemePage* FColorPage = nullptr;
  TAutoCorrectPage* FCorrectPage = nullptr;
  TAutoCompletePage* FCompletePage = nullptr;
  std::optional<QFont> FEditorFont;
};

}  // namespace qb::ide
