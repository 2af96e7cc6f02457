/*
 * Runs all the runs of an experiment file, on this machine or as a Slurm job array, and gathers
 * what they leave in the batch folder. BatchCommand parses the options, expands the experiment
 * into a CBatch, prepares the folder and hands over to LocalBatch, SlurmBatch, TaskRun or
 * CollectResults. Processes learn of each other's work through the run folders: a run's slot is
 * taken, the run is cleared and started, and its attempt is recorded before its outcome is read. A
 * signal reaches the pool or the wait for the job through the file-wide Stop.
 */
#include "BatchCommand.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "BatchProgress.h"
#include "BatchResults.h"
#include "EndSignals.h"
#include "ExperimentFile.h"
#include "HostModule.h"
#include "OptionTable.h"
#include "ParameterRules.h"
#include "PictureModule.h"
#include "PluginCheck.h"
#include "RunPool.h"
#include "RunSettings.h"
#include "RunSlot.h"
#include "RunWorlds.h"
#include "Slurm.h"

namespace fs = std::filesystem;

namespace {

// Written by OnStop and handed to RunPool and WaitForJob. It is file-wide because a plain signal
// handler gets no argument through which to reach a local one.
CStopRequest Stop;
// Stands at the front of the resume and collect commands shown to the user. OpenBatch copies it
// into them, so SetBatchProgram has to be called earlier to have an effect.
std::string Program = "trivane-sim";

// A word as a POSIX shell reads it back: as it is when it holds nothing the
// shell treats specially, else in single quotes.
std::string ShellWord(const std::string& word) {
  // An empty word fails this test and comes out as '', since without quotes it would vanish from
  // the command line.
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789_-+=/.,:@%") == std::string::npos)
    return word;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs in signal context, so it only stores into Stop: the latest signal, from which the exit code
// is made, and how many have arrived.
void OnStop(int signal) {
  Stop.Signal = signal;
  Stop.Count = Stop.Count + 1;
}

// The batch's own handling of SIGINT, SIGTERM and SIGHUP while it runs, from
// a cleared stop request (the base clears it before the handler goes in); the
// previous handling comes back after.
struct CClearedStop {
  CClearedStop() {
    Stop.Signal = 0;
    Stop.Count = 0;
  }
};
struct CStopSignals : CClearedStop {
  CEndSignals Signals{OnStop};
};

// The defaults stand for "not given": Jobs 0 means one run per usable core, Task -1 means no
// --task. PartitionGiven and TimeGiven note that the option was there at all, so that it can be
// refused without --slurm even when its value is empty.
struct CBatchOptions {
  std::string Experiment, OutDir;
  int Jobs = 0;
  bool Quiet = false, Slurm = false, NoWait = false, Collect = false, Help = false;
  bool Force = false, RedoChanged = false;
  bool PartitionGiven = false, TimeGiven = false;
  long long Task = -1;
  CSlurmOptions SlurmOptions;
};

// The table writes straight into o while it parses, so o must outlive it. The parser, the help
// text and the list of option names are all made from this one table.
COptionTable BatchTable(CBatchOptions& o) {
  COptionTable t(
      "Usage: trivane-sim batch EXPERIMENT.json [--out DIR] [--jobs N] [--quiet]\n"
      "       trivane-sim batch EXPERIMENT.json --slurm [--partition P] [--time T] [--no-wait]\n"
      "       trivane-sim batch EXPERIMENT.json --collect | --task K\n"
      "\n"
      "Runs every combination of the experiment's worlds, parameter values and seeds,\n"
      "each run a process of its own in DIR/runs/<parameters>_seed=<seed>/, and\n"
      "collects the results in DIR: batch.csv, a fitness plot per parameter set\n"
      "(fitness-<parameters>.png), final-best.png and, with several sets, compare.png.\n"
      "\n",
      "\n"
      "The same command again skips the runs whose summary.json says they finished and\n"
      "redoes the others. Ctrl-C stops the running runs (their files complete).\n"
      "A finished run whose settings the experiment has changed is refused, named with\n"
      "what changed, unless --redo-changed; a run another process holds is left to it.\n"
      "Experiment file: {\"plugin\": \"genetic\", \"world\": \"default\", \"generations\": 2,\n"
      "  \"seeds\": [1, 2], \"params\": {\"MutationsRate\": [0.01, 0.05]}}; also \"replicates\": "
      "N,\n"
      "  \"ticks\" or \"seconds\", a list of worlds, \"name\", \"trace_every\", \"tick_ms\", "
      "\"clock\".\n"
      "Exit codes: 0 every run finished, 1 a run failed or a bad file, 2 a usage error,\n"
      "130 (143, 129) stopped by SIGINT (SIGTERM, SIGHUP).\n");
  // Makes a taker that accepts any text and notes that it was given. The lambda's references lead
  // to the fields of o, not to anything local to slurmValue, so it stays valid after this call
  // returns.
  auto slurmValue = [](std::string& into, bool& given) -> COptionTable::Taker {
    return [&into, &given](const std::string& v) { return into = v, given = true, std::string(); };
  };
  t.Positional(OneArgument(o.Experiment, "experiment file"))
      .Value("--out", o.OutDir, "  --out DIR        the batch folder (default batches/<name>)\n")
      .Value("--jobs",
             WholeNumberInto(o.Jobs, 1, 4096, "--jobs needs a whole number from 1 to 4096"),
             "  --jobs N         runs at a time (default: every core)\n")
      .Flag("--quiet", o.Quiet, "  --quiet          no progress on standard error\n")
      .Flag(
          "--redo-changed", o.RedoChanged,
          "  --redo-changed   run again the finished runs whose settings the experiment changed\n")
      .Flag("--force", o.Force,
            "  --force          use an --out folder that holds files other than a batch's\n")
      .Flag("--slurm", o.Slurm,
            "  --slurm          submit the runs as one Slurm job array, wait for it and collect\n")
      .Value("--partition", slurmValue(o.SlurmOptions.Partition, o.PartitionGiven),
             "  --partition P    the Slurm partition\n")
      .Value("--time", slurmValue(o.SlurmOptions.Time, o.TimeGiven),
             "  --time T         each task's time limit, in a form sbatch takes (e.g. 2:00:00)\n")
      .Flag("--no-wait", o.NoWait, "  --no-wait        submit only; collect later with --collect\n")
      .Flag("--collect", o.Collect,
            "  --collect        build batch.csv and the plots from the run folders now\n")
      .Value("--task", WholeNumberInto(o.Task, 0, 1000000, "--task needs a run number"),
             "  --task K         run run K of the batch (what each task of the job array does)\n")
      .Help("  --help           this text\n");
  return t;
}

// A request for help returns true before the checks below, so --help works without an experiment
// file; the caller has to look at o.Help before it uses the rest. False comes with a message in
// error.
bool ParseBatchOptions(const std::vector<std::string>& args, CBatchOptions& o, std::string& error) {
  const EOptionsParsed parsed = BatchTable(o).Parse(args, error);
  o.Help = parsed == EOptionsParsed::Help;
  if (parsed != EOptionsParsed::Taken) return o.Help;
  if (o.Experiment.empty()) {
    error = "which experiment file?";
    return false;
  }
  // Each condition counts as 0 or 1, so --slurm with --task 3 adds up to 2 and is refused. A sum
  // of 0 is a local batch. Run 0 is a valid task, hence the test for >= 0.
  if (int(o.Slurm) + int(o.Collect) + int(o.Task >= 0) > 1) {
    error = "give only one of --slurm, --collect and --task";
    return false;
  }
  if (!o.Slurm && (o.PartitionGiven || o.TimeGiven || o.NoWait)) {
    error = "--partition, --time and --no-wait go with --slurm";
    return false;
  }
  if (o.RedoChanged && o.Collect) {
    error = "--redo-changed goes with a batch that runs, not with --collect";
    return false;
  }
  // A --jobs that was given is at least 1, so 0 here can only mean that it was left out.
  if (o.Jobs > 0 && (o.Slurm || o.Collect || o.Task >= 0)) {
    error = "--jobs is for a batch on this machine";
    return false;
  }
  return true;
}

// Returns the exit code for a usage error, so that the caller can report and leave in one
// statement; Fail does the same with 1.
int Usage(std::FILE* err, const std::string& problem) {
  std::fprintf(err, "trivane-sim batch: %s\nTry 'trivane-sim batch --help'.\n", problem.c_str());
  return 2;
}

int Fail(std::FILE* err, const std::string& message) {
  std::fprintf(err, "trivane-sim: %s\n", message.c_str());
  return 1;
}

// Counts the processors this process is allowed to use, not those the machine has: confined to 4
// of 64, a batch starts 4 runs at a time. If the mask can't be read, the processors online count
// instead, and the -1 of a failed sysconf is raised to 1.
int Cores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
}

// The link names the executable that is running, so the runs use this same program however it was
// invoked. If the link can't be read, the bare name is left to be found.
std::string SelfProgram() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("trivane-sim") : self.string();
}

// Everything a batch command needs: the experiment, its runs and its folder.
struct CBatch {
  CBatchExperiment Experiment;
  std::string ExperimentPath;  // absolute
  // The position in this list is the run's number: pool tasks carry run.Index as their id and the
  // hooks look up b.Runs[id]. A job array's task expands the experiment again and picks its run by
  // that number, so the expansion must come out in the same order.
  std::vector<CBatchRun> Runs;
  CBatchLayout Layout;
  std::string Resume;   // the command that resumes it
  std::string Collect;  // the command that collects it
};

// Derives the whole CBatch from the options and the experiment file; the folder is only named here
// and is prepared later by BatchCommand.
bool OpenBatch(const CBatchOptions& o, const std::vector<std::string>& args, CBatch& b,
               std::string& error) {
  if (!LoadExperimentFile(o.Experiment, b.Experiment, error)) return false;
  std::error_code ec;
  b.ExperimentPath = fs::absolute(o.Experiment, ec).lexically_normal().string();
  b.Runs = ExpandRuns(b.Experiment);
  const std::string out = o.OutDir.empty() ? "batches/" + b.Experiment.Name : o.OutDir;
  // An experiment named sweep goes to batches/sweep under the working directory unless --out is
  // given. Normalising keeps the last slash of "out/", so the loop below takes it off; its size
  // test leaves "/" itself alone.
  b.Layout.Root = fs::absolute(out, ec).lexically_normal().string();
  while (b.Layout.Root.size() > 1 && b.Layout.Root.back() == '/') b.Layout.Root.pop_back();
  // The command as it was typed resumes a local batch; a job array's is
  // collected without its submission's options.
  b.Resume = ShellWord(Program) + " batch";
  for (const std::string& a : args) b.Resume += " " + ShellWord(a);
  // Names the folder even when it is the default one, so the command does not depend on how the
  // name was derived.
  b.Collect = ShellWord(Program) + " batch " + ShellWord(o.Experiment) + " --out " +
              ShellWord(out) + " --collect";
  return true;
}

// Each condition of the experiment (a world and its parameters) checked as
// its runs would check it, before any run starts or folder is made: bad
// values, and options the plug-in would ignore, refused with the file named.
// Each parameter value the genetic plug-in's panel refuses, at its place in the file.
bool CheckPanelValues(const CBatchExperiment& e, std::string& error) {
  for (const auto& [name, values] : e.Params)
    for (std::size_t k = 0; k < values.size(); ++k) {
      // The value is checked in the NAME=VALUE form. The place in the message counts from 0: a
      // refused second value of MutationsRate is reported at /params/MutationsRate/1.
      CParameterSetting setting;
      if (!CheckParameterAssignment(name + "=" + values[k], setting, error))
        return error = "at /params/" + name + "/" + std::to_string(k) + ": " + error, false;
    }
  return true;
}

// Runs with the same SetName are checked once, so a condition with ten seeds costs one check. The
// first problem ends the check, with the experiment file's name in front of the message.
bool CheckConditions(const CBatchOptions& o, const CBatch& b, std::string& error) {
  // Passed to the checker so that its messages use the words of the experiment file for these
  // settings.
  COptionNames names;
  names.Param = "params: ";
  names.LoadOne = "load_one";
  names.LoadAll = "load_all";
  names.SaveBest = "save_best";
  std::set<std::string> checked;
  // Prepared sessions by world number. A session depends on the world and the plug-in only, so the
  // parameter sets of one world share it.
  std::map<std::size_t, CSession> sessions;
  for (const CBatchRun& run : b.Runs) {
    if (!checked.insert(run.SetName).second) continue;
    const std::string& world = b.Experiment.Worlds[run.World];
    auto found = sessions.find(run.World);
    if (found == sessions.end()) {
      // CheckPanelValues goes through all the experiment's values at once, which is why it runs
      // when a world's session is first prepared and not again for each condition.
      CSession session;
      if (!PrepareSession(world == "default" ? "" : world, b.Experiment.Plugin, session, error) ||
          (HostChecksParameters(session) && !CheckPanelValues(b.Experiment, error)))
        return error = o.Experiment + ": " + error, false;
      found = sessions.emplace(run.World, std::move(session)).first;
    }
    CExperimentOptions options;
    // The set's parameters are put in the same NAME=VALUE form that CheckPanelValues uses, then
    // checked together with the load settings against the session of the run's world.
    for (const auto& [name, value] : run.Params) options.Params.push_back(name + "=" + value);
    options.LoadAll = b.Experiment.LoadAll;
    options.LoadOne = b.Experiment.LoadOne;
    CExperiment experiment;
    if (!CheckSessionExperiment(options, found->second, experiment, error, names))
      return error = o.Experiment + ": " + error, false;
  }
  return true;
}

// One batch at a time in a folder: a second one would redo the first one's runs.
struct CFolderLock {
  int Fd = -1;
  // Closing the descriptor gives up the lock, and so does the end of the process. A batch that was
  // killed therefore leaves the file batch.lock behind but not a locked folder.
  ~CFolderLock() {
    if (Fd >= 0) ::close(Fd);
  }
  bool Take(const std::string& root, std::string& error) {
    const std::string path = root + "/batch.lock";
    // The lock belongs to the open file description, which child processes inherit. O_CLOEXEC
    // keeps a run's program from holding on to it and blocking the folder after the batch has
    // ended.
    Fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // LOCK_NB makes a lock that is held elsewhere fail at once instead of waiting for the other
    // batch to end.
    if (Fd >= 0 && ::flock(Fd, LOCK_EX | LOCK_NB) == 0) return true;
    error = root + ": another batch is working in this folder";
    return false;
  }
};

// The id is the run's index, which the pool hands back to the hooks. The program's own path goes
// in front of the run's arguments, so that each run is a new process of this program.
CPoolTask TaskFor(const CBatch& b, const CBatchRun& run) {
  CPoolTask t;
  t.Id = run.Index;
  t.Spec.Argv = RunArguments(b.Experiment, run, b.Layout.RunDir(run));
  t.Spec.Argv.insert(t.Spec.Argv.begin(), SelfProgram());
  t.Spec.OutPath = b.Layout.OutPath(run);
  t.Spec.ErrPath = b.Layout.ErrPath(run);
  return t;
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", s);
  return text;
}

// Each line of text indented, to set a run's messages off under its name.
std::string Indented(const std::string& text) {
  // A missing last newline is added and a final one makes no extra line: "a\nb" and "a\nb\n" both
  // give two indented lines. Empty text gives nothing.
  std::string out;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t nl = text.find('\n', from);
    const std::size_t to = nl == std::string::npos ? text.size() : nl;
    out += "    " + text.substr(from, to - from) + "\n";
    from = to + 1;
  }
  return out;
}

// batch.csv, the plots and failures.txt from the folders; prints what was
// written and every run that did not finish. Returns how many did not.
// attempts: the runs this process ran, for those whose record could not be written.
std::size_t CollectResults(const CBatch& b, std::FILE* out, std::FILE* err, bool& written,
                           const std::map<std::size_t, CAttempt>* attempts = nullptr) {
  // Kept in the order of b.Runs, because the loop over the failures reads both by the same index.
  std::vector<CRunOutcome> outcomes;
  for (const CBatchRun& r : b.Runs) {
    // With no attempts given, the iterator is only a placeholder; the test of attempts comes first
    // in the next expression, so it is never compared or followed.
    const auto a = attempts ? attempts->find(r.Index) : std::map<std::size_t, CAttempt>::iterator();
    outcomes.push_back(
        CollectedOutcome(b.Layout, r, attempts && a != attempts->end() ? &a->second : nullptr));
  }
  std::string error;
  // Starts as the result of batch.csv and turns false when a picture or failures.txt can't be
  // written. The rest is still produced, and the callers turn false into exit code 1.
  written = WriteBatchCsv(b.Layout, b.Experiment, b.Runs, outcomes, error);
  if (!written) std::fprintf(err, "trivane-sim: %s\n", error.c_str());
  std::vector<std::string> pictures;
  const std::vector<CParameterSet> sets = GroupParameterSets(b.Layout, b.Runs, outcomes);
  // A build without pictures collects the results without their plots.
  const bool plots = HostModulesBuilt();
  bool finalBest = false;
  for (const CParameterSet& s : sets) {
    // Noted before the skip below, so a set that has final values but no generations to plot still
    // brings about final-best.png.
    finalBest = finalBest || (plots && !s.FinalBest.empty());
    if (!plots || s.Generations.empty()) continue;
    const std::string name = s.Name.empty() ? "fitness.png" : "fitness-" + s.Name + ".png";
    std::string title = b.Experiment.Name + (s.Name.empty() ? "" : ": " + s.Name);
    if (s.Interrupted == 0)
      title += ", mean over " + std::to_string(s.FinalBest.size()) + " replicates per generation";
    else
      title += ", mean over " + std::to_string(s.Logged) + " replicates per generation, " +
               std::to_string(s.Interrupted) + " of them interrupted (drawn as far as they got)";
    if (DrawSetFitnessPlot(s, title, b.Layout.Root + "/" + name, error))
      pictures.push_back(name);
    else
      std::fprintf(err, "trivane-sim: %s\n", error.c_str()), written = false;
  }
  // This picture groups the runs by condition in its own way, so it gets the conditions from
  // GroupConditions and not the parameter sets used by the other plots.
  if (plots && IsRobustnessBatch(b.Experiment)) {
    const std::vector<CRobustnessCondition> conditions =
        GroupConditions(b.Layout, b.Experiment, b.Runs, outcomes);
    if (DrawRobustnessPlot(conditions,
                           b.Experiment.Name + ": robustness per condition, trials of " +
                               std::to_string(SurvivalTicks(b.Experiment)) + " ticks",
                           b.Layout.Root + "/robustness.png", error))
      pictures.push_back("robustness.png");
    else
      std::fprintf(err, "trivane-sim: %s\n", error.c_str()), written = false;
  }
  if (finalBest) {
    if (DrawFinalBestBoxPlot(sets, b.Experiment.Name + ": final best fitness per parameter set",
                             b.Layout.Root + "/final-best.png", error))
      pictures.push_back("final-best.png");
    else
      std::fprintf(err, "trivane-sim: %s\n", error.c_str()), written = false;
  }
  // The conditions side by side, when there are several that drew curves.
  const std::size_t drawn = static_cast<std::size_t>(std::count_if(
      sets.begin(), sets.end(), [](const CParameterSet& s) { return !s.Generations.empty(); }));
  // Takes at least two sets, of which one with curves is enough: with four conditions and
  // generations from only one of them, the picture is drawn.
  if (plots && sets.size() > 1 && drawn > 0) {
    if (DrawComparePlot(sets, b.Experiment.Name + ": the conditions compared",
                        b.Layout.Root + "/compare.png", error))
      pictures.push_back("compare.png");
    else
      std::fprintf(err, "trivane-sim: %s\n", error.c_str()), written = false;
  }

  std::size_t finished = 0;
  std::string failures;
  for (std::size_t i = 0; i < b.Runs.size(); ++i) {
    const CRunOutcome& o = outcomes[i];
    if (o.Status == "finished") {
      ++finished;
      continue;
    }
    failures += "run " + std::to_string(i) + " " + b.Runs[i].Folder + ": " + o.Status;
    if (o.ExitStatus) failures += " (exit status " + std::to_string(*o.ExitStatus) + ")";
    failures += "\n";
    // Only runs that failed or were interrupted have the end of their standard error added; a run
    // with another status, such as "not run", gets just its line.
    if (o.Status == "failed" || o.Status == "interrupted") failures += Indented(o.StderrTail);
  }
  std::error_code ec;
  if (failures.empty()) {
    // Once all runs have finished, the list from an earlier attempt must not stay behind. The
    // error code overload keeps remove from throwing, and a file that isn't there is no problem.
    fs::remove(b.Layout.Failures(), ec);
  } else {
    // A full disk says so here: failures.txt is not left empty without a word.
    std::FILE* f = std::fopen(b.Layout.Failures().c_str(), "w");
    // Holds the first error met, 0 for none. A write may fail only when fclose flushes the buffer,
    // so the close is checked too, but its error does not replace an earlier one from fputs.
    int why = f != nullptr ? 0 : errno;
    if (f != nullptr && std::fputs(failures.c_str(), f) < 0) why = errno;
    if (f != nullptr && std::fclose(f) != 0 && why == 0) why = errno;
    if (why != 0) {
      std::fprintf(err, "trivane-sim: %s: cannot write: %s\n", b.Layout.Failures().c_str(),
                   std::strerror(why));
      written = false;
    }
  }
  std::fprintf(out, "batch:        %s, %zu runs, %zu finished\n", b.Experiment.Name.c_str(),
               b.Runs.size(), finished);
  std::fprintf(out, "folder:       %s\n", b.Layout.Root.c_str());
  // Left out when any of the result files could not be written, not only batch.csv.
  if (written) std::fprintf(out, "results:      %s\n", b.Layout.Csv().c_str());
  std::string list;
  for (const std::string& p : pictures) list += (list.empty() ? "" : ", ") + p;
  const char* none =
      plots ? "none (no run wrote a generation log)" : "none (this build has no pictures)";
  std::fprintf(out, "pictures:     %s\n", list.empty() ? none : list.c_str());
  if (!failures.empty())
    std::fprintf(out, "not finished: %zu (also in %s)\n%s", b.Runs.size() - finished,
                 b.Layout.Failures().c_str(), failures.c_str());
  std::fflush(out);
  // The number of runs not finished; 0 together with written is what the callers take as success.
  return b.Runs.size() - finished;
}

// How the progress counts a run that ended: an interrupted run has not failed.
EBatchRunEnd EndOf(const CRunOutcome& o) {
  // A status other than these two, "not run" included, counts as failed.
  return o.Status == "finished"      ? EBatchRunEnd::Finished
         : o.Status == "interrupted" ? EBatchRunEnd::Interrupted
                                     : EBatchRunEnd::Failed;
}

std::uint64_t TicksOf(const CRunOutcome& o) {
  // Converting a double that the integer type can't hold is undefined, so the range is checked
  // first; 2^64 is about 1.845e19, just above the limit used. A missing, negative or NaN value
  // gives 0.
  const bool whole = o.Ticks && *o.Ticks >= 0.0 && *o.Ticks < 1.8e19;  // a uint64 holds it
  return whole ? static_cast<std::uint64_t>(*o.Ticks) : 0;
}

// The running runs' rates together, from the progress lines in their standard error.
template <class Indices>
double RunningRate(const CBatch& b, const Indices& running) {
  // Adds up what the runs last reported: two runs at 500 and 700 give 1200. LocalBatch passes a
  // set of run numbers and SlurmBatch a vector, hence the template.
  double rate = 0.0;
  for (std::size_t i : running) rate += LastReportedRate(FileTail(b.Layout.ErrPath(b.Runs[i]), 3));
  return rate;
}

// The runs to start: those that have not finished, and with --redo-changed
// the finished ones whose settings changed. False with the message when a
// finished run's settings changed and the command does not redo them.
bool RunsToDo(const CBatchOptions& o, const CBatch& b, std::vector<std::size_t>& todo,
              std::string& error) {
  // An unfinished run is taken without a look at its settings. A finished one is skipped if
  // nothing changed, taken again with --redo-changed, and otherwise put on the list of changed
  // runs. The loop goes on to the end so that one message can name them all.
  CRunSettingsCheck check(b.Layout, b.Experiment);
  std::vector<CChangedRun> changed;
  for (const CBatchRun& r : b.Runs) {
    if (RunFinished(b.Layout, r)) {
      std::string changes = check.Changes(r);
      if (changes.empty()) continue;
      if (!o.RedoChanged) {
        changed.push_back({r.Index, r.Folder, std::move(changes)});
        continue;
      }
    }
    todo.push_back(r.Index);
  }
  if (changed.empty()) return true;
  error = ChangedRunsMessage(o.Experiment, changed);
  return false;
}

int LocalBatch(const CBatchOptions& o, CBatch& b, std::FILE* out, std::FILE* err) {
  CFolderLock lock;
  std::string error;
  // The folder is locked before the finished runs are looked up, or two batches could pick the
  // same runs. The lock lasts until this function returns and so covers the writing of the results
  // too.
  if (!lock.Take(b.Layout.Root, error)) return Fail(err, error);
  std::vector<std::size_t> todo;
  if (!RunsToDo(o, b, todo, error)) return Fail(err, error);
  std::vector<CPoolTask> tasks;
  for (std::size_t i : todo) tasks.push_back(TaskFor(b, b.Runs[i]));
  const int jobs = o.Jobs > 0 ? o.Jobs : Cores();
  if (!o.Quiet)
    std::fprintf(err, "batch %s: %zu runs, %zu already finished, %zu to run, %d at a time\n",
                 b.Experiment.Name.c_str(), b.Runs.size(), b.Runs.size() - tasks.size(),
                 tasks.size(), jobs);
  CBatchProgress progress(err, o.Quiet, ::isatty(::fileno(err)) != 0, tasks.size());
  CPoolHooks hooks;
  std::set<std::size_t> running;
  // Each run is held from its clearing to its end; one that another batch
  // process or run holds is left to it.
  std::map<std::size_t, CRunSlot> slots;
  // Kept until the end for CollectResults, which can then report a run even if its attempt could
  // not be written to its folder.
  std::map<std::size_t, CAttempt> attempts;
  CRunSettingsCheck check(b.Layout, b.Experiment);
  // Decides just before a run starts whether it still should. When it says no, it reports a start
  // and an end to the progress itself, so that the total set at the beginning still adds up.
  hooks.Starting = [&](std::size_t id) {
    const CBatchRun& run = b.Runs[id];
    std::string why;
    // The slot is made inside the map, so it stays held after this hook returns, until erase lets
    // it go here or in Ended.
    const bool held = slots[id].Take(b.Layout, run, why);
    // A task may have finished the run since the batch looked.
    if (held && RunFinished(b.Layout, run) && check.Changes(run).empty()) {
      slots.erase(id);
      progress.Started();
      progress.Ended(TicksOf(ReadOutcome(b.Layout, run)), EBatchRunEnd::Finished,
                     "finished meanwhile by another process: " + run.Folder);
      return false;
    }
    // ClearRun is tried only with the slot held, so the files of a run that another process is
    // working on are not touched. Whichever step fails leaves its reason in why.
    if (!held || !ClearRun(b.Layout, run, why)) {
      slots.erase(id);
      progress.Started();
      progress.Ended(0, EBatchRunEnd::Failed, "not started: " + why);
      return false;
    }
    return true;
  };
  hooks.Started = [&](std::size_t id) {
    running.insert(id);
    progress.Started();
  };
  hooks.Ended = [&](const CPoolEnd& end) {
    const CBatchRun& run = b.Runs[end.Id];
    running.erase(end.Id);
    const CAttempt& attempt = attempts[end.Id] =
        CAttempt{end.Started, end.Error, end.End, end.WallSeconds};
    std::string recordError;
    // A failed write is only reported, since the attempt is also passed directly to ReadOutcome
    // below and to CollectResults at the end.
    if (!WriteAttempt(b.Layout, run, attempt, recordError))
      std::fprintf(err, "trivane-sim: %s\n", recordError.c_str());
    // Let go only after the attempt has been written, so that the next process to take this run
    // can find how it ended.
    slots.erase(end.Id);
    const CRunOutcome outcome = ReadOutcome(b.Layout, run, &attempt);
    // Builds a line such as "failed: FOLDER (12.3 s, exit status 1): reason". The exit status is
    // left out for a finished run, and the reason is given only for a failed one.
    std::string note = outcome.Status + ": " + run.Folder + " (" + Seconds(end.WallSeconds);
    if (outcome.Status != "finished" && outcome.ExitStatus)
      note += ", exit status " + std::to_string(*outcome.ExitStatus);
    note += ")";
    const std::string tail = FailureReason(outcome.StderrTail);
    if (outcome.Status == "failed" && !tail.empty()) note += ": " + tail;
    progress.Ended(TicksOf(outcome), EndOf(outcome), note);
  };
  auto lastLook = std::chrono::steady_clock::now();
  // The rates are read from the running runs' error files, so they are refreshed at most once a
  // second, while the display is updated on each call.
  hooks.Idle = [&] {
    if (std::chrono::steady_clock::now() - lastLook >= std::chrono::seconds(1)) {
      lastLook = std::chrono::steady_clock::now();
      progress.SetRunningRate(RunningRate(b, running));
    }
    progress.Update();
  };
  std::size_t notStarted = 0;
  int signal = 0;
  {
    // The batch's signal handling lasts only for this block. Afterwards Ctrl-C has its earlier
    // effect again, so it can end the process while the plots are drawn.
    CStopSignals signals;
    notStarted = RunPool(tasks, jobs, hooks, &Stop);
    signal = Stop.Signal;
  }
  progress.Finish();
  bool written = false;
  // Also done after a stop, so that the runs completed so far are in batch.csv and the plots.
  const std::size_t open = CollectResults(b, out, err, written, &attempts);
  if (signal) {
    std::fprintf(err,
                 "trivane-sim batch: stopped (%zu runs not started); the same command resumes "
                 "it:\n  %s\n",
                 notStarted, b.Resume.c_str());
    // The signal decides the exit code even if runs failed as well: SIGINT is 2, which gives 130.
    return 128 + signal;
  }
  return open == 0 && written ? 0 : 1;
}

// What one task of a job array does: run K, unless it has finished already.
int TaskRun(const CBatchOptions& o, CBatch& b, std::FILE* out, std::FILE* err) {
  // BatchCommand has already refused a number outside the list, so the index is valid here.
  const CBatchRun& run = b.Runs[static_cast<std::size_t>(o.Task)];
  std::string error;
  CRunSlot slot;
  // Only the run's own slot is taken, not the folder's lock: the tasks of one array work in the
  // same folder side by side, and the command that submitted them may hold that lock while it
  // waits.
  if (!slot.Take(b.Layout, run, error)) return Fail(err, error);
  if (RunFinished(b.Layout, run)) {
    CRunSettingsCheck check(b.Layout, b.Experiment);
    std::string changes = check.Changes(run);
    if (changes.empty()) {
      std::fprintf(out, "run %lld (%s) has finished already\n", o.Task, run.Folder.c_str());
      // Counts as success, so a task that is started a second time does not show up as failed.
      return 0;
    }
    if (!o.RedoChanged)
      return Fail(err, ChangedRunsMessage(o.Experiment, {{run.Index, run.Folder, changes}}));
  }
  if (!ClearRun(b.Layout, run, error)) return Fail(err, error);
  CStopSignals signals;
  CPoolEnd result;
  CPoolHooks hooks;
  // The pool reports an end only through its hooks. With a single task, the one result kept here
  // is that run's.
  hooks.Ended = [&](const CPoolEnd& e) { result = e; };
  RunPool({TaskFor(b, run)}, 1, hooks, &Stop);
  CAttempt attempt{result.Started, result.Error, result.End, result.WallSeconds};
  // Stricter than LocalBatch, which can fall back on its memory: whoever collects this run later
  // is another process and has only the folder to go by.
  if (!WriteAttempt(b.Layout, run, attempt, error)) return Fail(err, error);
  const CRunOutcome outcome = ReadOutcome(b.Layout, run);
  std::fprintf(out, "run %lld (%s): %s\n", o.Task, run.Folder.c_str(), outcome.Status.c_str());
  if (!result.Started) return Fail(err, result.Error);
  if (outcome.Status != "finished" && !outcome.StderrTail.empty())
    std::fprintf(err, "%s\n", outcome.StderrTail.c_str());
  const int status = result.End.Status();
  // Passes the run's own exit status on to Slurm. A process that ended with 0 but whose outcome is
  // not "finished" becomes 1, so that the task is not counted as a success.
  return status == 0 && outcome.Status != "finished" ? 1 : status;
}

int SlurmBatch(const CBatchOptions& o, CBatch& b, std::FILE* out, std::FILE* err) {
  CFolderLock lock;
  std::string error;
  if (!lock.Take(b.Layout.Root, error)) return Fail(err, error);
  std::vector<std::size_t> todo, pending;
  if (!RunsToDo(o, b, todo, error)) return Fail(err, error);
  std::size_t held = 0;
  for (std::size_t i : todo) {
    // Cleared now, so that what an earlier attempt left is not taken for
    // this one's end; a run that a task or another batch is running is left to it.
    CRunSlot slot;
    // The slot lives for one pass of the loop, long enough to clear the run safely from other
    // processes. It must be free again afterwards, because the submitted task takes it for itself.
    if (!slot.Take(b.Layout, b.Runs[i], error)) {
      std::fprintf(err, "trivane-sim: %s; not submitted again\n", error.c_str());
      ++held;
      continue;
    }
    if (!ClearRun(b.Layout, b.Runs[i], error)) return Fail(err, error);
    pending.push_back(i);
  }
  bool written = false;
  // Runs held elsewhere are still going, so the results are not complete and this is reported as a
  // failure. With nothing held, everything has finished and the results are collected at once.
  if (pending.empty() && held > 0)
    return Fail(err, "nothing submitted: every run still to do is running already");
  if (pending.empty()) {
    std::fprintf(err, "batch %s: every run has finished already\n", b.Experiment.Name.c_str());
    return CollectResults(b, out, err, written) == 0 && written ? 0 : 1;
  }
  CSlurmOptions slurm = o.SlurmOptions;
  slurm.JobName = "trivane-" + b.Experiment.Name;
  // The array is submitted with the path that FreezeExperiment gives back in frozen, not with the
  // user's own file, and with absolute paths for the program and the folder.
  std::string frozen, job;
  if (!FreezeExperiment(b.ExperimentPath, b.Experiment, b.Layout.Root + "/slurm", frozen, error) ||
      !SubmitArray(slurm, pending, SelfProgram(), frozen, b.Layout.Root, job, error))
    return Fail(err, error);
  std::fprintf(out, "submitted:    job %s, %zu tasks (runs %s)\n", job.c_str(), pending.size(),
               ArraySpec(pending).c_str());
  if (o.NoWait) {
    std::fprintf(out, "when it is done: trivane-sim batch %s --out %s --collect\n",
                 o.Experiment.c_str(), b.Layout.Root.c_str());
    return 0;
  }
  // The wait may be long, and without this the job's number could sit in the buffer when the
  // output goes to a file or a pipe.
  std::fflush(out);
  CBatchProgress progress(err, o.Quiet, ::isatty(::fileno(err)) != 0, pending.size());
  // Both are indexed by run number, not by place in pending. counted marks a run whose start has
  // been reported to the progress, seen one whose end has been.
  std::vector<bool> seen(b.Runs.size(), false), counted(b.Runs.size(), false);
  auto last = std::chrono::steady_clock::now();
  auto look = [&] {
    progress.Update();
    // Ends and ticks come from the folders, which every node writes into;
    // a look every 2 s keeps shared storage from being read all the time.
    if (std::chrono::steady_clock::now() - last < std::chrono::seconds(2)) return;
    last = std::chrono::steady_clock::now();
    std::vector<std::size_t> going;
    for (std::size_t i : pending) {
      if (seen[i]) continue;
      const CRunOutcome outcome = ReadOutcome(b.Layout, b.Runs[i]);
      // The run's error file is the sign that its task has started. While the outcome still reads
      // "not run", such a run is taken as going and its rate is read from that file.
      const bool started = fs::exists(b.Layout.ErrPath(b.Runs[i]));
      if (started && !counted[i]) progress.Started(), counted[i] = true;
      if (outcome.Status == "not run") {
        if (started) going.push_back(i);
        continue;
      }
      // A run can start and end between two looks. Its start is then reported here, so that the
      // progress does not get an end without one.
      if (!counted[i]) progress.Started(), counted[i] = true;
      seen[i] = true;
      progress.Ended(TicksOf(outcome), EndOf(outcome), outcome.Status + ": " + b.Runs[i].Folder);
    }
    progress.SetRunningRate(RunningRate(b, going));
  };
  bool done = false;
  {
    CStopSignals signals;
    done = WaitForJob(job, look, &Stop, error);
  }
  progress.Finish();
  if (!done) {
    std::fprintf(err, "trivane-sim batch: %s; collect when it is done:\n  %s\n", error.c_str(),
                 b.Collect.c_str());
    // Stop is cleared only when another CStopSignals is made, so the signal can still be read
    // after the block above. Without a signal, the wait itself failed and the code is 1.
    return Stop.Signal ? 128 + Stop.Signal : 1;
  }
  return CollectResults(b, out, err, written) == 0 && written ? 0 : 1;
}

}  // namespace

// Made from BatchTable, like the names below, so an option added to the table also turns up in the
// help and in the shell completion.
const char* const kBatchHelp = TableHelp<CBatchOptions, BatchTable>();

void SetBatchProgram(const std::string& invoked) { Program = invoked; }

std::vector<std::string> BatchOptionNames() { return TableNames<CBatchOptions, BatchTable>(); }

// The order matters: the options and the experiment are checked before the folder is touched, and
// the folder is prepared before a mode that works in it is entered.
int BatchCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  CBatchOptions o;
  std::string error;
  if (!ParseBatchOptions(args, o, error)) return Usage(err, error);
  if (o.Help) return std::fputs(kBatchHelp, out), 0;
  CBatch b;
  if (!OpenBatch(o, args, b, error)) return Fail(err, error);
  // With three runs the valid numbers are 0 to 2, so --task 3 is a usage error. This can only be
  // known once the experiment has been expanded.
  if (o.Task >= 0 && static_cast<std::size_t>(o.Task) >= b.Runs.size())
    return Usage(err, "--task " + std::to_string(o.Task) + ": the batch has runs 0 to " +
                          std::to_string(b.Runs.size() - 1));
  // Skipped for --collect, which starts nothing, and for --task, whose runs were checked when the
  // array was submitted.
  if (o.Task < 0 && !o.Collect && !CheckConditions(o, b, error)) return Fail(err, error);
  // A job array's task works in the folder its submission accepted.
  if (o.Task < 0 && !CheckBatchFolder(b.Layout, o.Force, error)) return Fail(err, error);
  if (!PrepareBatchFolder(b.Layout, error)) return Fail(err, error);
  // The runs' own worlds (world params, drawn starts), before any run reads them.
  if (o.Task < 0 && !o.Collect && !WriteRunWorlds(b.Layout.Root, b.Experiment, b.Runs, error))
    return Fail(err, error);
  if (o.Task >= 0) return TaskRun(o, b, out, err);
  if (o.Slurm) return SlurmBatch(o, b, out, err);
  if (o.Collect) {
    // The list itself is not used. The call is here for its refusal: results from runs whose
    // settings the experiment has since changed are not collected under the new ones.
    std::vector<std::size_t> todo;
    if (!RunsToDo(o, b, todo, error)) return Fail(err, error);
    bool written = false;
    return CollectResults(b, out, err, written) == 0 && written ? 0 : 1;
  }
  return LocalBatch(o, b, out, err);
}
