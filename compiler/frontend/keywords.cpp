// The keyword table of the BASIC dialect: 146 buckets indexed by the sum of an
// identifier's letter values. Each bucket lists its keywords in the order in
// which they are tested.
#include "compiler/frontend/keywords.h"

namespace qb {

namespace {

// Bucket contents in test order, one line per hash.
constexpr TKeywordEntry kEntries[] = {
    // 10
    {"ddb", tkKey, bmNone, kaNone},
    // 15
    {"if", tkKey, bmIf, kaNone},
    // 17
    {"each", tkKey, bmNone, kaNone},
    // 18
    {"dma", tkKey, bmNone, kaNone},
    // 19
    {"and", tkKey, bmNone, kaNone}, {"do", tkKey, bmDo, kaNone}, {"ccm", tkKey, bmNone, kaNone},
    // 20
    {"as", tkKey, bmNone, kaNone},
    // 21
    {"cdbl", tkKey, bmNone, kaNone}, {"at", tkKey, bmNone, kaNone},
    // 23
    {"end", tkKey, bmEnd, kaEnd}, {"asc", tkKey, bmNone, kaNone}, {"tab", tkKey, bmNone, kaNone},
    // 24
    {"iif", tkKey, bmNone, kaNone}, {"io", tkKey, bmNone, kaNone},
    // 25
    {"far", tkKey, bmNone, kaNone},
    // 26
    {"mid", tkKey, bmNone, kaNone}, {"eof", tkKey, bmNone, kaNone}, {"data", tkKey, bmNone, kaNone}, {"dim", tkKey, bmNone, kaNone},
    // 27
    {"rgb", tkKey, bmNone, kaNone}, {"code", tkKey, bmNone, kaNone}, {"base", tkKey, bmNone, kaNone},
    // 28
    {"fv", tkKey, bmNone, kaNone}, {"call", tkKey, bmNone, kaNone}, {"case", tkKey, bmNone, kaNone}, {"bdata", tkKey, bmNone, kaNone}, {"is", tkKey, bmNone, kaNone},
    // 29
    {"on", tkKey, bmNone, kaNone}, {"eio", tkKey, bmNone, kaNone}, {"ldm", tkKey, bmNone, kaNone}, {"chr", tkKey, bmNone, kaNone},
    // 30
    {"loc", tkKey, bmNone, kaNone}, {"char", tkKey, bmNone, kaNone},
    // 31
    {"dir", tkKey, bmNone, kaNone}, {"bit", tkKey, bmNone, kaNone}, {"iv", tkKey, bmNone, kaNone}, {"ics", tkKey, bmNone, kaNone},
    // 32
    {"mod", tkKey, bmNone, kaNone}, {"get", tkKey, bmNone, kaNone},
    // 33
    {"name", tkIdentifier, bmNone, kaNone}, {"lof", tkKey, bmNone, kaNone}, {"or", tkKey, bmNone, kaNone}, {"asm", tkKey, bmAsm, kaAsm},
    // 35
    {"val", tkKey, bmNone, kaNone}, {"to", tkKey, bmNone, kaNone}, {"atn", tkKey, bmNone, kaNone}, {"idata", tkKey, bmNone, kaNone}, {"div", tkKey, bmNone, kaNone},
    // 36
    {"clng", tkKey, bmNone, kaNone}, {"rnd", tkKey, bmNone, kaNone}, {"rem", tkComment, bmNone, kaRem},
    // 37
    {"begin", tkKey, bmNone, kaNone}, {"let", tkKey, bmNone, kaNone}, {"hex", tkKey, bmNone, kaNone},
    // 38
    {"spc", tkKey, bmNone, kaNone}, {"pv", tkKey, bmNone, kaNone}, {"imp", tkKey, bmNone, kaNone}, {"near", tkKey, bmNone, kaNone}, {"oct", tkKey, bmNone, kaNone},
    // 39
    {"dateadd", tkKey, bmNone, kaNone}, {"clear", tkKey, bmNone, kaNone}, {"for", tkKey, bmFor, kaNone}, {"fix", tkKey, bmNone, kaNone},
    // 40
    {"seek", tkKey, bmNone, kaNone}, {"sgn", tkKey, bmNone, kaNone}, {"line", tkKey, bmNone, kaNone}, {"org", tkKey, bmNone, kaNone}, {"lcase", tkKey, bmNone, kaNone},
    // 41
    {"lock", tkKey, bmNone, kaNone}, {"else", tkKey, bmNone, kaNone},
    // 42
    {"chdir", tkKey, bmNone, kaNone}, {"sub", tkKey, bmSub, kaNone}, {"pdata", tkKey, bmNone, kaNone}, {"rx", tkKey, bmNone, kaNone},
    // 43
    {"csng", tkKey, bmNone, kaNone}, {"int", tkKey, bmNone, kaNone}, {"large", tkKey, bmNone, kaNone}, {"sfr", tkKey, bmNone, kaNone}, {"int64", tkKey, bmNone, kaNone}, {"left", tkKey, bmNone, kaNone},
    // 44
    {"cvar", tkKey, bmNone, kaNone}, {"kill", tkKey, bmNone, kaNone}, {"set", tkKey, bmNone, kaNone}, {"rate", tkKey, bmNone, kaNone}, {"space", tkKey, bmNone, kaNone}, {"eqv", tkKey, bmNone, kaNone},
    // 45
    {"ccur", tkKey, bmNone, kaNone}, {"irr", tkKey, bmNone, kaNone}, {"sln", tkKey, bmNone, kaNone},
    // 46
    {"cint", tkKey, bmNone, kaNone}, {"wend", tkKey, bmWend, kaNone},
    // 47
    {"cbool", tkKey, bmNone, kaNone}, {"then", tkKey, bmNone, kaNone},
    // 48
    {"long", tkKey, bmNone, kaNone}, {"syd", tkKey, bmNone, kaNone}, {"erase", tkKey, bmNone, kaNone},
    // 49
    {"ucase", tkKey, bmNone, kaNone}, {"redim", tkKey, bmNone, kaNone}, {"pmt", tkKey, bmNone, kaNone}, {"not", tkKey, bmNone, kaNone},
    // 50
    {"circle", tkKey, bmNone, kaNone}, {"sbit", tkKey, bmNone, kaNone}, {"xdata", tkKey, bmNone, kaNone},
    // 51
    {"ydata", tkKey, bmNone, kaNone},
    // 52
    {"raise", tkKey, bmNone, kaNone}, {"now", tkKey, bmNone, kaNone}, {"npv", tkKey, bmNone, kaNone}, {"byte", tkKey, bmNone, kaNone}, {"form", tkKey, bmNone, kaNone}, {"aligned", tkKey, bmNone, kaNone},
    // 53
    {"nper", tkKey, bmNone, kaNone},
    // 54
    {"sqr", tkKey, bmNone, kaNone}, {"close", tkKey, bmNone, kaNone}, {"float", tkKey, bmNone, kaNone},
    // 55
    {"mkdir", tkKey, bmNone, kaNone}, {"datediff", tkKey, bmNone, kaNone}, {"object", tkKey, bmNone, kaNone}, {"cbyte", tkKey, bmNone, kaNone},
    // 56
    {"lset", tkKey, bmNone, kaNone}, {"shell", tkKey, bmNone, kaNone}, {"byref", tkKey, bmNone, kaNone},
    // 57
    {"goto", tkKey, bmNone, kaNone}, {"xor", tkKey, bmNone, kaNone}, {"put", tkKey, bmNone, kaNone}, {"small", tkKey, bmNone, kaNone}, {"while", tkKey, bmWhile, kaNone},
    // 58
    {"mirr", tkKey, bmNone, kaNone}, {"isdate", tkKey, bmNone, kaNone}, {"ipmt", tkKey, bmNone, kaNone}, {"exit", tkKey, bmNone, kaNone}, {"loop", tkKey, bmLoop, kaNone},
    // 59
    {"double", tkKey, bmNone, kaNone},
    // 60
    {"with", tkKey, bmNone, kaNone}, {"cstr", tkKey, bmNone, kaNone}, {"pset", tkKey, bmNone, kaNone}, {"word", tkKey, bmNone, kaNone}, {"step", tkKey, bmNone, kaNone},
    // 61
    {"atomic", tkKey, bmNone, kaNone},
    // 62
    {"rmdir", tkKey, bmNone, kaNone}, {"right", tkKey, bmNone, kaNone}, {"rset", tkKey, bmNone, kaNone},
    // 63
    {"next", tkKey, bmNext, kaNone}, {"filelen", tkKey, bmNone, kaNone}, {"public", tkKey, bmNone, kaNone}, {"command", tkKey, bmNone, kaNone}, {"array", tkKey, bmNone, kaNone},
    // 64
    {"select", tkKey, bmSelect, kaNone}, {"gosub", tkKey, bmNone, kaNone}, {"uint64", tkKey, bmNone, kaNone}, {"boolean", tkKey, bmNone, kaNone},
    // 65
    {"ilevel", tkKey, bmNone, kaNone}, {"ppmt", tkKey, bmNone, kaNone},
    // 66
    {"freefile", tkKey, bmNone, kaNone}, {"single", tkKey, bmNone, kaNone}, {"cverr", tkKey, bmNone, kaNone},
    // 68
    {"lbound", tkKey, bmNone, kaNone}, {"include", tkKey, bmNone, kaNone},
    // 69
    {"chdrive", tkKey, bmNone, kaNone},
    // 70
    {"stop", tkKey, bmNone, kaNone}, {"module", tkKey, bmNone, kaNone},
    // 71
    {"const", tkKey, bmNone, kaNone}, {"compact", tkKey, bmNone, kaNone}, {"compare", tkKey, bmNone, kaNone},
    // 72
    {"static", tkKey, bmNone, kaNone},
    // 73
    {"curdir", tkKey, bmNone, kaNone}, {"format", tkKey, bmNone, kaNone},
    // 74
    {"weekday", tkKey, bmNone, kaNone},
    // 75
    {"write", tkKey, bmNone, kaNone},
    // 76
    {"until", tkKey, bmUntil, kaNone}, {"unlock", tkKey, bmNone, kaNone},
    // 77
    {"ubound", tkKey, bmNone, kaNone}, {"print", tkKey, bmNone, kaNone},
    // 78
    {"integer", tkKey, bmNone, kaNone},
    // 79
    {"empty", tkKey, bmNone, kaNone},
    // 80
    {"instr", tkKey, bmNone, kaNone}, {"input", tkKey, bmNone, kaNone}, {"short", tkKey, bmNone, kaNone}, {"msgbox", tkKey, bmNone, kaNone},
    // 81
    {"deftype", tkKey, bmNone, kaNone}, {"typedef", tkKey, bmNone, kaNone}, {"extended", tkKey, bmNone, kaNone}, {"resume", tkKey, bmNone, kaNone},
    // 82
    {"switch", tkKey, bmNone, kaNone}, {"qbcolor", tkKey, bmNone, kaNone},
    // 83
    {"isobject", tkKey, bmNone, kaNone},
    // 85
    {"variant", tkKey, bmNone, kaNone}, {"forward", tkKey, bmNone, kaNone}, {"datepart", tkKey, bmNone, kaNone},
    // 86
    {"symbol", tkKey, bmNone, kaNone},
    // 87
    {"string", tkKey, bmNone, kaNone}, {"nothing", tkKey, bmNone, kaNone}, {"isnull", tkKey, bmNone, kaNone}, {"getobject", tkKey, bmNone, kaNone},
    // 88
    {"program", tkKey, bmNone, kaNone}, {"psvmem", tkKey, bmNone, kaNone},
    // 89
    {"option", tkKey, bmNone, kaNone},
    // 91
    {"private", tkKey, bmNone, kaNone}, {"datevalue", tkKey, bmNone, kaNone}, {"fileattr", tkKey, bmNone, kaNone}, {"isarray", tkKey, bmNone, kaNone}, {"filecopy", tkKey, bmNone, kaNone}, {"longint", tkKey, bmNone, kaNone}, {"getattr", tkKey, bmNone, kaNone},
    // 94
    {"dateserial", tkKey, bmNone, kaNone},
    // 95
    {"absolute", tkKey, bmNone, kaNone},
    // 96
    {"return", tkKey, bmNone, kaNone}, {"volatile", tkKey, bmNone, kaNone},
    // 97
    {"environ", tkKey, bmNone, kaNone},
    // 98
    {"explicit", tkKey, bmNone, kaNone},
    // 99
    {"typename", tkKey, bmNone, kaNone}, {"external", tkKey, bmNone, kaNone},
    // 101
    {"system", tkKey, bmNone, kaNone}, {"register", tkKey, bmNone, kaNone},
    // 102
    {"function", tkKey, bmNone, kaNone}, {"version", tkKey, bmNone, kaNone}, {"sendkeys", tkKey, bmNone, kaNone}, {"iserror", tkKey, bmNone, kaNone},
    // 103
    {"setattr", tkKey, bmNone, kaNone},
    // 104
    {"doevents", tkKey, bmNone, kaNone}, {"strcomp", tkKey, bmNone, kaNone},
    // 105
    {"randomize", tkKey, bmNone, kaNone}, {"procedure", tkKey, bmNone, kaNone},
    // 107
    {"isempty", tkKey, bmNone, kaNone}, {"currency", tkKey, bmNone, kaNone}, {"vartype", tkKey, bmNone, kaNone}, {"createobject", tkKey, bmNone, kaNone},
    // 108
    {"timevalue", tkKey, bmNone, kaNone}, {"longword", tkKey, bmNone, kaNone},
    // 109
    {"filedatetime", tkKey, bmNone, kaNone},
    // 111
    {"isnumeric", tkKey, bmNone, kaNone}, {"strconv", tkKey, bmNone, kaNone}, {"timeserial", tkKey, bmNone, kaNone},
    // 114
    {"appactivate", tkKey, bmNone, kaNone},
    // 116
    {"attribute", tkKey, bmNone, kaNone},
    // 118
    {"ismissing", tkKey, bmNone, kaNone},
    // 126
    {"implements", tkKey, bmNone, kaNone},
    // 133
    {"property", tkKey, bmNone, kaNone},
    // 145
    {"structure", tkKey, bmStructure, kaNone},
};

// First entry and count of each bucket that holds keywords.
struct TBucketRange { uint16_t First; uint8_t Count; };
// Eight buckets to a row, indexed by hash. Hash 19 gives {4, 3}, which is entries 4, 5 and 6 of
// kEntries: "and", "do" and "ccm". A hash without keywords has {0, 0}; there only the count
// matters and First points at nothing of its own. The non-empty ranges follow one another without
// gaps and end with {238, 1} for hash 145, 239 entries in all. A word added to bucket 19 therefore
// raises that count to 4 and moves First of each later non-empty bucket up by 1.
constexpr TBucketRange kBucketRanges[] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1},
    {0, 0}, {2, 1}, {3, 1}, {4, 3}, {7, 1}, {8, 2}, {0, 0}, {10, 3},
    {13, 2}, {15, 1}, {16, 4}, {20, 3}, {23, 5}, {28, 4}, {32, 2}, {34, 4},
    {38, 2}, {40, 4}, {0, 0}, {44, 5}, {49, 3}, {52, 3}, {55, 5}, {60, 4},
    {64, 5}, {69, 2}, {71, 4}, {75, 6}, {81, 6}, {87, 3}, {90, 2}, {92, 2},
    {94, 3}, {97, 4}, {101, 3}, {104, 1}, {105, 6}, {111, 1}, {112, 3}, {115, 4},
    {119, 3}, {122, 5}, {127, 5}, {132, 1}, {133, 5}, {138, 1}, {139, 3}, {142, 5},
    {147, 4}, {151, 2}, {153, 3}, {0, 0}, {156, 2}, {158, 1}, {159, 2}, {161, 3},
    {164, 1}, {165, 2}, {167, 1}, {168, 1}, {169, 2}, {171, 2}, {173, 1}, {174, 1},
    {175, 4}, {179, 4}, {183, 2}, {185, 1}, {0, 0}, {186, 3}, {189, 1}, {190, 4},
    {194, 2}, {196, 1}, {0, 0}, {197, 7}, {0, 0}, {0, 0}, {204, 1}, {205, 1},
    {206, 2}, {208, 1}, {209, 1}, {210, 2}, {0, 0}, {212, 2}, {214, 4}, {218, 1},
    {219, 2}, {221, 2}, {0, 0}, {223, 4}, {227, 2}, {229, 1}, {0, 0}, {230, 3},
    {0, 0}, {0, 0}, {233, 1}, {0, 0}, {234, 1}, {0, 0}, {235, 1}, {0, 0},
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {236, 1}, {0, 0},
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {237, 1}, {0, 0}, {0, 0},
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {238, 1},
};

// The words of kEntries in plain character order, digits before letters, so "int64" stands between
// "int" and "integer". The 239 entries give 237 words here, because "name" and "rem" are stored as
// an identifier and a comment and are left out. FindKeyword does not read this list, so a new
// keyword has to be entered in its bucket as well as here, or lookup and list disagree.
constexpr std::string_view kKeywords[] = {
    "absolute", "aligned", "and", "appactivate", "array", "as",
    "asc", "asm", "at", "atn", "atomic", "attribute",
    "base", "bdata", "begin", "bit", "boolean", "byref",
    "byte", "call", "case", "cbool", "cbyte", "ccm",
    "ccur", "cdbl", "char", "chdir", "chdrive", "chr",
    "cint", "circle", "clear", "clng", "close", "code",
    "command", "compact", "compare", "const", "createobject", "csng",
    "cstr", "curdir", "currency", "cvar", "cverr", "data",
    "dateadd", "datediff", "datepart", "dateserial", "datevalue", "ddb",
    "deftype", "dim", "dir", "div", "dma", "do",
    "doevents", "double", "each", "eio", "else", "empty",
    "end", "environ", "eof", "eqv", "erase", "exit",
    "explicit", "extended", "external", "far", "fileattr", "filecopy",
    "filedatetime", "filelen", "fix", "float", "for", "form",
    "format", "forward", "freefile", "function", "fv", "get",
    "getattr", "getobject", "gosub", "goto", "hex", "ics",
    "idata", "if", "iif", "ilevel", "imp", "implements",
    "include", "input", "instr", "int", "int64", "integer",
    "io", "ipmt", "irr", "is", "isarray", "isdate",
    "isempty", "iserror", "ismissing", "isnull", "isnumeric", "isobject",
    "iv", "kill", "large", "lbound", "lcase", "ldm",
    "left", "let", "line", "loc", "lock", "lof",
    "long", "longint", "longword", "loop", "lset", "mid",
    "mirr", "mkdir", "mod", "module", "msgbox", "near",
    "next", "not", "nothing", "now", "nper", "npv",
    "object", "oct", "on", "option", "or", "org",
    "pdata", "pmt", "ppmt", "print", "private", "procedure",
    "program", "property", "pset", "psvmem", "public", "put",
    "pv", "qbcolor", "raise", "randomize", "rate", "redim",
    "register", "resume", "return", "rgb", "right", "rmdir",
    "rnd", "rset", "rx", "sbit", "seek", "select",
    "sendkeys", "set", "setattr", "sfr", "sgn", "shell",
    "short", "single", "sln", "small", "space", "spc",
    "sqr", "static", "step", "stop", "strcomp", "strconv",
    "string", "structure", "sub", "switch", "syd", "symbol",
    "system", "tab", "then", "timeserial", "timevalue", "to",
    "typedef", "typename", "ubound", "ucase", "uint64", "unlock",
    "until", "val", "variant", "vartype", "version", "volatile",
    "weekday", "wend", "while", "with", "word", "write",
    "xdata", "xor", "ydata",
};

// The array takes its size from its initialisers, while KeywordBucket checks a hash against
// KeywordBucketCount before it indexes. Were a range dropped, a hash near 145 would pass that
// check and read past the end; this stops the build instead. It compares the number of ranges
// only, so First and Count must be kept in step with kEntries by whoever edits them.
static_assert(sizeof(kBucketRanges) / sizeof(kBucketRanges[0]) == KeywordBucketCount);
// A keyword added to or taken from the list must change this number too, which is a reminder to
// bring its bucket in line.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == 237);

// Folds one byte for the comparison in FindKeyword. Only "a" to "z" change, by the fixed distance
// of 32 between the two cases in ASCII ("a" 97 becomes "A" 65). Digits, "_" and bytes from 128 up
// come back as they are, and the result does not depend on the locale.
inline unsigned char UpperAscii(unsigned char c) {
  // The subtraction is done in int, so the result is cast back to the byte type.
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

}  // namespace

// The order of the letters has no influence, so "deftype" and "typedef" both give 81 and share a
// bucket. Upper and lower case have the same letter value, which lets FindKeyword choose the
// bucket without folding the identifier first. The buckets in kEntries are built on these sums: a
// change to LetterValue would send words to the wrong bucket and their keywords would no longer be
// found.
int KeywordHash(std::string_view ident) {
  // An empty identifier keeps this 0, and so does one made of digits only; bucket 0 holds no
  // keywords.
  int sum = 0;
  // "end" adds 5 + 14 + 4 and gives 23. "int" and "int64" both give 43, since digits add nothing.
  // The cast is needed because char may be signed: a byte from 128 up would otherwise become a
  // negative index, while as unsigned char it stays within the 256 entries of the table.
  for (char c : ident) sum += CharTables.LetterValue[static_cast<unsigned char>(c)];
  return sum;
}

// Turns a hash into a view of the matching part of kEntries. Nothing is copied, and the entries
// have static storage, so the span stays valid for the whole run of the program. The order within
// the span is the order of the initialisers, which is the order FindKeyword tests.
std::span<const TKeywordEntry> KeywordBucket(int hash) {
  // Ordinary identifiers often exceed the table: "my_variable_name" sums to 203. Such a hash is a
  // normal answer of KeywordHash and yields an empty span, so callers need no range check of their
  // own.
  if (hash < 0 || hash >= KeywordBucketCount) return {};
  // The hash is known to lie within 0 to 145 here, and the array has exactly that many ranges.
  const TBucketRange& r = kBucketRanges[hash];
  // For a {0, 0} range this is an empty span at the start of kEntries, and a loop over it does not
  // run.
  return std::span<const TKeywordEntry>(kEntries + r.First, r.Count);
}

// Narrows the search to one bucket by the hash, then compares the words in it. "Xor" sums to 24 +
// 15 + 18 = 57, a bucket of "goto", "xor", "put", "small" and "while"; "goto" is passed over for
// its length and "xor" matches. The pointer returned leads into kEntries, so the caller neither
// owns nor frees it. A result other than null does not yet mean a keyword: "name" and "rem" are
// found as well, and the entry's Kind tells them apart.
const TKeywordEntry* FindKeyword(std::string_view ident) {
  // The reference matters: the address of e is handed out below and must be that of the table
  // entry, not of a copy local to the loop.
  for (const TKeywordEntry& e : KeywordBucket(KeywordHash(ident))) {
    // Words of different length can share a hash, as "int" and "int64" do. The test also keeps
    // e.Word[i] within the word, because the loop below checks i against the length of ident only.
    if (e.Word.size() != ident.size()) continue;
    size_t i = 0;
    // The bound is tested first, so ident[i] is not read past its end. The table is lower case and
    // the identifier may have any case, so both sides are folded.
    while (i < ident.size() &&
           UpperAscii(static_cast<unsigned char>(ident[i])) ==
               UpperAscii(static_cast<unsigned char>(e.Word[i])))
      ++i;
    // The loop stops early at the first difference, so i reaches the full length only when each
    // letter agreed. Otherwise the next entry of the bucket is tried.
    if (i == ident.size()) return &e;
  }
  // Reached when the bucket is empty and also when a word merely shares a sum. "cat" gives 24 like
  // "iif" and "io", but differs from the first in its first letter and from the second in its
  // length.
  return nullptr;
}

// The array converts to a span with its length. Like the buckets, it has static storage, so a
// caller may keep the views.
std::span<const std::string_view> KeywordList() { return kKeywords; }

}  // namespace qb
