/* glyphforge: turns a range of characters of an installed font into a
 * monochrome font table written as BASIC, Pascal or C source.
 *
 * Calling convention: every export uses the platform's C calling convention
 * (cdecl on Linux; the stdcall of 32-bit Windows has no meaning here). Each
 * argument is one 32-bit value; flag and mode arguments use only their low
 * 8 bits.
 *
 * Results: 0 means success. A nonzero result means the call failed; Text is
 * then left as it was and GlyphForgeLastMessage() returns the reason, for
 * example "Uncknown Orventa Compiler Language set as target". No C++
 * exception ever leaves an export.
 *
 * The returned text is a NUL-terminated block of 8-bit (Windows-1252)
 * characters whose lines end with CR LF. It is allocated with malloc(); the
 * library never frees it, the caller releases it with free().
 */
#ifndef GLYPHFORGE_H
#define GLYPHFORGE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Style bits: the StyleBits argument and GlyphForgeFont.Style. */
#define GLYPHFORGE_ITALIC 1
#define GLYPHFORGE_BOLD 2
#define GLYPHFORGE_UNDERLINE 4
#define GLYPHFORGE_STRIKEOUT 8

/* Languages. */
#define GLYPHFORGE_BASIC 0
#define GLYPHFORGE_PASCAL 1
#define GLYPHFORGE_C 2

/* The font object handed to FontEngineImport and FontEngineImport_VC1:
 * face name (8-bit), size in points (96 dots per inch: 12 points are 16
 * pixels) and style bits. */
typedef struct GlyphForgeFont {
  const char* Name;
  int32_t Size;
  int32_t Style;
} GlyphForgeFont;

int32_t FontEngineImport(char** Text, int32_t Language, const GlyphForgeFont* Font, int32_t FirstChar,
                         int32_t LastChar, int32_t TrimLeft, int32_t TrimRight, int32_t TrimTop,
                         int32_t TrimBottom, int32_t OnePixelSpace);
int32_t FontEngineImport2(char** Text, int32_t Language, const char* FontName, int32_t FontSize,
                          int32_t StyleBits, int32_t FirstChar, int32_t LastChar, int32_t Trim,
                          int32_t OnePixelSpace);
int32_t FontEngineImport_VC1(char** Text, int32_t Language, const GlyphForgeFont* Font, int32_t FirstChar,
                             int32_t LastChar, int32_t TrimLeft, int32_t TrimRight, int32_t TrimTop,
                             int32_t TrimBottom, int32_t OnePixelSpace, int32_t Mode);
int32_t FontEngineImport_FT800_2(char** Text, int32_t Language, const char* FontName, int32_t FontSize,
                                 int32_t StyleBits, int32_t FirstChar, int32_t LastChar, int32_t Trim,
                                 int32_t OnePixelSpace, int32_t Mode);

/* The message of the calling thread's last failed export; "" after a call
 * that succeeded. The pointer stays valid until the thread's next export. */
const char* GlyphForgeLastMessage(void);

/* Reports that a window program would show in a message box ("Cannot delete
 * more columns", "Cannot delete more lines"); the call goes on afterwards.
 * Without a report procedure they are dropped. */
typedef void (*GlyphForgeReportProc)(const char* Message, void* UserData);
void GlyphForgeSetReportProc(GlyphForgeReportProc Proc, void* UserData);

/* Called after each character while rendering and trimming, so that a host
 * can keep its window responsive. Code is the character just handled. */
typedef void (*GlyphForgeProgressProc)(int32_t Code, void* UserData);
void GlyphForgeSetProgressProc(GlyphForgeProgressProc Proc, void* UserData);

/* Writes the family name of the installed face that renders FontName with
 * StyleBits (the substitute when FontName is not installed) into Buffer,
 * NUL-terminated and cut to BufferSize - 1 bytes. Returns 0 on success. */
int32_t GlyphForgeMatchFace(const char* FontName, int32_t StyleBits, char* Buffer, int32_t BufferSize);

#ifdef __cplusplus
}
#endif

#endif /* GLYPHFORGE_H */
