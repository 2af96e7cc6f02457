#include <gtest/gtest.h>

#include "Progress.h"

namespace {

struct CLineCase {
  const char* Name;
  double Done, Total;
  const char* Unit;
  std::uint64_t Ticks;
  double Seconds;
  bool Bar;
  const char* Expected;
};

TEST(Progress, ReportsCountRateAndTimeLeft) {
  const CLineCase cases[] = {
      {"a quarter on a terminal", 250, 1000, "ticks", 250, 1.0, true,
       "[#######.......................]  25% 250/1000 ticks, 250 ticks/s, 3 s left"},
      {"a line without a bar", 1, 3, "generations", 1500000, 2.0, false,
       " 33% 1/3 generations, 750.0k ticks/s, 4 s left"},
      {"done: no time left", 3, 3, "generations", 4000000, 1.0, false,
       "100% 3/3 generations, 4.00M ticks/s"},
      {"nothing yet", 0, 10, "ticks", 0, 0.0, false, "  0% 0/10 ticks, 0 ticks/s"},
  };
  for (const CLineCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CProgress::Line(c.Done, c.Total, c.Unit, c.Ticks, c.Seconds, c.Bar), c.Expected);
  }
}

}  // namespace
