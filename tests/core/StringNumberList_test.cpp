/*
 * Checks TStringNumberList, a list of text and integer pairs: its tab-separated text form and
 * reading it back, lookups by text and number, sorting by number, comparison, and loading and
 * saving files. The last test checks Normalize on TSingleList.
 */
#include "core/StringNumberList.h"

#include <gtest/gtest.h>

#include "core/SingleList.h"
#include "support/TestEnv.h"

namespace orv {
namespace {

TEST(StringNumberList, TextForm) {
  TStringNumberList list;
  EXPECT_EQ(list.AsText(), "");
  list.AddNumber("Technology", 7);
  list.AddNumber(TStringNumber{"Health Care", -2});
  list.Add("n/a");
  // Each entry becomes text, a tab, the number and a newline; Add with text only stores 0.
  EXPECT_EQ(list.AsText(), "Technology\t7\nHealth Care\t-2\nn/a\t0\n");

  TStringNumberList back;
  back.SetAsText(list.AsText());
  // Reading the text form back gives an equal list.
  EXPECT_TRUE(back.Compare(&list));
}

TEST(StringNumberList, ReadingKeepsOnlyWellFormedLines) {
  struct Case {
    const char* text;
    const char* entries;  // the AsText of what was read
  } cases[] = {
      {"Apple\t12\nno tab here\n", "Apple\t12\n"},
      {"a\t1\r\nb\t2\rc\t3", "a\t1\nb\t2\nc\t3\n"},  // any line ends, last one open
      {"a\t-1\nb\t+2\n", "a\t-1\nb\t2\n"},
      {"a\t1\t2\n\t5\n", "\t5\n"},  // three fields; empty text is fine
      {"a\t\nb\tx\nc\t1.5\nd\t 4\ne\t99999999999\n", ""},
      {"", ""},
      {"\n\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TStringNumberList list;
    // The old entry must disappear, so SetAsText replaces the whole list.
    list.AddNumber("old", 1);
    list.SetAsText(c.text);
    EXPECT_EQ(list.AsText(), c.entries);
  }
}

TEST(StringNumberList, LookupsCompareAndSort) {
  TStringNumberList list;
  list.AddNumber("b", 20);
  list.AddNumber("a", 10);
  list.InsertNumber(0, "c", 30);
  list.AddNumber("d", 10);
  // The list is c 30, b 20, a 10, d 10; the first match of 10 is at 2.
  EXPECT_EQ(list.IndexOfNumber(10), 2);
  EXPECT_EQ(list.IndexOfNumber(99), -1);
  // Text lookup ignores case, while Compare below does not.
  EXPECT_EQ(list.IndexOf("B"), 1);
  EXPECT_EQ(list.IndexOf("x"), -1);
  list.SetNumbers(3, 5);
  EXPECT_EQ(list.Numbers(3), 5);
  list.SetStringNumbers(3, {"e", 10});
  EXPECT_EQ(list.StringNumbers(3), (TStringNumber{"e", 10}));
  EXPECT_THROW(list.Numbers(4), EListError);
  EXPECT_THROW(list.InsertNumber(5, "x", 1), EListError);

  list.SortByNumber();
  // The two entries with 10 come out as a before e.
  EXPECT_EQ(list.AsText(), "a\t10\ne\t10\nb\t20\nc\t30\n");

  TStringNumberList copy;
  copy.AddNumber("junk", 0);
  copy.Assign(list);
  EXPECT_TRUE(copy.Compare(&list));
  EXPECT_FALSE(copy.Compare(nullptr));
  copy.SetStrings(0, "A");  // texts compare case-sensitively
  EXPECT_FALSE(copy.Compare(&list));
  copy.SetStrings(0, "a");
  copy.SetNumbers(0, 11);
  EXPECT_FALSE(copy.Compare(&list));
  copy.Delete(0);
  EXPECT_FALSE(copy.Compare(&list));
  EXPECT_FALSE(list.OwnsObjects());
}

TEST(StringNumberList, LoadAndSave) {
  orvtest::TTempDir dir;
  TStringNumberList list;
  EXPECT_FALSE(list.Load(dir.File("missing.txt")));
  // An empty list does not create a file.
  list.SaveAs(dir.File("empty.txt"));  // an empty list writes nothing
  EXPECT_FALSE(std::filesystem::exists(dir.File("empty.txt")));

  // A leading UTF-8 byte order mark and CRLF endings are dropped on load; saving writes LF and no
  // mark.
  orvtest::WriteFileBytes(dir.File("sectors.txt"), "\xEF\xBB\xBFSectors\t-1\r\nEnergy\t3\r\n");
  ASSERT_TRUE(list.Load(dir.File("sectors.txt")));
  EXPECT_EQ(list.AsText(), "Sectors\t-1\nEnergy\t3\n");
  list.SaveAs(dir.File("out.txt"));
  EXPECT_EQ(orvtest::ReadFileBytes(dir.File("out.txt")), "Sectors\t-1\nEnergy\t3\n");

  orvtest::WriteFileBytes(dir.File("none.txt"), "no entries here\n");
  // A file with no well-formed line counts as a failed load and leaves the list empty.
  EXPECT_FALSE(list.Load(dir.File("none.txt")));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.Load(dir.Path().string()));  // a folder
  list.AddNumber("x", 1);
  EXPECT_THROW(list.SaveAs(dir.File("no/such/folder.txt")), std::runtime_error);
}

// Normalize divides by the mean: 1, 2, 3, 2 sum to 8, mean 2, so 1 becomes 0.5; a zero sum gives
// all zeros.
TEST(SingleList, Normalize) {
  struct Case {
    std::vector<float> in, out;
  } cases[] = {
      {{1, 2, 3, 2}, {0.5f, 1, 1.5f, 1}},
      {{1, -1}, {0, 0}},  // sum 0
      {{0, 0, 0}, {0, 0, 0}},
      {{4}, {1}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    TSingleList list;
    for (float v : c.in) list.Add(v);
    list.Normalize();
    ASSERT_EQ(list.Count(), static_cast<int>(c.out.size()));
    for (int i = 0; i < list.Count(); ++i)
      EXPECT_FLOAT_EQ(list[i], c.out[static_cast<std::size_t>(i)]);
  }
}

}  // namespace
}  // namespace orv
