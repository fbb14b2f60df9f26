#include "compiler/ir/label_list.h"

#include <gtest/gtest.h>

using qb::TLabelList;

TEST(LabelList, GeneratedNames) {
  TLabelList labels;
  EXPECT_EQ(labels.NewNamedLabel("loop"), 0);
  EXPECT_EQ(labels[0], "L__loop");  // empty prefix
  labels.Add("plain");              // does not count
  labels.Prefix = "_main";
  labels.LabelCounter = 3;
  const int n = labels.NewLabel();
  EXPECT_EQ(n, 2);  // the index the name got, not the counter
  EXPECT_EQ(labels[n], "L__main3");
  EXPECT_EQ(labels.LabelCounter, 4);
  EXPECT_EQ(labels[labels.NewEndLabel()], "L_end__main");
  EXPECT_EQ(labels.LabelCounter, 5);
}

TEST(LabelList, CounterRunsOnAcrossRoutinesEndLabelsRepeat) {
  TLabelList labels;
  labels.Prefix = "f";
  const int a = labels.NewLabel();
  const int e1 = labels.NewEndLabel();
  labels.Prefix = "f";  // a second routine with the same prefix
  const int b = labels.NewLabel();
  const int e2 = labels.NewEndLabel();
  EXPECT_NE(labels[a], labels[b]);
  EXPECT_EQ(labels[e1], labels[e2]);
  EXPECT_EQ(labels.IndexOf("l_END_F"), e1);  // first of that name, without regard to case
}

TEST(LabelList, MarkUsedOnlyBelowTheCount) {
  TLabelList labels;
  labels.NewLabel();
  labels.NewLabel();
  labels.MarkUsed(2);  // equal to the count: nothing
  EXPECT_FALSE(labels.IsUsed(2));
  EXPECT_TRUE(labels.UsedLabels.empty());
  labels.MarkUsed(1);
  labels.MarkUsed(1);
  EXPECT_TRUE(labels.IsUsed(1));
  EXPECT_FALSE(labels.IsUsed(0));
  EXPECT_EQ(labels.UsedLabels.size(), 2u);  // duplicates are kept
}

TEST(LabelList, NamesAndObjects) {
  TLabelList labels;
  const int a = labels.NewNamedLabel("x");
  EXPECT_EQ(labels.Objects(a), 0);
  labels.SetObject(a, -1);  // declared, not placed
  labels.SetString(a, "myLabel");
  EXPECT_EQ(labels.Objects(a), -1);
  EXPECT_EQ(labels[a], "myLabel");
  const int b = labels.NewLabel();
  labels.Delete(b);
  EXPECT_EQ(labels.Count(), 1);
  EXPECT_EQ(labels.AddObject("y", 42), 1);
  EXPECT_EQ(labels.Objects(1), 42);
  labels.Clear();
  EXPECT_EQ(labels.Count(), 0);
  EXPECT_EQ(labels.LabelCounter, 2);  // never reset
}
