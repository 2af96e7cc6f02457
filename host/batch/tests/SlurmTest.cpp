// The Slurm path against a real Slurm: a one-node cluster of the test's own
// (munged, slurmctld and slurmd with a generated key and configuration, state
// in a temporary folder, ports of its own), the 2 x 2 batch submitted as a job
// array, and its batch.csv compared with a local batch's. The test stops the
// daemons it started, by their process ids.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "BatchTestSupport.h"
#include "RunPool.h"
#include "Slurm.h"

namespace fs = std::filesystem;
using namespace batchtest;

namespace {

// A TCP port that nothing listens on right now.
int FreePort() {
  // Port 0 in the zeroed address lets the kernel pick a free port at bind, and getsockname reads
  // back which one it was. SO_REUSEADDR is not set. The result stays 0 when either call fails, so
  // 0 means that no port was found.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// The host name up to its first dot: "node1.lab" gives "node1", and a name without a dot comes
// back whole, because substr takes npos as "to the end". Start uses the result for SlurmctldHost,
// for NodeName and for slurmd's -N, which have to agree.
std::string HostName() {
  // Zero-filled and passed one byte short, so the name ends in a null byte even if gethostname
  // cuts it off.
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  std::string s = name;
  return s.substr(0, s.find('.'));
}

// Looks in fixed folders rather than in PATH, since an account's PATH often leaves out the sbin
// folders where daemons are installed. A file that is there but not executable does not count.
bool Installed(const char* program) {
  for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"})
    if (::access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
  return false;
}

// Owns the daemons, their folder and the SLURM_CONF variable. Start brings the daemons up in the
// order in which they depend on each other, munged, slurmctld, slurmd, and returns at the first
// failure. Whatever was started by then is left to Stop, which the destructor calls, so a test
// that an ASSERT ends early is cleaned up as well.
class CTestCluster {
 public:
  ~CTestCluster() { Stop(); }

  // Empty when the cluster is up, else why not.
  std::string Start() {
    // A writable array and not a string literal pointer, because mkdtemp puts the final name in
    // place of the six X characters.
    char pattern[] = "/tmp/trivane-slurm-XXXXXX";
    if (!::mkdtemp(pattern)) return "cannot make a temporary folder";
    Dir = pattern;
    fs::create_directories(Dir + "/state");
    fs::create_directories(Dir + "/spool");
    // mkdtemp makes the folder for its owner alone. Group and others get the execute bit only,
    // which lets them reach a path they know inside it, such as the socket, without listing the
    // folder.
    fs::permissions(Dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // A fresh key from the kernel's random source.
    {
      std::ifstream random("/dev/urandom", std::ios::binary);
      std::string key(1024, '\0');
      random.read(key.data(), static_cast<std::streamsize>(key.size()));
      // The unnamed stream is destroyed at the end of this statement, so the key is written out
      // and the file closed before its permissions are narrowed and munged reads it.
      std::ofstream(Dir + "/munge.key", std::ios::binary) << key;
      fs::permissions(Dir + "/munge.key", fs::perms::owner_read | fs::perms::owner_write);
    }
    const std::string socket = Dir + "/munge.socket";
    if (!Daemon({"munged", "--foreground", "--force", "--socket=" + socket,
                 "--key-file=" + Dir + "/munge.key", "--pid-file=" + Dir + "/munged.pid",
                 "--seed-file=" + Dir + "/munged.seed", "--log-file=" + Dir + "/munged.log"},
                "munged"))
      return "munged does not start";
    // Waits up to 100 x 20 ms, about 2 seconds, for the socket through which the Slurm daemons
    // authenticate. When it does not appear Start goes on, and the trouble shows in a later step.
    for (int i = 0; i < 100 && !fs::exists(socket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string host = HostName();
    // hardware_concurrency may return 0 when the count is unknown, and a node needs at least one
    // CPU.
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    Conf = Dir + "/slurm.conf";
    // Both daemons talk over the loopback address on ports found just now. State, spool, process
    // id files and logs all lie below Dir, so removing Dir removes them. select/cons_tres with
    // CR_Core hands out single cores, which lets several array tasks share the only node at once
    // instead of each taking it whole.
    WriteText(Conf,
              "ClusterName=trivanetest\n"
              "SlurmctldHost=" +
                  host +
                  "(127.0.0.1)\n"
                  "SlurmctldPort=" +
                  std::to_string(FreePort()) +
                  "\n"
                  "SlurmdPort=" +
                  std::to_string(FreePort()) +
                  "\n"
                  "SlurmUser=root\nSlurmdUser=root\n"
                  "AuthType=auth/munge\nCredType=cred/munge\n"
                  "AuthInfo=socket=" +
                  socket +
                  "\n"
                  "StateSaveLocation=" +
                  Dir +
                  "/state\n"
                  "SlurmdSpoolDir=" +
                  Dir +
                  "/spool\n"
                  "SlurmctldPidFile=" +
                  Dir +
                  "/slurmctld.pid\n"
                  "SlurmdPidFile=" +
                  Dir +
                  "/slurmd.pid\n"
                  "SlurmctldLogFile=" +
                  Dir +
                  "/slurmctld.log\n"
                  "SlurmdLogFile=" +
                  Dir +
                  "/slurmd.log\n"
                  "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
                  "JobAcctGatherType=jobacct_gather/none\n"
                  "AccountingStorageType=accounting_storage/none\nJobCompType=jobcomp/none\n"
                  "SchedulerType=sched/backfill\nSelectType=select/cons_tres\n"
                  "SelectTypeParameters=CR_Core\nMpiDefault=none\nReturnToService=2\n"
                  "InactiveLimit=0\nKillWait=5\nWaittime=0\nMinJobAge=300\n"
                  "NodeName=" +
                  host + " NodeAddr=127.0.0.1 CPUs=" + std::to_string(cpus) +
                  " State=UNKNOWN\n"
                  "PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP\n");
    ::setenv("SLURM_CONF", Conf.c_str(), 1);
    // -D keeps the daemon in the foreground. Without it the process would fork and exit, and the
    // id that Daemon recorded would no longer be the daemon's. SLURM_CONF is already set here, so
    // the Slurm commands that this process starts later find this cluster and not one configured
    // on the machine.
    if (!Daemon({"slurmctld", "-D", "-i", "-f", Conf}, "slurmctld"))
      return "slurmctld does not start";
    if (!Daemon({"slurmd", "-D", "-f", Conf, "-N", host}, "slurmd")) return "slurmd does not start";
    // Up when the node is idle.
    for (int i = 0; i < 300; ++i) {
      // sinfo also fails while slurmctld is not answering yet, so a failed call only means another
      // try. 300 pauses of 50 ms give the node 15 seconds, plus the time the sinfo calls take,
      // before Start gives up and returns both logs.
      std::string out, err, error;
      CChildEnd end;
      if (RunToEnd({"sinfo", "--noheader", "--format=%T"}, out, err, end, error) &&
          out.find("idle") != std::string::npos)
        return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "the node does not come up:\n" + ReadText(Dir + "/slurmctld.log") +
           ReadText(Dir + "/slurmd.log");
  }

  // Can be called again: Pids and Dir are emptied, so a second call signals nothing and removes
  // nothing.
  void Stop() {
    // Last started, first stopped; each one by its own process id.
    for (auto it = Pids.rbegin(); it != Pids.rend(); ++it) {
      ::kill(*it, SIGTERM);
      CChildEnd end;
      bool ended = false;
      // 200 checks 25 ms apart give a daemon about 5 seconds to end after SIGTERM. After that
      // comes SIGKILL, and the wait for the end has no limit.
      for (int i = 0; i < 200 && !ended; ++i) {
        ended = ChildEnded(*it, end);
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      if (!ended) {
        ::kill(*it, SIGKILL);
        while (!ChildEnded(*it, end)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    Pids.clear();
    ::unsetenv("SLURM_CONF");
    if (!Dir.empty()) {
      // With an error code remove_all reports a failure instead of throwing it. Stop runs in the
      // destructor, where an exception would end the whole test program.
      std::error_code ec;
      fs::remove_all(Dir, ec);
      Dir.clear();
    }
  }

  // Dir is public because the tests read the daemons' logs from it. It is empty before Start and
  // after Stop.
  std::string Dir, Conf;

 private:
  // Starts one daemon with its output in Dir under the given name, and counts it as started if it
  // still runs after 50 ms. This catches a daemon that refuses its options or configuration at
  // once; whether it really serves is found out by the later waits in Start.
  bool Daemon(const std::vector<std::string>& argv, const std::string& name) {
    CChildSpec child;
    child.Argv = argv;
    child.OutPath = Dir + "/" + name + ".out";
    child.ErrPath = Dir + "/" + name + ".err";
    std::string error;
    const pid_t pid = StartChild(child, error);
    if (pid < 0) return false;
    Pids.push_back(pid);
    CChildEnd end;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The comma expression drops the id of a daemon that has already ended and yields false. The
    // id must go, since Stop would otherwise signal a process that is no longer this daemon.
    return !ChildEnded(pid, end) || (Pids.pop_back(), false);
  }

  // In the order of starting, which Stop walks backwards.
  std::vector<pid_t> Pids;
};

// Runs the batch locally first and uses its batch.csv as the expected result for two ways through
// Slurm: one submission that waits for its array, and one that returns at once and is collected by
// a second command.
TEST(Slurm, AJobArrayGivesTheSameResultsAsALocalBatch) {
  if (::geteuid() != 0) GTEST_SKIP() << "starting a Slurm cluster of the test's own needs root";
  for (const char* p : {"munged", "slurmctld", "slurmd", "sbatch", "squeue", "sinfo"})
    if (!Installed(p)) GTEST_SKIP() << p << " is not installed (scripts/deps installs it)";
  const std::string dir = FreshFolder("batch-slurm");
  const std::string experiment = dir + "/two-by-two.json";
  WriteText(experiment, kTwoByTwo);
  const CResult local =
      Sim({"batch", experiment, "--out", dir + "/local", "--jobs", "4", "--quiet"});
  ASSERT_EQ(local.Status, 0) << local.Out << local.Err;

  CTestCluster cluster;
  const std::string why = cluster.Start();
  ASSERT_EQ(why, "");
  const CResult slurm = Sim({"batch", experiment, "--out", dir + "/slurm", "--slurm", "--partition",
                             "test", "--time", "10", "--quiet"});
  ASSERT_EQ(slurm.Status, 0) << slurm.Out << slurm.Err << ReadText(cluster.Dir + "/slurmctld.log");
  EXPECT_NE(slurm.Out.find("submitted:    job "), std::string::npos) << slurm.Out;
  EXPECT_NE(
      ReadText(dir + "/slurm/slurm/task-3.out").find("run 3 (MutationsRate=0.05_seed=2): finished"),
      std::string::npos);
  const auto expected = CsvWithoutTimes(dir + "/local/batch.csv");
  // The header and the 2 x 2 runs. Without this check two empty tables would compare as equal.
  ASSERT_EQ(expected.size(), 5u);
  EXPECT_EQ(CsvWithoutTimes(dir + "/slurm/batch.csv"), expected);
  for (const char* picture : {"fitness-MutationsRate=0.01.png", "final-best.png"})
    EXPECT_TRUE(fs::exists(dir + "/slurm/" + picture)) << picture;

  // Submitted without waiting, then collected once the array is over.
  const CResult submitted =
      Sim({"batch", experiment, "--out", dir + "/later", "--slurm", "--no-wait"});
  ASSERT_EQ(submitted.Status, 0) << submitted.Out << submitted.Err;
  // The 4 skips "job ", and atol stops at the first character that is not a digit, so "job 12,
  // ..." gives "12".
  const std::size_t at = submitted.Out.find("job ");
  ASSERT_NE(at, std::string::npos) << submitted.Out;
  const std::string job = std::to_string(std::atol(submitted.Out.c_str() + at + 4));
  std::string error;
  ASSERT_TRUE(WaitForJob(job, nullptr, nullptr, error)) << error;
  // The same experiment and folder as the submission: --collect has to find there what the tasks
  // wrote.
  const CResult collected = Sim({"batch", experiment, "--out", dir + "/later", "--collect"});
  EXPECT_EQ(collected.Status, 0) << collected.Out << collected.Err;
  EXPECT_EQ(CsvWithoutTimes(dir + "/later/batch.csv"), expected);
}

// The job id in a submission's "submitted:    job N, ..." line; "" when there is none.
std::string SubmittedJob(const std::string& out) {
  const std::size_t at = out.find("submitted:    job ");
  // 18 is the length of the text searched for: 10 for "submitted:", 4 spaces and 4 for "job ".
  return at == std::string::npos ? "" : std::to_string(std::atol(out.c_str() + at + 18));
}

// The command line of a process, its arguments joined by spaces.
std::string CommandOf(const std::string& pid) {
  // The kernel ends each argument with a null byte, so "a", "--task", "0" becomes "a --task 0 "
  // with a space at the end. A process that is gone has no such file.
  std::string command = ReadText("/proc/" + pid + "/cmdline");
  for (char& c : command)
    if (c == '\0') c = ' ';
  return command;
}

// Jobs cancelled and waited for at the end, however the test ends.
struct CCancelJobs {
  std::vector<std::string> Jobs;
  // Cancels every job before waiting for the first, so they wind down at the same time. The checks
  // are EXPECT because a fatal assertion cannot be used in a destructor, and because one failure
  // must not keep the other jobs from being cancelled.
  ~CCancelJobs() {
    for (const std::string& job : Jobs) {
      std::string o, e, error;
      CChildEnd end;
      EXPECT_TRUE(RunToEnd({"scancel", job}, o, e, end, error)) << error;
    }
    for (const std::string& job : Jobs) {
      std::string error;
      EXPECT_TRUE(WaitForJob(job, nullptr, nullptr, error)) << error;
    }
  }
};

// A second submission while the first array's tasks run the runs (what one
// does to redo runs that failed): the runs the tasks hold are neither
// cleared nor submitted again, and the submission names each holder.
TEST(Slurm, AResubmissionLeavesTheRunsTheArrayIsRunningToIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "starting a Slurm cluster of the test's own needs root";
  for (const char* p : {"munged", "slurmctld", "slurmd", "sbatch", "squeue", "sinfo", "scancel"})
    if (!Installed(p)) GTEST_SKIP() << p << " is not installed (scripts/deps installs it)";
  const std::string dir = FreshFolder("batch-slurm-again");
  const std::string experiment = dir + "/long.json", out = dir + "/out";
  // A billion ticks keep both runs going for as long as the test looks at them; they end by
  // scancel. A trace row every million ticks keeps the files small meanwhile.
  WriteText(experiment, R"({ "plugin": "umbra", "ticks": 1000000000, "seeds": [1, 2],
    "trace_every": 1000000 })");
  CTestCluster cluster;
  ASSERT_EQ(cluster.Start(), "");
  // Declared after the cluster and so destroyed before it: scancel and the wait need a slurmctld
  // that still answers.
  CCancelJobs jobs;  // before the cluster stops
  const CResult first = Sim({"batch", experiment, "--out", out, "--slurm", "--no-wait"});
  ASSERT_EQ(first.Status, 0) << first.Out << first.Err;
  jobs.Jobs.push_back(SubmittedJob(first.Out));
  const std::string traces[] = {out + "/runs/seed=1/trace.csv", out + "/runs/seed=2/trace.csv"};
  for (int i = 0; i < 6; ++i) WaitFor({traces[0], traces[1]});  // the tasks start in a few seconds
  // A trace that was removed and written anew would still exist under the same path, but as
  // another file. Comparing inode numbers tells the two cases apart.
  ino_t inodes[2];
  for (int k = 0; k < 2; ++k) {
    struct stat st {};
    ASSERT_EQ(::stat(traces[k].c_str(), &st), 0) << traces[k];
    inodes[k] = st.st_ino;
  }

  const CResult again = Sim({"batch", experiment, "--out", out, "--slurm", "--no-wait"});
  // Nothing should have been submitted. If a job was, it is noted before the checks so that it
  // gets cancelled too.
  if (!SubmittedJob(again.Out).empty()) jobs.Jobs.push_back(SubmittedJob(again.Out));
  EXPECT_EQ(again.Status, 1) << again.Out << again.Err;
  for (int k = 0; k < 2; ++k) {
    struct stat st {};
    EXPECT_EQ(::stat(traces[k].c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inodes[k]) << traces[k] << " was cleared";
    const std::string run = "trivane-sim: run " + std::to_string(k) +
                            " (seed=" + std::to_string(k + 1) +
                            "): another batch (trivane-sim, process ";
    const std::size_t at = again.Err.find(run);
    EXPECT_NE(at, std::string::npos) << again.Err;
    // EXPECT does not leave the loop, and the offsets below mean nothing without a match.
    if (at == std::string::npos) continue;
    // The number is parsed and printed again, so its length tells where the rest of the message
    // starts.
    const std::string pid = std::to_string(std::atol(again.Err.c_str() + at + run.size()));
    const std::string rest = ") is running it; not submitted again\n";
    EXPECT_EQ(again.Err.compare(at + run.size() + pid.size(), rest.size(), rest), 0) << again.Err;
    // The holder is the first array's task for that run.
    EXPECT_NE(CommandOf(pid).find(" --out " + out + " --task " + std::to_string(k)),
              std::string::npos)
        << CommandOf(pid);
  }
  EXPECT_NE(
      again.Err.find("trivane-sim: nothing submitted: every run still to do is running already\n"),
      std::string::npos)
      << again.Err;
}

// Needs neither root nor an installed Slurm: these functions only build and read text.
TEST(Slurm, ArrayListsAndSubmissionLines) {
  EXPECT_EQ(ArraySpec({0, 1, 2, 3}), "0-3");
  EXPECT_EQ(ArraySpec({0, 2, 3, 4, 7, 9, 10}), "0,2-4,7,9-10");
  EXPECT_EQ(ArraySpec({5}), "5");
  EXPECT_EQ(ParseJobId("123\n"), "123");
  EXPECT_EQ(ParseJobId("77;cluster\n"), "77");
  EXPECT_EQ(ParseJobId("sbatch: error\n"), "");
  // A single quote inside a quoted path closes the quotes, adds an escaped quote and opens them
  // again, so the shell reads it's as one piece. The task number stands in double quotes because
  // the shell has to fill it in when the task runs.
  EXPECT_EQ(JobScript("/opt/bin/trivane-sim", "/home/it's/e.json", "/shared/b"),
            "#!/bin/sh\n"
            "# One task of a batch: run number $SLURM_ARRAY_TASK_ID, written by trivane-sim "
            "batch.\n"
            "exec '/opt/bin/trivane-sim' batch '/home/it'\\''s/e.json' --out '/shared/b' --task "
            "\"$SLURM_ARRAY_TASK_ID\"\n");
  CSlurmOptions o;
  o.Partition = "short";
  o.Time = "1:00:00";
  o.JobName = "trivane-e";
  // Compared as a whole, order included. %a in the output path is the array index, which gives
  // every run a file of its own, such as the task-3.out read in the first test.
  const std::vector<std::string> expected = {"sbatch",
                                             "--parsable",
                                             "--array=0-3",
                                             "--job-name=trivane-e",
                                             "--chdir=/b",
                                             "--output=/b/slurm/task-%a.out",
                                             "--ntasks=1",
                                             "--cpus-per-task=1",
                                             "--partition=short",
                                             "--time=1:00:00",
                                             "/b/slurm/batch-task.sh"};
  EXPECT_EQ(SbatchCommand(o, "0-3", "/b", "/b/slurm/batch-task.sh"), expected);
}

}  // namespace
