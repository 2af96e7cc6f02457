// How a run ends when it is asked to (signals) or when its plug-in fails:
// the files it leaves, its exit status and its message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "CliFiles.h"
#include "ProgramRunner.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// trivane-sim started in dir, standard output and error into dir/out, dir/err.
pid_t Start(const std::vector<std::string>& args, const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(::open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    ::dup2(::open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(kProgram.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

void WaitFor(const std::string& path) {
  for (int i = 0; i < 500 && !fs::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Waits (up to 30 s) until the file holds at least `bytes`: a run's progress
// seen in what it has written, not guessed from the time.
void WaitForSize(const std::string& path, std::uintmax_t bytes) {
  std::error_code error;
  for (int i = 0; i < 3000 && (fs::file_size(path, error) < bytes || error); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The trace's rows after its header, with a check that it ends with a whole row.
std::size_t TraceTicks(const std::string& path, unsigned long long* lastTick = nullptr) {
  const std::string text = ReadAll(path);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << "the trace ends with a whole row";
  std::size_t rows = 0;
  for (char c : text) rows += c == '\n';
  const std::size_t start = text.rfind('\n', text.size() - 2) + 1;
  const std::string header = text.substr(0, text.find('\n')), last = text.substr(start);
  EXPECT_EQ(std::count(last.begin(), last.end(), ','),
            std::count(header.begin(), header.end(), ','))
      << last;
  if (lastTick) *lastTick = std::stoull(last);
  return rows - 1;
}

TEST(RunEnd, SignalsEndTheRunAfterItsTickWithEveryFileWritten) {
  const struct {
    const char* Name;
    int Signal;
    int Exit;
  } cases[] = {{"Ctrl-C", SIGINT, 130}, {"terminate", SIGTERM, 143}, {"hang up", SIGHUP, 129}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string dir = WorkDir(std::string("run-end-signal-") + std::to_string(c.Signal));
    const pid_t pid = Start({"run", TestPlugin("straight"), "--ticks", "1000000000",
                             "--trace-every", "10", "--quiet", "--out", "o"},
                            dir);
    // 64 KiB of rows of at most 250 bytes, one every 10 ticks: over 2,500 ticks.
    WaitForSize(dir + "/o/trace.csv", 64 << 10);
    ::kill(pid, c.Signal);
    const int status = Wait(pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.Exit);
    const std::string out = ReadAll(dir + "/out");
    unsigned long long ticks = 0;
    const std::size_t at = out.find("ticks:        ");
    ASSERT_NE(at, std::string::npos) << out;
    ticks = std::stoull(out.substr(at + 14));
    EXPECT_NE(out.find(" of 10 ms (interrupted)"), std::string::npos) << out;
    EXPECT_GT(ticks, 1000u);
    unsigned long long last = 0;
    TraceTicks(dir + "/o/trace.csv", &last);
    EXPECT_LE(last, ticks);
    EXPECT_GT(last + 10, ticks) << "the trace goes up to the last tick";
    EXPECT_TRUE(fs::exists(dir + "/o/arena.png"));
    fs::remove_all(dir);
  }
}

TEST(RunEnd, ASecondSignalEndsTheRunAtOnce) {
  const std::string dir = WorkDir("run-end-second-signal");
  // Each Step takes 100 ms: the second signal comes while the first waits for the tick.
  const pid_t pid = Start({"run", TestPlugin("slow"), "--quiet", "--out", "o"}, dir);
  WaitFor(dir + "/o/trace.csv");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into the first Step
  ::kill(pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(pid, SIGTERM);
  const int status = Wait(pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_FALSE(fs::exists(dir + "/o/arena.png"));
}

TEST(RunEnd, APluginThatFailsInStepIsNamedAndTheTraceKeepsEveryTickBefore) {
  const struct {
    const char* Mode;
    std::string Message;
    bool Finished;  // the run's own end: pictures and summary
  } cases[] = {
      {"crash", "crashed with a bad memory access (SIGSEGV) in Step at tick 50", true},
      {"throw", "threw an exception: the test plug-in gives up in Step at tick 50", true},
      {"exit", "ended the process in Step at tick 50; the run did not finish", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    const std::string dir = WorkDir(std::string("run-end-fails-") + c.Mode);
    const int status =
        Wait(Start({"run", TestPlugin(c.Mode), "--ticks", "1000", "--quiet", "--out", "o"}, dir));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = ReadAll(dir + "/err");
    EXPECT_NE(err.find("trivane-sim: robot 0's plug-in " + TestPlugin(c.Mode) + " " + c.Message),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("trivane-sim:"), err.rfind("trivane-sim:")) << "one message: " << err;
    EXPECT_EQ(TraceTicks(dir + "/o/trace.csv"), 49u);
    EXPECT_EQ(fs::exists(dir + "/o/arena.png"), c.Finished);
    const std::string out = ReadAll(dir + "/out");
    if (c.Finished)
      EXPECT_NE(out.find("ticks:        49 of 10 ms (the run did not finish)"), std::string::npos)
          << out;
    else
      EXPECT_EQ(out, "");
  }
}

TEST(RunEnd, ObjectsAreReleasedAfterTheTraceAndThePicturesAreWritten) {
  const std::string dir = WorkDir("run-end-release-last");
  const int status =
      Wait(Start({"run", TestPlugin("telltale"), "--ticks", "3000", "--quiet", "--out", "o"}, dir));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadAll(dir + "/o/telltale"),
            "trace.csv " + std::to_string(fs::file_size(dir + "/o/trace.csv")) + "\narena.png " +
                std::to_string(fs::file_size(dir + "/o/arena.png")) + "\n");
}

TEST(RunFolder, ARunHoldsItsFolderAndAFolderWithARunsFilesNeedsForce) {
  const std::string dir = WorkDir("run-folder");
  // Each Step takes 100 ms: the first run is still going when the second starts.
  const pid_t first = Start({"run", TestPlugin("slow"), "--quiet", "--out", "held"}, dir);
  WaitFor(dir + "/held/trace.csv");
  const std::string second = dir + "/second";
  fs::create_directories(second);
  const int refused = Wait(Start({"run", "--ticks", "5", "--out", "../held"}, second));
  ::kill(first, SIGINT);
  EXPECT_EQ(WEXITSTATUS(Wait(first)), 130);
  ASSERT_TRUE(WIFEXITED(refused));
  EXPECT_EQ(WEXITSTATUS(refused), 1);
  EXPECT_EQ(ReadAll(second + "/err"), "trivane-sim: " + fs::canonical(dir).string() +
                                          "/held: another run (trivane-sim, process " +
                                          std::to_string(first) +
                                          ") is writing into this folder\n");
  // The first run's trace is its own: one row per tick it reports.
  const std::string out = ReadAll(dir + "/out");
  ASSERT_NE(out.find("ticks:        "), std::string::npos) << out;
  EXPECT_EQ(TraceTicks(dir + "/held/trace.csv"),
            std::stoull(out.substr(out.find("ticks:        ") + 14)));
  // Its folder, now free, holds a run's files: refused, then taken with --force.
  const int reused = Wait(Start({"run", "--ticks", "5", "--out", "../held"}, second));
  EXPECT_EQ(WEXITSTATUS(reused), 1);
  EXPECT_EQ(ReadAll(second + "/err"),
            "trivane-sim: " + fs::canonical(dir).string() +
                "/held: holds an earlier run's files (arena.png, run.json, summary.json, "
                "trace.csv); choose another "
                "--out, or give --force to run into it all the same\n");
  const int forced = Wait(Start({"run", "--ticks", "5", "--out", "../held", "--force"}, second));
  EXPECT_EQ(WEXITSTATUS(forced), 0) << ReadAll(second + "/err");
  EXPECT_EQ(TraceTicks(dir + "/held/trace.csv"), 5u);
  // A folder with other files, or none, is fine.
  fs::create_directories(dir + "/mine");
  std::ofstream(dir + "/mine/world.json") << "{}";
  EXPECT_EQ(WEXITSTATUS(Wait(Start({"run", "--ticks", "5", "--out", "mine"}, dir))), 0);
}

// A small file system of its own, mounted for a test and unmounted after.
class CSmallDisk {
 public:
  explicit CSmallDisk(const std::string& dir) : Dir(dir) {
    fs::create_directories(dir);
    Mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=200k") == 0;
  }
  ~CSmallDisk() {
    if (Mounted) ::umount2(Dir.c_str(), MNT_DETACH);
  }
  bool Mounted = false;
  // Fills it up to `free` bytes left.
  void Fill(std::uintmax_t free) {
    const std::uintmax_t room = fs::space(Dir).available;
    std::ofstream(Dir + "/filler", std::ios::binary) << std::string(room - free, 'x');
  }

 private:
  std::string Dir;
};

TEST(RunEnd, AFullDiskEndsTheRunNamingTheFileAndTheReason) {
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    std::uintmax_t Free;  // bytes left when the run starts
    const char* File;     // the file named, inside the run folder
    const char* Message;
  } cases[] = {
      // Far more trace than 200 KB: the first time it goes to the disk.
      {"the trace",
       {"run", TestPlugin("homing"), "--ticks", "1000000", "--quiet", "--out", "disk/run"},
       200 * 1024,
       "trace.csv",
       ": cannot write the trace: No space left on device"},
#ifdef HAVE_DLL_Pelomar_Khepera2
      // Room for run.json and the log's header, none for a row.
      {"the generation log",
       {"run", "genetic", "--generations", "5", "--trace-every", "100000", "--quiet", "--out",
        "disk/run"},
       2 * 4096,
       ".csv",
       ": the plug-in's log cannot grow: No space left on device"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string dir = WorkDir("run-end-full-disk");
    CSmallDisk disk(dir + "/disk");
    if (!disk.Mounted) GTEST_SKIP() << "mounting a tmpfs needs root";
    if (c.Free < 200 * 1024) disk.Fill(c.Free);
    const int status = Wait(Start(c.Args, dir));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = ReadAll(dir + "/err");
    const std::string prefix = "trivane-sim: " + fs::canonical(dir).string() + "/disk/run/";
    const std::size_t at = err.find(prefix);
    ASSERT_NE(at, std::string::npos) << err;
    const std::size_t end = err.find(c.Message, at);
    ASSERT_NE(end, std::string::npos) << err;
    const std::string file = err.substr(at + prefix.size(), end - at - prefix.size());
    EXPECT_EQ(file.substr(file.size() - std::strlen(c.File)), c.File) << file;
    EXPECT_NE(ReadAll(dir + "/out").find("(the run did not finish)"), std::string::npos);
  }
}

// Each robot of a world holds its folder open: the program raises its
// open-file limit to the hard one, and refuses, before it makes anything, a
// world whose robots the hard limit still can't hold.
TEST(RunEnd, AWorldOfMoreRobotsThanFilesCanBeOpenIsRefusedBeforeAnythingIsMade) {
  const std::string dir = WorkDir("run-end-open-files");
  std::string robots;
  for (int i = 0; i < 200; ++i)
    robots += std::string(i ? ", " : "") + "{\"start\": [" + std::to_string(-8.5 + i % 15) + ", " +
              std::to_string(-8.5 + i / 15) + "]}";
  std::ofstream(dir + "/many.json") << "{\"robots\": [" + robots + "]}";
  const struct {
    const char* Name;
    const char* Limit;  // the shell's ulimit before the program starts
    int Exit;
  } cases[] = {{"a low soft limit is raised", "ulimit -Sn 100", 0},
               {"a low hard limit refuses the world", "ulimit -n 100", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string out = dir + "/" + std::to_string(c.Exit);
    const CProgramResult r =
        RunProgram("/bin/sh",
                   {"-c", std::string(c.Limit) + " && exec \"$0\" \"$@\"", kProgram, "run",
                    "--world", "many.json", "--ticks", "2", "--quiet", "--out", out},
                   dir);
    EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
    if (c.Exit == 0) {
      EXPECT_TRUE(fs::is_directory(out + "/robot-199"));
    } else {
      EXPECT_EQ(r.Err.rfind(
                    "trivane-sim: the world's 200 robots each hold their folder open for the run, "
                    "but this process may open only 100 files (its limit, ulimit -n): room for ",
                    0),
                0u)
          << r.Err;
      EXPECT_FALSE(fs::exists(out)) << "nothing made";
    }
  }
}

#ifdef HAVE_DLL_Pelomar_Khepera2
// The plug-in writes its best individual at the end onto a disk with no room:
// the file is made, but empty. That is a failed run, not a finished one.
TEST(RunEnd, ABestIndividualOnAFullDiskFailsTheRunNamingTheFile) {
  const std::string dir = WorkDir("run-end-full-disk-best");
  CSmallDisk disk(dir + "/disk");
  if (!disk.Mounted) GTEST_SKIP() << "mounting a tmpfs needs root";
  disk.Fill(0);
  const int status = Wait(Start({"run", "genetic", "--generations", "1", "--save-best",
                                 "disk/best.csv", "--quiet", "--out", "run"},
                                dir));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(ReadAll(dir + "/err")
                .find("disk/best.csv: robot 0's best individual was not written whole (the file is "
                      "empty)"),
            std::string::npos)
      << ReadAll(dir + "/err");
  const std::string summary = ReadAll(dir + "/run/summary.json");
  EXPECT_NE(summary.find("\"finished\": false"), std::string::npos) << summary;
}
#endif

}  // namespace
