// The code assistant's popup list and the parameter hint of an editor
// control. It hooks into the control's command chain: Ctrl+Space (and a
// typed ".") opens the list, Ctrl+Shift+Space (and a typed "(") the hint;
// while the list is shown the arrow and page keys move in it, Return or Tab
// inserts the chosen item, typing narrows it and Escape closes it. The list
// draws the items' markup: \color{n} (a BGR colour number; "-" the default
// colour), \style{+B} / \style{-B} and \column{} (the next column).
#pragma once

#include <QFrame>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <string>
#include <vector>

#include "ide/editor/control/syn_edit.h"
#include "ide/editor/control/syn_edit_commands.h"
#include "ide/editor/tools/insight/code_assistant.h"
#include "ide/editor/view/syn_edit_view.h"

class QLabel;
class QListWidget;

class QTimer;

namespace qb::ide::insight {

// Draws one item's markup text.
class TMarkupDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The plain text of a markup text (what a user reads).
  static QString PlainText(const QString& markup);
  // The width the markup text takes when drawn in the font.
  static int PaintedWidth(const QString& markup, const QFont& font);
};

class TCompletionPopup : public QFrame, public editor::TSynHookedCommandHandler {
  Q_OBJECT
 public:
  static constexpr editor::TSynEditorCommand ecCodeAssistant = editor::ecUserFirst + 50;
  static constexpr editor::TSynEditorCommand ecParameterHint = editor::ecUserFirst + 51;

  explicit TCompletionPopup(QWidget* parent = nullptr);
  ~TCompletionPopup() override;

  // Serves this editor from now on (the previous one is released).
  void Attach(editor::TSynEdit* editor);
  void Detach();
  editor::TSynEdit* Editor() const { return FEditor; }

  // What the main window answers; each runs with the busy flag set.
  std::function<std::vector<TCompletionItem>()> OnExecute;
  std::function<TParameterHint()> OnParameterHint;
  std::function<void(bool busy)> OnBusy;
  // The code templates the editor command ecAutoCompletion (Ctrl+J) lists,
  // and the placeholder filling of the chosen template's text.
  std::function<std::vector<TCompletionItem>()> OnTemplates;
  std::function<std::string(const std::string& text)> OnFillTemplate;

  // The code assistant at the caret: false when nothing is shown.
  bool ShowAssistant();
  bool ShowParameterHint();
  // The template list for the key word before the caret; false when no
  // template starts with it.
  bool ShowTemplates();
  bool TemplatesVisible() const { return isVisible() && FTemplateMode; }
  void CloseAll();
  // Inserts the selected item in place of the identifier before the caret.
  void InsertSelected();

  bool AssistantVisible() const;
  bool HintVisible() const;
  // A typed "." opens the code assistant after a short pause, unless
  // another key comes first (so "end." and Return types a line break, not
  // the list's first item). Pending: the pause is running; Fire ends it at
  // once as the timer would.
  bool AutoActivationPending() const;
  void FireAutoActivation();
  static constexpr int kAutoActivationMs = 500;
  QListWidget* List() const { return FList; }
  QLabel* HintLabel() const { return FHint; }
  // The inserts of the items the list shows now.
  std::vector<std::string> ShownInserts() const;
  // The hint's parameters and the current one, as last shown.
  const TParameterHint& Hint() const { return FHintData; }

  void HookedCommand(editor::TCustomSynEdit& sender, bool afterProcessing, bool& handled,
                     editor::TSynEditorCommand& command,
                     char& ch, void* data, void* handlerData) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string PrefixBeforeCaret() const;
  void Refilter();
  // The popup as wide as its widest item and as high as its rows, within
  // the screen; at most twelve rows show at once.
  void FitToItems();
  void PlaceBelowCaret();
  QPoint CaretScreenPoint(int linesBelow) const;
  void ShowHintText();

  QPointer<editor::TSynEdit> FEditor;
  QObject* FEditorObject = nullptr;  // the same editor, compared in the event filter
  QListWidget* FList = nullptr;
  QFrame* FHintWindow = nullptr;
  QLabel* FHint = nullptr;
  std::vector<TCompletionItem> FItems;
  bool FTemplateMode = false;
  void InsertTemplate(const std::string& prefix, std::string text);
  TParameterHint FHintData;
  QTimer* FDotTimer = nullptr;
  editor::TBufferCoord FDotCaret;
};

}  // namespace qb::ide::insight
