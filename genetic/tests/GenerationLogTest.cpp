/*
 * Checks the text of the generation log and how it reaches the disk. The first tests compare
 * formatted strings alone; the later ones append to files in a temporary working directory and
 * read them back, or block the file names to see that writing is skipped.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "GenerationLog.h"
#include "TempDir.h"

namespace {

// Numbers take six decimals, so 1e-7 prints as 0.000000 and 3.1415926 rounds up to 3.141593. The
// space after the seconds is part of the row.
TEST(GeneticLog, RowText) {
  struct {
    int Generation;
    double Average, SDev, Max;
    int Seconds;
    const char* Text;
  } const cases[] = {
      {1, 0.5, 0.25, 1.0, 42, "1, 0.500000, 0.250000, 1.000000, 42 "},
      {12, -1e10, 0.0, 3.1415926, 0, "12, -10000000000.000000, 0.000000, 3.141593, 0 "},
      {3, 2.125, 1e-7, 123456.5, -1, "3, 2.125000, 0.000000, 123456.500000, -1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FormatCsvRow(c.Generation, c.Average, c.SDev, c.Max, c.Seconds), c.Text);
  }
}

TEST(GeneticLog, NamesAndFitnessText) {
  EXPECT_EQ(FormatLogName(1766190000), "1766190000");
  EXPECT_EQ(FormatLogName(7), "7");
  EXPECT_EQ(CsvLogFileName("1766190000"), "1766190000.csv");
  EXPECT_EQ(FormatFitness(-1e10), "-10000000000.000000");
  EXPECT_EQ(FormatFitness(0.0), "0.000000");
  // 301 digits before the point, then the point and six decimals.
  EXPECT_EQ(FormatFitness(1e300).size(), 301u + 7u);  // no truncation of long numbers
}

TEST(GeneticLog, FilesAreAppendedLineByLine) {
  // The log functions take bare file names, so they write to the current directory, which this
  // object redirects for the test.
  CTempWorkingDir dir;
  ASSERT_FALSE(dir.Path().empty());
  AppendCsvHeader("100");
  AppendCsvRow("100", 1, 0.5, 0.25, 1.0, 42);
  AppendCsvHeader("100");  // a second object in the same second shares the file
  EXPECT_EQ(ReadFile("100.csv"),
            "\"Generation\",\"Average\",\"SDev\",\"Max\",\"sec\"\n"
            "1, 0.500000, 0.250000, 1.000000, 42 \n"
            "\"Generation\",\"Average\",\"SDev\",\"Max\",\"sec\"\n");
  AppendFitnessLine(2.5);
  AppendFitnessLine(-1e10);
  AppendFitnessSeparator();
  EXPECT_EQ(ReadFile("log"), "2.500000\n-10000000000.000000\n-----------------\n");
}

TEST(GeneticLog, AFileThatCannotBeOpenedIsSkipped) {
  CTempWorkingDir dir;
  ASSERT_FALSE(dir.Path().empty());
  ASSERT_EQ(mkdir("log", 0755), 0);  // a directory in the file's place
  ASSERT_EQ(mkdir("5.csv", 0755), 0);
  // Only AppendLine reports the failure; the calls after it must simply return.
  EXPECT_FALSE(AppendLine("log", "x"));
  AppendFitnessLine(1.0);
  AppendCsvRow("5", 1, 0, 0, 0, 0);
  EXPECT_TRUE(dir.Files().empty());
}

}  // namespace
