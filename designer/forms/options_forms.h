// The two forms that host the option pages: the Project Settings form (the
// board list and "Create new pattern") and the board wizard (the step list,
// the pages and Back, Next and Cancel).
#pragma once

#include <QWidget>
#include <functional>

#include "designer/core/options_model.h"

class QComboBox;
class QListWidget;
class QPushButton;

namespace qb::ide {
class IDialogs;
}

namespace qb::designer {

class TBoard;

class TfrmPNRAOptionsTabs;

// The designer project's board choice; the option pages are docked below
// the list.
class TfrmPNRAOptions : public QWidget, public TObject, public IObserver {
  Q_OBJECT
 public:
  explicit TfrmPNRAOptions(QWidget* parent = nullptr);
  void Update(TCommand& command) override;
  // Docks the pages in project-options mode.
  void TakeTabs(TfrmPNRAOptionsTabs* tabs);
  // The board list: "Custom", then the names given; the selection is kept
  // by text (Tag 1 while it is set from here).
  void SetBoardNames(const TStringList& names);
  // Selects a board's name (Tag 1: no "board CB changed"); false when the
  // list lacks it.
  bool SelectBoard(const QString& name);
  // A board the list lacks (one a project brought): the user is told, the
  // board is written as "<name>.XML" into the user's board folder and the
  // list is read again. A name that cannot name a file there is refused
  // with a message and nothing is written; the list then shows "Custom".
  void TakeDetectedBoard(TBoard& board);

  QComboBox* BoardCB = nullptr;
  // The IDE's dialogs (none: the detected board is saved without a word).
  ide::IDialogs* Dialogs = nullptr;
  QPushButton* NewBoardBtn = nullptr;
  QWidget* TabsHost = nullptr;
  std::function<void()> ShowHandler;

 protected:
  void showEvent(QShowEvent* event) override;
};

class TfrmPatternWizard : public QWidget, public TObject, public IObserver {
  Q_OBJECT
 public:
  explicit TfrmPatternWizard(QWidget* parent = nullptr);
  void Update(TCommand& command) override;
  void TakeTabs(TfrmPNRAOptionsTabs* tabs);
  void UpdateButtons(QWidget* pager);
  void UpdateStepList(QWidget* pager);
  static int VisiblePageIndex(QWidget* pager);
  TStringList StepList(int current) const;

  QListWidget* Navigation_LB = nullptr;
  QWidget* MainPanel = nullptr;
  QPushButton *Back_Btn = nullptr, *Next_Btn = nullptr, *Cancel_Btn = nullptr;
  bool CustomRoutinesStep = false;
  std::function<void()> ShowHandler;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace qb::designer
