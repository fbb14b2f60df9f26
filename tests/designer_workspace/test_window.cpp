// The display window offscreen, driven through the commands the designer
// sends and the keys a user presses.
#include <QTest>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTabBar>
#include <filesystem>

#include "designer/diagram/capabilities.h"
#include "designer/workspace/display_window.h"
#include "workspace_test_util.h"

namespace qb::workspace::test {
namespace test_window {
namespace {

// A workspace whose screens are added by command and whose form is really shown, so that key
// presses, tab changes and mouse events go through the widgets. The screen added last is the
// active one.
struct TShown : TWorkspace {
  explicit TShown(int screens = 1) {
    for (int i = 0; i < screens; ++i) spy->SendObject("add screen", nullptr);
    display->DisplayForm().resize(700, 500);
    display->DisplayForm().show();
  }
  QTabWidget& Pager() { return *display->DisplayForm().ScreensPager; }
  // The diagram is looked up by the current tab at each call. A reference kept from an earlier
  // call stays with its own screen when the tab changes.
  TOvDiagram& Active() { return Diagram(Pager().currentIndex()); }
};

TEST(DisplayWindow, NextAndPreviousScreenWrapAround) {
  TShown w(3);
  // With three screens the pages run from 0 to 2, and the last one added is current. Next goes
  // from 2 to 0, previous from 0 back to 2, and one more previous to 1.
  ASSERT_EQ(w.Pager().currentIndex(), 2);
  w.spy->SendObject("goto next scrreen", nullptr);
  EXPECT_EQ(w.Pager().currentIndex(), 0);
  // The page change tells the inspector which screen is active.
  EXPECT_EQ(w.spy->Named("set active screen").back().Pointer, 0);
  w.spy->SendObject("goto previous screen", nullptr);
  EXPECT_EQ(w.Pager().currentIndex(), 2);
  w.spy->SendObject("goto previous screen", nullptr);
  EXPECT_EQ(w.Pager().currentIndex(), 1);
}

// A drop beyond the screen lands where the screen holds the whole widget.
TEST(DisplayWindow, ADropBeyondTheScreenLandsWhollyInside) {
  TShown w;
  // The point lies past both the right and the lower edge of the 480 by 272 screen, so both
  // coordinates have to be fitted.
  TDgrDragButton beyond("Button", 1000, 600);
  w.spy->SendObject("diagram drag&drop", &beyond);
  ASSERT_EQ(w.Active().ControlCount(), 1u);
  auto* b = query<IOvBoundsProperty>(w.Active().Controls(0));
  // The right edge of the widget must meet that of the screen, so its left is 480 less its own
  // width. The width is read from the widget, which keeps the test free of the default size.
  EXPECT_EQ(b->GetLeft(), 480 - b->GetWidth());
  EXPECT_EQ(b->GetTop(), 272 - b->GetHeight());
  // The drop makes the name from the caption and a number, and enters it both in the diagram's
  // list of names and in the inspector's combo list.
  EXPECT_EQ(w.Active().Controls(0)->Name, "Button1");
  EXPECT_EQ(w.Active().DControlNames, (std::vector<std::string>{"Button1"}));
  EXPECT_EQ(w.spy->Named("get inspector components combo list").back().Lines,
            (std::vector<std::string>{"Button1"}));
  // A line takes its second point 50 further, fitted too.
  TDgrDragButton line("Line", 100, 250);
  w.spy->SendObject("diagram drag&drop", &line);
  auto* l = query<IOvLinePointsProperty>(w.Active().Controls(1));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->GetFirstLeft(), 100);
  EXPECT_EQ(l->GetSecondLeft(), 150);
  // The second point would be at 250 + 50 = 300, below the lower edge of 272, and is brought back
  // to 267. Its left of 100 + 50 = 150 fits and stays.
  EXPECT_EQ(l->GetSecondTop(), 272 - 5);
  // A caption the palette does not have places nothing.
  TDgrDragButton unknown("Teapot", 10, 10);
  w.spy->SendObject("diagram drag&drop", &unknown);
  EXPECT_EQ(w.Active().ControlCount(), 2u);
}

TEST(DisplayWindow, AlignRightMovesTheLineAndUndoPutsItBack) {
  TShown w;
  auto& line = w.Add(0, "TDgrLine", "Line1");
  auto* lp = query<IOvLinePointsProperty>(&line);
  // The line runs from (10, 10) to (30, 40), so its right end is at 30.
  lp->SetFirstLeft(10), lp->SetFirstTop(10), lp->SetSecondLeft(30), lp->SetSecondTop(40);
  auto& button = w.Add(0, "TDgrButton", "Button1");
  query<IOvBoundsProperty>(&button)->SetLeft(50);
  query<IOvBoundsProperty>(&button)->SetWidth(40);
  // The positions were set straight through the properties, so this state is recorded by hand. The
  // undo further down needs it to return to.
  w.Active().PushUndoStack();
  w.Active().Select(&line);
  w.Active().Select(&button);
  w.spy->SendObject("align diagram controls right", nullptr);
  // The right edge of the button is 50 + 40 = 90 and the right end of the line is at 30, so the
  // line moves by 60: 10 becomes 70 and 30 becomes 90. Both tops stay, and the button does not
  // move.
  EXPECT_EQ(lp->GetFirstLeft(), 70);
  EXPECT_EQ(lp->GetFirstTop(), 10);
  EXPECT_EQ(lp->GetSecondLeft(), 90);
  EXPECT_EQ(lp->GetSecondTop(), 40);
  EXPECT_EQ(query<IOvBoundsProperty>(&button)->GetLeft(), 50);
  w.spy->SendObject("undo diagram action", nullptr);
  // The line is looked up again by name, so the check does not depend on the old pointer still
  // being valid after the undo.
  auto* back = query<IOvLinePointsProperty>(w.Active().FindControl("Line1"));
  EXPECT_EQ(back->GetFirstLeft(), 10);
  EXPECT_EQ(back->GetSecondLeft(), 30);
}

TEST(DisplayWindow, PasteOntoAHiddenLayerIsRefused) {
  TShown w;
  // This reference stays good through the whole test because the tab never changes.
  TOvDiagram& d = w.Active();
  d.AddLayer("Layer0");
  auto& b = w.Add(0, "TDgrButton", "Button1");
  d.Select(&b);
  w.spy->SendObject("copy diagam control(s)", nullptr);
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(mime->hasFormat(qb::diagram::TDiagramView::kClipboardFormat));
  // Our own format only: other programs see no text to paste.
  EXPECT_FALSE(mime->hasText());
  d.LayerAt(0)->Visible = false;
  w.spy->SendObject("paste diagram control(s)", nullptr);
  // The refused paste leaves the diagram as it was and says why in one dialog.
  EXPECT_EQ(d.ControlCount(), 1u);
  ASSERT_EQ(w.dialogs.Shown().size(), 1u);
  EXPECT_EQ(w.dialogs.Shown()[0].Content,
            "You can not paste object to layer if it is not visible. Make a layer visible first then paste an object.");
  d.LayerAt(0)->Visible = true;
  // The clipboard still holds the copy from before the refusal. Button1 is taken, so the pasted
  // widget becomes Button2, in its own name and in the list of names.
  w.spy->SendObject("paste diagram control(s)", nullptr);
  ASSERT_EQ(d.ControlCount(), 2u);
  EXPECT_EQ(d.Controls(1)->Name, "Button2");
  EXPECT_EQ(d.DControlNames, (std::vector<std::string>{"Button1", "Button2"}));
}

TEST(DisplayWindow, KeysAndWheelZoomTheActiveScreen) {
  TShown w;
  // The starting zoom is read and not assumed, so the test checks only the step of 10 in either
  // direction.
  const int zoom = w.Active().Zoom();
  QTest::keyClick(&w.display->DisplayForm(), Qt::Key_Plus);
  EXPECT_EQ(w.Active().Zoom(), zoom + 10);
  EXPECT_GE(w.spy->CountOf("send screen zoom ratio"), 1u);
  QTest::keyClick(&w.display->DisplayForm(), Qt::Key_Minus);
  EXPECT_EQ(w.Active().Zoom(), zoom);
  // The wheel up zooms in, down out, and the page takes the event.
  EXPECT_TRUE(w.Screen(0)->View().Controller()->MouseWheel(1, 0));
  EXPECT_EQ(w.Active().Zoom(), zoom + 10);
  EXPECT_TRUE(w.Screen(0)->View().Controller()->MouseWheel(-1, 0));
  EXPECT_EQ(w.Active().Zoom(), zoom);
  // Ctrl+Right released with a selection sends the selection again.
  auto& b = w.Add(0, "TDgrButton", "Button1");
  w.Active().Select(&b);
  // The count is taken after Select, which may have sent the command as well, so that only the key
  // release can add the one expected below.
  const size_t before = w.spy->CountOf("selection has changed on screen");
  QTest::keyRelease(&w.display->DisplayForm(), Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(w.spy->CountOf("selection has changed on screen"), before + 1);
  bool seen = false;
  // The shift state sits above bit 16 and the key code below it: Ctrl is 4 and Right is 39, which
  // makes 262144 + 39 = 262183. All the recorded events are searched, as the key clicks above may
  // have sent some too.
  for (const auto& e : w.spy->Named("display form key up event")) seen |= e.Pointer == ((intptr_t(4) << 16) | 39);
  EXPECT_TRUE(seen) << "(Shift << 16) or Key for Ctrl+Right";
}

// ---- pictures --------------------------------------------------------------------------

// A 16-bit BMP (5-5-5, no compression) of 4 x 2 pixels, by a short Python
// writer of the format.
const char* const kBmpWriter = R"(
import struct, sys
w, h = 4, 2
row = b''.join(struct.pack('<H', 0x7C00) for _ in range(w))
pixels = row * h
header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 16, 0, len(pixels), 2835, 2835, 0, 0)
open(sys.argv[1], 'wb').write(header + info + pixels)
)";

// Returns what the command writes to its standard output. If the command cannot be started the
// result is empty, so a comparison with an expected text fails. A line longer than the buffer
// arrives in several pieces that are joined again.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

TEST(DisplayWindow, PicturesLoadByColourDepthAndAFailedOneChangesNothing) {
  const std::string bmp16 = TempPath("pic16.bmp"), bmp24 = TempPath("pic24.bmp"), cut = TempPath("piccut.bmp");
  const std::string writer = TempPath("bmp16.py");
  // In the bitmap this script writes, a row of 4 pixels takes 8 bytes. BMP rows must fill a
  // multiple of 4 bytes, so no padding is needed. With the headers of 54 bytes the file has 54 + 2
  // * 8 = 70 bytes.
  WriteFile(writer, kBmpWriter);
  ASSERT_EQ(std::system(("python3 '" + writer + "' '" + bmp16 + "'").c_str()), 0);
  ASSERT_EQ(std::system(("/usr/bin/convert -size 6x3 xc:red BMP3:'" + bmp24 + "'").c_str()), 0);
  // 8 bits for each of the three channels.
  ASSERT_EQ(Output("/usr/bin/identify -format '%z' '" + bmp24 + "'"), "8");
  const std::string whole = ReadFile(bmp16);
  // The first 58 bytes are the complete headers and 4 of the 16 pixel bytes. The colour depth can
  // still be read, and the fault shows only when the pixels are loaded.
  WriteFile(cut, whole.substr(0, 58));

  TShown w;
  auto& image = w.Add(0, "TDgrImage", "Image1");
  w.Active().Select(&image);
  auto* bounds = query<IOvBoundsProperty>(&image);
  auto* pic = query<IOvImageProperties>(&image);
  ASSERT_NE(pic, nullptr);
  // The two refused loads come first and the good one last, all on the same image, so this width
  // must hold until the third load.
  const double width = bounds->GetWidth();

  w.display->DisplayForm().LoadImage(bmp24);
  ASSERT_EQ(w.dialogs.Shown().size(), 1u);
  EXPECT_EQ(w.dialogs.Shown()[0].Content,
            "Bitmaps with color depths greater then 16bit are not supported.\n\rPlease choose bitmap with 16bit color "
            "depth or less.");
  EXPECT_EQ(bounds->GetWidth(), width);

  w.display->DisplayForm().LoadImage(cut);
  ASSERT_EQ(w.dialogs.Shown().size(), 2u);
  EXPECT_EQ(w.dialogs.Shown()[1].Kind, "ShowError");
  EXPECT_NE(w.dialogs.Shown()[1].Content.indexOf("piccut.bmp"), -1);
  EXPECT_EQ(bounds->GetWidth(), width);
  // Neither refused load may report success. The count is checked again after the good one, where
  // it must be exactly 1.
  EXPECT_EQ(w.spy->CountOf("image loaded"), 0u);

  w.display->DisplayForm().LoadImage(bmp16);
  // Still two dialogs, so the good load showed none. The widget takes the size of the bitmap, 4 by
  // 2.
  EXPECT_EQ(w.dialogs.Shown().size(), 2u);
  EXPECT_EQ(bounds->GetWidth(), 4);
  EXPECT_EQ(bounds->GetHeight(), 2);
  EXPECT_EQ(pic->GetPicturePath(), bmp16);
  ASSERT_EQ(w.spy->CountOf("image loaded"), 1u);
  EXPECT_EQ(w.spy->Named("image loaded")[0].Text, bmp16);
}

// Load Image is one step of its own: after a later drag, one undo takes
// back the drag only and the next one the picture. On every controller the
// inspector hears of the picture at once, in a fresh selection payload.
TEST(DisplayWindow, LoadImageIsOneUndoStepAndRefreshesTheSelection) {
  // A 16-bit BMP (5-5-5) of 40 by 30 pixels, by the writer above made
  // larger.
  const std::string bmp16 = TempPath("undo16.bmp"), writer = TempPath("undo16.py");
  std::string bigger = kBmpWriter;
  // The length 11 is that of the text being replaced. A row of 40 pixels takes 80 bytes, again a
  // multiple of 4, so the script still needs no padding.
  bigger.replace(bigger.find("w, h = 4, 2"), 11, "w, h = 40, 30");
  WriteFile(writer, bigger);
  ASSERT_EQ(std::system(("python3 '" + writer + "' '" + bmp16 + "'").c_str()), 0);
  for (const char* controller : {"ILI9341_16bit", "FT800"}) {
    SCOPED_TRACE(controller);
    // TShown cannot be used here because it takes only a number of screens and not a controller,
    // so its steps are repeated by hand.
    TWorkspace w("480x272", controller);
    w.spy->SendObject("add screen", nullptr);
    w.display->DisplayForm().resize(700, 500);
    w.display->DisplayForm().show();
    TOvScreen& screen = *w.Screen(0);
    TOvDiagram& d = screen.OvDiagram();
    auto& image = w.Add(0, "TDgrImage", "Image1");
    auto* bounds = query<IOvBoundsProperty>(&image);
    bounds->SetLeft(20);
    bounds->SetTop(20);
    d.PushUndoStack();  // the image placed, as its drop records it
    d.Select(&image);
    // A copy of the picture before any load, kept to be compared after the second undo.
    const std::string placeholder = image.Picture;
    // Selecting the image may already have sent payloads. Only a number above this one proves that
    // the load itself sent a new one.
    const size_t payloads = w.spy->CountOf("selection has changed on screen");

    w.display->DisplayForm().LoadImage(bmp16);
    ASSERT_EQ(query<IOvImageProperties>(&image)->GetPicturePath(), bmp16);
    const auto sent = w.spy->Named("selection has changed on screen");
    ASSERT_GT(sent.size(), payloads) << "the inspector is refreshed at once";
    const auto& rows = sent.back().Payload;
    EXPECT_NE(std::find(rows.begin(), rows.end(), "_opPicturePath=" + bmp16), rows.end());

    // A drag of the image by 30 pixels to the right, from a point away
    // from its handles and its rotation centre.
    QApplication::processEvents();
    TDiagramView& view = screen.View();
    // The loaded image covers 20 to 60 across and 20 to 50 down, so (28, 28) is inside it, 8 away
    // from its corner. The end point is 30 further right, which takes the left side from 20 to 50.
    const QPoint from = view.DiagramToClient(QPointF(28, 28)).toPoint();
    const QPoint to = view.DiagramToClient(QPointF(58, 28)).toPoint();
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // The pointer goes by way of the half-way point, as in a real drag. Only the end point decides
    // the distance.
    QTest::mouseMove(view.viewport(), (from + to) / 2);
    QTest::mouseMove(view.viewport(), to);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, to);
    auto* moved = d.FindControl("Image1");
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(query<IOvBoundsProperty>(moved)->GetLeft(), 50);

    // The first undo takes back the drag alone. Had the load not been recorded as its own step,
    // the picture would vanish here together with the move.
    w.spy->SendObject("undo diagram action", nullptr);
    auto* back = d.FindControl("Image1");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(query<IOvBoundsProperty>(back)->GetLeft(), 20);
    EXPECT_EQ(query<IOvImageProperties>(back)->GetPicturePath(), bmp16) << "the picture stays";
    EXPECT_EQ(back->Picture, ReadFile(bmp16));

    // The second undo returns to the state pushed before the load, with the default path and the
    // placeholder bytes.
    w.spy->SendObject("undo diagram action", nullptr);
    back = d.FindControl("Image1");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(query<IOvImageProperties>(back)->GetPicturePath(), "NO_IMAGE.BMP");
    EXPECT_EQ(back->Picture, placeholder);
  }
}

}  // namespace
}  // namespace test_window
}  // namespace qb::workspace::test

namespace qb::workspace::test {
namespace test_window {
namespace {

TEST(DisplayWindow, ExportWritesTheActiveScreenWithTheBoardSizeAndImportReadsItBack) {
  const std::string file = TempPath("exported.scr");
  // Removes a file left by an earlier run of the test, so that a failed export cannot pass by
  // reading old text. A missing file is no error here.
  std::filesystem::remove(file);
  {
    TShown w(2);
    w.Add(1, "TDgrButton", "Button1");
    QString filter;
    // Takes the place of the file dialog. It answers with the fixed path and keeps the filter it
    // was offered for the check below.
    w.display->DisplayForm().ChooseExportFile = [&](const QString& f) {
      filter = f;
      return QString::fromStdString(file);
    };
    w.spy->SendObject("export screen", nullptr);
    EXPECT_EQ(filter, "Screen files (*scr') (*scr)");
    const std::string text = ReadFile(file);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with Screen2. That is the active screen, being the one added last.
    EXPECT_EQ(text.rfind("object Screen2: TOvDiagram\r\n", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("  PageSettings.PaperName = '480x272'\r\n"), std::string::npos);
    EXPECT_NE(text.find("  object Button1: TDgrButton\r\n"), std::string::npos);
  }
  // This workspace already has a Screen1 and a Screen2, so the imported Screen2 cannot keep its
  // name and comes in as Screen3. It also becomes the active page, index 2.
  TShown w(2);
  w.display->DisplayForm().ChooseImportFile = [&](const QString&) { return QString::fromStdString(file); };
  w.spy->SendObject("import screen", nullptr);
  EXPECT_EQ(w.display->Model().ScreenNames(), (std::vector<std::string>{"Screen1", "Screen2", "Screen3"}));
  EXPECT_EQ(w.Controls(2), (std::vector<std::string>{"Button1"}));
  EXPECT_EQ(w.Pager().currentIndex(), 2);
}

}  // namespace
}  // namespace test_window
}  // namespace qb::workspace::test

namespace qb::workspace::test {
namespace test_window {
namespace {

TEST(DisplayWindow, CursorNumbersAndThePagerStyle) {
  TShown w;
  QWidget* viewport = w.Screen(0)->View().viewport();
  // Windows cursor numbers: built-in ones, one the designer registered, one
  // nobody did; 0 gives the view its own cursor back; a text that is no
  // number changes nothing.
  QPixmap insertion(16, 16);
  insertion.fill(Qt::red);
  // The cursor is made from a pixmap, so Qt reports its shape as BitmapCursor, which tells it
  // apart from the built-in ones.
  RegisterCursor(105, QCursor(insertion, 0, 0));
  struct {
    const char* text;
    Qt::CursorShape shape;
  } cases[] = {{"-21", Qt::PointingHandCursor}, {"-3", Qt::CrossCursor},  {"-7", Qt::SizeVerCursor},
               {"105", Qt::BitmapCursor},        {"999", Qt::ArrowCursor}, {"-11", Qt::WaitCursor},
               {"abc", Qt::WaitCursor}};
  // The order of the cases matters: the text that is no number comes last and must leave the wait
  // cursor set by the case before it.
  for (const auto& c : cases) {
    w.spy->SendText("update screen cursor", c.text);
    EXPECT_EQ(viewport->cursor().shape(), c.shape) << c.text;
  }
  // The shape alone cannot tell a cursor set on the widget from an inherited one. Qt keeps this
  // attribute on as long as the widget has its own cursor.
  EXPECT_TRUE(viewport->testAttribute(Qt::WA_SetCursor));
  w.spy->SendText("update screen cursor", "0");
  EXPECT_FALSE(viewport->testAttribute(Qt::WA_SetCursor));

  // The tabs follow the IDE's style: the application palette it set, the
  // active tab in its highlight colour; an unknown number is Light Silver.
  const QPalette before = QApplication::palette();
  QPalette styled = before;
  // A colour that no usual palette has, so finding #123456 in the style sheet proves that it came
  // from the palette set here.
  styled.setColor(QPalette::Highlight, QColor(0x12, 0x34, 0x56));
  QApplication::setPalette(styled);
  // The style number travels as the value of the pointer. Nothing is stored at that address.
  w.spy->SendPointer("update contrls style and colors", reinterpret_cast<void*>(intptr_t(5)));
  EXPECT_EQ(w.display->DisplayForm().ScreenPagerStyler.Style(), 5);
  EXPECT_EQ(w.Pager().tabBar()->palette().color(QPalette::Highlight), QColor(0x12, 0x34, 0x56));
  EXPECT_NE(w.Pager().tabBar()->styleSheet().indexOf("#123456"), -1);
  w.spy->SendPointer("update contrls style and colors", reinterpret_cast<void*>(intptr_t(42)));
  EXPECT_EQ(w.display->DisplayForm().ScreenPagerStyler.Style(), TPagerStyler::kLightSilver);
  // The palette belongs to the whole application and would otherwise carry over into later tests
  // of the same process.
  QApplication::setPalette(before);
}

// The expected bits are those of the font library: italic 1, bold 2, underline 4 and strike-out 8,
// so all four together give 15.
TEST(DisplayWindow, FontStyleBitsForTheFontLibrary) {
  struct {
    std::vector<TFontStyle> styles;
    int32_t bits;
  } cases[] = {{{}, 0},
               {{fsItalic}, 1},
               {{fsBold}, 2},
               {{fsUnderline}, 4},
               {{fsStrikeOut}, 8},
               {{fsBold, fsItalic, fsUnderline, fsStrikeOut}, 15}};
  for (const auto& c : cases) {
    TDiagramFont font;
    // Style holds one bit for each TFontStyle, at the position of its enum value. GetAttribsForDll
    // has to translate these into the numbering of the library.
    for (TFontStyle s : c.styles) font.Style |= int64_t(1) << s;
    EXPECT_EQ(TfrmDisplay::GetAttribsForDll(&font), c.bits);
  }
  try {
    TfrmDisplay::GetAttribsForDll(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    // The whole message is compared and not a part of it, so a change of its wording shows here.
    EXPECT_STREQ(e.what(), "Font not assigned in function GetAttribsForDll(...)");
  }
}

}  // namespace
}  // namespace test_window
}  // namespace qb::workspace::test
