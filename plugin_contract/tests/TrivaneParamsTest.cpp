// The installed parameter helper against the environment a host sets: what
// it reads, and what it leaves in TRIVANE_ACCEPTED and TRIVANE_REFUSED.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TrivaneParams.h"

namespace {

std::string Variable(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "(unset)";
}

struct CParamsCase {
  const char* Name;
  const char* Params;  // null: TRIVANE_PARAMS unset
  double Gain;         // what the object reads
  const char* Accepted;
  const char* Refused;
};

const CParamsCase kCases[] = {
    {"none given", nullptr, 1.0, "(unset)", "(unset)"},
    {"in range", "Gain=2.5", 2.5, "TRIVANE_SEED,TRIVANE_PARAMS", "(unset)"},
    {"the bounds", "Gain=0.1", 0.1, "TRIVANE_SEED,TRIVANE_PARAMS", "(unset)"},
    {"out of range", "Gain=20", 1.0, "TRIVANE_SEED,TRIVANE_PARAMS",
     "Gain: \"20\" is not a number from 0.1 to 10\n"},
    {"not a number", "Gain=2x", 1.0, "TRIVANE_SEED,TRIVANE_PARAMS",
     "Gain: \"2x\" is not a number from 0.1 to 10\n"},
    {"empty", "Gain=", 1.0, "TRIVANE_SEED,TRIVANE_PARAMS",
     "Gain: \"\" is not a number from 0.1 to 10\n"},
    {"unknown beside a known one", "Speed=1;Gain=3", 3.0, "TRIVANE_SEED,TRIVANE_PARAMS",
     "Speed: unknown parameter; the known ones are Gain\n"},
};

TEST(TrivaneParams, ReadsChecksAndReportsToTheHost) {
  for (const CParamsCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    ::unsetenv("TRIVANE_REFUSED");
    // The object took up the seed already; the helper adds to the list.
    ::setenv("TRIVANE_ACCEPTED", "TRIVANE_SEED", 1);
    if (c.Params != nullptr)
      ::setenv("TRIVANE_PARAMS", c.Params, 1);
    else
      ::unsetenv("TRIVANE_PARAMS"), ::unsetenv("TRIVANE_ACCEPTED");
    double gain = 1.0;
    CTrivaneParams params;
    EXPECT_EQ(params.Any(), c.Params != nullptr);
    params.Number("Gain", 0.1, 10.0, gain);
    params.Report();
    EXPECT_EQ(gain, c.Gain);
    EXPECT_EQ(Variable("TRIVANE_ACCEPTED"), c.Accepted);
    EXPECT_EQ(Variable("TRIVANE_REFUSED"), c.Refused);
  }
  ::unsetenv("TRIVANE_PARAMS");
  ::unsetenv("TRIVANE_ACCEPTED");
  ::unsetenv("TRIVANE_REFUSED");
}

}  // namespace
