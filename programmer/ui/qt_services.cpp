/*
 * Puts Qt behind the interfaces that the programmer link and the main model call. Text, flags and
 * answers cross as std::string and Windows-style constants and are translated here in both
 * directions. Pumping events during an operation also delivers key presses, which is how the
 * Escape filter's callback gets to run before that operation returns.
 */
#include "programmer/ui/qt_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>

#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::programmer::ui {

QString MessageText(const std::string& text) {
  QString t = platform::MessageToQString(text);  // file names in it are the file system's bytes
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

void SetApplicationNames() { QCoreApplication::setApplicationName(QStringLiteral("Branwick")); }

// Handles what is pending and returns without waiting for more. User input is included, so
// handlers can run nested inside the caller.
void TQtEventPump::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

int TQtPrompt::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Bits 4 to 7 choose the icon and the low four bits the buttons: 0x24 is a question icon with
  // Yes and No.
  switch (flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
  }
  const bool yesNo = (flags & 0x0F) == MB_YESNO;
  QMessageBox box(icon, MessageText(caption), MessageText(text),
                  yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, Owner);
  // Enter then declines by default. Closing the box without choosing Yes also ends as IDNO.
  if (yesNo) box.setDefaultButton(QMessageBox::No);
  const int answer = box.exec();
  if (!yesNo) return IDOK;
  return answer == QMessageBox::Yes ? IDYES : IDNO;
}

// A cancelled dialog gives an empty string.
std::string TQtMainDialogs::OpenHexFile(const std::string& title, const std::string& folder) {
  const QString name = QFileDialog::getOpenFileName(Owner, QString::fromStdString(title),
                                                    QString::fromStdString(folder),
                                                    QStringLiteral("HEX Files (*.HEX *.hex);;All Files (*)"));
  return name.toStdString();
}

// A dialog object is used because the default suffix is set on it: "prog" typed without an
// extension comes back as "prog.HEX". Cancelling returns an empty string.
std::string TQtMainDialogs::SaveHexFile(const std::string& title, const std::string& folder) {
  QFileDialog dialog(Owner, QString::fromStdString(title), QString::fromStdString(folder),
                     QStringLiteral("HEX Files (*.HEX *.hex)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("HEX"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first().toStdString();
}

// The base class returns false, so the key still reaches its receiver. A held key repeats its
// press event, so the callback has to bear being run several times.
bool TEscapeFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && onEscape_)
    onEscape_();
  return QObject::eventFilter(watched, event);
}

}  // namespace qb::programmer::ui
