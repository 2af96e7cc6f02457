// The check of a saved individual file: whole gene lines, or the reason.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "IndividualFileCheck.h"

namespace {

TEST(IndividualFileCheck, WholeGeneLinesPassAndACutOrEmptyFileIsNamed) {
  std::string genes;
  // The lines run from -20.125 to 20.125. The first three take 9 characters each, line end
  // included, so the 30 kept for the cut case end in "-17", with no comma or line end.
  for (int i = 0; i < 41; ++i) genes += std::to_string(i - 20) + ".125,\n";
  const struct {
    const char* Name;
    std::string Text;
    const char* Reason;  // nullptr: whole
  } cases[] = {
      {"41 genes", genes, nullptr},
      {"one gene in exponent form", "-1.5e-07,\r\n", nullptr},
      {"empty", "", "the file is empty"},
      {"cut in a line", genes.substr(0, 30), "its last line is cut short"},
      {"cut before a comma", "1.5,\n2.5\n", "line 2 is not a gene"},
      {"a blank line", "1.5,\n\n2.5,\n", "line 2 is not a gene"},
      {"zeros from a hole", std::string("1.5,\n") + std::string(4, '\0') + "\n",
       "line 2 is not a gene"},
      {"not finite", "inf,\n", "line 1 is not a gene"},
  };
  const std::string path = std::string(TRIVANE_BUILD_DIR) + "/host_individual_check.csv";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The unnamed stream is closed at the end of this statement, so the text is on file before the
    // check reads it. Truncating matters because all cases share one path.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.Text;
    std::string reason;
    EXPECT_EQ(CheckIndividualFile(path, reason), c.Reason == nullptr);
    EXPECT_EQ(reason, c.Reason ? c.Reason : "");
  }
}

}  // namespace
