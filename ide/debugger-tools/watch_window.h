// The Watch Values window: the watch tree of the debugged program in a
// QTreeView over the watch list's core, the variable list with its search
// box, the in-place value editor, the Edit Value dialog, the status bar
// with the program counter and the simulated time, and what the main
// window calls while it debugs (through TWatchWindowCalls).
#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QFont>
#include <QDialog>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <memory>

#include "ide/common/dialogs.h"
#include "ide/debugger-tools/core/watch_tree.h"
#include "ide/debugger-tools/debugger_windows.h"
#include "platform/ini.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QCompleter;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeView;

namespace qb::ide {

// The tree's rows: one per node, columns "Name", "Value" and "Address".
class TWatchTreeModel final : public QAbstractItemModel {
 public:
  explicit TWatchTreeModel(TWatchTree& tree, QObject* parent) : QAbstractItemModel(parent), FTree(tree) {}
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& = {}) const override { return 3; }
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  TWatchNode* Node(const QModelIndex& index) const { return static_cast<TWatchNode*>(index.internalPointer()); }
  QModelIndex IndexOf(TWatchNode* node, int column = 0) const;
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  bool Idle = true;  // hints of structured values only while idle

 private:
  TWatchTree& FTree;
};

// The Edit Value dialog.
class TfrmEditWatch final : public QDialog {
 public:
  TfrmEditWatch(QWidget* parent, IDialogs& dialogs);
  // The caller's preparation, then exec(); read Result, Value, Signed.
  // A string's text comes as `text` (without its quotes).
  void Prepare(const TWatchClass* entry, int64_t value, bool isSigned, int32_t representation,
               const std::string& text = {});
  int32_t Result = -1;
  int64_t Value = 0;
  bool Signed = false;
  // A string's new text (TextTyped set when OK took a changed text).
  std::string Text;
  bool TextTyped = false;
  QLineEdit* JvEdit1 = nullptr;
  QButtonGroup* RadioGroup1 = nullptr;
  QCheckBox* JvXPCheckbox1 = nullptr;
  QPushButton* AdvGlowButton1 = nullptr;  // OK
  QPushButton* AdvGlowButton2 = nullptr;  // Cancel
  void OkClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowValue();
  IDialogs& FDialogs;
  const TWatchClass* FEntry = nullptr;
  std::string FShown;
  std::string FText;  // a string's text when the dialog opened
  bool EditsText() const;
};

class TfrmWatchValues;

// The in-place editor's field: Up and Down move the caret as Left and
// Right do, Escape restores the value, Enter and TAB accept.
class TVTTxtEdit final : public QLineEdit {
 public:
  explicit TVTTxtEdit(TfrmWatchValues& owner, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  TfrmWatchValues& FOwner;
};

class TfrmWatchValues final : public QWidget {
 public:
  TfrmWatchValues(QWidget* parent, IDialogs& dialogs, platform::TIniFile* settings = nullptr);
  ~TfrmWatchValues() override;

  TWatchTree& Tree() { return FTree; }
  // What the main window calls.
  void Bind(TAvrCore* sim);
  void Clear();
  void AddVariable(const std::string& name, TWatchClass* entry);
  void SetSorted(bool sorted);
  void LoadWatchFile(const std::string& fileName);
  void SaveWatchFile(const std::string& fileName);
  void SetTimerEnabled(bool enabled);
  // The debugger started (true) or stopped (false) the program: once it
  // stopped, the in-place editor closes and no value is written until the
  // next session binds its simulator.
  void SetProgramRunning(bool running);
  bool ValuesEditable() const;
  void ShowRunState();
  void ShowIdleState();
  // Add To Watch List: the variable's node, opened down to the named one.
  void AddChain(const TResolvedChain& chain);
  void Repaint();
  TWatchNode* AddWatch(int32_t format, uint8_t isSigned, TWatchClass* entry);
  std::string FormatValue(const TWatchClass& entry) const { return FTree.FormatValue(entry); }
  std::string FormatAddress(const TWatchClass& entry) const { return FTree.FormatAddress(entry); }
  // The editor's hover evaluation never adds the hovered variable.
  static bool HoverAddsWatch() { return false; }
  // The simulated time of panel 2 (the stopwatch's cumulative text).
  void SetTimeSource(std::function<QString()> source) { FTimeSource = std::move(source); }
  // The 300 ms timer's handler.
  void Timer1Timer();
  // Properties: the Edit Value dialog on the focused node. The dialog is
  // shown with ExecEditDialog (exec() unless a test replaced it).
  void EditValue();
  std::function<int(TfrmEditWatch&)> ExecEditDialog;
  // The in-place editor.
  void ShowValueEditor();
  void HideValueEditor();
  bool AcceptEdit();
  void CancelEdit();
  // The calls of the main window, with the stand-in's log kept.
  IDebuggerWindows& DebuggerWindows();
  void HeaderClicked(int section);
  // The variable list's item while dropped down: "[0x…]  name", then the
  // assembler name in brackets when it differs; its colour (red when the
  // first byte changed, purple when the names are the same, white when
  // selected).
  QString VariableItemText(int row, const QFont& font) const;
  QColor VariableItemColour(int row, bool selected, const QColor& text) const;

  // Controls (public for tests, named as the window names them).
  QComboBox* ComboBox1 = nullptr;
  QLineEdit* SearchBox = nullptr;
  QToolButton* SearchButton = nullptr;
  QCompleter* Completer = nullptr;
  QTreeView* VirtualStringTree1 = nullptr;
  TWatchTreeModel* Model = nullptr;
  QWidget* ValueEditor = nullptr;
  TVTTxtEdit* ValueEdit = nullptr;
  QToolButton* ValueEditButton = nullptr;
  QLabel* StatusPanel1 = nullptr;
  QLabel* StatusPanel2 = nullptr;
  QTimer* Timer1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction *actAdd = nullptr, *actRemove = nullptr, *actProperties = nullptr, *actAddAll = nullptr,
          *actRemoveAll = nullptr, *actCopySelected = nullptr, *actCopyAll = nullptr;
  std::unique_ptr<TfrmEditWatch> EditDialog;
  bool Idle = true;

 protected:
  void showEvent(QShowEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TVTTxtEdit;
  void Rebuild();
  void RestoreExpansion(TWatchNode* node);
  void RefreshCompleter();
  void SearchButtonClick();
  void UpdateActions();
  void UpdateStatusColours();
  void PlaceValueEditor();
  int AddressColumnWidth() const;
  void FitColumns();
  TWatchNode* FocusedNode() const;
  void CopyRows(bool selectedOnly);
  void RemoveSelected();
  void AddAll();
  void RemoveAll();
  void ShowError(const TWatchError& error);
  void ShowNotWritten(const TWatchClass& entry);

  IDialogs& FDialogs;
  platform::TIniFile* FSettings;
  TWatchTree FTree;
  TWatchNode* FEditNode = nullptr;
  bool FRestoring = false;  // expansions made by the window itself
  bool FQuietSelect = false;  // a selection made by the window opens no editor
  bool FColumnsSized = false;    // the user sized a column: the widths stay
  bool FFittingColumns = false;  // the window sizes the columns itself
  bool FMovingFocus = false;
  bool FProgramStopped = false;
  int FSortColumn = -1;
  bool FSortDescending = false;
  std::function<QString()> FTimeSource;
  class TCalls;
  std::unique_ptr<TCalls> FCalls;
};

}  // namespace qb::ide
