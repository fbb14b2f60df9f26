/*
 * Ties one file to one editor: the extension picks the language, the language picks the
 * highlighter and the fold finder. LoadFile sets these up, fills the text and scans for folds;
 * later edits restart a timer that ends in RescanFolds. The window owns the highlighter and the
 * fold regions while the editor base works with bare pointers to them, so both are taken from the
 * base before the members are destroyed.
 */
#include "ide/editor/view/qbedit/qbedit_window.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "compiler/frontend/scanner.h"
#include "ide/editor/highlighters/highlighter_languages.h"
#include "platform/paths.h"

namespace qb::ide::qbedit {

namespace {

std::string LowerExtension(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.find_last_of("/\\");
  // A dot left of the last slash belongs to a folder name: "a.b/readme" has no extension and gives
  // an empty string.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

std::unique_ptr<platform::TSynCustomHighlighter> HighlighterForFile(const std::string& path) {
  switch (LanguageOfFile(path)) {
    case TDemoLanguage::Basic: {
      auto h = std::make_unique<TSynVBSyn>();
      // qbedit's colours (the IDE takes them from its colour scheme).
      struct TColour {
        const char* name;
        platform::TColor colour;
      };
      static const TColour kColours[] = {
          {"Reserved Word", 0x800000}, {"Comment", 0x008000}, {"String", 0x0000A0}, {"Number", 0x808000},
          {"Hexadecimal", 0x808000},   {"Binary", 0x808000},  {"Float", 0x808000},  {"Assembler", 0x800080},
          {"Preprocessor", 0x008080},  {"Label", 0x000080},
      };
      // A name the highlighter does not have gives null and is passed over.
      for (const TColour& c : kColours)
        if (auto* a = h->AttributeByName(c.name)) a->SetForeground(c.colour);
      return h;
    }
    case TDemoLanguage::Pascal:
      return CreateLanguageHighlighter("pascal");
    case TDemoLanguage::C:
      return CreateLanguageHighlighter("c");
    case TDemoLanguage::Other:
      break;
  }
  std::string ext = LowerExtension(path);
  if (ext == "asm" || ext == "s") return CreateLanguageHighlighter("avr");
  if (ext == "html" || ext == "htm") return CreateLanguageHighlighter("html");
  if (ext == "xml") return CreateLanguageHighlighter("xml");
  return nullptr;
}

TQbEditWindow::TQbEditWindow() {
  SetOptions(Options().With(editor::eoAltSetsColumnMode));
  Gutter.ShowLineModified = true;
  GutterChanged();
  rescan_.setSingleShot(true);
  rescan_.setInterval(400);
  QObject::connect(&rescan_, &QTimer::timeout, [this] { RescanFolds(); });
  // Starting a running timer begins its 400 ms anew, so steady typing puts the scan off until a
  // pause.
  OnChange = [this](editor::TCustomSynEdit&) { rescan_.start(); };
  resize(800, 600);
}

TQbEditWindow::~TQbEditWindow() {
  // The members die before the base destructor runs, so the base has to drop its pointers to the
  // regions and the highlighter here.
  DetachFoldRegions();
  SetHighlighter(nullptr);
}

bool TQbEditWindow::LoadFile(const std::string& path, std::string& error) {
  // Through the one read helper: a FIFO, a device or a folder is refused
  // before it is read.
  std::string text;
  platform::TReadError why;
  // The limit passed is 64 * 2^20 = 67108864 bytes.
  if (!platform::ReadFileBytes(path, text, uint64_t(64) << 20, &why)) {
    error = platform::CannotOpenFileText(why);
    return false;
  }
  language_ = LanguageOfFile(path);
  highlighter_ = HighlighterForFile(path);
  SetHighlighter(highlighter_.get());
  if (language_ == TDemoLanguage::Basic) AddBasicFoldDefinitions(*this);
  Lines().SetText(text);
  // Runs after SetText so that loading is neither an undo step nor a modification.
  ClearUndo();
  SetModified(false);
  RescanFolds();
  setWindowTitle(QStringLiteral("qbedit - %1").arg(QString::fromLocal8Bit(path.c_str())));
  return true;
}

void TQbEditWindow::RescanFolds() {
  // Assigning regions_ frees the old regions, so the editor lets go of them first; the returned
  // list of collapsed ones goes back in when the new ones are attached.
  std::vector<int> collapsed = DetachFoldRegions();
  regions_ = FindFoldRegions(Lines(), language_);
  editor::TFoldRegions list;
  for (auto& r : regions_) list.push_back(r.get());
  AttachFoldRegions(list, collapsed);
  InvalidateAll();
}

}  // namespace qb::ide::qbedit
