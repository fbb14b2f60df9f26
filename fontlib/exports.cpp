// The library's C interface. Every export runs inside one guard that turns
// any failure into a nonzero result and the calling thread's last message.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "fontlib/char_classes.h"
#include "fontlib/export_filters.h"
#include "fontlib/glyphforge.h"
#include "fontlib/host_procs.h"
#include "fontlib/messages.h"
#include "fontlib/trimming.h"

namespace glyphforge {
namespace {

// One message per thread, so a failure on one thread can't overwrite the text another is about to
// read. It is empty when the thread's last guarded call succeeded or none has run yet.
thread_local std::string lastMessage;

// Runs body and turns its outcome into the export's return value, 0 on success and 1 after an
// exception. The final catch-all matters because the callers are extern "C" functions, whose hosts
// may be unable to unwind a C++ exception. Clearing the message first keeps an earlier failure's
// text from outliving a later success.
template <typename F>
int32_t Guard(F&& body) {
  lastMessage.clear();
  try {
    body();
    return 0;
  } catch (const std::bad_alloc&) {
    lastMessage = "Out of memory";
  } catch (const std::exception& e) {
    lastMessage = e.what();
  } catch (...) {
    lastMessage = "Unexpected failure in the font library";
  }
  // An exception with an empty what() would otherwise return 1 with no text to explain it.
  if (lastMessage.empty()) lastMessage = "Unexpected failure in the font library";
  return 1;
}

// Shifts the interface's 0, 1, 2 to the filter's 1, 2, 3, because the filter keeps 0 for "not
// set". An interface value of 2 therefore selects 3, which is C.
uint8_t FilterLanguage(int32_t language) {
  switch (language) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    default: throw EGlyphForge("Uncknown Orventa Compiler Language set as target");
  }
}

// Stores the result in *text as the last step, so if the filter or the allocation throws, the
// host's pointer keeps its old value.
void RunExportFilter(char** text, const TGLCDFont& font, int32_t language, int32_t first, int32_t last,
                     const std::string& arrayName, bool onePixelSpace, uint8_t mode) {
  TOrvexMicrochipFilter filter(&font, true, first, last, arrayName, onePixelSpace, mode);
  filter.SetLanguage(FilterLanguage(language));
  std::string out;
  filter.Execute(out);
  // The block comes from malloc and passes to the caller, so it has to be released with free, not
  // delete. The extra byte holds the terminator: 10 characters take 11 bytes.
  char* block = static_cast<char*>(std::malloc(out.size() + 1));
  if (!block) throw std::bad_alloc();
  std::memcpy(block, out.data(), out.size());
  block[out.size()] = '\0';
  *text = block;
}

void Progress(int32_t code) { ReportProgress(code); }

void Import(char** text, int32_t language, const GlyphForgeFont* fontObject, int32_t first, int32_t last,
            bool trimLeft, bool trimRight, bool trimTop, bool trimBottom, bool onePixelSpace, uint8_t mode,
            bool separator) {
  if (!text) throw EGlyphForge("No text variable given in call to FontEngineImport");
  if (!fontObject || !fontObject->Name) throw EGlyphForge("No font given in call to FontEngineImport");
  FilterLanguage(language);  // refuse an unknown language before any work
  // Equal ends are a valid range of one character: 65..65 passes, 66..65 is refused.
  if (first > last)
    throw EGlyphForge(Format("Empty character range %d..%d in call to FontEngineImport", first, last));
  const std::string faceName = fontObject->Name;
  TGLCDFont font(faceName, 7, 0);
  font.BuildChars(faceName, fontObject->Size, static_cast<TFontStyles>(fontObject->Style) & 15, first, last,
                  Progress);
  if (trimLeft || trimRight || trimTop || trimBottom) {
    // All four margins are measured once, before the first trim, so the rows and columns already
    // removed can't alter the count a later trim uses.
    const TMargins m = MeasureMargins(font);
    if (trimLeft) TrimLeftColumns(font, m.Left, Progress);
    if (trimRight) TrimRightColumns(font, m.Right, Progress);
    if (trimTop) TrimTopRows(font, m.Top, Progress);
    if (trimBottom) TrimBottomRows(font, m.Bottom, Progress);
  }
  std::string name = faceName;
  // The name ends up as an identifier in the generated source, where a blank would split it:
  // "Courier New" becomes "Courier_New". Other characters stay as they are.
  for (char& c : name)
    if (c == ' ') c = '_';
  name += (separator ? "_" : "") + font.SizeSuffix();
  RunExportFilter(text, font, language, first, last, name, onePixelSpace, mode);
}

// Looks at the low byte only: 1 and -1 count as true, 256 counts as false.
bool Flag(int32_t v) { return (v & 0xFF) != 0; }

}  // namespace
}  // namespace glyphforge

using namespace glyphforge;

extern "C" {

// Uses mode 0 and joins the size suffix to the table name without a "_".
int32_t FontEngineImport(char** Text, int32_t Language, const GlyphForgeFont* Font, int32_t FirstChar,
                         int32_t LastChar, int32_t TrimLeft, int32_t TrimRight, int32_t TrimTop,
                         int32_t TrimBottom, int32_t OnePixelSpace) {
  return Guard([&] {
    Import(Text, Language, Font, FirstChar, LastChar, Flag(TrimLeft), Flag(TrimRight), Flag(TrimTop),
           Flag(TrimBottom), Flag(OnePixelSpace), 0, false);
  });
}

// Differs from FontEngineImport in two ways: the size suffix follows a "_", and the low byte of
// Mode reaches the filter, so 256 arrives as 0.
int32_t FontEngineImport_VC1(char** Text, int32_t Language, const GlyphForgeFont* Font, int32_t FirstChar,
                             int32_t LastChar, int32_t TrimLeft, int32_t TrimRight, int32_t TrimTop,
                             int32_t TrimBottom, int32_t OnePixelSpace, int32_t Mode) {
  return Guard([&] {
    Import(Text, Language, Font, FirstChar, LastChar, Flag(TrimLeft), Flag(TrimRight), Flag(TrimTop),
           Flag(TrimBottom), Flag(OnePixelSpace), static_cast<uint8_t>(Mode & 0xFF), true);
  });
}

// Packs the loose font arguments into a struct and uses one switch for all four sides. Only bit 0
// of Trim counts, so 2 trims nothing, while 2 for OnePixelSpace is true. A null FontName travels
// along in the struct and is refused by Import, inside the guard.
int32_t FontEngineImport2(char** Text, int32_t Language, const char* FontName, int32_t FontSize,
                          int32_t StyleBits, int32_t FirstChar, int32_t LastChar, int32_t Trim,
                          int32_t OnePixelSpace) {
  const GlyphForgeFont font{FontName, FontSize, StyleBits & 15};
  const int32_t t = Trim & 1;
  return FontEngineImport(Text, Language, &font, FirstChar, LastChar, t, t, t, t, OnePixelSpace);
}

int32_t FontEngineImport_FT800_2(char** Text, int32_t Language, const char* FontName, int32_t FontSize,
                                 int32_t StyleBits, int32_t FirstChar, int32_t LastChar, int32_t Trim,
                                 int32_t OnePixelSpace, int32_t Mode) {
  const GlyphForgeFont font{FontName, FontSize, StyleBits & 15};
  const int32_t t = Trim & 1;
  return FontEngineImport_VC1(Text, Language, &font, FirstChar, LastChar, t, t, t, t, OnePixelSpace, Mode);
}

// Stays outside Guard, which would clear the very message being asked for. The pointer refers to
// the thread's own string, so copy the text before the next guarded call on that thread.
const char* GlyphForgeLastMessage(void) { return lastMessage.c_str(); }

void GlyphForgeSetReportProc(GlyphForgeReportProc Proc, void* UserData) { SetHostReport(Proc, UserData); }

void GlyphForgeSetProgressProc(GlyphForgeProgressProc Proc, void* UserData) { SetHostProgress(Proc, UserData); }

int32_t GlyphForgeMatchFace(const char* FontName, int32_t StyleBits, char* Buffer, int32_t BufferSize) {
  return Guard([&] {
    if (!FontName) throw EGlyphForge("No font name given in call to GlyphForgeMatchFace");
    if (!Buffer || BufferSize < 1) throw EGlyphForge("No buffer given in call to GlyphForgeMatchFace");
    const std::string family = MatchFace(FontName, static_cast<TFontStyles>(StyleBits) & 15);
    // A family name that is too long is cut, and the call still returns 0: with BufferSize 5,
    // "Arial" arrives as "Aria". One byte is kept back for the terminator.
    const size_t n = std::min(family.size(), static_cast<size_t>(BufferSize - 1));
    std::memcpy(Buffer, family.data(), n);
    Buffer[n] = '\0';
  });
}

}  // extern "C"
