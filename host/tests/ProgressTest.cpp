/*
 * Compares progress lines, durations and a delayed note with the exact text expected. The progress
 * runs write to a memory stream and read a clock that the test sets by hand, so their output
 * doesn't depend on the machine's speed. The note is tested in real time, with a temporary file
 * that is read back at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Progress.h"
#include "SlowNote.h"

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

// Time left is the elapsed time scaled by the work to do: 250 of 1000 after 1 s leaves 1 * 750 /
// 250 = 3 s. The bar has 30 cells and rounds down, so 25% fills 7. With nothing done there is no
// such estimate, and the line leaves it out.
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

namespace {

TEST(Progress, DurationsReadAsSecondsMinutesOrHours) {
  // Seconds are rounded before they are split into units: 59.6 becomes 60 and reads as a full
  // minute, not as 60 s. Negative times count as 0.
  const struct {
    double Seconds;
    const char* Text;
  } cases[] = {{0.4, "0 s"},          {42.0, "42 s"},         {59.6, "1 min 00 s"},
               {185.0, "3 min 05 s"}, {7620.0, "2 h 07 min"}, {-3.0, "0 s"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Seconds);
    EXPECT_EQ(CProgress::Duration(c.Seconds), c.Text);
  }
  EXPECT_EQ(CProgress::Line(1, 4, "ticks", 100, 600.0, false),
            " 25% 1/4 ticks, 0 ticks/s, 30 min 00 s left");
}

// What a run shows on standard error over simulated wall-clock time.
struct CShown {
  std::string Text;
  std::string Run(bool quiet, bool terminal, const std::vector<double>& updateTimes) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    // The clock starts at 100, not 0, so times must be taken relative to the start.
    double now = 100.0;
    {
      CProgress p(out, quiet, terminal, 1000, "ticks", [&now] { return now; });
      double done = 0;
      for (double t : updateTimes) {
        now = 100.0 + t;
        done += 100;
        p.Update(done, static_cast<std::uint64_t>(done));
      }
      p.Finish(done, static_cast<std::uint64_t>(done));
    }
    // The buffer and size of open_memstream are settled only by a flush or close, so this comes
    // before the read. The inner block has already destroyed the reporter that writes to the
    // stream.
    std::fclose(out);
    Text.assign(buffer, size);
    std::free(buffer);
    return Text;
  }
};

TEST(Progress, ALogGetsALineEveryFewSecondsATerminalARedrawnBar) {
  // The first line comes from 300 ticks in 5 s: 60 ticks/s, and 5 * 700 / 300 = 11.7, shown as 12
  // s left.
  CShown shown;
  // Not a terminal: nothing before 5 s, then one line per 5 s, none at the end.
  EXPECT_EQ(shown.Run(false, false, {1.0, 4.9, 5.0, 6.0, 9.0, 10.5}),
            "progress:  30% 300/1000 ticks, 60 ticks/s, 12 s left\n"
            "progress:  60% 600/1000 ticks, 57 ticks/s, 7 s left\n");
  // A terminal: the bar is redrawn in place, and the last draw ends the line.
  EXPECT_EQ(
      shown.Run(false, true, {0.1, 0.2, 0.25}),
      "\r[######........................]  20% 200/1000 ticks, 1000 ticks/s, 1 s left\033[K"
      "\r[#########.....................]  30% 300/1000 ticks, 1.2k ticks/s, 1 s left\033[K\n");
  EXPECT_EQ(shown.Run(true, true, {1, 6, 11}), "");
  EXPECT_EQ(shown.Run(true, false, {1, 6, 11}), "");
}

TEST(SlowNote, SaysSoOnlyWhenTheWorkLastsLongerThanItsTime) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    // Work that ends well before its time says nothing.
    CSlowNote quick(stream, "drawing ...", 60.0);
    EXPECT_FALSE(quick.Printed());
  }
  {
    CSlowNote slow(stream, "drawing ...", 0.01);
    // The work goes on until the note is out (at most a minute on any machine).
    for (int k = 0; k < 6000 && !slow.Printed(); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(slow.Printed());
  }
  CSlowNote silent(nullptr, "drawing ...", 0.0);
  // Both notes shared this file, so the single line found shows that the quick one wrote nothing,
  // even when it was destroyed.
  std::rewind(stream);
  char text[64] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, stream);
  EXPECT_EQ(std::string(text, n), "drawing ...\n");
  std::fclose(stream);
}

}  // namespace
