#include <gtest/gtest.h>

#include "compiler/model/offset_lists.h"

namespace qb {
namespace test_offset_lists {
namespace {

TEST(ListOffset, IndexesAreRelativeToTheSelectedFile) {
  int a0 = 0, a1 = 1, b0 = 2, b1 = 3, b2 = 4;
  TListOffset<int> list;
  list.AddFile("main.qcl");
  list.Add(&a0);
  list.Add(&a1);
  list.AddFile("Unit1.qcl");
  list.Add(&b0);
  list.Add(&b1);
  list.Add(&b2);

  EXPECT_EQ(list.Item(0), &a0);  // nothing selected: base 0
  // By source name or library name, without regard to case.
  EXPECT_EQ(list.SelectFile("unit1.qbas"), 1);
  EXPECT_EQ(list.SelectedBase(), 2);
  EXPECT_EQ(list.Item(0), &b0);
  EXPECT_EQ(list.Item(2), &b2);
  EXPECT_EQ(list.Item(3), nullptr);  // beyond the whole list
  EXPECT_EQ(list.Item(-3), nullptr);
  // An unknown file keeps the selection.
  EXPECT_EQ(list.SelectFile("other.qcl"), -1);
  EXPECT_EQ(list.Item(1), &b1);
  EXPECT_EQ(list.SelectFile("MAIN.qcl"), 0);
  EXPECT_EQ(list.Item(2), &b0);  // reaches into the next file's records
  EXPECT_TRUE(list.SetItem(1, &b2));
  EXPECT_EQ(list.Items(1), &b2);
  EXPECT_FALSE(list.SetItem(5, &b2));

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.SelectedBase(), 0);
  EXPECT_EQ(list.SelectFile("main.qcl"), -1);
}

TEST(StringListOffset, StringsAndObjectsRelativeToTheSelectedFile) {
  TStringListOffset labels;
  labels.AddFile("a.qcl");
  labels.Add("L_a_1");
  labels.AddFile("b.qcl");
  labels.AddObject("L_b_1", 7);
  labels.Add("L_b_2");

  EXPECT_EQ(labels.SelectFile("b.qbas"), 1);
  EXPECT_EQ(labels.SelectedBase(), 1);
  EXPECT_EQ(labels.GetAt(1), "L_b_2");
  EXPECT_EQ(labels.ObjectAt(0), 7);
  EXPECT_TRUE(labels.SetObjectAt(1, 42));
  EXPECT_EQ(labels.Objects(2), 42);
  // Out of the list: nothing read, nothing written.
  EXPECT_EQ(labels.GetAt(2), "");
  EXPECT_EQ(labels.ObjectAt(2), 0);
  EXPECT_FALSE(labels.SetObjectAt(-2, 1));
  EXPECT_EQ(labels.Objects(0), 0);

  EXPECT_EQ(labels.SelectFile("c.qcl"), -1);
  EXPECT_EQ(labels.SelectedBase(), 1);

  labels.Clear();
  EXPECT_EQ(labels.Count(), 0);
  EXPECT_EQ(labels.SelectedBase(), 0);
  EXPECT_EQ(labels.Files().Count(), 0);
}

}  // namespace
}  // namespace test_offset_lists
}  // namespace qb
