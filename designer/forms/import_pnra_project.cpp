#include "designer/forms/import_pnra_project.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/colors.h"
#include "platform/qt/qt_text.h"

namespace qb::designer {

QString QtFileFilter(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i < parts.size(); i += 2) out << parts[i];
  return out.join(";;");
}

TfrmImportPNRAProject::TfrmImportPNRAProject(QWidget* parent) : QDialog(parent) {
  setObjectName("frmImportPNRAProject");
  setWindowTitle("Import Project");
  // A fixed dialog with the system menu only.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(521, kHeightFound);

  ImportPNRAProjectPanel = new QWidget(this);
  ImportPNRAProjectPanel->setObjectName("ImportPNRAProjectPanel");
  auto* panel = new QVBoxLayout(ImportPNRAProjectPanel);
  panel->setContentsMargins(8, 6, 8, 6);
  panel->setSpacing(3);

  PNRAFileLabel = new QLabel("PNRA file to import:", ImportPNRAProjectPanel);
  panel->addWidget(PNRAFileLabel);
  auto* fileRow = new QHBoxLayout;
  PNRAFileEdit = new QLineEdit(ImportPNRAProjectPanel);
  PNRAFileEdit->setObjectName("PNRAFileEdit");
  PNRAFileEdit->setPlaceholderText("Please select PNRA file to import");
  PNRAFileButton = new QToolButton(ImportPNRAProjectPanel);
  PNRAFileButton->setObjectName("PNRAFileButton");
  PNRAFileButton->setText("...");
  PNRAFileButton->setToolTip("Select PNRA file to import:");
  fileRow->addWidget(PNRAFileEdit);
  fileRow->addWidget(PNRAFileButton);
  panel->addLayout(fileRow);
  PNRAFileLabel->setBuddy(PNRAFileEdit);

  CompilerProjectRow = new QWidget(ImportPNRAProjectPanel);
  CompilerProjectRow->setObjectName("CompilerProjectRow");
  auto* projectColumn = new QVBoxLayout(CompilerProjectRow);
  projectColumn->setContentsMargins(0, 0, 0, 0);
  projectColumn->setSpacing(3);
  CompilerProjectLabel = new QLabel("Project", CompilerProjectRow);
  projectColumn->addWidget(CompilerProjectLabel);
  auto* projectRow = new QHBoxLayout;
  CompilerProjectFileEdit = new QLineEdit(CompilerProjectRow);
  CompilerProjectFileEdit->setObjectName("CompilerProjectFileEdit");
  CompilerProjectFileEdit->setPlaceholderText("Could not find project file. Try locate it by your self.");
  CompilerProjectFileButton = new QToolButton(CompilerProjectRow);
  CompilerProjectFileButton->setObjectName("CompilerProjectFileButton");
  CompilerProjectFileButton->setText("...");
  CompilerProjectFileButton->setToolTip("Browse for project file");
  projectRow->addWidget(CompilerProjectFileEdit);
  projectRow->addWidget(CompilerProjectFileButton);
  projectColumn->addLayout(projectRow);
  CompilerProjectLabel->setBuddy(CompilerProjectFileEdit);
  panel->addWidget(CompilerProjectRow);
  CompilerProjectRow->hide();
  panel->addStretch(1);

  BottomPanel = new QWidget(ImportPNRAProjectPanel);
  BottomPanel->setObjectName("BottomPanel");
  auto* buttons = new QHBoxLayout(BottomPanel);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addStretch(1);
  ImportProjectBtn = new QPushButton("Import Project", BottomPanel);
  ImportProjectBtn->setObjectName("ImportProjectBtn");
  ImportProjectBtn->setDefault(true);
  ImportProjectBtn->setAutoDefault(true);
  CancelBtn = new QPushButton("Cancel", BottomPanel);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setAutoDefault(false);
  buttons->addWidget(ImportProjectBtn);
  buttons->addWidget(CancelBtn);
  panel->addWidget(BottomPanel);

  progressPanel = new QWidget(this);
  progressPanel->setObjectName("progressPanel");
  progressPanel->setAutoFillBackground(true);
  auto* progress = new QVBoxLayout(progressPanel);
  progressLabel = new QLabel("Please wait. This may take a while...", progressPanel);
  progressLabel->setAlignment(Qt::AlignCenter);
  progress->addWidget(progressLabel);
  progressPanel->hide();

  // The controller's handlers, read when the event comes, so that a later
  // setter takes effect.
  connect(PNRAFileEdit, &QLineEdit::textChanged, this, [this] {
    if (FOnFileChange) FOnFileChange();
  });
  connect(CompilerProjectFileEdit, &QLineEdit::textChanged, this, [this] {
    if (FOnProjectFileChange) FOnProjectFileChange();
  });
  connect(ImportProjectBtn, &QPushButton::clicked, this, [this] {
    if (FOnImportClick) FOnImportClick();
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] {
    if (FOnCancelClick) FOnCancelClick();
  });
  connect(CompilerProjectFileButton, &QToolButton::clicked, this, [this] {
    if (FOnProjectButtonClick) FOnProjectButtonClick();
  });
  connect(PNRAFileButton, &QToolButton::clicked, this, [this] { BrowsePNRAFile(); });

  FChooseFile = [this](const QString& title, const QString& filter, QString& fileName) {
    const QString chosen = QFileDialog::getOpenFileName(this, title, fileName, QtFileFilter(filter));
    if (chosen.isEmpty()) return false;
    fileName = chosen;
    return true;
  };
}

void TfrmImportPNRAProject::SetOnFileChange(THandler handler) {
  if (handler) FOnFileChange = std::move(handler);
}
void TfrmImportPNRAProject::SetOnImportClick(THandler handler) {
  if (handler) FOnImportClick = std::move(handler);
}
void TfrmImportPNRAProject::SetOnProjectButtonClick(THandler handler) {
  if (handler) FOnProjectButtonClick = std::move(handler);
}
void TfrmImportPNRAProject::SetOnCancelClick(THandler handler) {
  if (handler) FOnCancelClick = std::move(handler);
}
void TfrmImportPNRAProject::SetOnProjectFileChange(THandler handler) {
  if (handler) FOnProjectFileChange = std::move(handler);
}
void TfrmImportPNRAProject::SetOnShow(THandler handler) {
  if (handler) FOnShow = std::move(handler);
}

void TfrmImportPNRAProject::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FOnShow) FOnShow();
}

void TfrmImportPNRAProject::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ImportPNRAProjectPanel->setGeometry(rect());
  progressPanel->setGeometry(rect());
}

void TfrmImportPNRAProject::BrowsePNRAFile() {
  QString file = PNRAFileEdit->text();
  if (FChooseFile && FChooseFile("Select PNRA file to import:", FPNRAFilter, file)) PNRAFileEdit->setText(file);
}

void TfrmImportPNRAProject::SetTextColor(QLineEdit* edit, const QColor& color) {
  QPalette p = edit->palette();
  p.setColor(QPalette::Text, color);
  edit->setPalette(p);
}

void TfrmImportPNRAProject::MarkDesignerFile(bool valid) {
  SetTextColor(PNRAFileEdit, valid ? platform::ColorToQColor(platform::clWindowText, palette()) : QColor(Qt::red));
}

void TfrmImportPNRAProject::SetProjectFileFound(bool found) {
  CompilerProjectRow->setVisible(!found);
  ImportProjectBtn->setEnabled(found);
  setFixedHeight(found ? kHeightFound : kHeightNotFound);
}

void TfrmImportPNRAProject::Update(TCommand& command) {
  const QString text = platform::AnsiToQString(command.GetText());
  const bool flag = text.compare("True", Qt::CaseInsensitive) == 0;
  if (command.Matches("import old PNRA project")) {
    if (!text.isEmpty()) {
      PNRAFileEdit->setText(text);
      if (FOnImportClick) FOnImportClick();
    } else {
      exec();
    }
  } else if (command.Matches("input PNRA file name has changed")) {
    MarkDesignerFile(flag);
  } else if (command.Matches("request for compiler project file")) {
    SetProjectFileFound(flag);
  } else if (command.Matches("input project name has changed")) {
    // The extension must be ".qbpav" exactly, in this letter case.
    const QFileInfo file(text);
    const bool usable = !text.isEmpty() && file.exists() && file.isFile() && text.endsWith(".qbpav", Qt::CaseSensitive);
    SetTextColor(CompilerProjectFileEdit,
                 usable ? platform::ColorToQColor(platform::clWindowFrame, palette()) : QColor(Qt::red));
    ImportProjectBtn->setEnabled(usable);
  } else if (command.Matches("input project name button clicked")) {
    QString file = CompilerProjectFileEdit->text();
    if (FChooseFile && FChooseFile("Open", FProjectFilter, file)) CompilerProjectFileEdit->setText(file);
  } else if (command.Matches("import form show")) {
    if (PNRAFileEdit->text().isEmpty()) ImportProjectBtn->setEnabled(false);
  } else if (command.Matches("import cancel button clicked")) {
    done(QDialog::Rejected);
  } else if (command.Matches("update contrls style and colors")) {
    // The panels follow the IDE's colour style (the application palette the
    // main window set for it).
    const auto number = reinterpret_cast<intptr_t>(command.GetPointer());
    FStyle = number >= 0 && number <= 8 ? int(number) : 8;
    for (QWidget* w : {ImportPNRAProjectPanel, BottomPanel, progressPanel}) {
      w->setPalette(QApplication::palette());
      w->setProperty("panelStyle", FStyle);
    }
  }
}

}  // namespace qb::designer
