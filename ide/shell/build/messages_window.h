// The Messages window: a table over the build's messages, coloured by kind,
// filtered by the "Hints", "Warnings" and "Errors" boxes; a double-click
// opens the message's place in the source through the main window.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <string>

#include "ide/shell/build/build_core.h"
#include "platform/qt/colors.h"

class QCheckBox;
class QMenu;
class QTableView;

namespace qb::ide {

// Row colour of a message kind.
platform::TColor MessageKindColor(uint8_t kind);

// The table model over the Messages window's content.
class TIdeMessagesModel : public QAbstractTableModel, private IMessageListObserver {
  Q_OBJECT
 public:
  explicit TIdeMessagesModel(TMessageList& list, QObject* parent = nullptr);
  ~TIdeMessagesModel() override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  void BeginAddRow(int32_t row) override;
  void EndAddRow(int32_t row) override;
  void BeginReset() override;
  void EndReset() override;
  TMessageList& FList;
};

class TfrmBuildStatus : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmBuildStatus(QWidget* parent = nullptr);
  ~TfrmBuildStatus() override;

  TMessageList& Messages() { return FList; }
  // Takes the message; the new row or -1; a new row is scrolled into view.
  int32_t AddMessage(std::unique_ptr<TIdeMessage> message);
  void ClearMessages();
  void ApplyFilter();
  // Selects the row, scrolls it into view and opens its place; an index
  // outside the rows does nothing.
  void ShowMessageAt(int32_t row);

  // What the main window gives: message 1501 runs "Edit Search Paths";
  // any other opens the file (resolved by the host through the project's
  // search paths) at line and column.
  std::function<void()> OnEditSearchPaths;
  std::function<void(const TIdeMessage&)> OnOpenMessage;

  QTableView* MessagesList() const { return FView; }
  QCheckBox* chbxHints() const { return FHints; }
  QCheckBox* chbxWarnings() const { return FWarnings; }
  QCheckBox* chbxErrors() const { return FErrors; }
  void Copyastext1Click();
  void Copyallastext1Click();

 private:
  void MessagesListDblClick();
  void chbxErrorsClick();

  TMessageList FList;
  TIdeMessagesModel* FModel = nullptr;
  QTableView* FView = nullptr;
  QCheckBox *FHints = nullptr, *FWarnings = nullptr, *FErrors = nullptr;
  QMenu* FPopup = nullptr;
};

}  // namespace qb::ide
