// glyphforge: turns a range of an installed font into a font table on the
// command line; prints the text the library's exports return.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fontlib/glyphforge.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

// The defaults and ranges named here are repeated in main, as initial values and as limits of the
// ParseInt calls, so a change has to be made in both places.
const char* const Usage =
    "usage: glyphforge FACE SIZE [--style N] [--first N] [--last N] [--trim] [--one-pixel-space]\n"
    "                  [--mode N] [--lang basic|pascal|c] [--ft8xx] [-o FILE]\n"
    "  FACE   face name of an installed font (a desktop's substitute when it is not installed)\n"
    "  SIZE   size in points (12 points are 16 pixels)\n"
    "  --style N          1 italic, 2 bold, 4 underline, 8 strike-out, added (default 0)\n"
    "  --first N, --last N  range of character codes, 0 to 65535 (default 32 to 126)\n"
    "  --trim             cut away the margins that every glyph leaves empty\n"
    "  --one-pixel-space  give the space its used width plus one\n"
    "  --mode N           with --ft8xx: nonzero writes full-width rows, leftmost pixel in bit 7\n"
    "  --lang L           basic (default), pascal or c\n"
    "  --ft8xx            the table for FT8xx display controllers\n"
    "  -o FILE            write the table to FILE instead of standard output\n";

// Returns 2 so that main can return the call directly; failures of the actual work return 1, which
// lets a script tell a wrong command line from a failed run.
int UsageError(const char* what) {
  std::fprintf(stderr, "glyphforge: %s\n%s", what, Usage);
  return 2;
}

// A null string is refused like an empty one, which is how an option without its value ends in a
// usage error. The result is written on success alone, so a refused value leaves the default in
// place.
bool ParseInt(const char* s, long min, long max, int32_t& out) {
  if (!s || !*s) return false;
  // strtol sets errno when a number overflows but does not reset it on success, so an old value
  // would look like a failure.
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix choose the notation: 65 and 0x41 give the same code, while 010 gives 8.
  // Text after the number, as in "12pt", stops the scan early and is refused by the test of end.
  const long v = std::strtol(s, &end, 0);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  out = static_cast<int32_t>(v);
  return true;
}

void ReportToStderr(const char* message, void*) { std::fprintf(stderr, "glyphforge: %s\n", message); }

}  // namespace

int main(int argc, char** argv) {
  std::string face;
  int32_t size = 0, style = 0, first = 32, last = 126, mode = 0, language = GLYPHFORGE_BASIC;
  bool haveSize = false, trim = false, onePixelSpace = false, ft8xx = false, haveMode = false;
  const char* outFile = nullptr;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Taking a value moves i forward, so the loop does not read it again as an argument. The next
    // argument is taken whatever it looks like: in "--first --last" the word "--last" becomes the
    // value and fails as a number.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    if (a == "--style") {
      if (!ParseInt(value("--style"), 0, 255, style)) return UsageError("--style needs a number from 0 to 255");
    } else if (a == "--first") {
      if (!ParseInt(value("--first"), 0, 65535, first)) return UsageError("--first needs a code from 0 to 65535");
    } else if (a == "--last") {
      if (!ParseInt(value("--last"), 0, 65535, last)) return UsageError("--last needs a code from 0 to 65535");
    } else if (a == "--mode") {
      if (!ParseInt(value("--mode"), 0, 255, mode)) return UsageError("--mode needs a number from 0 to 255");
      haveMode = true;
    } else if (a == "--lang") {
      const char* v = value("--lang");
      // A std::string must not be built from a null pointer; the empty string matches no language
      // and falls through to the error.
      const std::string l = v ? v : "";
      if (l == "basic")
        language = GLYPHFORGE_BASIC;
      else if (l == "pascal")
        language = GLYPHFORGE_PASCAL;
      else if (l == "c")
        language = GLYPHFORGE_C;
      else
        return UsageError("--lang needs basic, pascal or c");
    } else if (a == "--trim") {
      trim = true;
    } else if (a == "--one-pixel-space") {
      onePixelSpace = true;
    } else if (a == "--ft8xx") {
      ft8xx = true;
    } else if (a == "-o") {
      outFile = value("-o");
      if (!outFile || !*outFile) return UsageError("-o needs a file name");
    } else if (a == "-h" || a == "--help") {
      std::fputs(Usage, stdout);
      return 0;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" fails the length test and is therefore taken as a positional argument.
      return UsageError(("unknown option " + a).c_str());
    } else if (positional == 0) {
      face = a;
      ++positional;
    } else if (positional == 1) {
      if (!ParseInt(a.c_str(), 1, 1638, size)) return UsageError("SIZE needs a number of points from 1 to 1638");
      haveSize = true;
      ++positional;
    } else {
      return UsageError(("unexpected argument " + a).c_str());
    }
  }
  // An empty FACE argument is caught here too, since it leaves face empty although it was counted
  // as positional.
  if (face.empty() || !haveSize) return UsageError("FACE and SIZE are needed");
  // Equal codes pass and give a table of a single character.
  if (first > last) return UsageError("--first is above --last");
  // The separate flag is needed because an explicit "--mode 0" leaves the same number as no option
  // at all.
  if (haveMode && !ft8xx) return UsageError("--mode needs --ft8xx");

  // The library takes 8-bit text; the command line is UTF-8.
  const std::string face8 = qb::platform::Utf8ToCp1252(face);
  char matched[256];
  // A substitute face gives a warning and the run goes on; a failed lookup prints nothing at this
  // point.
  if (GlyphForgeMatchFace(face8.c_str(), style, matched, sizeof matched) == 0 &&
      !qb::platform::AnsiSameText(matched, face8))
    std::fprintf(stderr, "glyphforge: font \"%s\" is not installed; \"%s\" is used in its place\n", face.c_str(),
                 qb::platform::Cp1252ToUtf8(matched).c_str());

  GlyphForgeSetReportProc(ReportToStderr, nullptr);
  char* text = nullptr;
  const int32_t result =
      ft8xx ? FontEngineImport_FT800_2(&text, language, face8.c_str(), size, style, first, last, trim ? 1 : 0,
                                       onePixelSpace ? 1 : 0, mode)
            : FontEngineImport2(&text, language, face8.c_str(), size, style, first, last, trim ? 1 : 0,
                                onePixelSpace ? 1 : 0);
  // On failure text is still null, so there is nothing to free. The message has to be read before
  // this thread calls another export.
  if (result != 0) {
    std::fprintf(stderr, "glyphforge: %s\n", GlyphForgeLastMessage());
    return 1;
  }
  // The block belongs to the caller. Copying it and freeing it at once spares the later returns
  // from having to release it.
  const std::string table = text;
  std::free(text);
  if (outFile) {
    // Written whole beside the file and renamed over it: a failed write (a
    // full disk) leaves the old file as it was.
    errno = 0;
    if (!qb::platform::WriteFileReplacing(outFile, table)) {
      // Saved first because later library calls may change errno; 0 means that no reason is known
      // and none is printed.
      const int error = errno;
      std::fprintf(stderr, "glyphforge: cannot write \"%s\"%s%s\n", outFile, error ? ": " : "",
                   error ? std::strerror(error) : "");
      return 1;
    }
    return 0;
  }
  // fwrite may merely fill the stream's buffer, so a full disk can show up as late as the flush.
  if (std::fwrite(table.data(), 1, table.size(), stdout) != table.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "glyphforge: cannot write the table\n");
    return 1;
  }
  return 0;
}
