// The main window's rules that need no window: version texts, the fade of
// the splash and About pictures, the splitter grip, the status bar's build
// state, the colour styles, the stored window state and the names of
// layouts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb::ide {

// The class name of the main window; the single-instance socket is named
// after it.
inline constexpr std::string_view kMainWindowClass = "Orvex.Basic.Tavik.AVR";
inline constexpr std::string_view kApplicationTitle = "quorBasic Tavik for AVR";
inline constexpr std::string_view kCaptionPrefix = "quorBasic Tavik for AVR v.";

// ---- version texts --------------------------------------------------------

// [UPDATE_VERSION] Version of an "UpdateVersion.ini" without its last two
// characters ("7.0.0.0" gives "7.0.0"); empty when the file is missing or
// the value is shorter than two characters.
std::string ReadUpdateVersionText(const std::string& fileName);
std::string UpdateVersionTextOf(std::string_view version);

// The existing file `name` in `folder` (which ends with "/"), found
// without regard to case; folder + name when there is none.
std::string FindFileNoCase(const std::string& folder, const std::string& name);

// A value of "UpdateVersion.ini": from the user's copy in `configFolder`
// when it holds the key, else from the IDE folder's file; empty when
// neither does. The user's copy holds only what the IDE wrote back, so a
// new installation's version is not hidden by an old copy.
std::string ReadUpdateValue(const std::string& configFolder, const std::string& ideFolder,
                            std::string_view section, std::string_view key, bool* found = nullptr);
// UpdateVersionTextOf the Version read so.
std::string ReadUpdateVersionText(const std::string& configFolder, const std::string& ideFolder);

// The program's version (a.b.c.d) and its first three numbers (a.b.c), from
// the build's project version.
std::string FileVersionText();
std::string ShortFileVersionText();
// a.b.c of a version text with up to four numbers ("" stays "").
std::string ShortVersionOf(std::string_view version);

// ---- pictures -------------------------------------------------------------

// The alpha values of the fade: starting from 0, each step adds
// (255 - alpha) / 32 + 1 until 255 is reached (85 steps).
std::vector<int> FadeAlphas();
inline constexpr int kNoFadeAlpha = 254;

// t[a][c] = a * c / 255: the premultiplied colour byte c at alpha a.
const std::array<std::array<uint8_t, 256>, 256>& PremultiplyTable();

// Where the splitter bitmaps go along a splitter of `length` pixels: the
// positions of the plain bitmap and those of the grip bitmap (every 4
// pixels over 40 in the middle). Both empty when the splitter is shorter
// than 40.
struct TSplitterDrawing {
  std::vector<int> Plain, Grip;
};
TSplitterDrawing SplitterPositions(int length);

// ---- status bar and styles --------------------------------------------------

// Panel 4: "Compiled" when a project is open, nothing is unsaved and it is
// marked compiled; "\Programmed" added when it is marked programmed
// ("Programmed" alone when the first part is empty).
std::string BuildStateText(bool projectOpen, bool nothingUnsaved, bool compiled, bool programmed);

inline constexpr std::array<std::string_view, 9> kStyleNames = {
    "Blue", "Dark Silver", "Olive", "Office Classic", "Luna", "Obsidian", "Windows XP", "Whidbey", "Light Silver"};
inline constexpr int kStyleLightSilver = 8;
inline constexpr int kStyleWhidbey = 7;
// A style number from a stored item index: outside 0..8 gives Light Silver.
int StyleNumberOf(int itemIndex);

// "ShowCmd" as it is stored after a save: the minimised states 2, 6 and 7
// become 1 (normal).
int StoredShowCmd(int showCmd);

// ---- layouts ----------------------------------------------------------------

// "Default" in any letter case is the system layout.
bool IsSystemLayout(std::string_view name);
// A name that can be a file in the layouts folder: not empty, no folder
// separators, no NUL, not "." or "..".
bool IsLayoutFileName(std::string_view name);

// The frame keys of [frmMain] in "Settings.ini" with their defaults, in the
// order they are written.
struct TFrameKey {
  std::string_view Key;
  std::string_view Default;
  bool Boolean;
};
const std::vector<TFrameKey>& FrameKeys();

}  // namespace qb::ide
