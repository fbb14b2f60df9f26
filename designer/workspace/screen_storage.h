// The screens part of the designer file and the single-screen file of the
// screen export: every screen's object text back to back, then the trailer
// lines "ScreenCount=" and "ActiveScreen=". Everything read from such files
// goes through the pack's bounded object-text reader.
#pragma once

#include <string>
#include <vector>

#include "designer/diagram/ov_diagram.h"

namespace qb::workspace {

struct TScreensText {
  std::vector<std::string> Lines;  // the screens part with its trailer
  // The widgets left out because their class is not registered for
  // reading screens (after a switch of the display controller): each as
  // "Screen.Widget (Class)".
  std::vector<std::string> LeftOut;
};

// The screens in order, then "ScreenCount=" and "ActiveScreen=" +
// activeName. A widget whose class is not registered is left out (and
// named), so the file always loads again.
TScreensText ScreensToText(const std::vector<qb::diagram::TOvDiagram*>& screens, const std::string& activeName);

// One screen's object text with CR LF line ends, unregistered widgets left
// out as above.
std::string ScreenObjectText(qb::diagram::TOvDiagram& screen, std::vector<std::string>* leftOut = nullptr);

// The trailer values of a designer text: HasCount false when no line's name
// (the text before its first "=", any letter case) is "ScreenCount".
// Throws EDesignerError "'x' is not a valid integer value" for a count that
// is no decimal integer.
struct TScreensTrailer {
  bool HasCount = false;
  int Count = 0;
  std::string ActiveName;
};
TScreensTrailer ReadScreensTrailer(const std::vector<std::string>& lines);

// Reads the object texts of a designer text one after the other.
class TScreenTextReader {
 public:
  explicit TScreenTextReader(std::string text) : FText(std::move(text)) {}
  // The next object's text; throws EParserError ("'object' expected on line
  // N" when the trailer is reached).
  std::string Next();

 private:
  std::string FText;
  size_t FPos = 0;
  int FLine = 1;
};

// Two numbers around the first "x" of a paper name ("480x272"); false when
// there are none.
bool ParsePaperSize(const std::string& paperName, int& width, int& height);

}  // namespace qb::workspace
