// The driver messages window and the window that sends its log to the
// maker's support, the file information of the CODE HEX file, the change
// list and the About picture.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "programmer/core/app/driver_log.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace qb::programmer::ui {

class TForm_SendLog;

class TForm_SysLog final : public QDialog {
  Q_OBJECT
 public:
  TForm_SysLog(TDriverEventLog& log, QWidget* parent = nullptr);
  // Fills the list and the record array from the driver log.
  void ReadDriverEvents();
  const std::vector<TDriverEvent>& Events() const { return events_; }
  int Reads() const { return reads_; }

  QTreeWidget* ListView_Sys = nullptr;
  QPushButton* Button_Close = nullptr;
  QPushButton* Button_Refresh = nullptr;
  QPushButton* Button_Send = nullptr;
  TForm_SendLog* SendLog = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TDriverEventLog& log_;
  std::vector<TDriverEvent> events_;
  bool firstActivation_ = true;
  int reads_ = 0;
};

class TForm_SendLog final : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_SendLog(TForm_SysLog& sysLog);
  // Writes and packs the log and hands it to the mail client.
  void Send();
  // The log's content as the user sees it before sending.
  void ShowContent();

  QLineEdit* Edit_Name = nullptr;
  QLineEdit* Edit_LastName = nullptr;
  QLineEdit* Edit_Mail = nullptr;
  QLineEdit* Edit_Company = nullptr;
  QLineEdit* Edit_Invoice = nullptr;
  QPlainTextEdit* Memo_Description = nullptr;
  QPlainTextEdit* Memo_Content = nullptr;
  QPushButton* Button_Close = nullptr;
  QPushButton* Button_Send = nullptr;

  // The folder of the log files (the system's temporary folder).
  std::string TempFolder;
  // The support address the mail goes to (none built in).
  std::string SupportAddress;
  // Starts a program without waiting; false when it cannot be started.
  std::function<bool(const QString& program, const QStringList& arguments)> Launcher;
  // Shows a message (the program's message boxes).
  std::function<void(const std::string& text, const std::string& caption)> Message;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TForm_SysLog& sysLog_;
};

class TForm_FInfo final : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_FInfo(QWidget* parent = nullptr);
  // Shows the file's name, folder, attributes and size.
  void ShowFile(const std::string& fileName);

  QLineEdit* Edit_FileName = nullptr;
  QLineEdit* Edit_FileLocation = nullptr;
  QListWidget* CheckListBox_Fattr = nullptr;
  QLineEdit* Edit_FileSize = nullptr;
  QPushButton* Button_Close = nullptr;

 private:
  void ShowAttributes();
  bool attributes_[4] = {false, false, false, false};
};

class TForm_Changes final : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_Changes(QWidget* parent = nullptr);
  QPlainTextEdit* Memo_Changes = nullptr;
};

// The version history the change list shows.
const char* ChangeListText();

class TForm_About final : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_About(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace qb::programmer::ui
