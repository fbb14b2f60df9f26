/*
 * Builds the smaller windows around the main one: the driver message list and its mail dialog, the
 * file information box, the change list and the About picture. The message list reads the driver
 * log into a filtered record array, and the mail dialog takes both its preview and its attachment
 * from that array by reference, so the list has to be read first; opening the mail dialog from the
 * list's own button ensures this. The mail dialog starts programs and shows messages only through
 * callbacks its owner sets after construction. The other windows hold no data beyond what they
 * display.
 */
#include "programmer/ui/log_windows.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/qt/qt_text.h"
#include "programmer/core/app/main_model.h"

namespace qb::programmer::ui {

using platform::AnsiToQString;

namespace {

// 80 pixels is a lower limit, not a fixed width: a longer caption still widens its button.
QPushButton* LogButton(const char* text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(QString::fromLatin1(text), parent);
  b->setObjectName(name);
  b->setMinimumWidth(80);
  return b;
}

// The log preview and the change list share this font, so that columns and dashed underlines line
// up in both. The family is the system's fixed-width one; just the size is set here.
QFont Monospace() {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPointSize(9);
  return f;
}

}  // namespace

// --- Driver messages -------------------------------------------------------------

TForm_SysLog::TForm_SysLog(TDriverEventLog& log, QWidget* parent) : QDialog(parent), log_(log) {
  // The log is kept by reference and must outlive this window. Nothing is read yet; the first read
  // happens in showEvent.
  setObjectName("Form_SysLog");
  setWindowTitle(QStringLiteral("Driver Messages and Errors"));
  auto* v = new QVBoxLayout(this);
  ListView_Sys = new QTreeWidget(this);
  ListView_Sys->setObjectName("ListView_Sys");
  ListView_Sys->setRootIsDecorated(false);
  ListView_Sys->setAlternatingRowColors(true);
  ListView_Sys->setHeaderLabels({"Type", "Date", "Time", "Source", "Category", "Event", "User", "Computer"});
  const int widths[8] = {70, 70, 60, 70, 55, 60, 100, 120};
  int total = 0;
  for (int i = 0; i < 8; ++i) {
    ListView_Sys->setColumnWidth(i, widths[i] + 10);
    total += widths[i] + 10;
  }
  // The eight widths add up to 605 and the 10 extra pixels per column make 685, so with 24 to
  // spare the list is at least 709 pixels wide and shows every column.
  ListView_Sys->setMinimumSize(total + 24, 260);
  v->addWidget(ListView_Sys, 1);
  auto* h = new QHBoxLayout;
  h->addStretch(1);
  Button_Refresh = LogButton("Refresh", "Button_Refresh", this);
  Button_Send = LogButton("Send", "Button_Send", this);
  Button_Close = LogButton("Close", "Button_Close", this);
  h->addWidget(Button_Refresh);
  h->addWidget(Button_Send);
  h->addWidget(Button_Close);
  v->addLayout(h);
  // The mail dialog becomes a Qt child of this window and is deleted with it. Its folder, address
  // and callbacks are still empty here; the owner of this window fills them in.
  SendLog = new TForm_SendLog(*this);
  connect(Button_Close, &QPushButton::clicked, this, &QDialog::close);
  connect(Button_Refresh, &QPushButton::clicked, this, [this] {
    ReadDriverEvents();
    Button_Close->setFocus();
  });
  connect(Button_Send, &QPushButton::clicked, this, [this] {
    // The dialog is modeless. Clicking again while it is open brings it to the front but causes no
    // new showEvent, so the preview is not rebuilt by that click.
    SendLog->show();
    SendLog->raise();
  });
}

// Rebuilds the rows and the record array in step: row i of the list is events_[i], which holds
// because a record skipped by the filter is added to neither. Each call counts in reads_, also
// when the log turns out to be empty.
void TForm_SysLog::ReadDriverEvents() {
  ++reads_;
  // Override cursors are stacked, so this call needs its restoreOverrideCursor at the end. A
  // return added in between would leave the wait cursor on the whole application and the list
  // without updates.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ListView_Sys->setUpdatesEnabled(false);
  ListView_Sys->clear();
  events_.clear();
  for (const TDriverEvent& e : log_.Read()) {
    // The comparison ignores case by raising a copy, so the list still shows the source as it was
    // logged, and kDriverSource has to be in capitals to match. The cast to unsigned char is
    // needed because toupper is undefined for negative char values.
    std::string upper = e.Source;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper != kDriverSource) continue;
    events_.push_back(e);
    auto* item = new QTreeWidgetItem(ListView_Sys);
    item->setText(0, AnsiToQString(e.Type));
    item->setText(1, AnsiToQString(DriverEventDate(e.Time)));
    item->setText(2, AnsiToQString(DriverEventTime(e.Time)));
    item->setText(3, AnsiToQString(e.Source));
    item->setText(4, QString::number(e.Category));
    // The top four bits are masked off before the number is shown in decimal: an identifier of
    // 0xC0000007 appears as 7. The preview in ShowContent applies the same mask, so both windows
    // show the same number.
    item->setText(5, QString::number(e.EventId & 0x0FFFFFFF));
    item->setText(6, AnsiToQString(e.User));
    item->setText(7, AnsiToQString(e.Computer));
    // The message text has no column of its own; it is reached as the tooltip of the Type cell.
    item->setToolTip(0, AnsiToQString(e.Message));
  }
  ListView_Sys->setUpdatesEnabled(true);
  QApplication::restoreOverrideCursor();
}

// Qt also sends a show event when a minimised window is restored. The flag limits the automatic
// read to the first show after construction or after a close, so restoring the window keeps the
// list as it was.
void TForm_SysLog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!firstActivation_) return;
  firstActivation_ = false;
  ReadDriverEvents();
  Button_Close->setFocus();
}

// Drops the records and arms the flag, so that the next show reads the log afresh. The rows stay
// in the hidden list until that read clears them.
void TForm_SysLog::closeEvent(QCloseEvent* event) {
  events_.clear();
  firstActivation_ = true;
  QDialog::closeEvent(event);
}

// --- Sending the log ------------------------------------------------------------------

TForm_SendLog::TForm_SendLog(TForm_SysLog& sysLog) : QDialog(&sysLog), sysLog_(sysLog) {
  // The message window is both the Qt parent and the source of the records, so the reference
  // cannot outlive its target.
  setObjectName("Form_SendLog");
  setWindowTitle(QStringLiteral("Send Driver System Log"));
  auto* v = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto edit = [&](const char* label, const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setMinimumWidth(260);
    form->addRow(QString::fromLatin1(label), e);
    return e;
  };
  Edit_Name = edit("Name", "Edit_Name");
  Edit_LastName = edit("Last Name", "Edit_LastName");
  Edit_Mail = edit("E-Mail", "Edit_Mail");
  Edit_Company = edit("Company (Optional)", "Edit_Company");
  Edit_Invoice = edit("Invoice/Order Number (Optional)", "Edit_Invoice");
  Memo_Description = new QPlainTextEdit(this);
  Memo_Description->setObjectName("Memo_Description");
  Memo_Description->setFixedHeight(70);
  form->addRow(QStringLiteral("Description (Optional)"), Memo_Description);
  v->addLayout(form);
  v->addWidget(new QLabel(QStringLiteral("The log that goes with the mail:"), this));
  Memo_Content = new QPlainTextEdit(this);
  Memo_Content->setObjectName("Memo_Content");
  // This is a view of the log and not its source: Send packs the records themselves, never this
  // text. Without wrapping, each event line stays on one line however long its message is.
  Memo_Content->setReadOnly(true);
  Memo_Content->setFont(Monospace());
  Memo_Content->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo_Content->setMinimumHeight(150);
  v->addWidget(Memo_Content, 1);
  auto* h = new QHBoxLayout;
  h->addStretch(1);
  Button_Send = LogButton("Send", "Button_Send", this);
  Button_Close = LogButton("Close", "Button_Close", this);
  h->addWidget(Button_Send);
  h->addWidget(Button_Close);
  v->addLayout(h);
  connect(Button_Close, &QPushButton::clicked, this, &QDialog::close);
  connect(Button_Send, &QPushButton::clicked, this, &TForm_SendLog::Send);
}

// Builds the preview from the environment text, the number of events and one line per event with
// date, time, type, source, number and message. With no events it still shows the environment and
// a count of 0.
void TForm_SendLog::ShowContent() {
  // The environment text may come with CR LF line ends, while the lines added below end in a plain
  // LF; converting it first gives the preview one kind of line end.
  QString text = AnsiToQString(DriverLogEnvironmentText()).replace("\r\n", "\n");
  text += "\n\n";
  const auto& events = sysLog_.Events();
  text += QStringLiteral("%1 driver event(s)\n").arg(events.size());
  for (const TDriverEvent& e : events) {
    text += AnsiToQString(DriverEventDate(e.Time) + " " + DriverEventTime(e.Time) + "  " + e.Type + "  " + e.Source +
                          "  " + std::to_string(e.EventId & 0x0FFFFFFF) + "  " + e.Message);
    // The extra strings of a record follow in square brackets, and the brackets are left out when
    // there are none.
    if (!e.Strings.empty()) text += AnsiToQString("  [" + e.Strings + "]");
    text += "\n";
  }
  Memo_Content->setPlainText(text);
}

// The preview is rebuilt on every show, as the records may have been read again since the last
// one. The entry fields keep what was typed earlier; end(false) puts the cursor behind the name
// without selecting it, so typing does not replace it.
void TForm_SendLog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ShowContent();
  Edit_Name->setFocus();
  Edit_Name->end(false);
}

// Packs the records into a file in TempFolder, whose path comes back in packed, then builds the
// mail body and starts the mail client with both. If the file cannot be written the dialog stays
// open, so the user can try again without losing the entries.
void TForm_SendLog::Send() {
  std::string packed;
  if (!WriteDriverLogFile(TempFolder, sysLog_.Events(), packed)) {
    if (Message) Message("Can't Create Log File in System Temporary Folder!", "Error");
    return;
  }
  auto text = [](const QLineEdit* e) { return platform::QStringToAnsi(e->text()); };
  const std::string body =
      DriverLogMailBody(text(Edit_Name), text(Edit_LastName), text(Edit_Company), text(Edit_Invoice),
                        text(Edit_Mail), platform::QStringToAnsi(Memo_Description->toPlainText()));
  // Each option and each value is an element of its own, so spaces, quotes and line breaks in the
  // body reach the program within one argument. The support address, when there is one, goes last
  // as a plain argument; without it the mail has no recipient yet.
  QStringList arguments{"--subject", QString::fromLatin1(kDriverLogSubject), "--body", AnsiToQString(body),
                        "--attach", QString::fromStdString(packed)};
  // The mail client shows the mail; the user sends it.
  if (!SupportAddress.empty()) arguments << QString::fromStdString(SupportAddress);
  // An unset Launcher counts as a failed start. The test has to come first, because calling an
  // empty std::function throws.
  const bool started = Launcher && Launcher(QStringLiteral("xdg-email"), arguments);
  if (!started && Message) Message("The mail program could not be started.", "Error");
  // The dialog closes whether or not the start succeeded. The packed file is not deleted here,
  // since the launcher does not wait and the mail client may still have to read it.
  close();
}

// --- File information -------------------------------------------------------------------

TForm_FInfo::TForm_FInfo(QWidget* parent) : QDialog(parent) {
  setObjectName("Form_FInfo");
  setWindowTitle(QStringLiteral("File Information"));
  setModal(true);
  auto* v = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto field = [&](const char* label, const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setMinimumWidth(320);
    form->addRow(QString::fromLatin1(label), e);
    return e;
  };
  Edit_FileName = field("File Name:", "Edit_FileName");
  Edit_FileLocation = field("File Location:", "Edit_FileLocation");
  CheckListBox_Fattr = new QListWidget(this);
  CheckListBox_Fattr->setObjectName("CheckListBox_Fattr");
  // The order of these names is the index order of attributes_: 0 archive, 1 hidden, 2 read only,
  // 3 system. ShowFile and ShowAttributes rely on it.
  for (const char* a : {"Archive", "Hidden", "Read Only", "System"}) {
    auto* item = new QListWidgetItem(QString::fromLatin1(a), CheckListBox_Fattr);
    // Leaving out the selectable flag keeps a click from highlighting a row.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // Exactly four rows fit without scrolling: with rows of 18 pixels the height is 4 * 18 + 6 = 78.
  CheckListBox_Fattr->setFixedHeight(4 * CheckListBox_Fattr->sizeHintForRow(0) + 6);
  form->addRow(QStringLiteral("File Attributes:"), CheckListBox_Fattr);
  Edit_FileSize = field("File Size:", "Edit_FileSize");
  v->addLayout(form);
  auto* h = new QHBoxLayout;
  h->addStretch(1);
  Button_Close = LogButton("Close", "Button_Close", this);
  h->addWidget(Button_Close);
  v->addLayout(h);
  connect(Button_Close, &QPushButton::clicked, this, &QDialog::accept);
  // The list cannot be changed: a click puts the stored attributes back.
  connect(CheckListBox_Fattr, &QListWidget::itemChanged, this, [this] { ShowAttributes(); });
}

// Copies attributes_ into the check boxes, both for a new file and to undo a click. The blocker
// silences itemChanged, which would otherwise call this method again from within the loop; the
// list's model has its own signals, so the rows still repaint.
void TForm_FInfo::ShowAttributes() {
  const QSignalBlocker block(CheckListBox_Fattr);
  for (int i = 0; i < 4; ++i)
    CheckListBox_Fattr->item(i)->setCheckState(attributes_[i] ? Qt::Checked : Qt::Unchecked);
}

void TForm_FInfo::ShowFile(const std::string& fileName) {
  const QFileInfo info(QString::fromStdString(fileName));
  Edit_FileName->setText(info.fileName());
  Edit_FileLocation->setText(info.absolutePath() + "/");
  // The question mark stays for a path that stat cannot reach and for anything that is not a
  // regular file.
  Edit_FileSize->setText(QStringLiteral("?"));
  // stat follows symbolic links, so for a link to a regular file the size and the type are those
  // of the target.
  struct stat st {};
  if (::stat(fileName.c_str(), &st) == 0) {
    // The system keeps no archive bit; hidden files are the dot files,
    // read-only those the user cannot write, system files no regular files.
    attributes_[0] = false;
    attributes_[1] = info.fileName().startsWith('.');
    // access asks with the real user's rights instead of reading the mode bits: a file of mode
    // 0444 counts as read only for its ordinary owner, but not for root.
    attributes_[2] = ::access(fileName.c_str(), W_OK) != 0;
    attributes_[3] = !S_ISREG(st.st_mode);
    ShowAttributes();
    // The size is the file system's: the file is not opened (a FIFO put in
    // its place would never answer).
    if (S_ISREG(st.st_mode)) Edit_FileSize->setText(QStringLiteral("%1 Bytes").arg(static_cast<qint64>(st.st_size)));
  }
}

// --- Change list --------------------------------------------------------------------------

const char* ChangeListText() {
  // The lines are adjacent literals joined into one static string, so the caller owns nothing. The
  // window decodes it as Latin-1, which new entries have to fit. The newest version stands first.
  return "v.2.20\n"
         "-------\n"
         "- Added: Command line jobs report their result by the exit status.\n"
         "- Added: Job log \"Branwick.ERR\" in the user's settings folder.\n"
         "- Added: Driver messages are kept by the program and can be mailed.\n"
         "- Fixed: Operation times show three digits of milliseconds.\n"
         "- Fixed: File names on the command line keep their case.\n"
         "\n"
         "v.2.19\n"
         "-------\n"
         "- Added: Themes for the program's windows.\n"
         "- Added: Hints can be disabled in the options.\n"
         "- Fixed: EEPROM window kept old values after a read.\n"
         "\n"
         "v.2.18\n"
         "-------\n"
         "- Added: Preserve DATA (EEPROM) option for erase and write.\n"
         "- Added: File information of the CODE HEX file.\n"
         "- Fixed: Verify reported a success after an aborted read.\n"
         "\n"
         "v.2.15\n"
         "-------\n"
         "- Added: Firmware 1.20 programmers with 256-byte blocks.\n"
         "- Added: Brown-out warning of the programmer.\n"
         "- Fixed: Progress bar of long EEPROM writes.\n"
         "\n"
         "v.2.12\n"
         "-------\n"
         "- Added: Recent CODE and DATA files (File menu).\n"
         "- Added: Automatic HEX File Reload option.\n"
         "- Fixed: Loading a HEX file with an extended address record.\n"
         "\n"
         "v.2.11\n"
         "-------\n"
         "- Added: Command line support.\n"
         "- Added: Option to quit the program when the job is finished.\n"
         "\n"
         "   Command Line Switches:\n"
         "   -P\"ATmega328P\"          set the microcontroller\n"
         "   -FC[\"file.hex\"]         CODE (FLASH) HEX file\n"
         "   -FD[\"file.hex\"]         DATA (EEPROM) HEX file\n"
         "   -LOCK:0x<value>          lock bits value\n"
         "   -FUSE:0x<value>          fuse bits value\n"
         "   -R                       read\n"
         "   -W                       write\n"
         "   -V                       verify\n"
         "   -E                       erase\n"
         "   -Q                       quit on finish\n"
         "\n"
         "v.2.10.10.2005\n"
         "---------------\n"
         "- Added: First release of the USB programmer program.\n"
         "- Added: CODE and DATA memory dump windows.\n"
         "- Added: Lock and fuse bit editors.\n";
}

TForm_Changes::TForm_Changes(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName("Form_Changes");
  setWindowTitle(QStringLiteral("Changes"));
  setModal(true);
  // The change list keeps its own look whatever the theme.
  setPalette(QPalette(QColor(240, 240, 240)));
  auto* v = new QVBoxLayout(this);
  Memo_Changes = new QPlainTextEdit(this);
  Memo_Changes->setObjectName("Memo_Changes");
  Memo_Changes->setReadOnly(true);
  Memo_Changes->setFont(Monospace());
  Memo_Changes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo_Changes->setPlainText(QString::fromLatin1(ChangeListText()));
  v->addWidget(Memo_Changes);
  resize(560, 420);
}

// --- About ---------------------------------------------------------------------------------

TForm_About::TForm_About(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("Form_About");
  setWindowTitle(QStringLiteral("About"));
  // paintEvent places the chip and the texts at fixed coordinates, which fit this size.
  setFixedSize(420, 240);
  // A plain widget takes no keyboard focus by default, and without focus Escape would not reach
  // keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
}

// Paints from back to front: the gradient, the pins, the chip body, the texts and last the frame
// line.
void TForm_About::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, height());
  sky.setColorAt(0, QColor(18, 42, 92));
  sky.setColorAt(1, QColor(52, 110, 170));
  p.fillRect(rect(), sky);
  // A stylised chip with its pins.
  const QRect chip(30, 70, 96, 96);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 205, 215));
  // The pins start at x = 40, 54 and so on up to 110 and are 6 wide, which leaves 10 pixels at
  // either end of the chip. QRect::bottom() is the last row inside the chip, 165 here, so the
  // lower pins need the + 1 to begin just below it.
  for (int i = 0; i < 6; ++i) {
    p.drawRect(chip.left() + 10 + i * 14, chip.top() - 10, 6, 10);
    p.drawRect(chip.left() + 10 + i * 14, chip.bottom() + 1, 6, 10);
  }
  p.setBrush(QColor(30, 30, 36));
  p.drawRoundedRect(chip, 6, 6);
  p.setPen(QColor(220, 220, 220));
  QFont small = font();
  small.setPointSize(9);
  p.setFont(small);
  p.drawText(chip, Qt::AlignCenter, QStringLiteral("AVR"));
  QFont title = font();
  title.setPointSize(20);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  // The text column starts at 145 and is 420 - 155 = 265 wide, ending 10 pixels before the right
  // edge.
  p.drawText(QRect(145, 60, width() - 155, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Branwick"));
  QFont text = font();
  text.setPointSize(10);
  p.setFont(text);
  p.setPen(QColor(225, 235, 250));
  p.drawText(QRect(145, 100, width() - 155, 80), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             QStringLiteral("USB flash programmer for AVR microcontrollers\nVersion %1\nOrventa")
                 .arg(QString::fromLatin1(kProgramVersion)));
  p.setPen(QColor(255, 255, 255, 120));
  p.setBrush(Qt::NoBrush);
  // A one-pixel outline is drawn one pixel beyond the rectangle's width and height; without the
  // adjustment the right and bottom lines would fall outside the window.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The window has no frame and so no close button: releasing any mouse button on it, or Escape,
// takes that role. Closing just hides it, and the same object is shown again next time.
void TForm_About::mouseReleaseEvent(QMouseEvent*) { close(); }

void TForm_About::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) close();
  else QWidget::keyPressEvent(event);
}

}  // namespace qb::programmer::ui
