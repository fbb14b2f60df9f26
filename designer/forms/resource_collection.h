// The project's resource collection: a hidden screen holding one invisible
// label per font and one invisible image block per picture, stored as the
// screen's object text in "<design>.ers" beside the designer file; the
// window that adds, removes and exports them ("Resource Collection"), its
// font dialog ("Select Font") and the controller that answers the
// designer's collection commands.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "designer/core/patterns.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace qb::diagram {
class TOvDiagram;
class TCustomDiagramBlock;
}  // namespace qb::diagram
namespace qb::ide {
class IDialogs;
}

namespace qb::designer {

// The collection diagram with its file and the counters that name its
// blocks. Plain C++; the window owns one.
class TResourceCollection {
 public:
  TResourceCollection();
  ~TResourceCollection();
  TResourceCollection(const TResourceCollection&) = delete;
  TResourceCollection& operator=(const TResourceCollection&) = delete;

  qb::diagram::TOvDiagram& Diagram() { return *FDiagram; }
  // The diagram, read from the collection file first when `load` is set and
  // it has not been read yet.
  qb::diagram::TOvDiagram& GetDiagram(bool load);

  // "_Resource_Collection_" + kind + "00" + the kind's next number; the kind
  // is "Screen" for TOvScreen, "Diagram" for TatDiagram, else the class name
  // without its first four characters.
  std::string NextComponentName(const std::string& className);

  // Names the collection file; without Deferred it is read at once.
  void SetCollectionFile(const std::string& fileName, bool deferred);
  const std::string& CollectionFile() const { return FFile; }
  // Reads the diagram from the file and rebuilds the name counters. False
  // when the file does not exist (nothing changes) or cannot be read (the
  // diagram stays as it was; `error` says why).
  bool LoadCollection(const std::string& fileName, std::string* error = nullptr);
  // Writes the diagram when forced or modified (reading the collection file
  // first when it was not read yet; a collection file that is there but
  // cannot be read is not written over). An empty result is success or
  // nothing to do; otherwise it says why the file could not be written and
  // the modified mark stays set.
  std::string SaveCollection(const std::string& fileName, bool force);

  bool Loaded = false;
  bool Deferred = false;
  bool Modified = false;

 private:
  void RebuildCounters();
  std::unique_ptr<qb::diagram::TOvDiagram> FDiagram;
  std::vector<std::pair<std::string, int>> FCounters;
  std::string FFile;
};

// One font row: name, size text, first and last character texts, style
// text.
struct TRExt_Font {
  std::string Name, Size, First, Last, Style;
  int64_t StyleSet = 0;
  uint32_t Color = 0;
};

// "Select Font": font name, size, colour, character range, style buttons
// and a preview.
class TfrmFontSelector : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFontSelector(QWidget* parent = nullptr);
  // The dialog's font as a row of the font grid (style bits: bold 1, italic
  // 2, underline 4, strike-through 8).
  TRExt_Font Font() const;
  // The window-text colour of new fonts.
  void Reset();

  QComboBox* FontNameBox = nullptr;
  QComboBox* FontSizeBox = nullptr;
  QPushButton* FontColorButton = nullptr;
  QSpinBox* StartCharEdit = nullptr;
  QSpinBox* EndCharEdit = nullptr;
  QToolButton* BoldButton = nullptr;
  QToolButton* ItalicButton = nullptr;
  QToolButton* StrikeOutButton = nullptr;
  QToolButton* UnderlineButton = nullptr;
  QLabel* PreviewLabel = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;
  // Shows a warning (the dialog service's in the designer).
  std::function<void(const QString&)> Warn;
  // The font name the dialog starts with; empty: the system's default font.
  QString StartFont;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void UpdatePreview();
  void CheckSize();
  void CheckStart();
  void CheckEnd();
  QString FLastSize = "8";
  uint32_t FColor = 0;
};

class TfrmResourceCollection : public QDialog, public IObserver {
  Q_OBJECT
 public:
  // Chooses picture files (empty: cancelled); the default runs the file
  // dialog with the filter.
  using TFilesChooser = std::function<QStringList(const QString& filter)>;
  // Chooses a folder (empty: cancelled).
  using TFolderChooser = std::function<QString(const QString& title)>;
  // Runs the font dialog; false when cancelled.
  using TFontChooser = std::function<bool(TRExt_Font& font)>;

  explicit TfrmResourceCollection(qb::ide::IDialogs& dialogs, QWidget* parent = nullptr);
  ~TfrmResourceCollection() override;

  TResourceCollection& Collection() { return FCollection; }
  qb::ide::IDialogs& Dialogs() { return FDialogs; }
  void SetFilesChooser(TFilesChooser chooser) { FChooseFiles = std::move(chooser); }
  void SetFolderChooser(TFolderChooser chooser) { FChooseFolder = std::move(chooser); }
  void SetFontChooser(TFontChooser chooser) { FChooseFont = std::move(chooser); }
  // The IDE's help: called with the topic keyword.
  void SetHelpHandler(std::function<void(const std::string&)> handler) { FHelp = std::move(handler); }
  // The model's commands (none changes the window yet).
  void Update(TCommand& command) override;

  // Saves the collection; a failure is shown through the dialog service.
  void SaveCollection(const std::string& fileName, bool force);

  // Adds a picture row; false (with the message shown) when the path is
  // already listed or the type is not supported. Without a block the row is
  // a pending addition.
  bool AddImageRow(const std::string& path, qb::diagram::TCustomDiagramBlock* block);
  void AddFontRow(const TRExt_Font& font, qb::diagram::TCustomDiagramBlock* label);
  void AddImages();
  void AddFont();
  void RemoveSelectedImages();
  void RemoveSelectedFonts();
  void RemoveAllImages();
  void RemoveAllFonts();
  void ExportAllImages();
  // "Image List (n)" and "Font List (n)".
  void UpdateCaptions();
  // The block of a grid row, null for a pending row.
  qb::diagram::TCustomDiagramBlock* ImageBlock(int row) const;
  qb::diagram::TCustomDiagramBlock* FontBlock(int row) const;
  // The block of the first selected row, null for none or a pending row.
  qb::diagram::TCustomDiagramBlock* SelectedImageBlock() const;
  qb::diagram::TCustomDiagramBlock* SelectedFontBlock() const;

  QTabWidget* PageControl = nullptr;
  QWidget* ImagePage = nullptr;
  QWidget* FontPage = nullptr;
  QLabel* ImagePreview = nullptr;
  QLabel* FontPreview = nullptr;
  QTableWidget* ImageGrid = nullptr;
  QTableWidget* FontGrid = nullptr;
  QPushButton* AddImagesButton = nullptr;
  QPushButton* RemoveImageButton = nullptr;
  QPushButton* RemoveAllImagesButton = nullptr;
  QPushButton* ExportAllImagesButton = nullptr;
  QPushButton* AddFontButton = nullptr;
  QPushButton* RemoveFontButton = nullptr;
  QPushButton* RemoveAllFontsButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* WhatIsThisButton = nullptr;
  TfrmFontSelector* FontSelector = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 public slots:
  void done(int result) override;

 private:
  struct TGridRow {
    QStringList Cells;
    qb::diagram::TCustomDiagramBlock* Block = nullptr;
    qulonglong StyleSet = 0;
  };
  struct TPendingAdd {
    std::string Text;
    int Row;
  };
  struct TPendingRemove {
    std::string Name;
    qb::diagram::TCustomDiagramBlock* Block;
  };
  std::vector<TGridRow> Snapshot(QTableWidget* grid) const;
  void Restore(QTableWidget* grid, const std::vector<TGridRow>& rows);
  void ResetGrid(QTableWidget* grid);
  void RefillGrids();
  int NewRow(QTableWidget* grid);
  bool GridEmpty(QTableWidget* grid) const;
  void RemoveSelected(QTableWidget* grid, std::vector<TPendingAdd>& additions, std::vector<TPendingRemove>& removals);
  void OkClick();
  void UpdatePreviews();
  bool DeleteBlock(qb::diagram::TCustomDiagramBlock* block);

  qb::ide::IDialogs& FDialogs;
  TResourceCollection FCollection;
  TFilesChooser FChooseFiles;
  TFolderChooser FChooseFolder;
  TFontChooser FChooseFont;
  std::function<void(const std::string&)> FHelp;
  std::vector<TPendingAdd> FImageAdds, FFontAdds;
  std::vector<TPendingRemove> FImageRemoves, FFontRemoves;
  std::vector<TGridRow> FImageSnapshot, FFontSnapshot;
  bool FFirstActivation = false;
  bool FOkPressed = false;
  bool FChanged = false;
};

// The designer's collection commands, answered with the window.
class TResourceCollectionController : public TController {
 public:
  // Shows the window modally and answers its result; the default runs it.
  using TShowWindow = std::function<int(TfrmResourceCollection&)>;

  explicit TResourceCollectionController(qb::ide::IDialogs& dialogs, QWidget* parent = nullptr);
  ~TResourceCollectionController() override;
  TfrmResourceCollection& Window() { return *FWindow; }
  TObservable& Model() { return FModel; }
  void SetShowWindow(TShowWindow show) { FShow = std::move(show); }
  // The collection diagram, read from its file at the first need.
  qb::diagram::TOvDiagram& GetResourceDiagram();
  // The window on its picture (font) page; after OK the selected row's
  // picture (font) goes to the selected widgets of the screen that can
  // show it, as one undo step ("imageChange", "componentFontChange").
  void ApplyImageToSelection(qb::diagram::TOvDiagram& screen);
  void ApplyFontToSelection(qb::diagram::TOvDiagram& screen);

 protected:
  void HandleText(const std::string& name, const std::string& text) override;

 private:
  TObservable FModel;
  std::unique_ptr<TfrmResourceCollection> FWindow;
  TShowWindow FShow;
};

}  // namespace qb::designer
