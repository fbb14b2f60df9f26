// Free routines shared by the IDE's windows: text and file routines,
// file-kind and search-path tests, the matching rules of the tree filter,
// sort comparators for symbol lists and the product constants. None keeps
// anything between calls. Text is Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qb {
class TSymbol;
}

namespace qb::ide {

using TStringList = std::vector<std::string>;

// ---- text routines --------------------------------------------------------
std::string RemoveSpaces(std::string_view text);
int CountSubstring(std::string_view sub, std::string_view text);
void CopyLinesBetweenMarkers(const TStringList& lines, std::string_view startMarker,
                             std::string_view endMarker, TStringList& dest);
bool ExtractMarkedSection(const TStringList& lines, std::string_view startLine, std::string_view endLine,
                          TStringList& dest);
bool NameStartsWithDigit(std::string_view text);
std::string SanitizeIdentifier(std::string_view text);
bool IsValidProjectName(std::string_view name);
// Windows rules ("C:\...", "\\server\share") and also "/..." paths.
bool IsValidAbsolutePath(std::string_view path);
// Removes every "<...>" tag. A "<" that no ">" follows ends the stripping:
// the rest of the text from that "<" on is kept as it is.
std::string StripTags(std::string_view text);
std::string IntToBinGrouped(uint64_t value, int64_t digits);
std::string IntToStrZeroPad(int64_t number, int width);
std::string ColorToHexRGB(int32_t color);

// ---- file routines --------------------------------------------------------
// Last write time as a date-time value (days since 30.12.1899, universal
// time, with the file system's full resolution); 0 when unreadable.
double GetFileWriteTime(const std::string& fileName);
// The packed DOS date-time (local time, 2-second steps); -1 when the file
// does not exist or cannot be opened for reading.
int32_t GetFileDosTime(const std::string& fileName);
// Modification time in nanoseconds and size, for change detection at full
// resolution; false when the file does not exist.
bool GetFileStamp(const std::string& fileName, int64_t& modifiedNs, int64_t& size);
// False when any of the first 1000 bytes has bit 7 set. Throws
// std::runtime_error when the file cannot be opened.
bool IsAsciiFile(const std::string& fileName);
// Attribute bits of ListFolderFiles' mask.
inline constexpr int faReadOnly = 1, faHidden = 2, faSysFile = 4, faVolumeID = 8, faDirectory = 16,
                     faArchive = 32;
// -2 when Folder is no folder, -3 when List is absent, -4 when the search
// failed (names added so far stay); else the number of names appended.
// Folders are listed only with faDirectory in the mask, hidden (dot) entries
// only with faHidden; Mask is matched without regard to case, "*.*" and "*"
// match every name.
int ListFolderFiles(const std::string& folder, TStringList* list, std::string_view mask, int attributes);
bool IsImageFileExt(std::string_view ext);
// The path of `path` relative to `baseFolder` ("..\" for each folder up),
// compared without regard to case; a path on another root stays as it is.
std::string ExtractRelativePath(std::string_view baseFolder, std::string_view path);
TStringList SplitRelativePath(std::string_view path, std::string_view baseFolder);
bool HasRelativePath(std::string_view path, std::string_view baseFolder);

// ---- file-kind tests (substring tests on the list text) -------------------
bool IsPascalSourceExt(std::string_view ext);
bool IsBasicSourceExt(std::string_view ext);
bool IsCSourceExt(std::string_view ext);
bool IsDeviceDefExt(std::string_view ext);
bool IsHtmlExt(std::string_view ext);
bool IsListingExt(std::string_view ext);
bool IsAsmExt(std::string_view ext);

// ---- search paths ----------------------------------------------------------
// True for a folder the user added; false for the standard folders (the
// project folder, ".", and the compiler's Defs/ and Uses/ folders).
// "\" and "/" are both accepted; comparisons are exact.
bool IsCustomSearchPath(std::string_view path, std::string_view projectFolder,
                        std::string_view compilerFolder);

// ---- tree filter rules -----------------------------------------------------
// The identifier class a "*" stands for in a wildcard filter.
inline constexpr std::string_view kWildcardIdentifierClass = "[a-z|A-Z|0-9|_]*";
std::string NormalizeFilter(std::string_view filter);
std::string CollapseRepeatedChar(std::string_view text, char c);
bool MatchWildcard(std::string_view text, std::string_view pattern);
bool MatchFilterPlain(std::string_view filter, std::string_view text);
bool MatchFilterRegex(std::string_view filter, std::string_view text);
// The text a node is matched by: Text followed by the decimal Tag.
std::string FilterMatchText(std::string_view text, int32_t tag);
// The expression the search highlight looks for (empty for none).
std::string HighlightPattern(std::string_view pattern);
// Byte offset and length of every match of a case-insensitive expression
// in text, left to right; empty when the expression does not compile.
std::vector<std::pair<size_t, size_t>> FindAllMatches(std::string_view expression, std::string_view text);

// The hint of a symbol in a tree: the kind words and the declaration from
// its completion-list text.
std::string SymbolHintText(std::string_view completionText);

// ---- symbol-list comparators ----------------------------------------------
int CompareSymbolsByName(const TSymbol* a, const TSymbol* b);
int CompareSymbolsByAsmName(const TSymbol* a, const TSymbol* b);
int CompareSymbolsBySize(const TSymbol* a, const TSymbol* b);

// ---- product constants -----------------------------------------------------
std::string GetProductTitle();
int GetProductArchitecture();
int GetProductLanguage();
// The two colour values (0x00BBGGRR) of the wizard and update headers.
std::pair<int32_t, int32_t> GetTitleGradientColors();

}  // namespace qb::ide
