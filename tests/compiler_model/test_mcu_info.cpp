// The device model: loading ".qlk" descriptions, the instruction groups, the
// address ranges and the allocation services.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "compiler/isa/instr_table.h"
#include "compiler/model/mcu_info.h"

namespace qb {
namespace {

// The elements of a description; tests drop or change single ones.
struct TQlk {
  // A name such as "ATxmega128A1" also turns IsXmega() on, so changing this field alters more than
  // DeviceName().
  std::string Name = "ATmega88";
  // These bounds count flash words, while the other ranges count single addresses. Across the
  // fields the numbers are written as 0x, $ and plain decimal, so loading the default text
  // exercises all three notations.
  std::string Rom = "<ROM><MIN_ADDR>0</MIN_ADDR><MAX_ADDR>0x0FFF</MAX_ADDR></ROM>";
  std::string Ram = "<RAM><MIN_ADDR>0x100</MIN_ADDR><MAX_ADDR>0x4FF</MAX_ADDR></RAM>";
  std::string Io = "<IO><MIN_ADDR>$20</MIN_ADDR><MAX_ADDR>$5F</MAX_ADDR></IO>";
  std::string Eio = "<EIO><MIN_ADDR>0x60</MIN_ADDR><MAX_ADDR>0xFF</MAX_ADDR></EIO>";
  std::string Rx = "<RX><MIN_ADDR>0</MIN_ADDR><MAX_ADDR>31</MAX_ADDR></RX>";
  // The vectors stand out of address order on purpose of the sorting check, and the two numeric
  // addresses, 3 and 1, lie 2 apart, which is the vector size the load test expects.
  std::string Ivt =
      "<IVT><V><ADDRESS>3</ADDRESS><DESC>B</DESC></V>"
      "<V><ADDRESS>1</ADDRESS><DESC>A</DESC></V>"
      "<V><ADDRESS>x</ADDRESS><DESC>skipped</DESC></V></IVT>";
  // Each tag is joined with its text into one entry, so B becomes "B1, 2"; HasToken() is tested on
  // entries of that form.
  std::string Internal = "<INTERNAL><A>1, 2, 3</A><B>1, 2</B><C>1</C><D>1, 2, 3, 4, 5, 6</D><E>1, 2</E></INTERNAL>";
  // The type is written both as "system" and "SYSTEM", and both must land in the system lists, in
  // the order given here. "LIBRARY" goes to the other pair of lists.
  std::string Libraries =
      "<LIBRARIES><L><TYPE>system</TYPE><FILE>__Lib_System</FILE><ALIAS>System</ALIAS></L>"
      "<L><TYPE>LIBRARY</TYPE><FILE>__Lib_UART</FILE><ALIAS>UART</ALIAS></L>"
      "<L><TYPE>SYSTEM</TYPE><FILE>__Lib_Math</FILE><ALIAS>Math</ALIAS></L></LIBRARIES>";
  std::string Eeprom = "<EEPROM><MIN_ADDR>0</MIN_ADDR><MAX_ADDR>0x1FF</MAX_ADDR></EEPROM>";

  // An empty field drops its element from the text. The order matters: the failure tests rely on
  // the name coming before INTERNAL and on the libraries and EEPROM coming after it.
  std::string Text() const {
    return "<?xml version=\"1.0\"?>\n<MCU><DEVICE_NAME>" + Name + "</DEVICE_NAME>" + Rom + Ram + Io +
           Eio + Rx + Ivt + Internal + Libraries + Eeprom + "</MCU>";
  }
};

std::vector<int64_t> VectorAddresses(const TMcuInfoAvr& m) {
  std::vector<int64_t> out;
  for (const auto& v : m.InterruptVectors()) out.push_back(v.Value);
  return out;
}

TEST(McuInfo, LoadsEveryElementOfADescription) {
  TMcuInfoAvr m;
  m.HeapSize = 100;
  m.BootSize = 512;
  // The streamed message is evaluated only when the assertion fails, so front() is not called on
  // the empty error list of a good load.
  ASSERT_TRUE(m.LoadFromText(TQlk().Text())) << m.LoadErrors().front();
  EXPECT_EQ(m.ErrorCount(), 0);
  EXPECT_EQ(m.DeviceName(), "ATmega88");
  EXPECT_FALSE(m.IsXmega());
  // Flash words 0..0xFFF are bytes 0..0x1FFF.
  ASSERT_EQ(m.RomRanges().size(), 1u);
  EXPECT_EQ(m.RomRanges()[0]->MinAddress(), 0);
  EXPECT_EQ(m.RomEnd(), 0x1FFF);
  EXPECT_EQ(m.RomSize(), 0x2000);
  EXPECT_TRUE(m.IsFlashAtMost64KWords());

  m.SelectSpace(msRAM);
  EXPECT_EQ(m.SpaceSize(), 0x400);
  EXPECT_EQ(m.SpaceEnd(), 0x4FF);
  EXPECT_EQ(m.LowestRamAddress(), 0x100);
  // The image is indexed from address 0 and not from the start of RAM: the highest address 0x4FF
  // gives 0x500 entries, although the range itself holds only 0x400.
  EXPECT_EQ(m.RamImage().size(), 0x500u);
  m.SelectSpace(msIO);
  EXPECT_EQ(m.SpaceSize(), 64);
  m.SelectSpace(msEIO);
  EXPECT_EQ(m.SpaceEnd(), 0xFF);
  m.SelectSpace(msRX);
  EXPECT_EQ(m.SpaceSize(), 32);
  m.SelectSpace(msSpare);
  EXPECT_EQ(m.SpaceSize(), 0);

  // Sorted by address; the vector whose address is no number is skipped.
  EXPECT_EQ(VectorAddresses(m), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(m.InterruptVectors()[0].Text, "A");
  EXPECT_EQ(m.VectorSize(), 2);
  EXPECT_TRUE(m.IsInterruptVector(3));
  EXPECT_FALSE(m.IsInterruptVector(2));

  EXPECT_EQ(m.InternalList(), (std::vector<std::string>{"A1, 2, 3", "B1, 2", "C1", "D1, 2, 3, 4, 5, 6", "E1, 2"}));
  EXPECT_EQ(m.SystemLibraryFiles(), (std::vector<std::string>{"__Lib_System", "__Lib_Math"}));
  EXPECT_EQ(m.SystemLibraryAliases(), (std::vector<std::string>{"System", "Math"}));
  EXPECT_EQ(m.LibraryFiles(), (std::vector<std::string>{"__Lib_UART"}));
  ASSERT_EQ(m.LibraryAliases().size(), 1u);
  EXPECT_EQ(m.LibraryAliases()[0].Text, "UART");
  EXPECT_EQ(m.LibraryAliases()[0].Value, 0);

  EXPECT_TRUE(m.HasEEPROM());
  EXPECT_EQ(m.EEPROMRange().MaxAddress(), 0x1FF);
  EXPECT_TRUE(m.HasHardwareMultiplier());
  // The options written before the load survive it.
  EXPECT_EQ(m.HeapSize, 100);
  EXPECT_EQ(m.BootSize, 512);
}

TEST(McuInfo, OptionalElementsMayBeMissing) {
  TQlk q;
  q.Eio = "";
  q.Eeprom = "";
  TMcuInfoAvr m;
  ASSERT_TRUE(m.LoadFromText(q.Text()));
  m.SelectSpace(msEIO);
  // A space without an element reads as size 0 and end 0. An end of 0 therefore does not show by
  // itself that address 0 exists.
  EXPECT_EQ(m.SpaceSize(), 0);
  EXPECT_EQ(m.SpaceEnd(), 0);
  EXPECT_FALSE(m.HasEEPROM());
  // A damaged optional element is ignored as well.
  q.Eio = "<EIO><MIN_ADDR>0x60</MIN_ADDR></EIO>";
  q.Eeprom = "<EEPROM><MAX_ADDR>7</MAX_ADDR></EEPROM>";
  EXPECT_TRUE(m.LoadFromText(q.Text()));
  EXPECT_FALSE(m.HasEEPROM());
}

TEST(McuInfo, LoadFailures) {
  struct TCase {
    const char* What;
    // A pointer to member names the one element a row replaces; the others keep their valid
    // defaults, so the failure can be put down to that element.
    std::string TQlk::*Field;
    const char* Value;
  };
  // The huge bounds check that limits are tested before they are used. The RAM image has an entry
  // for each address up to the maximum, so 0x7FFFFFFFFFFF would ask for 2^47 of them, and doubling
  // the flash bound from words to bytes would overflow int64_t.
  const TCase cases[] = {
      {"one vector gives no vector size", &TQlk::Ivt, "<IVT><V><ADDRESS>2</ADDRESS><DESC>A</DESC></V></IVT>"},
      {"vector without DESC", &TQlk::Ivt,
       "<IVT><V><ADDRESS>2</ADDRESS><DESC>A</DESC></V><V><ADDRESS>4</ADDRESS></V></IVT>"},
      {"missing RAM", &TQlk::Ram, ""},
      {"missing RX", &TQlk::Rx, ""},
      {"range without MAX_ADDR", &TQlk::Io, "<IO><MIN_ADDR>$20</MIN_ADDR></IO>"},
      {"group E missing", &TQlk::Internal, "<INTERNAL><A>1</A><B>1, 2</B><C>1</C><D>1</D></INTERNAL>"},
      {"no indirect or long jump", &TQlk::Internal,
       "<INTERNAL><A>1</A><B>1</B><C>1</C><D>1</D><E>1</E></INTERNAL>"},
      {"empty library file", &TQlk::Libraries,
       "<LIBRARIES><L><TYPE>SYSTEM</TYPE><FILE> </FILE><ALIAS>x</ALIAS></L></LIBRARIES>"},
      {"library without ALIAS", &TQlk::Libraries, "<LIBRARIES><L><TYPE>SYSTEM</TYPE><FILE>f</FILE></L></LIBRARIES>"},
      {"RAM beyond the data space", &TQlk::Ram,
       "<RAM><MIN_ADDR>0x100</MIN_ADDR><MAX_ADDR>0x7FFFFFFFFFFF</MAX_ADDR></RAM>"},
      {"negative RAM bound", &TQlk::Ram, "<RAM><MIN_ADDR>-5</MIN_ADDR><MAX_ADDR>0x100</MAX_ADDR></RAM>"},
      {"flash beyond any device", &TQlk::Rom,
       "<ROM><MIN_ADDR>0</MIN_ADDR><MAX_ADDR>0x7FFFFFFFFFFFFFFF</MAX_ADDR></ROM>"},
  };
  for (const TCase& c : cases) {
    TQlk q;
    // Member access binds tighter than .*, so this reads as q.*(c.Field).
    q.*c.Field = c.Value;
    TMcuInfoAvr m;
    EXPECT_FALSE(m.LoadFromText(q.Text())) << c.What;
    EXPECT_GE(m.ErrorCount(), 1) << c.What;
    EXPECT_EQ(m.LoadErrors().size(), static_cast<size_t>(m.ErrorCount())) << c.What;
  }
  // Reading stops at a missing required element: what follows is not read.
  TQlk q;
  q.Internal = "";
  TMcuInfoAvr m;
  EXPECT_FALSE(m.LoadFromText(q.Text()));
  EXPECT_EQ(m.ErrorCount(), 1);
  EXPECT_TRUE(m.SystemLibraryFiles().empty());
  EXPECT_FALSE(m.HasEEPROM());
}

// A failed load leaves a mixture: the name is read before the missing INTERNAL element and is
// already the new one, the library lists are emptied, but the instruction set stays that of the
// last good load, both in the model and in the shared table.
TEST(McuInfo, FailedLoadLeavesThePreviousInstructionSet) {
  TMcuInfoAvr m;
  ASSERT_TRUE(m.LoadFromText(TQlk().Text()));
  const TInstrSet before = m.SupportedInstructions();
  ASSERT_EQ(CurrentInstrSet(), before);
  TQlk q;
  q.Internal = "";
  q.Name = "ATxmega128A1";
  EXPECT_FALSE(m.LoadFromText(q.Text()));
  EXPECT_EQ(m.SupportedInstructions(), before);
  EXPECT_EQ(CurrentInstrSet(), before);
  EXPECT_TRUE(m.LibraryFiles().empty());
  EXPECT_TRUE(m.IsXmega());
}

TEST(McuInfo, MalformedDescriptionsGiveAnErrorNeverACrash) {
  TMcuInfoAvr m;
  for (const char* text : {"", "<", "<MCU>", "not xml at all", "<MCU><DEVICE_NAME>x</MCU>",
                           "<?xml version=\"1.0\"?>", "<MCU/>"}) {
    EXPECT_FALSE(m.LoadFromText(text)) << text;
    EXPECT_GE(m.ErrorCount(), 1) << text;
  }
  // Every prefix of a valid description, and random byte damage.
  const std::string good = TQlk().Text();
  // Every proper prefix must fail, even the one lacking just the final ">". This holds because
  // Text() ends exactly at the closing tag; a trailing newline there would make the last prefix a
  // complete description.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(m.LoadFromText(std::string_view(good).substr(0, n))) << n;
  }
  // The fixed seed gives the same damage on each run, so a failing pass can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::string bad = good;
    for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = static_cast<char>(rng() % 256);
    // The result is not checked because damage may be harmless, for instance when a byte is
    // replaced by itself or a letter changes inside a description. What must hold either way is
    // that the count and the list of errors agree.
    m.LoadFromText(bad);
    EXPECT_EQ(m.LoadErrors().size(), static_cast<size_t>(m.ErrorCount()));
  }
}

TEST(McuInfo, LoadFromFileFindsTheNameWithoutRegardToCase) {
  // The process id in the directory name keeps test runs going on at the same time out of each
  // other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("qb_mcu_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the load opens it.
    std::ofstream(dir / "ATmega88.qlk") << TQlk().Text();
  }
  TMcuInfoAvr m;
  EXPECT_TRUE(m.LoadFromFile((dir / "atmega88.QLK").string()));
  EXPECT_EQ(m.DeviceName(), "ATmega88");
  EXPECT_FALSE(m.LoadFromFile((dir / "missing.qlk").string()));
  // An unreadable file is reported differently from a bad description: a message is added but the
  // count stays 0. Callers have to go by the return value and not by ErrorCount().
  EXPECT_EQ(m.ErrorCount(), 0);
  EXPECT_FALSE(m.LoadErrors().empty());
  std::filesystem::remove_all(dir);
}

TEST(McuInfo, DeviceFlags) {
  struct TCase {
    std::string Name;
    std::string RomMax;
    bool Xmega;
    bool AtMost64K;
  };
  // The flash limit is tested at its edge: a highest word address of 65535 is exactly 64K words,
  // and 65536 is one word more. The Xmega rows fall on both sides of the limit, so neither flag
  // can be derived from the other.
  for (const TCase& c : {TCase{"ATxmega128A1", "0x10FFF", true, false},
                         TCase{"atXMEGA32a4", "0x47FF", true, true},
                         TCase{"ATmega1280", "65535", false, true},
                         TCase{"ATmega2560", "65536", false, false}}) {
    TQlk q;
    q.Name = c.Name;
    q.Rom = "<ROM><MIN_ADDR>0</MIN_ADDR><MAX_ADDR>" + c.RomMax + "</MAX_ADDR></ROM>";
    TMcuInfoAvr m;
    ASSERT_TRUE(m.LoadFromText(q.Text())) << c.Name;
    EXPECT_EQ(m.IsXmega(), c.Xmega) << c.Name;
    EXPECT_EQ(m.IsFlashAtMost64KWords(), c.AtMost64K) << c.Name;
  }
}

// The group letter is glued to the first number, so "B2, 3" contains the word "B2" and not "2";
// the first number of a group is never found by its digits alone. Letters and underscores continue
// a word, letter case is ignored, and an empty token matches nothing.
TEST(McuInfo, GroupTokensMatchAsWholeWords) {
  struct TCase {
    const char* Entry;
    const char* Token;
    bool Match;
  };
  for (const TCase& c : {TCase{"B2, 3", "3", true}, TCase{"B2, 3", "2", false},
                         TCase{"B1, 2, 3", "2", true}, TCase{"B1, 2, 3", "3", true},
                         TCase{"D1, 4A", "4", false}, TCase{"D1, 4a", "4A", true},
                         TCase{"D1, 4_", "4", false}, TCase{"D1,4", "4", true},
                         TCase{"B3A", "3A", false}, TCase{"B", "", false}}) {
    EXPECT_EQ(TMcuInfoAvr::HasToken(c.Entry, c.Token), c.Match) << c.Entry << " / " << c.Token;
  }
}

TEST(McuInfo, InstructionGroupsSelectTableRows) {
  struct TCase {
    const char* B;
    const char* D;
    const char* RomMax;  // words
    // In and Out are samples: a row named in neither list is not checked for being present or
    // absent, apart from iMUL and iBREAK below.
    std::vector<int> In;
    std::vector<int> Out;
  };
  // A highest word address of 0x1FFF means 0x2000 words, or 0x4000 bytes, which is exactly 16K.
  // With 0x1FFE the flash is one word short, and the same tokens no longer give iCALL and iJMP.
  const TCase cases[] = {
      // Base groups only: no pointer registers beyond Z, no LPM forms.
      {"1, 2", "1", "0x3FF", {iADC, iIJMP, iICALL, iLD_Z, iST_Z, iNOP, iWDR, iRJMP},
       {iCALL, iLD_X, iLDD_Y, iLDS, iPUSH, iLPM, iMOVW, iSPM, iELPM}},
      // "3A" gives CALL and JMP only from 16K bytes of flash on.
      {"1, 2, 3A", "1, 2, 3", "0x1FFF", {iCALL, iJMP, iLD_X, iLDD_Z, iSTS, iPOP, iLPM}, {iLPM_Z, iEICALL}},
      {"1, 2, 3A", "1, 2, 3", "0x1FFE", {iIJMP}, {iCALL, iJMP}},
      // ELPM without operands comes from "4A" or "8"; "8" adds the Z+ form.
      {"1, 2, 3, 4", "1, 4A", "0x1FFFF", {iELPM, iEIJMP, iEICALL}, {iELPM_Z, iELPM_ZPlus}},
      {"1, 2", "1, 7, 8, 9", "0x1FFF", {iELPM, iELPM_Z, iELPM_ZPlus, i_SPM_Zi}, {iSPM, iLPM_ZPlus}},
      {"1, 2", "1, 4, 5, 6", "0x1FFF", {iLPM_Z, iLPM_ZPlus, iMOVW, iSPM}, {iLPM, i_SPM_Zi}},
  };
  for (const TCase& c : cases) {
    TQlk q;
    // Groups A, C and E stay at "1", so differences between the cases come from B, D and the flash
    // size alone.
    q.Internal = std::string("<INTERNAL><A>1</A><B>") + c.B + "</B><C>1</C><D>" + c.D + "</D><E>1</E></INTERNAL>";
    q.Rom = std::string("<ROM><MIN_ADDR>0</MIN_ADDR><MAX_ADDR>") + c.RomMax + "</MAX_ADDR></ROM>";
    TMcuInfoAvr m;
    ASSERT_TRUE(m.LoadFromText(q.Text())) << c.B << " / " << c.D;
    EXPECT_FALSE(m.HasHardwareMultiplier());
    for (int row : c.In) EXPECT_TRUE(m.SupportedInstructions().test(row)) << c.B << " / " << c.D << " row " << row;
    for (int row : c.Out) EXPECT_FALSE(m.SupportedInstructions().test(row)) << c.B << " / " << c.D << " row " << row;
    EXPECT_FALSE(m.SupportedInstructions().test(iMUL));
    EXPECT_FALSE(m.SupportedInstructions().test(iBREAK));
    // The shared table follows the loaded device.
    for (int row = 0; row < kInstrCount; ++row) {
      // The table is global and describes the device loaded last, so this comparison has to follow
      // the load of the same model directly.
      EXPECT_EQ(instr_desc[row].available, m.SupportedInstructions().test(row) ? 1 : 0) << row;
    }
  }
}

// ---------------------------------------------------------------------------
// Ranges and allocation

}  // namespace

class McuAllocation : public ::testing::Test {
 protected:
  // Selects RAM after loading, since the allocation calls work on the selected space. The
  // assertion returns only from this helper: after a failed load the test body goes on, with the
  // selection unchanged.
  void Load(const char* lower, const char* upper) {
    TQlk q;
    q.Ram = std::string("<RAM><MIN_ADDR>") + lower + "</MIN_ADDR><MAX_ADDR>" + upper + "</MAX_ADDR></RAM>";
    ASSERT_TRUE(M.LoadFromText(q.Text()));
    M.SelectSpace(msRAM);
  }
  TMcuInfoAvr M;
};

TEST_F(McuAllocation, LargeRangesSplitIntoBlocksOf256) {
  Load("0x60", "0x45F");
  // Blocks are counted from the lower bound and not from multiples of 256, so they start at 0x60,
  // 0x160, 0x260 and 0x360. The array is fetched again after the second load instead of reusing
  // this pointer.
  const TRamRangeArray* ram = M.Space(msRAM);
  ASSERT_EQ(ram->size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*ram)[i]->MinAddress(), 0x60 + 256 * static_cast<int64_t>(i));
    EXPECT_EQ((*ram)[i]->MaxAddress(), 0x60 + 256 * static_cast<int64_t>(i) + 255);
  }
  EXPECT_EQ(M.SpaceSize(), 1024);
  Load("0x100", "0x210");  // 273 addresses: 256 and a shorter rest
  ASSERT_EQ(M.Space(msRAM)->size(), 2u);
  EXPECT_EQ((*M.Space(msRAM))[1]->MinAddress(), 0x200);
  EXPECT_EQ(M.SpaceEnd(), 0x210);
}

TEST_F(McuAllocation, BytesAreFoundFirstFitAndMarked) {
  Load("0x60", "0x45F");
  // The address goes both ways: -1 asks for a search and receives the place found, while any other
  // value here is taken as a fixed request. It must be reset to -1 before each new search.
  int64_t a = -1;
  int32_t bit = 0;
  EXPECT_EQ(M.Allocate(a, 2, bit), 0);
  EXPECT_EQ(a, 0x60);
  a = -1;
  EXPECT_EQ(M.Allocate(a, 2, bit), 0);
  EXPECT_EQ(a, 0x62);
  EXPECT_EQ(M.UsedCount(), 4);
  // A block that crosses from one 256-block into the next is found as well.
  a = 0x15F;
  EXPECT_EQ(M.Allocate(a, 1, bit), 0);
  a = 0x161;
  EXPECT_EQ(M.Allocate(a, 1, bit), 0);
  EXPECT_EQ(M.FindFreeAddress(251), 0x64);   // 0x64..0x15E
  EXPECT_EQ(M.FindFreeAddress(252), 0x162);  // skips the used 0x15F and 0x161
  // 300 bytes from 0x162 end at 0x28D, past the block that ends at 0x25F, so free runs are
  // followed across block borders.
  EXPECT_EQ(M.FindFreeAddress(300), 0x162);  // runs on into the next block
  EXPECT_EQ(M.FindFreeAddress(0), -1);
  // The space holds 1024 addresses, so 1025 cannot fit even when it is empty.
  EXPECT_EQ(M.FindFreeAddress(1025), -1);
  EXPECT_FALSE(M.IsAddressFree(0x60));
  EXPECT_TRUE(M.IsAddressFree(0x160));
}

TEST_F(McuAllocation, FixedAddressesAreCheckedAgainstTheSpaceEnd) {
  Load("0x100", "0x1FF");
  int64_t a = 0x1FE;
  int32_t bit = 0;
  // The last byte would be 0x1FE + 3 - 1 = 0x200, one past the end. Result 2 reports that, and
  // nothing is marked, not even the two bytes that would fit.
  EXPECT_EQ(M.Allocate(a, 3, bit), 2);
  EXPECT_TRUE(M.IsAddressFree(0x1FE));
  EXPECT_EQ(M.UsedCount(), 0);
  a = 0x1FE;
  EXPECT_EQ(M.Allocate(a, 2, bit), 0);
  // Marked whether free or not.
  a = 0x1FF;
  EXPECT_EQ(M.Allocate(a, 1, bit), 0);
  // Marking 0x1FF a second time does not count it twice.
  EXPECT_EQ(M.UsedCount(), 2);
  a = -1;
  // With 0x1FE and 0x1FF taken, 254 addresses remain, one too few. Result 3 means no room was
  // found, and the address keeps its -1.
  EXPECT_EQ(M.Allocate(a, 255, bit), 3);
  EXPECT_EQ(a, -1);
}

TEST_F(McuAllocation, BitsArePackedEightToAByte) {
  Load("0x100", "0x1FF");
  std::vector<std::pair<int64_t, int32_t>> got;
  for (int i = 0; i < 9; ++i) {
    int64_t a = -1;
    int32_t bit = -1;
    // Size 0 asks for a single bit. Both variables are set afresh in each pass, because an address
    // left over from the previous one would turn the search into a fixed request, which does
    // nothing for bits.
    EXPECT_EQ(M.Allocate(a, 0, bit), 0);
    got.emplace_back(a, bit);
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], std::make_pair(int64_t{0x100}, i));
  EXPECT_EQ(got[8], std::make_pair(int64_t{0x101}, 0));
  // A bit with a given address changes nothing.
  int64_t a = 0x180;
  int32_t bit = -1;
  EXPECT_EQ(M.Allocate(a, 0, bit), 0);
  EXPECT_EQ(bit, -1);
  EXPECT_TRUE(M.IsAddressFree(0x180));
  // Nine bits occupy two bytes: a byte counts as used from its first bit on.
  EXPECT_EQ(M.UsedCount(), 2);
}

TEST_F(McuAllocation, NoUsableSpace) {
  Load("0x100", "0x1FF");
  // Selecting a number that stands for no space is accepted and behaves like an empty space:
  // allocation answers 3 and the search -1.
  for (int space : {static_cast<int>(msSpare), -1, 9}) {
    M.SelectSpace(space);
    int64_t a = -1;
    int32_t bit = 0;
    EXPECT_EQ(M.Allocate(a, 1, bit), 3) << space;
    EXPECT_EQ(M.FindFreeAddress(1), -1) << space;
    EXPECT_EQ(M.SpaceEnd(), 0) << space;
  }
}

TEST_F(McuAllocation, LargestFreeBlockAndUsedCount) {
  Load("0x100", "0x10F");
  M.MarkAddressUsed(0x104);
  M.MarkAddressUsed(0x109);
  // Runs 0x100-0x103 (4), 0x105-0x108 (4), 0x10A-0x10F (6).
  int64_t start = 0;
  int64_t length = 0;
  ASSERT_TRUE(M.LargestFreeBlock(start, length));
  EXPECT_EQ(start, 0x10A);
  EXPECT_EQ(length, 6);
  M.MarkAddressUsed(0x10A);
  M.MarkAddressUsed(0x10F);
  // The last run has shrunk to 0x10B-0x10E, so all three are now 4 long and the lowest address
  // decides.
  ASSERT_TRUE(M.LargestFreeBlock(start, length));
  EXPECT_EQ(start, 0x100);  // the first of three runs of 4
  EXPECT_EQ(length, 4);
  EXPECT_EQ(M.UsedCount(), 4);
  for (int64_t x = 0x100; x <= 0x10F; ++x) M.MarkAddressUsed(x);
  // With nothing free, both outputs are overwritten with -1 instead of keeping the earlier 0x100
  // and 4.
  EXPECT_FALSE(M.LargestFreeBlock(start, length));
  EXPECT_EQ(start, -1);
  EXPECT_EQ(length, -1);
  // A new load forgets the previous device's RAM.
  Load("0x60", "0x6F");
  EXPECT_EQ(M.RamImage().size(), 0x70u);
  EXPECT_EQ(M.UsedCount(), 0);
}

TEST(RamRange, FindFreeWithAndWithoutAlignment) {
  TRamRange r;
  r.SetRange(0x101, 0x110);
  r.MarkUsed(0x101);
  r.MarkUsed(0x104);
  int64_t a = -1;
  ASSERT_TRUE(r.FindFree(a, -1));
  EXPECT_EQ(a, 0x102);
  a = -1;
  // Alignment applies to the address itself, not to its distance from the start of the range:
  // 0x104 is a multiple of 4 but used, so 0x108 is next.
  ASSERT_TRUE(r.FindFree(a, 4));
  EXPECT_EQ(a, 0x108);
  a = 0x103;
  ASSERT_TRUE(r.FindFree(a, -1));
  EXPECT_EQ(a, 0x103);
  a = 0x104;
  // A given address is only tested; the search does not move on to a free neighbour when it is
  // taken.
  EXPECT_FALSE(r.FindFree(a, -1));
  a = 0x111;
  EXPECT_FALSE(r.FindFree(a, -1));
  // Addresses beyond the 256 bits of a range never count as free.
  TRamRange wide;
  // SetRange() does not split or refuse 301 addresses. Splitting is done when a description is
  // loaded, so a range set directly has to stay within 256 for all of it to be usable.
  wide.SetRange(0, 300);
  EXPECT_TRUE(wide.IsFree(255));
  EXPECT_FALSE(wide.IsFree(256));
  a = 256;
  EXPECT_FALSE(wide.FindFree(a, -1));
}

}  // namespace qb
