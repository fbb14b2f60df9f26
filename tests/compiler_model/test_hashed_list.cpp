#include "compiler/model/hashed_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

using qb::TMyHashedStringList;
using qb::TStringHash;

TEST(StringHash, HashFunction) {
  TStringHash h(2048);
  EXPECT_EQ(h.HashOf(""), 0u);
  EXPECT_EQ(h.HashOf("A"), 0x41u);
  EXPECT_EQ(h.HashOf("AB"), 0x146u);  // rotl(0x41, 2) xor 0x42
  // Sixteen rotations by 2 bring the first byte back to where it started.
  std::string key(17, '\0');
  key[0] = '\x80';
  key[16] = '\x01';
  EXPECT_EQ(h.HashOf(key), 0x81u);
  // The top bits come around to the bottom.
  std::string wrap(14, '\0');
  wrap[0] = '\xC0';  // bits 6 and 7, rotated 26 places: bits 32 and 33 wrap to 0 and 1
  EXPECT_EQ(h.HashOf(wrap), 0x3u);
}

TEST(StringHash, LastAddedOfEqualKeysWinsAndMissingIsMinusOne) {
  TStringHash h(4);
  h.Add("X", 1);
  h.Add("Y", 2);
  h.Add("X", 3);
  EXPECT_EQ(h.ValueOf("X"), 3);
  EXPECT_EQ(h.ValueOf("Y"), 2);
  EXPECT_EQ(h.ValueOf("x"), -1);  // keys compare exactly
  h.Clear();
  EXPECT_EQ(h.ValueOf("X"), -1);
}

TEST(HashedStringList, CaseSensitivity) {
  TMyHashedStringList list;
  list.Add("PORTB");
  list.Add("DDRB=37");
  list.SetHashed(true);
  EXPECT_EQ(list.IndexOf("portb"), 0);
  EXPECT_EQ(list.IndexOfName("ddrb"), 1);
  list.SetCaseSensitive(true);  // rebuilds the indexes
  EXPECT_EQ(list.IndexOf("portb"), -1);
  EXPECT_EQ(list.IndexOf("PORTB"), 0);
  EXPECT_EQ(list.IndexOfName("ddrb"), -1);
  // The same rules without hashing.
  list.SetHashed(false);
  EXPECT_EQ(list.IndexOf("portb"), -1);
  list.SetCaseSensitive(false);
  EXPECT_EQ(list.IndexOf("portb"), 0);
  EXPECT_EQ(list.IndexOfName("DdRb"), 1);
  // Upper-casing follows the Windows-1252 table, not just ASCII.
  list.Add("\xE9t\xE9");
  EXPECT_EQ(list.IndexOf("\xC9T\xC9"), 2);
  list.SetHashed(true);
  EXPECT_EQ(list.IndexOf("\xC9T\xC9"), 2);
}

TEST(HashedStringList, EqualLinesFoundAtLastEnteredWithHashingFirstWithout) {
  TMyHashedStringList list;
  for (const char* s : {"A", "B", "C", "A"}) list.Add(s);
  EXPECT_EQ(list.IndexOf("A"), 0);
  list.SetHashed(true);
  EXPECT_EQ(list.IndexOf("A"), 3);
  list.Add("a");  // added after the rebuild: the newest wins
  EXPECT_EQ(list.IndexOf("A"), 4);
  EXPECT_EQ(list.IndexOf("missing"), -1);
}

TEST(HashedStringList, LookupByName) {
  TMyHashedStringList list;
  list.SetHashed(true);
  list.Add("X");
  list.Add("X=5");
  list.Add("Y=1=2");
  EXPECT_EQ(list.IndexOfName("X"), 1);
  EXPECT_EQ(list.IndexOfName("Y"), 2);
  EXPECT_EQ(list.IndexOfName("Y=1"), -1);  // only up to the first "="
  EXPECT_EQ(list.IndexOf("X=5"), 1);
  EXPECT_EQ(list.Values("y"), "1=2");
  EXPECT_EQ(list.Names(0), "");
  EXPECT_EQ(list.ValueFromIndex(1), "5");
  TMyHashedStringList plain;
  plain.Add("X");
  EXPECT_EQ(plain.IndexOfName("X"), -1);  // a line without "=" has no name
}

TEST(HashedStringList, ObjectsSortAndClear) {
  TMyHashedStringList list;
  int a = 0;
  int b = 0;
  list.AddObject("b", &b);
  list.AddObject("a", &a);
  list.Sort();  // does not reorder; switches hashing on
  EXPECT_TRUE(list.Hashed());
  EXPECT_EQ(list[0], "b");
  EXPECT_EQ(list.ObjectAs<int>(list.IndexOf("A")), &a);
  EXPECT_EQ(list.IndexOfObject(&b), 0);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.IndexOf("a"), -1);
  list.Add("a");
  EXPECT_EQ(list.IndexOf("A"), 0);
}

// Changes other than appending must not leave lookups answering with moved
// or removed positions.
TEST(HashedStringList, LookupsFollowDeleteInsertReplaceAndExchange) {
  TMyHashedStringList list;
  list.SetHashed(true);
  for (const char* s : {"R0", "R1=1", "R2", "R3"}) list.Add(s);
  list.Delete(0);
  EXPECT_EQ(list.IndexOf("R3"), 2);
  EXPECT_EQ(list.IndexOfName("R1"), 0);
  EXPECT_EQ(list.IndexOf("R0"), -1);
  list.Insert(0, "Z");
  EXPECT_EQ(list.IndexOf("Z"), 0);
  EXPECT_EQ(list.IndexOf("R3"), 3);
  list.SetString(3, "Q");
  EXPECT_EQ(list.IndexOf("R3"), -1);
  EXPECT_EQ(list.IndexOf("Q"), 3);
  list.Exchange(0, 3);
  EXPECT_EQ(list.IndexOf("Q"), 0);
  list.Add("W");  // appended while stale
  EXPECT_EQ(list.IndexOf("W"), 4);
}

TEST(HashedStringList, ManyLinesAcrossBuckets) {
  TMyHashedStringList list;
  list.SetHashed(true);
  for (int i = 0; i < 10000; ++i) list.Add("SYM" + std::to_string(i) + "=" + std::to_string(i));
  for (int i = 0; i < 10000; i += 997) {
    EXPECT_EQ(list.IndexOfName("sym" + std::to_string(i)), i);
    EXPECT_EQ(list.IndexOf("SYM" + std::to_string(i) + "=" + std::to_string(i)), i);
  }
}

// The searches of a list answer as a line-by-line search would, through its
// index: IndexOf and IndexOfName the lowest equal line without hashing (the
// last entered with it), LastIndexOf the highest one whose object is not the
// excluded one. Checked on lists short and long (a long unhashed list builds
// an index on its first search), with duplicates in any letter case, before
// and after deletes, inserts and additions.
TEST(HashedStringList, IndexedSearchesAnswerAsTheLineByLineSearch) {
  auto lowest = [](const TMyHashedStringList& l, const std::string& text) {
    for (int32_t i = 0; i < l.Count(); ++i)
      if (qb::platform::AnsiSameText(l[i], text)) return i;
    return -1;
  };
  auto highest = [](const TMyHashedStringList& l, const std::string& text, const void* excluded) {
    for (int32_t i = l.Count() - 1; i >= 0; --i)
      if (l.Objects(i) != excluded && qb::platform::AnsiSameText(l[i], text)) return i;
    return -1;
  };
  std::vector<int> objects(400);
  for (const int count : {10, 400}) {
    for (const bool hashed : {false, true}) {
      SCOPED_TRACE(std::to_string(count) + (hashed ? " hashed" : ""));
      TMyHashedStringList list;
      list.SetHashed(hashed);
      auto name = [](int k) { return (k % 2 ? "name" : "NAME") + std::to_string(k % 37); };
      for (int k = 0; k < count; ++k) list.AddObject(name(k), &objects[static_cast<size_t>(k)]);
      auto check = [&] {
        for (int k = 0; k < 40; ++k) {
          const std::string text = "Name" + std::to_string(k);
          if (!hashed) {
            EXPECT_EQ(list.IndexOf(text), lowest(list, text)) << text;
          }
          EXPECT_EQ(list.LastIndexOf(text), highest(list, text, nullptr)) << text;
          const int32_t last = highest(list, text, nullptr);
          const void* excluded = last >= 0 ? list.Objects(last) : nullptr;
          EXPECT_EQ(list.LastIndexOf(text, excluded), highest(list, text, excluded)) << text;
        }
      };
      check();
      list.Delete(list.Count() / 2);
      list.Insert(1, "name5", &objects[0]);
      list.AddObject("NAME7", &objects[1]);
      check();
    }
  }
}
