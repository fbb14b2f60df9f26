// The "Auto Correct" and "Auto Complete" pages of the Options dialog: the
// pairs of typed text and replacement in "autocorrect.ini", and the code
// templates in "AutoComplete.ini" (per-user folder).
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace qb::platform {
class TIniFile;
class TSynCustomHighlighter;
}
namespace qb::ide::editor {
class TSynEdit;
}

namespace qb::ide {

class IDialogs;

// ---- the files -----------------------------------------------------------------

struct TCorrection {
  QString Original, Correction;
};
// "Count" entries of [AutoCorrect]; an entry with an empty typed text is
// skipped.
std::vector<TCorrection> LoadCorrections(const platform::TIniFile& ini);
// Entries numbered from 0, then "Count"; keys past Count stay.
void SaveCorrections(platform::TIniFile& ini, const std::vector<TCorrection>& rows);

struct TCodeTemplate {
  QString KeyWord, Description;
  QString Body;  // lines joined by CR LF, ending with CR LF
};
// The templates of an "AutoComplete.ini" text: each "[key | description]"
// line starts one; its body runs to the next such line, without the empty
// lines that close it.
std::vector<TCodeTemplate> ParseTemplates(const QByteArray& text);
// The file text: per template its key line, the body with trailing blanks
// and line ends removed, CR LF, then two empty lines.
QByteArray WriteTemplates(const std::vector<TCodeTemplate>& templates);
// A body as the body editor stores it: trailing blanks and line ends
// removed, CR LF appended.
QString StoredBody(const QString& text);

// ---- the pages ------------------------------------------------------------------

class TAutoCorrectPage : public QWidget {
  Q_OBJECT
 public:
  TAutoCorrectPage(std::function<void()> setModified, QWidget* parent = nullptr);
  void Load(const QString& fileName);
  bool Save(const QString& fileName) const;
  std::vector<TCorrection> Rows() const;
  void AddClick();
  void RemoveClick();
  QTableWidget* List() const { return CorrectValuesListEditor; }
  QLineEdit* TypedEdit() const { return AdvEdit1; }
  QLineEdit* ReplacementEdit() const { return AdvEdit2; }
  QCheckBox* EnableBox() const { return CheckBox5; }
  // "Correct Case to Match Declaration" and "Show Notification".
  QCheckBox* CorrectCaseBox() const { return JvXPCheckbox1; }
  QCheckBox* NotificationBox() const { return AdvOfficeCheckBox1; }

 private:
  void AddRow(const QString& original, const QString& correction);
  void RowSelected();
  void EnableChanged();
  std::function<void()> FSetModified;
  bool FAutoCorrectEditable = true;
  QTableWidget* CorrectValuesListEditor = nullptr;
  QLineEdit *AdvEdit1 = nullptr, *AdvEdit2 = nullptr;
  QPushButton *FAdd = nullptr, *FRemove = nullptr;
  QCheckBox *CheckBox5 = nullptr, *JvXPCheckbox1 = nullptr, *AdvOfficeCheckBox1 = nullptr;
  QWidget* FAdvanced = nullptr;
};

class TAutoCompletePage : public QWidget {
  Q_OBJECT
 public:
  TAutoCompletePage(IDialogs* dialogs, std::function<void()> setModified, QWidget* parent = nullptr);
  ~TAutoCompletePage() override;
  void Load(const QString& fileName);
  bool Save(const QString& fileName) const;
  std::vector<TCodeTemplate> Templates() const;
  void AddClick();
  void RemoveClick();
  void SelectNode(int index);
  QTreeWidget* Tree() const { return AutoCompleteVT; }
  QLineEdit* KeyWordEdit() const { return LabeledEdit3; }
  QLineEdit* DescriptionEdit() const { return LabeledEdit4; }
  editor::TSynEdit* BodyEditor() const { return SynEdit2; }
  const QStringList& Bodies() const { return FTemplateBodies; }
  // "&Enable Auto Complete".
  QCheckBox* EnableBox() const { return JvXPCheckbox2; }

 protected:
  // Insert adds a template and Delete removes one, as the buttons do.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BodyChanged();
  IDialogs* FDialogs;
  std::function<void()> FSetModified;
  QStringList FTemplateBodies;
  bool FFilling = false;
  QTreeWidget* AutoCompleteVT = nullptr;
  QLineEdit *LabeledEdit3 = nullptr, *LabeledEdit4 = nullptr;
  editor::TSynEdit* SynEdit2 = nullptr;
  QPushButton *FAdd = nullptr, *FRemove = nullptr;
  QCheckBox* JvXPCheckbox2 = nullptr;
  std::unique_ptr<platform::TSynCustomHighlighter> FHighlighter;
};

}  // namespace qb::ide
