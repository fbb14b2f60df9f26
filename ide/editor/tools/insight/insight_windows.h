// The windows of code insight: the Declare Local Variable dialog, the
// routine list and the interrupt assistant.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <string>

#include "ide/common/tree_model.h"
#include "ide/editor/tools/insight/routine_tools.h"

namespace qb::ide {
class IDialogs;
class TSearchEdit;
}  // namespace qb::ide

namespace qb::ide::editor {
class TfrmEditor;
}

namespace qb::ide::insight {

// ---- TfrmDeclVarDlg --------------------------------------------------------
class TfrmDeclVarDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmDeclVarDlg(QWidget* parent = nullptr);
  // The names appended after the ten built-in types each time it is shown.
  std::function<QStringList()> TypeProvider;
  // Prepares the dialog for a word: the declared types after the built-in
  // ones (never repeated), the preset type when one is given, an empty
  // type text becomes "integer".
  void Prepare(const std::string& word, const std::string& presetType);
  // "dim " + name + " as " + type, "[" dimension "]" with array, " volatile "
  // with volatile.
  std::string ComposeDeclaration(const std::string& name) const;

  QLabel* lblName = nullptr;
  QComboBox* cbType = nullptr;
  QCheckBox* chArray = nullptr;
  QLineEdit* edDimension = nullptr;
  QCheckBox* chVolatile = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  static constexpr int kBuiltinTypes = 10;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// ---- TfrmProceduresList ----------------------------------------------------
// Two columns over the node model: "Line" and "Name".
class TRoutineModel : public TBasicTreeModel {
  Q_OBJECT
 public:
  using TBasicTreeModel::TBasicTreeModel;
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

class TfrmProceduresList : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmProceduresList(QWidget* parent = nullptr);
  void Clear();
  void AddRoutine(const std::string& name, TSymbol* symbol) { FRoutines.AddRoutine(name, symbol); }
  // Rebuilds the tree from the routines, in the current sort order.
  void RefreshTree();
  TSymbol* FindRoutineAtLine(int32_t line, int32_t column) const {
    (void)column;
    return FRoutines.FindRoutineAtLine(line);
  }
  const TRoutineList& Routines() const { return FRoutines; }
  // The routine of the first selected node to the routine-selected event.
  void GotoSelectedRoutine();
  // A header click: sort by that column in the header's direction, then
  // turn the direction for the next click.
  void SortByColumn(int column);
  // Names in the order the tree shows them.
  QStringList ShownNames() const;

  // (file name, line, column); the file name is empty (the active page's).
  std::function<void(const std::string&, int32_t, int32_t)> OnRoutineSelected;
  // Before the jump (double-click or Return): the caller records a
  // navigation point.
  std::function<void()> OnBeforeJump;

  QTreeView* RoutineListTree = nullptr;
  TSearchEdit* SearchBox = nullptr;
  TRoutineModel* Model = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TRoutineList FRoutines;
  int FSortColumn = 0;
  bool FAscending = true;
  bool FHeaderAscending = true;
};

// ---- TfrmInterruptAssistantAVR --------------------------------------------
class TfrmInterruptAssistantAVR : public QWidget {
  Q_OBJECT
 public:
  TfrmInterruptAssistantAVR(IDialogs& dialogs, QWidget* parent = nullptr);
  void ClearVectors();
  void AddVector(const TSymbol* symbol);
  QStringList Vectors() const;
  // The active editor page (nil when none).
  std::function<editor::TfrmEditor*()> ActivePage;
  void btnOKClick();

  QLabel* lblVoid = nullptr;
  QLineEdit* edHandlerName = nullptr;
  QLabel* lblIV = nullptr;
  QComboBox* cbIVT = nullptr;
  QLabel* lblILevel = nullptr;
  QComboBox* cbILevel = nullptr;
  QLabel* lblICS = nullptr;
  QComboBox* cbICS = nullptr;
  QPushButton* btnOK = nullptr;
  QLabel* lblGeneralInfo = nullptr;
  QPushButton* btnChange = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Closes the window; the main window has the keys again.
  void CloseToOwner();
  // A symbol of that name (case ignored) in the page's parse.
  static bool DeclaredInPage(editor::TfrmEditor& page, const std::string& name);
  IDialogs& FDialogs;
};

}  // namespace qb::ide::insight
