/*
 * Shows the link's device list and hands the user's choice back to the link. The row number serves
 * as the device index in both directions, so RefreshList has to run whenever the link's list
 * changes. A choice takes effect on the click itself; the button merely closes the window.
 */
#include "programmer/ui/usb_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/qt/qt_text.h"

namespace qb::programmer::ui {

TForm_USB::TForm_USB(ProgrammerLink& link, QWidget* parent) : QDialog(parent), link_(link) {
  setObjectName("Form_USB");
  setWindowTitle(QStringLiteral("Select USB Programmer Device"));
  setModal(false);
  auto* v = new QVBoxLayout(this);
  Label_DrvVer = new QLabel(QStringLiteral("WDM Internal Version: 0.00.00000"), this);
  Label_DrvVer->setObjectName("Label_DrvVer");
  Label_DrvVer->setAlignment(Qt::AlignCenter);
  v->addWidget(Label_DrvVer);
  ListBox_Devices = new QListWidget(this);
  ListBox_Devices->setObjectName("ListBox_Devices");
  ListBox_Devices->setMinimumSize(300, 120);
  v->addWidget(ListBox_Devices, 1);
  BitBtn_Ok = new QPushButton(QStringLiteral("OK"), this);
  BitBtn_Ok->setObjectName("BitBtn_Ok");
  v->addWidget(BitBtn_Ok, 0, Qt::AlignHCenter);
  connect(BitBtn_Ok, &QPushButton::clicked, this, [this] { accept(); });
  // Only the user's choice of a line selects a programmer.
  connect(ListBox_Devices, &QListWidget::itemClicked, this, [this] { ListBox_DevicesClick(); });
  connect(ListBox_Devices, &QListWidget::itemDoubleClicked, this, [this] {
    ListBox_DevicesClick();
    if (ListBox_Devices->currentRow() >= 0) accept();
  });
  RefreshList();
}

void TForm_USB::RefreshList() {
  // Clearing and reselecting would otherwise emit selection signals that no user caused.
  const QSignalBlocker block(ListBox_Devices);
  ListBox_Devices->clear();
  for (const TDevice& d : link_.Devices()) ListBox_Devices->addItem(platform::AnsiToQString(d.Description));
  // An index of -1 leaves no line selected.
  ListBox_Devices->setCurrentRow(link_.SelectedDeviceIndex());
  Label_DrvVer->setText(QString::fromStdString(link_.DriverVersionText()));
  // A plain hide passes through neither closeEvent nor done, so OnClosed is not called here.
  if (ListBox_Devices->count() == 0) hide();
}

// The version is read again after the selection, since it belongs to the selected programmer.
void TForm_USB::ListBox_DevicesClick() {
  const int row = ListBox_Devices->currentRow();
  if (row < 0) return;
  link_.ListBox_DevicesClick(row);
  Label_DrvVer->setText(QString::fromStdString(link_.DriverVersionText()));
}

// For a visible window the base handler calls reject, which leads to done, so OnClosed can run
// twice for one close and has to tolerate that.
void TForm_USB::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);
  if (OnClosed) OnClosed();
}

// The base call comes first so that the window is already hidden when OnClosed runs.
void TForm_USB::done(int result) {
  QDialog::done(result);
  if (OnClosed) OnClosed();
}

}  // namespace qb::programmer::ui
