// Individual files through the panel's buttons, with a scripted file dialog:
// saving the best member, loading one or all, and every kind of short or
// odd file; and the line format on its own.
#include <QApplication>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "IndividualFile.h"
#include "PanelFixture.h"
#include "PanelResources.h"

namespace {

// The MFC filter form: pairs of description and pattern, separated by bars and closed by two bars.
constexpr const char* kFilter = "CSV (*.csv)|*.csv|All Files (*.*)|*.*||";

// Binary mode keeps the "\r\n" of the test texts as given. The temporary stream closes at the end
// of its statement, so the file is complete before its path is returned.
std::string Write(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
  return std::filesystem::absolute(name).string();
}

std::string Repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// A last line without a line end still counts, and a file that cannot be opened gives an empty
// list.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(GeneticGeneLineTest, GeneralNotationWithSixDigitsAndAComma) {
  // These are the rules of printf's %g: an exponent below -4 or of at least 6 switches to
  // scientific form. So 0.0001 stays as it is, 0.00001 becomes 1e-05, and 1234567 is rounded to
  // 1.23457e+06.
  const struct {
    double Gene;
    const char* Line;
  } cases[] = {{1.0, "1,"},
               {-0.5, "-0.5,"},
               {0.0, "0,"},
               {127.0, "127,"},
               {1234567.0, "1.23457e+06,"},
               {0.00001, "1e-05,"},
               {0.0001, "0.0001,"},
               {3.14159265, "3.14159,"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(FormatGeneLine(c.Gene), c.Line);
  }
}

TEST(GeneticGeneLineTest, ReadsTheLongestDecimalBeginning) {
  // White space and a sign may lead, and an exponent without digits is dropped, so "1e," is 1.
  // Text that begins with no decimal number gives 0. Unlike C's atof, hexadecimal, "inf" and "nan"
  // are not numbers here: "0x10" stops at the x and gives 0.
  const struct {
    const char* Text;
    double Value;
  } cases[] = {{"1,", 1.0},
               {"  -0.5 and more", -0.5},
               {"\t+2.5e-1x", 0.25},
               {"1e3,", 1000.0},
               {"1e,", 1.0},
               {"1e+", 1.0},
               {".5", 0.5},
               {"5.", 5.0},
               {".", 0.0},
               {"-", 0.0},
               {"", 0.0},
               {"abc", 0.0},
               {"0x10", 0.0},
               {"inf", 0.0},
               {"nan,", 0.0},
               {"-infinity", -0.0},
               {"1.23457e+06,", 1234570.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // -0.0 and 0.0 compare equal, so the "-infinity" row does not check the sign of the zero.
    EXPECT_EQ(DecimalAtof(c.Text), c.Value);
  }
}

TEST(GeneticGeneLineTest, LinesEndWithLineFeedOrCarriageReturnAndLineFeed) {
  const std::string longLine(300, '7');
  // Covers both line ends, an empty line, a line of 300 characters, of which 255 are kept and 45
  // dropped, and a last line without a line end.
  const std::string text = "1,\r\n2,\n\n" + longLine + "\n-3.5 trailing\n4";
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fputs(text.c_str(), file);
  std::rewind(file);
  std::vector<std::string> lines;
  for (std::string line; ReadIndividualLine(file, line);) lines.push_back(line);
  std::fclose(file);
  const std::vector<std::string> expected = {"1,", "2,", "", std::string(255, '7'), "-3.5 trailing",
                                             "4"};
  EXPECT_EQ(lines, expected) << "the rest of a long line is no line of its own";
}

using GeneticIndividualFileTest = PanelFixture;

TEST_F(GeneticIndividualFileTest, SaveBestWritesFortyOneLines) {
  const std::string path = std::filesystem::absolute("best").string();
  // The file exists beforehand to show that it is replaced, not appended to; its name has no
  // extension, so an added ".csv" would leave the old contents in place.
  Write("best", "old contents that must go\n");
  Prompts.AnswerNextFile(path);
  Click(IDC_SAVE_BEST);
  ASSERT_EQ(Prompts.Shown.size(), 1u);
  const CFileRequest& request = Prompts.Shown[0].File;
  EXPECT_FALSE(request.Open);
  EXPECT_EQ(request.Filter, kFilter);
  EXPECT_EQ(request.DefaultExt, "") << "a name is used as typed";
  EXPECT_EQ(request.FileName, "");
  EXPECT_NE(request.Flags & OFN_OVERWRITEPROMPT, 0u) << "replacing a file asks first";
  EXPECT_NE(request.Flags & OFN_HIDEREADONLY, 0u);
  EXPECT_EQ(Prompts.Shown[0].Owner, nullptr) << "no parent window of its own";

  const std::vector<std::string> lines = Lines(path);
  // One line for each gene: the 164 bytes of Data hold 41 genes of 4 bytes.
  ASSERT_EQ(lines.size(), 41u);
  for (int i = 0; i < 41; ++i) {
    SCOPED_TRACE(i);
    // The best member is expected at index 0 of the population.
    EXPECT_EQ(lines[i], FormatGeneLine(GenomeOf(0).GetGene(i)));
    EXPECT_EQ(lines[i].back(), ',');
  }
  EXPECT_TRUE(Prompts.Messages().empty());
}

TEST_F(GeneticIndividualFileTest, SaveCancelledOrUnwritableWritesNothing) {
  // Counts the entries of the working directory, so a file created under some unexpected name is
  // noticed too.
  auto count = [this] {
    return std::distance(std::filesystem::directory_iterator(Dir.Path()),
                         std::filesystem::directory_iterator());
  };
  const auto before = count();
  Prompts.CancelNextFile();
  Click(IDC_SAVE_BEST);
  // A missing folder makes the open fail even for root, whom file permissions would not stop.
  Prompts.AnswerNextFile(Dir.Path() + "/no-such-dir/best.csv");
  Click(IDC_SAVE_BEST);
  EXPECT_EQ(count(), before);
  EXPECT_TRUE(Prompts.Messages().empty()) << "saving reports nothing";
}

TEST_F(GeneticIndividualFileTest, SavedGenesLoadBackRoundedToSixDigits) {
  const std::string path = std::filesystem::absolute("round.csv").string();
  // 0.1 fits into six digits and passes through the text unchanged; 1.23456789 is written as
  // 1.23457.
  GenomeOf(0).SetGene(0, 0.1);
  GenomeOf(0).SetGene(1, 1.23456789);
  Prompts.AnswerNextFile(path);
  Click(IDC_SAVE_BEST);
  Prompts.AnswerNextFile(path);
  Click(IDC_LOAD_ONE);
  // The file was saved from member 0 but is loaded into the last member.
  CWeightGenome& last = GenomeOf(Population().Count - 1);
  EXPECT_EQ(Lines(path)[0], "0.1,");
  // A gene keeps 24 binary places and is cut, not rounded: 0.1 * 16777216 is 1677721.6, which is
  // stored as 1677721.
  EXPECT_EQ(last.GetGene(0), std::trunc(0.1 * 16777216.0) / 16777216.0);
  EXPECT_EQ(last.GetGene(1), std::trunc(1.23457 * 16777216.0) / 16777216.0);
}

struct CLoadCase {
  const char* Name;
  std::string Text;  // file contents; null path below means missing file
  bool Missing;
  int GenesLoaded;  // genes of the last member that take the file's values
  bool Message;
  double Value;  // value of the loaded genes
};

TEST_F(GeneticIndividualFileTest, LoadOneReadsUntilTheGenesOrTheFileEnd) {
  // Running out of lines before gene 41 is what brings the message; the genes read until then
  // stay. With 40 lines, genes 0 to 39 become 1 and gene 40 keeps 0.25. A line without a number
  // counts as 0, and a 42nd line is ignored without a message.
  const CLoadCase cases[] = {
      {"41 lines", Repeat("1,\n", 41), false, 41, false, 1.0},
      {"41 lines with carriage returns", Repeat("1,\r\n", 41), false, 41, false, 1.0},
      {"no final line end", Repeat("1,\n", 40) + "1,", false, 41, false, 1.0},
      {"42 lines", Repeat("1,\n", 41) + "5,\n", false, 41, false, 1.0},
      {"40 lines", Repeat("1,\n", 40), false, 40, true, 1.0},
      {"empty", "", false, 0, true, 1.0},
      {"missing", "", true, 0, true, 1.0},
      {"abc", Repeat("abc\n", 41), false, 41, false, 0.0},
      {"hexadecimal is no decimal number", Repeat("0x10,\n", 41), false, 41, false, 0.0},
      {"numbers without comma", Repeat("  -0.5 and more\n", 41), false, 41, false, -0.5},
  };
  for (const CLoadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int lastIndex = Population().Count - 1;
    CWeightGenome& last = GenomeOf(lastIndex);
    // 0.25 differs from every value in the table, so a gene that was not loaded can be told apart.
    // Like 1 and -0.5 it is stored exactly, which allows comparison with EXPECT_EQ.
    for (int i = 0; i < 41; ++i) last.SetGene(i, 0.25);
    const std::vector<unsigned char> first(GenomeOf(0).Data, GenomeOf(0).Data + 164);
    Population().Member(lastIndex)->RunsDone = 1;
    const std::string path = c.Missing ? Dir.Path() + "/missing.csv" : Write("genes.csv", c.Text);
    // The rows share one list of prompts; without this, Shown[0] would be the first row's file
    // dialog.
    Prompts.Shown.clear();
    Prompts.AnswerNextFile(path);
    Click(IDC_LOAD_ONE);

    ASSERT_FALSE(Prompts.Shown.empty());
    EXPECT_TRUE(Prompts.Shown[0].File.Open);
    EXPECT_EQ(Prompts.Shown[0].File.Filter, kFilter);
    EXPECT_EQ(Prompts.Shown[0].File.Flags & (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY), 0u);
    const std::vector<std::string> expected =
        c.Message ? std::vector<std::string>{"Error while reading file " + path + " !"}
                  : std::vector<std::string>{};
    EXPECT_EQ(Prompts.Messages(), expected);
    if (c.Message) {
      // A message comes after the file dialog, so it is the last prompt, and it belongs to the
      // panel.
      EXPECT_EQ(Prompts.Shown.back().Owner, Panel);
    }
    for (int i = 0; i < 41; ++i) {
      EXPECT_EQ(last.GetGene(i), i < c.GenesLoaded ? c.Value : 0.25) << "gene " << i;
    }
    EXPECT_EQ(Population().Member(lastIndex)->RunsDone, 1) << "statistics untouched";
    EXPECT_TRUE(std::equal(first.begin(), first.end(), GenomeOf(0).Data))
        << "other members untouched";
  }
}

TEST_F(GeneticIndividualFileTest, LoadOneCancelledChangesNothing) {
  // Member 19 is the last of the 20, the one that takes the loaded genes.
  const std::vector<unsigned char> before(GenomeOf(19).Data, GenomeOf(19).Data + 164);
  Prompts.CancelNextFile();
  Click(IDC_LOAD_ONE);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), GenomeOf(19).Data));
  EXPECT_TRUE(Prompts.Messages().empty());
}

TEST_F(GeneticIndividualFileTest, LoadAllGivesEveryMemberTheGenes) {
  // A mark that must survive: the genes are copied, the member's other data is not.
  Population().Member(3)->Age = 2;
  Prompts.AnswerNextFile(Write("ones.csv", Repeat("1,\n", 41)));
  Click(IDC_LOAD_ALL);
  for (int m = 0; m < Population().Count; ++m) {
    // ASSERT ends the test at the first wrong gene instead of reporting up to 20 * 41 = 820 of
    // them.
    for (int i = 0; i < 41; ++i) ASSERT_EQ(GenomeOf(m).GetGene(i), 1.0) << m << " " << i;
  }
  EXPECT_EQ(Population().Member(3)->Age, 2);
  EXPECT_TRUE(Prompts.Messages().empty());
}

TEST_F(GeneticIndividualFileTest, LoadAllCopiesOnlyACompleteLoad) {
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "short file");
    const std::vector<unsigned char> before(GenomeOf(0).Data, GenomeOf(0).Data + 164);
    if (cancel) {
      Prompts.CancelNextFile();
    } else {
      // 10 of 41 genes is a failed load, so member 0 has to keep its own.
      Prompts.AnswerNextFile(Write("short.csv", Repeat("1,\n", 10)));
    }
    Click(IDC_LOAD_ALL);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), GenomeOf(0).Data));
  }
  // The list is not cleared between the rounds: the short file reports once and the cancelled
  // dialog not at all.
  EXPECT_EQ(Prompts.Messages().size(), 1u);
}

}  // namespace
