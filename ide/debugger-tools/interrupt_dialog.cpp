/*
 * Lets the user pick an interrupt vector from a list and returns its address, or -1 when none is
 * chosen. Choose stores the two lists, fills the view and runs the dialog; the check box switches
 * between the lists while it is open. The address travels in each list item's user data, so the
 * displayed text is never parsed back.
 */
#include "ide/debugger-tools/interrupt_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/qt_text.h"

namespace qb::ide {

QString InterruptEntryText(const std::string& description, int64_t address) {
  // Pads to at least four hex digits: address 42 becomes "0x002A", and a longer address keeps all
  // its digits.
  return "0x" + QString::number(address, 16).toUpper().rightJustified(4, '0') + " : " +
         platform::AnsiToQString(description);
}

TfrmJumpToInterrupt::TfrmJumpToInterrupt(QWidget* parent) : QDialog(parent) {
  setObjectName("frmJumpToInterrupt");
  setWindowTitle("Available Interrupts");
  setWindowFlag(Qt::Tool);
  setMinimumWidth(284);
  auto* layout = new QVBoxLayout(this);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  layout->addWidget(ListBox1);
  JvCheckBox1 = new QCheckBox("only used", this);
  JvCheckBox1->setObjectName("JvCheckBox1");
  JvCheckBox1->setTristate(true);
  // Starts in the middle state, which lists all interrupts, since FillList takes the used ones
  // just for the fully checked state.
  JvCheckBox1->setCheckState(Qt::PartiallyChecked);
  layout->addWidget(JvCheckBox1);
  auto* buttons = new QHBoxLayout;
  OkButton = new QPushButton("OK", this);
  OkButton->setObjectName("OkButton");
  OkButton->setDefault(true);
  CancelButton = new QPushButton("Cancel", this);
  CancelButton->setObjectName("CancelButton");
  buttons->addStretch();
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  // A click cycles the box through its three states; the third counts as
  // unchecked.
  connect(JvCheckBox1, &QCheckBox::clicked, this, [this] { FillList(); });
  connect(ListBox1, &QListWidget::itemSelectionChanged, this,
          [this] { OkButton->setEnabled(!ListBox1->selectedItems().isEmpty()); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { Finish(); });
  connect(OkButton, &QPushButton::clicked, this, [this] { Finish(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Rebuilding the list discards the selection, so OK is disabled again until an entry is picked.
void TfrmJumpToInterrupt::FillList() {
  ListBox1->clear();
  const TVectorList& list = JvCheckBox1->checkState() == Qt::Checked ? FUsed : FAll;
  for (const auto& [description, address] : list) {
    auto* item = new QListWidgetItem(InterruptEntryText(description, address), ListBox1);
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(address));
  }
  OkButton->setEnabled(false);
}

void TfrmJumpToInterrupt::Finish() {
  if (ListBox1->selectedItems().isEmpty())
    reject();
  else
    accept();
}

// A given runner replaces the modal loop and must return a dialog result code. The check box is
// not reset here, so its state carries over to the next call on the same dialog.
int64_t TfrmJumpToInterrupt::Choose(const TVectorList& used, const TVectorList& all,
                                    const std::function<int(QDialog&)>& runner) {
  FUsed = used;
  FAll = all;
  FillList();
  const int result = runner ? runner(*this) : exec();
  if (result != QDialog::Accepted) return -1;
  const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
  // A runner can report acceptance with nothing selected, so this guards the access to the first
  // item. Address 0 remains a valid answer, distinct from -1.
  if (selected.isEmpty()) return -1;
  return selected.first()->data(Qt::UserRole).toLongLong();
}

}  // namespace qb::ide
