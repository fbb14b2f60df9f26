// The inspector controller registered behind the real display controller
// and the spy, its window shown offscreen, one screen, and helpers that
// drive the grids as a user does: click a row, press F2, type or pick, and
// press Return.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "designer/workspace/inspector_controller.h"
#include "designer/workspace/inspector_window.h"
#include "tests/designer_workspace/workspace_test_util.h"

namespace qb::workspace::test {

struct TInspectorWorkspace : TWorkspace {
  explicit TInspectorWorkspace(const std::string& controller = "ILI9341_16bit", const std::string& size = "480x272")
      : TWorkspace(size, controller) {
    inspector = static_cast<TInspectorController*>(
        qb::designer::ControlCenter().Register(std::make_unique<TInspectorController>()));
    window = &inspector->View();
    window->resize(420, 900);
    window->show();
    spy->SendObject("add screen", nullptr);
    project.Modified = false;
    project.DesignModified = false;
  }

  TOvDiagram& D() { return Diagram(0); }
  bool FT8xx() const { return qb::designer::IsFT8xxController(); }

  // Selects the blocks on the screen and tells the inspector, as the
  // display does when the user selects.
  void Select(std::initializer_list<TCustomDiagramBlock*> blocks) {
    D().ClearSelection();
    for (auto* b : blocks) D().Select(b);
    auto payload = BuildSelectionPayload(D(), false, FT8xx());
    spy->SendCommand(std::make_unique<TCommand>("selection has changed on screen", nullptr, payload.release(),
                                                std::string(), 0, true));
  }
  // A selection payload made by hand.
  void SendLines(const std::vector<std::string>& lines, int count = 1, TCustomDiagramBlock* control = nullptr) {
    auto payload = std::make_unique<TSelectionPayload>();
    payload->Names = std::make_unique<std::vector<std::string>>(lines);
    payload->Count = count;
    payload->Control = control;
    spy->SendCommand(std::make_unique<TCommand>("selection has changed on screen", nullptr, payload.release(),
                                                std::string(), 0, true));
  }

  TInspectorItem* Obj(const std::string& caption, const std::string& group = {}) {
    return Find(window->ObjInspector, caption, group);
  }
  // The row of that caption under the parent of that caption (under the
  // root without one).
  static TInspectorItem* Find(TInspectorGrid* grid, const std::string& caption, const std::string& parent = {}) {
    for (TInspectorItem* it : grid->AllItems())
      if (it->Caption() == caption && it->ParentItem() != nullptr && it->ParentCaption() == parent) return it;
    return nullptr;
  }

  // Delivers what the view posted (queued commits, closed editors).
  static void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Clicks the row's value and opens its editor with F2.
  static QWidget* Open(TInspectorGrid* grid, TInspectorItem* row) {
    Settle();
    const QModelIndex i = grid->ValueIndex(row);
    grid->scrollTo(i);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->CaptionIndex(row)).center());
    grid->setCurrentIndex(i);
    QTest::keyClick(grid, Qt::Key_F2);
    return grid->indexWidget(i);
  }
  // Types a text into a text, number or editable choice row and presses
  // Return.
  static void Type(TInspectorGrid* grid, TInspectorItem* row, const QString& text) {
    QWidget* editor = Open(grid, row);
    ASSERT_NE(editor, nullptr);
    QLineEdit* edit = qobject_cast<QLineEdit*>(editor);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) edit = combo->lineEdit();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    // The view commits a Return through a queued call.
    Settle();
  }
  // Picks a choice of a list-only choice row with the arrow keys.
  static void Pick(TInspectorGrid* grid, TInspectorItem* row, const QString& choice) {
    QWidget* editor = Open(grid, row);
    auto* combo = qobject_cast<QComboBox*>(editor);
    ASSERT_NE(combo, nullptr);
    const int target = combo->findText(choice);
    ASSERT_GE(target, 0) << choice.toStdString();
    if (combo->currentIndex() == target) {
      // Away and back, so that the pick is a change of the selected entry.
      QTest::keyClick(combo, target > 0 ? Qt::Key_Up : Qt::Key_Down);
      editor = Open(grid, row);
      combo = qobject_cast<QComboBox*>(editor);
    }
    while (combo && combo->currentIndex() != target) {
      const bool down = combo->currentIndex() < target;
      QTest::keyClick(combo, down ? Qt::Key_Down : Qt::Key_Up);
      if (combo->currentIndex() != target) {
        editor = Open(grid, row);
        combo = qobject_cast<QComboBox*>(editor);
      }
    }
    Settle();
  }
  // Toggles a check row with the space bar.
  static void Toggle(TInspectorGrid* grid, TInspectorItem* row) {
    const QModelIndex i = grid->ValueIndex(row);
    grid->setCurrentIndex(i);
    QTest::keyClick(grid, Qt::Key_Space);
  }

  TInspectorController* inspector = nullptr;
  TfrmInspector* window = nullptr;
};

}  // namespace qb::workspace::test
