// The "Editor Colors" page of the Options dialog: colour schemes (one
// ".col" file each in the per-user folder) edited on a sample editor with
// the BASIC highlighter, whose attribute names are the schemes' section
// names.
#pragma once

#include <QComboBox>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/colors.h"

class QCheckBox;
class QListWidget;
class QPushButton;

namespace qb::platform {
class TSynCustomHighlighter;
class TIniFile;
}  // namespace qb::platform
namespace qb::ide::editor {
class TSynEdit;
}

namespace qb::ide {

class IDialogs;

// "quorDream" and "Zazar" (any letter case) cannot be deleted.
bool IsSystemScheme(const QString& name);
// The first "Scheme<n>" (n = 1..99) not in the list; empty when all are.
QString NextSchemeName(const QStringList& names);
// The base names of the ".col" files of a folder, sorted.
QStringList SchemeNamesIn(const QString& folder);

// A box of colours: the sixteen basic colours, "Default" (no colour of its
// own) and whatever colour was set.
class TColorBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TColorBox(QWidget* parent = nullptr);
  platform::TColor Color() const;
  void SetColor(platform::TColor color);
  std::function<void()> OnChange;
};

class TColorSchemePage : public QWidget {
  Q_OBJECT
 public:
  TColorSchemePage(IDialogs* dialogs, std::function<void()> setModified, QWidget* parent = nullptr);
  ~TColorSchemePage() override;

  // Fills the scheme list from the folder, selects `schemeName` and loads it.
  void LoadEditorSettings(const QString& folder, const QString& schemeName);
  // Loads the scheme named by the list's text (when its file exists).
  void LoadScheme();
  void FillElementList();
  // Apply: writes the scheme under the list's text; the name joins the list.
  void SaveScheme();
  void NewScheme();
  void DeleteScheme();
  QString SchemeName() const;

  QComboBox* SchemeList() const { return cbColorScheme; }
  QListWidget* Elements() const { return ListView1; }
  TColorBox* Foreground() const { return cbForeCombo; }
  TColorBox* Background() const { return cbBackColor; }
  QCheckBox* StyleBox(int bit) const;  // 0 bold, 1 italic, 2 underline, 3 strikeout
  editor::TSynEdit* Sample() const { return SynEdit1; }
  platform::TSynCustomHighlighter* Highlighter() const { return FHighlighter.get(); }

 private:
  void SelectElement();
  void ElementChanged();
  void ActiveLineChanged();
  void GutterChanged();
  QString SchemeFile(const QString& name) const;

  IDialogs* FDialogs;
  std::function<void()> FSetModified;
  QString FFolder;
  bool FLoading = false;
  std::unique_ptr<platform::TSynCustomHighlighter> FHighlighter;
  QComboBox* cbColorScheme = nullptr;
  QListWidget* ListView1 = nullptr;
  TColorBox *cbForeCombo = nullptr, *cbBackColor = nullptr;
  QCheckBox* FStyles[4] = {};
  TColorBox* JvColorComboBox1 = nullptr;
  QCheckBox* JvXPCheckbox3 = nullptr;
  TColorBox *cbGutterFrom = nullptr, *cbGutterTo = nullptr, *cbGutterFont = nullptr;
  editor::TSynEdit* SynEdit1 = nullptr;
};

}  // namespace qb::ide
