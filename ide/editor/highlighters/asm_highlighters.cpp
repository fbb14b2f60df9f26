/*
 * Splits assembler source into coloured tokens with two scanners that share the skipping of
 * numbers. One finds words through their letter sum and keeps an open brace or C comment in
 * range_; the other finds them through a positional hash of a word list and has no state for open
 * comments. BeginLine takes a line and scans its first token, and NextToken then goes on from
 * run_, leaving the token's start in tokenPos_ and its kind in tokenID_. That kind is the index
 * into the vector given to SetKindAttributes, so the kind constants and the order of the vectors
 * must agree.
 */
#include "ide/editor/highlighters/asm_highlighters.h"

#include <algorithm>

namespace qb::ide {

namespace {

// Character values of the keyword tests: a letter counts its place in the
// alphabet in either case, a digit 27..36, every other byte nothing.
unsigned CharValue(unsigned char c) {
  if (SynIsLetter(c)) return SynLower(c) - 'a' + 1;
  if (SynIsDigit(c)) return c - '0' + 27;
  return 0;
}

// --- the bucket table ---

constexpr size_t kBucketCount = 97;

// The order of the letters does not count, so BRCS and SBRC both give 42 and share a bucket. The
// lookup therefore needs the word itself besides the sum. The sum is returned unreduced, not cut
// to the number of buckets.
size_t ValueSum(std::string_view word) {
  size_t hash = 0;
  for (char c : word) hash += CharValue(static_cast<unsigned char>(c));
  return hash;
}

// Gives all words the kind tkKey. The words come from string literals, so the views stay valid for
// the whole run.
TSynKeywordBuckets BuildBuckets(std::initializer_list<std::string_view> words) {
  TSynKeywordBuckets t(kBucketCount);
  for (std::string_view w : words) t.Add(ValueSum(w), w, TSynBucketAsmSyn::tkKey);
  return t;
}

const TSynKeywordBuckets& AvrKeywords() {
  // Some of these are no AVR instructions; they are reserved words all the same.
  static const TSynKeywordBuckets table = BuildBuckets({
      "ADC",   "ADD",    "ADDC",  "ADIW",   "AJMP",  "AND",   "ANDI",  "ASR",   "BCLR",  "BLD",
      "BRBC",  "BRBS",   "BRCC",  "BRCS",   "BREAK", "BREQ",  "BRGE",  "BRHC",  "BRHS",  "BRID",
      "BRIE",  "BRLO",   "BRLT",  "BRMI",   "BRNE",  "BRPL",  "BRSH",  "BRTC",  "BRTS",  "BRVC",
      "BRVS",  "BSET",   "BST",   "CALL",   "CBI",   "CBR",   "CJNE",  "CLC",   "CLH",   "CLI",
      "CLN",   "CLR",    "CLS",   "CLT",    "CLV",   "CLZ",   "COM",   "CP",    "CPC",   "CPI",
      "CPSE",  "DA",     "DEC",   "DJNZ",   "EICALL", "EIJMP", "ELPM", "EOR",   "FMUL",  "FMULS",
      "FMULSU", "ICALL", "IJMP",  "IN",     "INC",   "JB",    "JBC",   "JC",    "JMP",   "JZ",
      "LCALL", "LD",     "LDD",   "LDI",    "LDS",   "LPM",   "LSL",   "LSR",   "MOV",   "MOVW",
      "MUL",   "MULS",   "MULSU", "NEG",    "NOP",   "OR",    "ORI",   "OUT",   "POP",   "PUSH",
      "RCALL", "RET",    "RETI",  "RJMP",   "ROL",   "ROR",   "RR",    "SBC",   "SBCI",  "SBI",
      "SBIC",  "SBIS",   "SBIW",  "SBR",    "SBRC",  "SBRS",  "SEC",   "SEH",   "SEI",   "SEN",
      "SER",   "SES",    "SET",   "SEV",    "SEZ",   "SLEEP", "SPM",   "ST",    "STD",   "STS",
      "SUB",   "SUBB",   "SUBI",  "SWAP",   "TST",   "WDR",   "XRL",
  });
  // The table is built on the first call and then lives to the end of the program, which lets a
  // scheme keep its address.
  return table;
}

const TSynKeywordBuckets& I8051Keywords() {
  static const TSynKeywordBuckets table = [] {
    TSynKeywordBuckets t = BuildBuckets({
        "ACALL", "ADD",  "ADDC", "AJMP", "ANL",  "CJNE", "CLR",  "CPL",  "DA",   "DEC",  "DIV",
        "DJNZ",  "INC",  "JB",   "JBC",  "JC",   "JMP",  "JNB",  "JNC",  "JNZ",  "JZ",   "LCALL",
        "LJMP",  "MOV",  "MOVC", "MUL",  "NOP",  "ORL",  "POP",  "PUSH", "RET",  "RETI", "RL",
        "RLC",   "RR",   "RRC",  "SETB", "SJMP", "SUBB", "SWAP", "XCH",  "XRL",
    });
    // This entry has a kind of its own. IdentProc copies it into tokenID_, and the constructor
    // maps that kind to the "Test" attribute.
    t.Add(ValueSum("SynEdit"), "SynEdit", TSyn8051AsmSyn::tkTest);
    return t;
  }();
  return table;
}

// --- the keyword lists ---

constexpr size_t kListBuckets = 1024;

// Written in lower case, unlike the lists below; ListHash gives both cases of a letter the same
// value, so the bucket does not depend on it.
constexpr std::string_view kPicKeywords =
    "addwf andwf clrf clrw comf decf decfsz incf incfsz iorwf movf movwf nop rlf rrf subwf "
    "swapf xorwf bcf bsf btfsc btfss addlw andlw call clrwdt goto iorlw movlw retfie retlw "
    "return sleep sublw xorlw addwfc cpfseq cpfsegt cpfslt dcfsnz infsnz movff mulwf negf "
    "rlcf rlncf rrncf rrcf setf subfwb subwfb movlb tstfsz btg bc bnc bnn bnov bnz bov bra bz "
    "daw pop push rcall reset lfsr mullw tblrd tblwt ___end addfsr moviw movwi tris option "
    "movlp lslf";

constexpr std::string_view kPic32Keywords =
    "ADD ADDI ADDIU ADDU AND ANDI B BAL BEQ BEQL BGEZ BGEZAL BGEZALL BGEZL BGTZ BGTZL BLEZ "
    "BLEZL BLTZ BLTZAL BLTZALL BLTZL BNE BNEL BREAK CLO CLZ DERET DI DIV DIVU EHB EI ERET EXT "
    "INS J JAL JALR JALRHB JR JRHB LB LBU LH LHU LL LUI LW LWL LWR MADD MADDU MFC0 MFHI MFLO "
    "MOVN MOVZ MSUB MSUBU MTC0 MTHI MTLO MUL MULT MULTU NOP NOR OR ORI RDHWR RDPGPR ROTR ROTRV "
    "SB SC SDBBP SEB SEH SH SLL SLLV SLT SLTI SLTIU SLTU SRA SRAV SRL SRLV SSNOP SUB SUBU SW "
    "SWL SWR SYNC SYSCALL TEQ TEQI TGE TGEI TGEIU TGEU TLT TLTI TLTIU TLTU TNE TNEI WAIT "
    "WRPGPR WSBH XOR XORI BC1F BC1T C ALNV CEIL CVT FLOOR PLL PLU PUL PUU ROUND TRUNC CACHE "
    "LDC1 LDXC1 LUXC1 LWC1 LWXC1 PREF PREFE PREFX SDC1 SDXC1 SUXC1 SWC1 SWXC1 CFC1 CTC1 MFC1 "
    "MFHC1 MOV MOVF MOVT MTC1 MTHC1 D S PS L W LE EQ LT";

// The order within the list is free: whole words are looked up, so B cannot hide BL or BX.
constexpr std::string_view kArmKeywords =
    "ADDW ADC ADD ADR AND ASR BFC BFI BIC BKTP BLX BL BX B CBNZ CBZ CDP2 CDP CLREX CLZ CMN CMP "
    "CPS DBG DMB DSB EOR ISB IT ITT ITTT ITTTT LDC2 LDC LDMDB LDM LDREXB LDREXH LDREX LDRBT "
    "LDRB LDRD LDRT LDRHT LDRH LDRSBT LDRSB LDRSHT LDRSH LDR LSL LSR MCRR2 MCR2 MCRR MCR MLA "
    "MLS MOVW MOVT MOV MRRC2 MRC2 MRRC MRC MRS MSR MUL MVN NOP ORN ORR PLD PLI POP PUSH RBIT "
    "REV16 REVSH REV ROR RRX RSB SBC SBFX SDIV SEV SMLAL SMULL SSAT STC2 STC STMDB STM STRBT "
    "STRB STRD STREXB STREXH STREX STRHT STRH STRT STR SUBW SUB SVC SXTB SXTH TBB TBH TEQ TST "
    "UBFX UDIV UMLAL UMULL USAT UXTB UXTH WFE WFI YIELD PKHBT PKHTB QADD16 QADD8 QADD QASX "
    "QDADD QDSUB QSAX QSUB16 QSUB8 QSUB SADD16 SADD8 SASX SEL SHADD16 SHADD8 SHASX SHSAX "
    "SHSUB16 SHSUB8 SMLABB SMLABT SMLATB SMLATT SMLADX SMLAD SMLALBB SMLALBT SMLALTB SMLALTT "
    "SMLALDX SMLALD SMLAWB SMLAWT SMLSDX SMLSD SMLSLDX SMLSLD SMMLAR SMMLA SMMLSR SMMLS SMMULR "
    "SMMUL SMUADX SMUAD SMULBB SMULBT SMULTB SMULTT SMULWB SMULWT SMUSDX SMUSD SSAT16 SSAX "
    "SSUB16 SSUB8 SXTAB16 SXTAB SXTAH SXTB16 UADD16 UADD8 UASX UHADD16 UHADD8 UHASX UHSAX "
    "UHSUB16 UHSUB8 UMAAL UQADD16 UQADD8 UQASX UQSAX UQSUB16 UQSUB8 USADA8 USAD8 USAT16 USAX "
    "USUB16 USUB8 UXTAB16 UXTAB UXTAH UXTB16 VABS VADD VCMPE VCMP VCVTR VCVT VCVTB VCVTT VDIV "
    "VFMA VFMS VFNMA VFNMS VLDMDB VLDM VLDR VMLA VMLS VMOV VMRS VMSR VMUL VNEG VNMLA VNMLS "
    "VNMUL VPOP VPUSH VSQRT VSTMDB VSTM VSTR VSUB EQ NE CS CC MI PL VS VC HI LS GE LT GT LE AL "
    "HS LO";

constexpr std::string_view kFT900Keywords =
    "ADD ADDCC AND ASHL ASHR BEXTS BEXTU BINS BTST CALL CALLC CALLI CMP DIV EXA EXI FLIPJMP "
    "JMPC JMPI JMPIC LDA LDI LDK LDL LINK LPM LPMI LSHR MEMCPY MEMSET MOD MOVE MULMULUH OR POP "
    "PUSH RETI RETURN ROR STA STI STPCPY CTRCMP STREAMIN STREAMINISTREAMOUT STREAMOUTI STRLEN "
    "SUB TST UDIV UMOD UNLINK XNOR XOR";

constexpr std::string_view kDsPicKeywords =
    "ADD ADDC AND ASR BCLR BOOTSWP BRA BSET BSW DISI BTG BTSC BTSS BTST BTSTS CALL CLR CLRWDT "
    "COM CP CP0 CP1 CPB CPSEQ CPSLT CPSGT CPSNE DAW DEC DEC2 DIV DIVF DO ED EDAC EXCH FBCL FF1L "
    "FF1R GOTO INC INC2 IOR LAC LNK LSR MAC MOV MOVSAC MPY MSC MUL NEG NOP POP PUSH PWRSAV "
    "RCALL REPEAT RESET RETFIE RE TLW RETURN RLC RLNC RRC RRNC SAC SE SETM SFTAC SL SUB SUBB "
    "SUBBR SUBR SWAP TBLRDH TBLRDL TBLWTH TBLWTL ULNK XOR ZE B D SD U UD SS SU US UU C Z S N R "
    "GE GEU GT GTU LE LEU LT LTU NC NN NOV NZ OA OB OV SA SB";

// h = h * 7 + character value, kept to 16 bits; the bucket is h mod 1024.
size_t ListHash(std::string_view word) {
  // Unlike ValueSum this depends on the order of the letters: AND runs 1, 21, 151 and lands in
  // bucket 151, while DNA would give 295. Leading underscores count nothing, so "___end" hashes
  // like "end", to 347. The 16-bit mask does not change the bucket, because 65536 is a multiple of
  // 1024.
  unsigned h = 0;
  for (char c : word) h = (h * 7 + CharValue(static_cast<unsigned char>(c))) & 0xFFFF;
  return h % kListBuckets;
}

template <class T>
bool RegisterClass(const char* className, const char* title) {
  // The factory captures nothing and builds a new object on each call, so T needs a default
  // constructor.
  return platform::RegisterPlaceableHighlighter(className, title,
                                                [] { return std::make_unique<T>(); });
}

// Runs while the program's static objects are initialised. The single & evaluates all seven calls
// even when one answers false, where && would stop there; the order of the calls is not fixed by
// the language. The titles repeat, so only the class names tell the entries apart.
const bool kAsmRegistered = RegisterClass<TSynAvrAsmSyn>("TSynAvrAsmSyn", "8051 Asm") &
                         RegisterClass<TSyn8051AsmSyn>("TSyn8051AsmSyn", "8051 Asm") &
                         RegisterClass<TSynPicAsmSyn>("TSynPicAsmSyn", "x86 Assembly") &
                         RegisterClass<TSynPic32AsmSyn>("TSynPic32AsmSyn", "x86 Assembly") &
                         RegisterClass<TSynArmAsmSyn>("TSynArmAsmSyn", "x86 Assembly") &
                         RegisterClass<TSynFT900AsmSyn>("TSynFT900AsmSyn", "x86 Assembly") &
                         RegisterClass<TSyndsPicAsmSyn>("TSyndsPicAsmSyn", "x86 Assembly");

}  // namespace

// --- both schemes ---

void TSynAsmHighlighter::SkipNumber() {
  // A plain number, because this base method serves two sets of kind constants; both attribute
  // vectors hold the number attribute at index 4.
  tokenID_ = 4;  // number, in both schemes
  // The first character is taken untested since the caller has already chosen it. This is how a
  // leading "$" or "#" gets into the token, and a lone "$" is a number too.
  ++run_;
  for (;;) {
    const unsigned char c = At(run_);
    // An x is accepted after any number of digits, not only after a single 0; the rest of the
    // token is then left to SkipZeroXHex.
    if (c == 'x' || c == 'X') {
      SkipZeroXHex();
      return;
    }
    // Points, hexadecimal digits and the suffix H are taken in any order: "0FFh," stops at the
    // comma with "0FFh" as the token, and "1.5" is one token.
    if (c != '.' && !SynIsHexDigit(c) && c != 'H' && c != 'h') return;
    ++run_;
  }
}

// --- bucket-table scheme ---

TSynBucketAsmSyn::TSynBucketAsmSyn(const TScheme& scheme) : scheme_(scheme) {
  (void)kAsmRegistered;
  commentAttri_ = NewAttribute("Comment", fsItalic, 0x800000);
  identifierAttri_ = NewAttribute("Identifier");
  keyAttri_ = NewAttribute("Reserved Word", fsBold);
  numberAttri_ = NewAttribute("Number");
  spaceAttri_ = NewAttribute("Space");
  stringAttri_ = NewAttribute("String", 0, 0x0000FF);
  testAttri_ = NewAttribute("Test", fsItalic | fsUnderline, 0xFF0000, 0xC0C0C0);
  labelAttri_ = NewAttribute("Label");
  SetDefaultFilter("All files (*.asm)|*.asm");
  ServeDefaults({{platform::SYN_ATTR_COMMENT, commentAttri_},
                 {platform::SYN_ATTR_IDENTIFIER, identifierAttri_},
                 {platform::SYN_ATTR_KEYWORD, keyAttri_},
                 {platform::SYN_ATTR_STRING, stringAttri_},
                 {platform::SYN_ATTR_WHITESPACE, spaceAttri_},
                 {platform::SYN_ATTR_LABEL, labelAttri_}});
  // Indexes 0 to 6 are the kinds both word tables share. Index 3 is the end of the line, which has
  // no attribute.
  std::vector<TSynHighlighterAttributes*> byKind = {
      commentAttri_, identifierAttri_, keyAttri_, nullptr, numberAttri_, spaceAttri_, stringAttri_};
  // The vector must be enlarged before the scheme's own kinds are written below. New places start
  // as null, and a TestKind of -1 neither enlarges the vector nor is written.
  byKind.resize(std::max({scheme.TestKind, scheme.LabelKind, scheme.OtherKind}) + 1);
  if (scheme.TestKind >= 0) byKind[scheme.TestKind] = testAttri_;
  byKind[scheme.LabelKind] = labelAttri_;
  // Other characters have a kind of their own but look like identifiers.
  byKind[scheme.OtherKind] = identifierAttri_;
  SetKindAttributes(std::move(byKind));
}

// No test kind, and words are looked up with their digits.
TSynAvrAsmSyn::TSynAvrAsmSyn() : TSynBucketAsmSyn({&AvrKeywords(), false, -1, tkLabel, tkOther}) {}

// Here a word is looked up only as far as its letters and underscores go; see IdentProc.
TSyn8051AsmSyn::TSyn8051AsmSyn()
    : TSynBucketAsmSyn({&I8051Keywords(), true, tkTest, tkLabel, tkOther}) {}

std::string TSynBucketAsmSyn::SampleSource() const {
  return "{ Sample source for the demo highlighter }\r\n\r\n"
         "This highlighter will recognize the words Hello and\r\n"
         "World as keywords. It will also highlight \"Strings\".\r\n\r\n"
         "And a special keyword type: SynEdit\r\n\r\n"
         "/* This style of comments is also highlighted */";
}

void TSynBucketAsmSyn::BeginLine(std::string_view text, int lineIndex) {
  TakeLine(text, lineIndex);
  // The first token is scanned at once, so its position and kind are ready when BeginLine returns.
  NextToken();
}

void TSynBucketAsmSyn::NextToken() {
  tokenPos_ = run_;
  // Only comments are resumed. A string left open has set rsString, which falls through to the
  // reset below, so a string ends with its line at the latest.
  if (range_ == rsBraceComment || range_ == rsCComment) {
    CommentBody();
    return;
  }
  range_ = rsUnknown;
  Dispatch();
}

// The body of an open comment from the run position: up to and including
// its closing mark, or to the end of the line.
void TSynBucketAsmSyn::CommentBody() {
  // At the end of a line the token is the end or blank kind instead of a comment. range_ stays as
  // it is, so the comment goes on with the next token.
  if (LineEndToken(tkNull, tkSpace)) return;
  tokenID_ = tkComment;
  while (!LineEndAt(run_)) {
    if (range_ == rsBraceComment && At(run_) == '}') {
      ++run_;
      // With the range cleared, the next NextToken scans the rest of the line as code.
      range_ = rsUnknown;
      return;
    }
    if (range_ == rsCComment && At(run_) == '*' && At(run_ + 1) == '/') {
      run_ += 2;
      range_ = rsUnknown;
      return;
    }
    ++run_;
  }
}

void TSynBucketAsmSyn::Dispatch() {
  const unsigned char c = At(run_);
  if (LineEndToken(tkNull, tkSpace)) {
    return;
  } else if (c >= 1 && c <= 32) {
    // Blanks, and in a whole text the line breaks after them as well.
    tokenID_ = tkSpace;
    while (At(run_) >= 1 && At(run_) <= 32) ++run_;
  } else if (c == ';') {
    tokenID_ = tkComment;
    SkipToLineEnd();
  } else if (c == '{' || (c == '/' && At(run_ + 1) == '*')) {
    // "/*" is scanned on from its "*", so "/*/" is a whole comment.
    range_ = c == '{' ? rsBraceComment : rsCComment;
    ++run_;
    CommentBody();
    // Set again because CommentBody answers the end or blank kind when "{" is the last character
    // of a line; the brace must still be painted as a comment.
    tokenID_ = tkComment;
  } else if (c == '"') {
    tokenID_ = tkString;
    range_ = rsString;
    ++run_;
    while (!LineEndAt(run_)) {
      // The closing quote is consumed before the loop ends and belongs to the token. There is no
      // escape: "a""b" gives two string tokens.
      if (At(run_++) == '"') {
        range_ = rsUnknown;
        break;
      }
    }
  } else if (c == '#' || c == '$' || SynIsDigit(c)) {
    SkipNumber();
  } else if (SynIsLetter(c) || c == '_') {
    IdentProc();
  } else if (c == '/') {
    // A slash without a following star stands alone, so "//" starts no comment in this scheme but
    // gives two identifier tokens.
    tokenID_ = tkIdentifier;
    ++run_;
  } else {
    // One character per token, which also guarantees that the scan moves on at unknown bytes.
    tokenID_ = scheme_.OtherKind;
    ++run_;
  }
}

void TSynBucketAsmSyn::IdentProc() {
  // p marks the end of the word to look up and may stop before the end of the token. With
  // LettersOnly, "MOV1" is looked up as MOV, while the token later takes in the digit as well.
  size_t p = run_;
  while (scheme_.LettersOnly ? SynIsLetter(At(p)) || At(p) == '_' : SynIsIdentChar(At(p))) ++p;
  const std::string_view word(line_.data() + run_, p - run_);
  const TSynKeywordBuckets::TEntry* entry =
      scheme_.Keywords->Find(ValueSum(word), word, true);
  // The table entry carries the kind, either the keyword or the test kind.
  tokenID_ = entry ? entry->Data : tkIdentifier;
  SkipIdentChars();
  // The colon becomes part of the token and outranks the lookup, so "NOP:" is a label. Text may
  // follow it on the line, unlike in the keyword-list scheme.
  if (At(run_) == ':') {
    ++run_;
    tokenID_ = scheme_.LabelKind;
  }
}

// --- keyword-list scheme ---

TSynKeywordListAsmSyn::TSynKeywordListAsmSyn(std::string_view keywordText)
    : keywords_(kListBuckets) {
  (void)kAsmRegistered;
  commentAttri_ = NewAttribute("Comment", fsItalic);
  specialCommentAttri_ = NewAttribute("Special Comment", fsItalic);
  identifierAttri_ = NewAttribute("Identifier");
  keyAttri_ = NewAttribute("Reserved Word", fsBold);
  numberAttri_ = NewAttribute("Number");
  spaceAttri_ = NewAttribute("Space");
  stringAttri_ = NewAttribute("String");
  symbolAttri_ = NewAttribute("Symbol");
  labelAttri_ = NewAttribute("Label");
  SetDefaultFilter("x86 Assembly Files (*.asm)|*.asm");
  ServeDefaults({{platform::SYN_ATTR_COMMENT, commentAttri_},
                 {platform::SYN_ATTR_IDENTIFIER, identifierAttri_},
                 {platform::SYN_ATTR_KEYWORD, keyAttri_},
                 {platform::SYN_ATTR_STRING, stringAttri_},
                 {platform::SYN_ATTR_WHITESPACE, spaceAttri_},
                 {platform::SYN_ATTR_SYMBOL, symbolAttri_},
                 {platform::SYN_ATTR_LABEL, labelAttri_},
                 {platform::SYN_ATTR_SPECIALCOMMENT, specialCommentAttri_}});
  // By kind: comment, identifier, keyword, end, number, space, string,
  // symbol, label, special comment, and 10 (never produced) as identifier.
  SetKindAttributes({commentAttri_, identifierAttri_, keyAttri_, nullptr, numberAttri_,
                     spaceAttri_, stringAttri_, symbolAttri_, labelAttri_, specialCommentAttri_,
                     identifierAttri_});
  // The list is cut with the highlighter's own identifier characters, so an entry such as "___end"
  // stays whole only while the underscore is among them.
  const platform::TSynCharSet& wordChars = IdentifierChars();
  size_t i = 0;
  while (i < keywordText.size()) {
    while (i < keywordText.size() && !wordChars.Contains(keywordText[i])) ++i;
    const size_t start = i;
    while (i < keywordText.size() && wordChars.Contains(keywordText[i])) ++i;
    // False only when separators end the text, which would otherwise add an empty word.
    if (i > start) {
      // A view into keywordText, not a copy; the classes below pass constants that live as long as
      // the program. In "addwf andwf" the first word is taken from 0 to 5 and the next starts at
      // 6.
      std::string_view word = keywordText.substr(start, i - start);
      keywords_.Add(ListHash(word), word, tkKey);
    }
  }
}

TSynPicAsmSyn::TSynPicAsmSyn() : TSynKeywordListAsmSyn(kPicKeywords) {}
TSynPic32AsmSyn::TSynPic32AsmSyn() : TSynKeywordListAsmSyn(kPic32Keywords) {}
TSynArmAsmSyn::TSynArmAsmSyn() : TSynKeywordListAsmSyn(kArmKeywords) {}
TSynFT900AsmSyn::TSynFT900AsmSyn() : TSynKeywordListAsmSyn(kFT900Keywords) {}
TSyndsPicAsmSyn::TSyndsPicAsmSyn() : TSynKeywordListAsmSyn(kDsPicKeywords) {}

void TSynKeywordListAsmSyn::BeginLine(std::string_view text, int lineIndex) {
  TakeLine(text, lineIndex);
  NextToken();
}

void TSynKeywordListAsmSyn::NextToken() {
  // There is no range to resume here, so comments and strings end with their line. IdentProc
  // measures its word from tokenPos_, which must be set before Dispatch.
  tokenPos_ = run_;
  Dispatch();
}

void TSynKeywordListAsmSyn::Dispatch() {
  if (LineEndToken(tkNull, tkSpace)) return;
  const unsigned char c = At(run_);
  const unsigned char next = At(run_ + 1);
  // The default for the cases below, so the punctuation cases only have to move run_.
  tokenID_ = tkSymbol;
  switch (c) {
    case ';':
      tokenID_ = tkComment;
      SkipToLineEnd();
      return;
    case '/':
      // Two slashes open a comment to the end of the line; a single one is a symbol.
      if (next == '/') {
        tokenID_ = tkComment;
        SkipToLineEnd();
      } else {
        ++run_;
      }
      return;
    case '^':
      tokenID_ = tkSpecialComment;
      SkipToLineEnd();
      return;
    case '"':
    case '\'':
      // The quote is passed on because only the same character closes the string: a double quote
      // inside single quotes is text.
      StringProc(c);
      return;
    case '$':
      SkipNumber();
      return;
    case '&': case '(': case ')': case '*': case '+': case '-': case '.': case '=': case '{':
    case '}':
      ++run_;
      return;
    case '<':
      // "<=" and "<>" are one token, while "<<" gives two.
      run_ += next == '=' || next == '>' ? 2 : 1;
      return;
    case '>':
      run_ += next == '=' ? 2 : 1;
      return;
    default:
      break;
  }
  // Reached only by characters without a case above. The callbacks set the kind of words and
  // numbers, and true means the token is complete.
  if (ScanBlankWordOrNumber(tkSpace, [this] { IdentProc(); }, [this] { SkipNumber(); })) return;
  // Replaces the symbol kind set above: a character nothing else has claimed is a one-character
  // identifier.
  tokenID_ = tkIdentifier;
  ++run_;
}

void TSynKeywordListAsmSyn::StringProc(unsigned char quote) {
  tokenID_ = tkString;
  ++run_;
  // A doubled quote directly after the opening one is text, so """a" is a single token of five
  // characters. The empty string "" does not match here, as no third quote follows, and the loop
  // below takes its closing quote.
  if (At(run_) == quote && At(run_ + 1) == quote) run_ += 2;
  while (!LineEndAt(run_)) {
    // The first matching quote ends the token, so a doubled quote further on starts a new string.
    // Without a closing quote the token runs to the end of the line.
    if (At(run_++) == quote) return;
  }
}

void TSynKeywordListAsmSyn::IdentProc() {
  SkipIdentChars();
  const std::string_view word(line_.data() + tokenPos_, run_ - tokenPos_);
  tokenID_ = keywords_.Find(ListHash(word), word, true) ? tkKey : tkIdentifier;
  // Only a colon that ends the line makes a label. In "loop: nop" the colon stays out of the token
  // and "loop" keeps the kind from the lookup; even a blank after the colon has this effect.
  if (At(run_) == ':' && LineEndAt(run_ + 1)) {
    ++run_;
    tokenID_ = tkLabel;
  }
}

}  // namespace qb::ide
