// The run layer with the real test plug-ins: the order in which observers
// are called, and the one fault policy (a crash, an exception, exit() in a
// plug-in, an observer that cannot go on, an end signal) with its status
// and exit code.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "ExitCode.h"
#include "Run.h"
#include "RunSignals.h"
#include "TestPaths.h"
#include "WorkingDirectory.h"

namespace {

// Notes each call it gets in a shared log; ends the run after StopAt ticks
// when that is not 0.
class CRecordingObserver : public CRunObserver {
 public:
  CRecordingObserver(std::string name, std::vector<std::string>& log) : Name(name), Log(log) {}
  bool WantsBeforeTick() const override { return Before; }
  void BeforeTick(const CSimulation& sim) override {
    Log.push_back(Name + " before " + std::to_string(sim.Ticks()));
  }
  bool AfterTick(const CSimulation& sim, CRunStatus& status) override {
    Log.push_back(Name + " after " + std::to_string(sim.Ticks()));
    if (StopAt == 0 || sim.Ticks() < StopAt) return true;
    status = CRunStatus::Failure(ERunEnd::NoRoom, "no room");
    return false;
  }
  void RunEnded(const CSimulation& sim, const CRunStatus& status) override {
    Log.push_back(Name + " end " + std::to_string(sim.Ticks()) + " " + status.Message);
  }

  std::string Name;
  std::vector<std::string>& Log;
  bool Before = true;
  std::uint64_t StopAt = 0;
};

// A run of the built-in world's robot with the test plug-in `mode`, in a
// scratch folder.
class RunTest : public ::testing::Test {
 protected:
  void Load(const std::string& mode) {
    ASSERT_TRUE(Folder.EnterScratch("trivane-run-test"));
    std::string error;
    ASSERT_TRUE(Run.Prepare("", TestPlugin(mode), error)) << error;
    ASSERT_TRUE(Run.CreateRobots(10, nullptr, nullptr, "", error)) << error;
  }

  CWorkingDirectory Folder;
  CRun Run;
  std::vector<std::string> Log;
};

TEST_F(RunTest, ObserversAreCalledInOrderAroundEachTickAndOnceAtTheEnd) {
  Load("straight");
  CRecordingObserver a("a", Log), b("b", Log);
  b.Before = false;  // asked once: it gets no BeforeTick
  Run.Observe(a);
  Run.Observe(b);
  EXPECT_TRUE(Run.Tick(2));
  EXPECT_TRUE(Run.Tick(0));
  Run.End();
  Run.End();  // once only
  EXPECT_EQ(Log, (std::vector<std::string>{"a before 0", "a after 1", "b after 1", "a before 1",
                                           "a after 2", "b after 2", "a end 2 ", "b end 2 "}));
  EXPECT_TRUE(Run.Status().Ok());
}

TEST_F(RunTest, AnObserverThatCannotGoOnEndsTheRunAfterItsTick) {
  Load("straight");
  CRecordingObserver a("a", Log), b("b", Log);
  a.Before = b.Before = false;
  a.StopAt = 3;
  Run.Observe(a);
  Run.Observe(b);
  EXPECT_FALSE(Run.Tick(10));
  EXPECT_EQ(Run.Simulation().Ticks(), 3u);
  // The observers after it do not see that tick; the run ticks no more.
  EXPECT_EQ(Log.back(), "a after 3");
  EXPECT_FALSE(Run.Tick(10));
  EXPECT_EQ(Run.Simulation().Ticks(), 3u);
  EXPECT_EQ(Run.Status().End, ERunEnd::NoRoom);
  EXPECT_EQ(Run.Status().Message, "no room");
  Run.Forget(b);
  Run.End();
  EXPECT_EQ(Log.back(), "a end 3 no room");
}

TEST_F(RunTest, APluginThatFailsInStepEndsTheRunWithOneStatus) {
  const struct {
    const char* Mode;
    std::string What;
  } cases[] = {
      {"crash", "crashed with a bad memory access (SIGSEGV)"},
      {"throw", "threw an exception: the test plug-in gives up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    CRun run;
    std::string error;
    ASSERT_TRUE(run.Prepare("", TestPlugin(c.Mode), error)) << error;
    ASSERT_TRUE(run.CreateRobots(10, nullptr, nullptr, "", error)) << error;
    Log.clear();
    CRecordingObserver a("a", Log);
    a.Before = false;
    run.Observe(a);
    EXPECT_FALSE(run.Tick(1000));
    EXPECT_EQ(run.Simulation().Ticks(), 49u);
    EXPECT_EQ(run.Status().End, ERunEnd::PluginFailed);
    EXPECT_EQ(run.Status().Message,
              "robot 0's plug-in " + TestPlugin(c.Mode) + " " + c.What + " in Step at tick 50");
    EXPECT_EQ(ExitCode(run.Status()), 1);
    EXPECT_FALSE(run.Tick(1)) << "the robot has no plug-in now";
    run.End();
    EXPECT_EQ(Log.size(), 50u);
    EXPECT_EQ(Log.back(), "a end 49 " + run.Status().Message);
  }
}

// Says it in the order the policy calls it: the observers first, then the report.
class CStderrReport : public CExitReport {
 public:
  void Exited(const CRunStatus& status) override {
    std::fprintf(stderr, "report: %s\n", status.Message.c_str());
  }
};

class CStderrObserver : public CRunObserver {
 public:
  void RunEnded(const CSimulation& sim, const CRunStatus& status) override {
    std::fprintf(stderr, "observer: %llu ticks, %d\n", static_cast<unsigned long long>(sim.Ticks()),
                 static_cast<int>(status.End));
  }
};

TEST_F(RunTest, APluginThatEndsTheProcessIsReportedAndTheExitStatusIsOne) {
  Load("exit");
  CStderrObserver observer;
  CStderrReport report;
  Run.Observe(observer);
  Run.SetExitReport(&report);
  const std::string expected = "observer: 49 ticks, " +
                               std::to_string(static_cast<int>(ERunEnd::PluginExited)) +
                               "\nreport: robot 0's plug-in .*HostTest_exit.so ended the "
                               "process in Step at tick 50\n";
  EXPECT_EXIT(Run.Tick(1000), ::testing::ExitedWithCode(1), expected);
}

TEST_F(RunTest, AnEndSignalEndsTheRunAfterItsTick) {
  Load("straight");
  // Raises SIGTERM in its third tick.
  struct CSignaller : CRunObserver {
    bool AfterTick(const CSimulation& sim, CRunStatus&) override {
      if (sim.Ticks() == 3) std::raise(SIGTERM);
      return true;
    }
  } signaller;
  Run.Observe(signaller);
  {
    const CRunSignals signals;
    EXPECT_FALSE(Run.Tick(100));
    EXPECT_EQ(CRunSignals::Pending(), SIGTERM);
  }
  EXPECT_EQ(CRunSignals::Pending(), 0) << "the next run starts afresh";
  EXPECT_EQ(Run.Simulation().Ticks(), 3u);
  EXPECT_EQ(Run.Status().End, ERunEnd::Signalled);
  EXPECT_EQ(ExitCode(Run.Status()), 143);
}

TEST(RunStatus, ExitCodesAndWhichEndOutweighs) {
  const struct {
    CRunStatus Status;
    int Code;
  } codes[] = {
      {CRunStatus(), 0},
      {CRunStatus::Failure(ERunEnd::Usage, "u"), 2},
      {CRunStatus::Failure(ERunEnd::Refused, "r"), 1},
      {CRunStatus::Failure(ERunEnd::PluginFailed, "p"), 1},
      {CRunStatus::Failure(ERunEnd::PluginExited, "e"), 1},
      {CRunStatus::Failure(ERunEnd::NoRoom, "n"), 1},
      {CRunStatus::Failure(ERunEnd::WriteFailed, "w"), 1},
      {CRunStatus::EndSignal(SIGINT), 130},
      {CRunStatus::EndSignal(SIGTERM), 143},
      {CRunStatus::EndSignal(SIGHUP), 129},
  };
  for (const auto& c : codes) EXPECT_EQ(ExitCode(c.Status), c.Code) << c.Status.Message;
  CRunStatus s;
  s.Add(CRunStatus::Failure(ERunEnd::PluginFailed, "first"));
  s.Add(CRunStatus::Failure(ERunEnd::WriteFailed, "second"));
  EXPECT_EQ(s.Message, "first");
  s.Add(CRunStatus::EndSignal(SIGINT));
  s.Add(CRunStatus::Failure(ERunEnd::WriteFailed, "third"));
  EXPECT_EQ(ExitCode(s), 130);
  EXPECT_EQ(PluginFaultText(-1, "", "ended the process", 7), "a plug-in ended the process");
}

}  // namespace

// A step source in place of the simulation's tick (a robot on a serial
// line): the observers and the fault policy stay around it, and a fault's
// message counts its steps.
class CCountingSource : public CStepSource {
 public:
  bool Step(CSimulation& sim, CRunStatus& status) override {
    if (Done == EndAt) {
      status = CRunStatus::Failure(ERunEnd::LineFailed, "the line went quiet");
      return false;
    }
    if (Done == FailAt) throw CRobotFault(0, "gave up", 0);
    ++Done;
    sim.Robot(0).Body.x = static_cast<double>(Done);
    return true;
  }
  std::uint64_t Steps() const override { return Done; }

  std::uint64_t Done = 0;
  std::uint64_t EndAt = 1000;
  std::uint64_t FailAt = 1000;
};

TEST_F(RunTest, AStepSourceTicksInPlaceOfTheSimulation) {
  Load("straight");
  CCountingSource source;
  source.EndAt = 4;
  Run.SetStepSource(&source);
  CRecordingObserver a("a", Log);
  a.Before = false;
  Run.Observe(a);
  EXPECT_FALSE(Run.Tick(10));
  Run.End();
  // The simulation's own tick never ran: its robot is where the source put it.
  EXPECT_EQ(Run.Simulation().Ticks(), 0u);
  EXPECT_EQ(Run.Simulation().Robot(0).Body.x, 4.0);
  EXPECT_EQ(Run.TickCount(), 4u);
  EXPECT_EQ(Log.size(), 5u) << "four steps and the end";
  EXPECT_EQ(Run.Status().End, ERunEnd::LineFailed);
  EXPECT_EQ(Run.Status().Message, "the line went quiet");
  EXPECT_EQ(ExitCode(Run.Status()), 1);

  CRun failing;
  std::string error;
  ASSERT_TRUE(failing.Prepare("", TestPlugin("straight"), error)) << error;
  ASSERT_TRUE(failing.CreateRobots(10, nullptr, nullptr, "", error)) << error;
  CCountingSource thrower;
  thrower.FailAt = 2;
  failing.SetStepSource(&thrower);
  EXPECT_FALSE(failing.Tick(10));
  EXPECT_EQ(failing.Status().End, ERunEnd::PluginFailed);
  EXPECT_NE(failing.Status().Message.find("gave up in Step at tick 3"), std::string::npos)
      << failing.Status().Message;
}
