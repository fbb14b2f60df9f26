// The filter box above a tree view: as the user types, the tree shows only
// the nodes whose text matches, as plain or wildcard text or as a regular
// expression. Every typed key gives one filtering pass, queued behind the
// key's own handling on the window thread; a text set by program does not
// filter.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTreeView>

#include "ide/common/tree_routines.h"

class QToolButton;

namespace qb::ide {

class TSearchEdit : public QLineEdit {
  Q_OBJECT
 public:
  // Creates the box inside `parentPanel` (filling it), bound to `tree`.
  static TSearchEdit* CreateFor(QWidget* ownerForm, bool visible, const QString& prompt, QTreeView* tree,
                                QWidget* parentPanel);
  TSearchEdit(QTreeView* tree, QWidget* parent);

  QToolButton* RegexButton() const { return FRegexButton; }
  QToolButton* ClearButton() const { return FClearButton; }
  bool UseRegex() const;
  bool Suppressed() const { return FSuppress; }
  QTreeView* Tree() const { return FTree; }
  // The tree's texts are file names (the file system's bytes): the typed
  // text is matched as a file name.
  void SetFileNames(bool on) { FFileNames = on; }

 signals:
  // One filtering pass ran with this text and mode.
  void Filtered(const QString& text, bool useRegex);
  // The tree was shown whole again.
  void Restored();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Changed();
  void RefreshButtons();
  void RunFilter(const QString& text, bool useRegex);

  QPointer<QTreeView> FTree;
  QToolButton* FRegexButton = nullptr;
  QToolButton* FClearButton = nullptr;
  bool FSuppress = true;
  bool FFileNames = false;
  int FRestores = 0;  // a pass queued before the last restore is dropped
  TExpandedStates FSavedStates;
};

}  // namespace qb::ide
