// The display window: one tab per screen page, the view of the display
// model. It performs what the model notifies it of on the active screen
// (arranging, clipboard, paste, drop, picture loading, export, keys) and
// reports back through the control centre.
#pragma once

#include <QCursor>
#include <QPainter>
#include <QString>
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <string>

#include "designer/core/patterns.h"
#include "designer/diagram/blocks.h"
#include "ide/common/dialogs.h"

namespace qb::workspace {

class TOvScreen;

// The payload of a palette button dropped on a screen: its caption and the
// drop point in client pixels of the screen's view.
class TDgrDragButton : public qb::designer::TObject {
 public:
  TDgrDragButton(std::string caption, int x, int y) : Caption(std::move(caption)), X(x), Y(y) {}
  std::string Caption;
  int X, Y;
};

// The payload of "insert control into diagram": the widget class whose next
// click on the active screen places one.
class TControlClass : public qb::designer::TObject {
 public:
  explicit TControlClass(std::string className) : ClassName(std::move(className)) {}
  std::string ClassName;
};

// The look of the screens pager's tabs: one of the IDE's nine colour styles
// (0 to 8; any other number is Light Silver, 8). The tabs take the colours
// of the application palette the IDE set for that style.
class TPagerStyler {
 public:
  static constexpr int kLightSilver = 8;
  int Style() const { return FStyle; }
  void SetStyle(int style, QTabWidget& pager);

 private:
  int FStyle = kLightSilver;
};

// The cursor of a Windows cursor number: the built-in numbers (crDefault 0,
// crArrow -2 ... crSizeAll -22) are the nearest Qt shapes; other numbers are
// those the designer registered (the insertion cursors of the palette, 100
// and on); a number nobody registered is the default arrow.
QCursor CursorOfNumber(int number);
void RegisterCursor(int number, const QCursor& cursor);

class TfrmDisplay : public QWidget, public qb::designer::IObserver, public qb::designer::TObject {
 public:
  explicit TfrmDisplay(QWidget* parent = nullptr);

  QTabWidget* ScreensPager;
  TPagerStyler ScreenPagerStyler;
  bool Pasting = false;

  // Where commands go (the display controller) and the dialogs.
  qb::designer::TController* Sender = nullptr;
  qb::ide::IDialogs* Dialogs = nullptr;
  // The file dialogs: the caption and filter shown, the chosen file or an
  // empty text (tests answer here).
  std::function<QString(const QString& filter)> ChooseExportFile, ChooseImportFile, ChoosePicture;
  // The board's size text ("480x272"), for the paper name of an export.
  std::function<std::string()> BoardSizeText;
  // Whether the project's display controller is an FT8xx one, and its name.
  std::function<bool()> IsFT8xx;
  std::function<std::string()> ControllerName;
  // Marks the IDE project and the designer project modified.
  std::function<void()> MarkModified;

  // The filter of the export and import dialogs. Its caption "Screen files
  // (*scr')" is kept as it has always read, apostrophe included; the
  // pattern *scr follows in the last parentheses, where the file dialog
  // takes it from.
  static constexpr const char* kScreenFilter = "Screen files (*scr') (*scr)";

  // The style bits of a font for the font library: 1 italic, 2 bold, 4
  // underline, 8 strike-out. No font is an error.
  static int32_t GetAttribsForDll(const qb::diagram::TDiagramFont* font);

  int AddPage(TOvScreen* page);
  TOvScreen* PageAt(int index) const;
  TOvScreen* ActivePage() const;
  std::string ActiveScreenName() const;
  int PageCount() const { return ScreensPager->count(); }

  void Update(qb::designer::TCommand& command) override;

  // The operations behind the commands (public for the controller).
  void DeleteScreenPage(int count);
  void Paste(TOvScreen& screen);
  void DropControl(const TDgrDragButton& item);
  void LoadImage(const std::string& fileName);
  void ExportScreen(TOvScreen& screen);
  // Asks, then deletes the selected controls of the screen.
  void DeleteSelected(TOvScreen& screen);
  // The next click on the active screen places a control of the class.
  void StartInsert(const std::string& className);
  // Greys the canvas beyond the paper and outlines the paper (client
  // pixels of the page's view).
  void PaintOutside(TOvScreen& page, QPainter& painter);
  void KeyDown(intptr_t value);
  void KeyUp(intptr_t value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 public:
  // The window's own key events, (Shift << 16) or Key.
  std::function<void(intptr_t)> OnKeyDown, OnKeyUp;

 private:
  void Send(const std::string& name, qb::designer::TObject* object = nullptr);
  void Info(const std::string& instruction, const std::string& content);
};

}  // namespace qb::workspace
