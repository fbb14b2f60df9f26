#include "programmer/ui/device_form_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QAbstractItemView>
#include <QApplication>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include "platform/qt/qt_text.h"
#include "programmer/ui/qt_services.h"

namespace qb::programmer::ui {

using platform::AnsiToQString;
using platform::QStringToAnsi;

TDeviceFormView::TDeviceFormView(TDeviceForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName(QString::fromStdString("Form_" + form.DeviceName()));
  escape_ = std::make_unique<TEscapeFilter>([this] { form_.State().Link.AbortFlag = true; });
  qApp->installEventFilter(escape_.get());
  setWindowTitle(AnsiToQString(form.Caption()));
  setFixedSize(kWidth, kHeight);
  // The form's compact 8-point type.
  QFont small = font();
  small.setPointSizeF(8);
  setFont(small);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(5, 5, 5, 4);
  outer->setSpacing(6);

  // Lock editor: the lock lists in a row, the explanation below them.
  auto* lock = new QGroupBox(this);
  lock->setObjectName("GroupBox_LOCK");
  widgets_["GroupBox_LOCK"] = lock;
  auto* lockLayout = new QGridLayout(lock);
  lockLayout->setContentsMargins(8, 6, 8, 6);
  lockLayout->setHorizontalSpacing(8);
  for (std::size_t i = 0; i < form.LockLists.size(); ++i) {
    QComboBox* list = MakeList(*form.LockLists[i], lock);
    enterLists_[list] = form.LockLists[i].get();
    list->installEventFilter(this);
    lockLayout->addWidget(list, 0, static_cast<int>(i));
  }
  QLabel* hint = MakeLabel(form.Label_LockHint, lock);
  hint->setWordWrap(true);
  hint->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  // Tall enough for the longest of the form's lock texts.
  int lines = hint->fontMetrics().height();
  for (const TLockListSpec& l : form.Editor().LockLists)
    for (const std::string& text : l.Texts)
      lines = std::max(lines, hint->fontMetrics()
                                  .boundingRect(QRect(0, 0, kWidth - 10 - 16 - 4, 1000), Qt::TextWordWrap,
                                                AnsiToQString(text))
                                  .height());
  hint->setMinimumHeight(lines);
  hint->setStyleSheet("color: #202060;");
  lockLayout->addWidget(hint, 1, 0, 1, std::max<int>(1, static_cast<int>(form.LockLists.size())));
  Bind(form.GroupBox_LOCK, [this, lock] {
    lock->setTitle(AnsiToQString(form_.GroupBox_LOCK.Caption()));
    lock->setEnabled(form_.GroupBox_LOCK.Enabled());
  });
  outer->addWidget(lock);

  // Fuse editor: the fuse boxes in columns, the fuse lists below them. Every
  // text shows whole at the form's type: the boxes take as many columns (four
  // at most) as fit side by side, and a narrow list whose longest item would
  // not fit half a row takes a whole one.
  auto* fuse = new QGroupBox(this);
  fuse->setObjectName("GroupBox_FUSE");
  widgets_["GroupBox_FUSE"] = fuse;
  auto* fuseLayout = new QVBoxLayout(fuse);
  fuseLayout->setContentsMargins(8, 6, 8, 6);
  fuseLayout->setSpacing(3);
  constexpr int kSpacing = 6;
  const int room = kWidth - 10 - 16 - 4;
  std::vector<QCheckBox*> boxes;
  for (auto& box : form.FuseBoxes) boxes.push_back(MakeBox(*box, fuse));
  int columns = 4;
  for (; columns > 1; --columns) {
    int total = kSpacing * (columns - 1);
    for (int c = 0; c < columns; ++c) {
      int widest = 0;
      for (std::size_t i = static_cast<std::size_t>(c); i < boxes.size(); i += static_cast<std::size_t>(columns))
        widest = std::max(widest, boxes[i]->sizeHint().width());
      total += widest;
    }
    if (total <= room) break;
  }
  auto* boxGrid = new QGridLayout;
  boxGrid->setHorizontalSpacing(kSpacing);
  boxGrid->setVerticalSpacing(3);
  for (std::size_t i = 0; i < boxes.size(); ++i)
    boxGrid->addWidget(boxes[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
  fuseLayout->addLayout(boxGrid);
  auto* listGrid = new QGridLayout;
  listGrid->setHorizontalSpacing(kSpacing);
  listGrid->setVerticalSpacing(3);
  // Rows of lists: a wide list alone, narrow ones two to a row (a narrow
  // list without a partner keeps the place beside it for the next one).
  int rows = 0, openRow = -1;
  for (std::size_t i = 0; i < form.FuseLists.size(); ++i) {
    const TFuseListSpec& spec = form.Editor().FuseLists[i];
    QComboBox* list = MakeList(*form.FuseLists[i], fuse);
    QLabel* text = spec.Label.empty() ? nullptr : new QLabel(AnsiToQString(spec.Label), fuse);
    int needed = ComboWidthFor(list);
    if (text) needed += text->sizeHint().width() + 4;
    const bool wide = spec.Wide || needed > (room - kSpacing) / 2;
    int row = rows, column = 0;
    if (wide) {
      ++rows;
    } else if (openRow >= 0) {
      row = openRow;
      column = 1;
      openRow = -1;
    } else {
      openRow = rows++;
    }
    if (!text) {
      listGrid->addWidget(list, row, column, 1, wide ? 2 : 1);
    } else {
      // A list with a caption of its own shows it on its left.
      auto* cell = new QHBoxLayout;
      cell->setSpacing(4);
      text->setBuddy(list);
      cell->addWidget(text);
      cell->addWidget(list, 1);
      listGrid->addLayout(cell, row, column, 1, wide ? 2 : 1);
    }
  }
  listGrid->setColumnStretch(0, 1);
  listGrid->setColumnStretch(1, 1);
  fuseLayout->addLayout(listGrid);
  Bind(form.GroupBox_FUSE, [this, fuse] {
    fuse->setTitle(AnsiToQString(form_.GroupBox_FUSE.Caption()));
    fuse->setEnabled(form_.GroupBox_FUSE.Enabled());
  });
  outer->addWidget(fuse);
  outer->addStretch(1);

  // Sizes, type and status.
  auto* info = new QGridLayout;
  info->setHorizontalSpacing(6);
  info->setVerticalSpacing(1);
  auto caption = [&](const char* text, int r, int c) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    info->addWidget(l, r, c);
  };
  auto value = [&](TLabel& model, int r, int c) {
    QLabel* l = MakeLabel(model, this);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    info->addWidget(l, r, c);
  };
  caption("CODE Size:", 0, 0);
  value(form.Label_CODEsize, 0, 1);
  caption("Type:", 0, 2);
  value(form.Label_DevType, 0, 3);
  caption("DATA Size:", 1, 0);
  value(form.Label_DATAsize, 1, 1);
  caption("Device Status:", 1, 2);
  value(form.Label_DevStatus, 1, 3);
  info->setColumnStretch(3, 1);
  outer->addLayout(info);
}

TDeviceFormView::~TDeviceFormView() {
  qApp->removeEventFilter(escape_.get());
  for (TControl* c : bound_) c->OnChanged = nullptr;
}

QWidget* TDeviceFormView::Widget(const std::string& name) const {
  const auto it = widgets_.find(name);
  return it == widgets_.end() ? nullptr : it->second;
}

void TDeviceFormView::Bind(TControl& model, std::function<void()> mirror) {
  model.OnChanged = mirror;
  bound_.push_back(&model);
  mirror();
}

// The width a list needs to show its longest item whole: the text, the
// arrow and the frame.
int TDeviceFormView::ComboWidthFor(QComboBox* list) {
  int widest = 0;
  for (int i = 0; i < list->count(); ++i) widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
  QStyleOptionComboBox opt;
  opt.initFrom(list);
  opt.editable = list->isEditable();
  return list->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(widest, list->fontMetrics().height()), list)
      .width();
}

QComboBox* TDeviceFormView::MakeList(TComboBox& model, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QString::fromStdString(model.Name));
  widgets_[model.Name] = list;
  bool editable = false;
  for (const TFuseListSpec& f : form_.Editor().FuseLists)
    if (f.Name == model.Name) {
      list->setMaxVisibleItems(f.VisibleItems);
      editable = f.Editable;
    }
  if (editable) {
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    // Typed text selects the item it names, or none; no handler runs.
    connect(list->lineEdit(), &QLineEdit::textEdited, this,
            [&model](const QString& text) { model.UserEditText(QStringToAnsi(text)); });
  }
  Bind(model, [list, &model] {
    const QSignalBlocker block(list);
    QStringList items;
    for (const std::string& item : model.Items()) items << AnsiToQString(item);
    bool same = list->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i) same = list->itemText(i) == items[i];
    if (!same) {
      list->clear();
      list->addItems(items);
      // The dropped-down list is as wide as its longest item, however
      // narrow the list itself.
      int widest = 0;
      for (const QString& item : items) widest = std::max(widest, list->view()->fontMetrics().horizontalAdvance(item));
      list->view()->setMinimumWidth(widest + 24);
    }
    if (list->isEditable() && model.ItemIndex() < 0 && !items.contains(list->currentText())) {
      // Text the user typed that names no item stays in the box.
      const QString typed = list->currentText();
      list->setCurrentIndex(-1);
      list->setEditText(typed);
    } else {
      list->setCurrentIndex(model.ItemIndex());
    }
    list->setEnabled(model.Enabled());
    list->setToolTip(AnsiToQString(model.Hint()));
  });
  // Only the user's choice runs the handler.
  connect(list, &QComboBox::activated, this, [&model](int index) { model.UserSelect(index); });
  return list;
}

QCheckBox* TDeviceFormView::MakeBox(TCheckBox& model, QWidget* parent) {
  auto* box = new QCheckBox(parent);
  box->setObjectName(QString::fromStdString(model.Name));
  widgets_[model.Name] = box;
  Bind(model, [box, &model] {
    const QSignalBlocker block(box);
    box->setText(AnsiToQString(model.Caption()));
    box->setChecked(model.Checked());
    box->setEnabled(model.Enabled());
    box->setToolTip(AnsiToQString(model.Hint()));
  });
  connect(box, &QCheckBox::clicked, this, [&model](bool checked) {
    if (checked != model.Checked()) model.UserClick();
  });
  return box;
}

QLabel* TDeviceFormView::MakeLabel(TLabel& model, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromStdString(model.Name));
  label->setTextFormat(Qt::PlainText);
  widgets_[model.Name] = label;
  Bind(model, [label, &model] { label->setText(AnsiToQString(model.Caption())); });
  return label;
}

QPoint TDeviceFormView::Placement(int clientWidth, int clientHeight, int panelWidth, int statusHeight) {
  return {(clientWidth - panelWidth - kWidth) / 2, (clientHeight - 3 * statusHeight - kHeight) / 2};
}

bool TDeviceFormView::eventFilter(QObject* watched, QEvent* event) {
  // Only focus the user moves (keys, mouse) runs a list's enter handler;
  // focus set by the program or coming back with the window does not.
  if (event->type() == QEvent::FocusIn) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    const bool byUser = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                        reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
    const auto it = byUser ? enterLists_.find(watched) : enterLists_.end();
    if (it != enterLists_.end()) it->second->UserEnter();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qb::programmer::ui
