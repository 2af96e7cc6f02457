/*
 * Works out from the files each run left how it ended, and turns that into batch.csv and the
 * statistics behind the plots. ReadOutcome merges a run's summary.json with the batch's own record
 * of the attempt into one status, and CollectedOutcome adds the case of a run that has neither but
 * did start. The CSV writer and the two grouping functions then take the runs and their outcomes
 * as parallel vectors, with outcomes[i] belonging to runs[i]. Both the attempt record and
 * batch.csv are written under a temporary name and renamed into place, so a reader does not meet a
 * half-written file.
 */
#include "BatchResults.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "BatchProgress.h"
#include "JsonReader.h"
#include "RunSlot.h"
#include "RunWorlds.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Largest summary or attempt record read: both are a few hundred bytes.
constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

// A missing key, a null or a number written as a string all count as absent, so a damaged field
// leaves a gap in the figures and raises no exception.
std::optional<double> NumberField(const json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// An exit status: a whole number an int holds. Anything else is left out,
// as a field that is not a number is.
std::optional<int> ExitStatusField(const json& j) {
  const std::optional<double> e = NumberField(j, "exit_status");
  // The range is tested before the cast because converting a double that int cannot hold is
  // undefined. The test is written as a negation so that NaN, which fails both comparisons, is
  // rejected as well; 3.5 falls to the trunc check.
  if (!e || !(*e >= std::numeric_limits<int>::min() && *e <= std::numeric_limits<int>::max()) ||
      *e != std::trunc(*e))
    return std::nullopt;
  return static_cast<int>(*e);
}

// The summary's figures that batch.csv keeps, in its column order.
struct CFigure {
  // Serves both as the key looked up in summary.json and as the column heading in batch.csv, so
  // changing it changes both.
  const char* Key;
  std::optional<double> CRunOutcome::*Field;
};
const CFigure kFigures[] = {{"generations", &CRunOutcome::Generations},
                            {"best_fitness", &CRunOutcome::BestFitness},
                            {"average_fitness", &CRunOutcome::AverageFitness},
                            {"ticks", &CRunOutcome::Ticks},
                            {"tick_ms", &CRunOutcome::TickMs},
                            {"simulated_seconds", &CRunOutcome::SimulatedSeconds},
                            {"wall_seconds", &CRunOutcome::WallSeconds},
                            {"ticks_per_second", &CRunOutcome::TicksPerSecond},
                            {"distance", &CRunOutcome::Distance},
                            {"bumps", &CRunOutcome::Bumps},
                            {"returns", &CRunOutcome::Returns},
                            {"trials", &CRunOutcome::Trials},
                            {"refused", &CRunOutcome::Refused}};

// Statuses in the shell's form of 128 + signal: 130 is SIGINT (2), 143 is SIGTERM (15) and 129 is
// SIGHUP (1). Other signals count as failures.
bool IsInterruption(int status) { return status == 130 || status == 143 || status == 129; }

// An absent or non-finite value becomes an empty cell. to_chars writes the shortest text that
// reads back as the same double and ignores the locale, so a decimal comma cannot split a CSV
// column.
std::string Number(const std::optional<double>& v) {
  if (!v || !std::isfinite(*v)) return "";
  char b[64];
  const auto r = std::to_chars(b, b + sizeof b, *v);
  return std::string(b, r.ptr);
}

// Quotes a CSV field only when it needs it, doubling the quotes inside: a,"b" becomes "a,""b""".
std::string Quoted(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// Robot 0's generation log: in the run folder, or in robot-0/ when the world has several robots.
std::vector<CGenerationRow> RobotZeroLog(const std::string& runDir) {
  std::vector<CGenerationRow> rows = ReadGenerationLogs(runDir);
  return rows.empty() ? ReadGenerationLogs(runDir + "/robot-0") : rows;
}

// The last 20 lines of a run's standard error that are not progress lines.
std::string MessagesTail(const std::string& path) {
  // Reads far more than the 20 lines wanted, because progress lines are dropped afterwards and may
  // crowd out the messages at the end of the file.
  const std::string text = FileTail(path, 2000, 64 * 1024);
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    std::string line = text.substr(from, to - from);
    if (!IsProgressLine(line)) lines.push_back(std::move(line));
    from = to + 1;
  }
  std::string tail;
  // The size is compared first because the subtraction is unsigned: 25 lines start at index 5,
  // while 3 lines start at 0 and do not wrap around.
  for (std::size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
    tail += (tail.empty() ? "" : "\n") + lines[i];
  return tail;
}

}  // namespace

// Each qualifying line overwrites the one before, so the last one wins. Lines starting with "Try
// '" are passed over, since such a usage hint after an error would otherwise hide the error
// itself. Empty when no line qualifies.
std::string FailureReason(const std::string& text) {
  std::string reason;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    const std::string line = text.substr(from, to - from);
    if (!line.empty() && line.rfind("Try '", 0) != 0) reason = line;
    from = to + 1;
  }
  return reason;
}

namespace {

// Must know each top-level name a batch writes: a name missing here makes CheckBatchFolder refuse
// the batch's own folder the next time, unless force is given.
bool IsBatchFileName(const std::string& name) {
  static const char* const kNames[] = {
      "runs",           "logs",        "slurm",      "batch.csv",  "batch.csv.new",  "failures.txt",
      "final-best.png", "fitness.png", "batch.lock", "run-worlds", "robustness.png", "compare.png"};
  // "fitness-" and ".png" take 12 characters together, so a longer name has at least one character
  // between them; "fitness-.png" does not match.
  const bool plot = name.size() > 12 && name.rfind("fitness-", 0) == 0 &&
                    name.compare(name.size() - 4, 4, ".png") == 0;
  return plot || std::any_of(std::begin(kNames), std::end(kNames),
                             [&](const char* n) { return name == n; });
}

}  // namespace

// Looks at top-level names only, not inside the subfolders. A folder that does not exist yet
// passes, as does one that is empty or holds nothing but batch files.
bool CheckBatchFolder(const CBatchLayout& layout, bool force, std::string& error) {
  std::error_code ec;
  if (force || !fs::is_directory(layout.Root, ec)) return true;
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(layout.Root, ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsBatchFileName(name)) others.push_back(name);
  }
  if (others.empty()) return true;
  // Directory iteration has no defined order; sorting keeps the message the same from one call to
  // the next. With 7 foreign names it lists five and adds "and 2 more".
  std::sort(others.begin(), others.end());
  std::string names;
  for (std::size_t i = 0; i < others.size() && i < 5; ++i) names += (i ? ", " : "") + others[i];
  if (others.size() > 5) names += " and " + std::to_string(others.size() - 5) + " more";
  error = layout.Root + ": holds files that are not a batch's (" + names +
          "); choose another --out, or give --force to use it all the same";
  return false;
}

bool PrepareBatchFolder(const CBatchLayout& layout, std::string& error) {
  std::error_code ec;
  for (const char* sub : {"/runs", "/logs"}) {
    fs::create_directories(layout.Root + sub, ec);
    // Success is judged by the folder being there, not by what create_directories returns, which
    // is false for a folder that already existed.
    if (!fs::is_directory(layout.Root + sub, ec)) {
      error = layout.Root + sub + ": cannot create the folder";
      return false;
    }
  }
  return true;
}

// A missing or unreadable summary, or a "finished" that is not a boolean, counts as unfinished.
bool RunFinished(const CBatchLayout& layout, const CBatchRun& run) {
  json summary;
  if (!ReadJsonObjectFile(layout.RunDir(run) + "/summary.json", kMaxRecordBytes, summary))
    return false;
  const auto it = summary.find("finished");
  return it != summary.end() && it->is_boolean() && it->get<bool>();
}

// Old files have to go before a new attempt, or ReadOutcome could take the earlier summary or
// record for the new one's. Removing a path that does not exist is no error, so a run that was
// never started clears too. On a failure the paths handled before it are already gone.
bool ClearRun(const CBatchLayout& layout, const CBatchRun& run, std::string& error) {
  std::error_code ec;
  for (const std::string& p :
       {layout.RunDir(run), layout.RecordPath(run), layout.ErrPath(run), layout.OutPath(run)}) {
    fs::remove_all(p, ec);
    if (ec) {
      error = p + ": cannot remove what an unfinished attempt left: " + ec.message();
      return false;
    }
  }
  return true;
}

namespace {

// The batch's record of an attempt, as WriteAttempt writes it.
json AttemptJson(const CBatchLayout& layout, const CBatchRun& run, const CAttempt& a) {
  // For a run that could not start, exit_status is null, which ExitStatusField treats as absent,
  // and stderr_tail carries the start error, as there is no output of the run to quote.
  return {{"run", run.Index},
          {"folder", run.Folder},
          {"started", a.Started},
          {"exit_status", a.Started ? json(a.End.Status()) : json(nullptr)},
          {"signal", a.End.Signal ? json(a.End.Signal) : json(nullptr)},
          {"wall_seconds", a.WallSeconds},
          {"stderr_tail", a.Started ? MessagesTail(layout.ErrPath(run)) : a.Error}};
}

}  // namespace

bool WriteAttempt(const CBatchLayout& layout, const CBatchRun& run, const CAttempt& a,
                  std::string& error) {
  const json j = AttemptJson(layout, run, a);
  const std::string path = layout.RecordPath(run), temporary = path + ".new";
  {
    // The inner block closes the stream before the rename, and the flush brings write errors such
    // as a full disk to light while the old record is still in place.
    std::ofstream out(temporary, std::ios::trunc);
    out << j.dump(2) << "\n";
    if (!out.flush()) {
      error = temporary + ": cannot write the run's record";
      out.close();
      std::error_code ec;
      fs::remove(temporary, ec);  // no empty record is left behind
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) error = path + ": cannot write the run's record: " + ec.message();
  return !ec;
}

CRunOutcome ReadOutcome(const CBatchLayout& layout, const CBatchRun& run, const CAttempt* attempt) {
  CRunOutcome o;
  json summary, record;
  const bool haveSummary =
      ReadJsonObjectFile(layout.RunDir(run) + "/summary.json", kMaxRecordBytes, summary);
  bool haveRecord = ReadJsonObjectFile(layout.RecordPath(run), kMaxRecordBytes, record);
  // The attempt held in memory stands in when the record on disk cannot be read, for instance
  // because writing it failed. It goes through the same JSON, so the code below treats both alike.
  if (!haveRecord && attempt != nullptr) {
    record = AttemptJson(layout, run, *attempt);
    haveRecord = true;
  }
  if (haveSummary) {
    for (const CFigure& f : kFigures) o.*f.Field = NumberField(summary, f.Key);
    if (const auto p = summary.find("plugin"); p != summary.end() && p->is_string())
      o.Plugin = p->get<std::string>();
    if (const auto e = ExitStatusField(summary)) o.ExitStatus = e;
  }
  if (haveRecord) {
    // Read after the summary's status so that it replaces it: what the batch saw of the process
    // outranks what the run wrote about itself.
    if (const auto e = ExitStatusField(record)) o.ExitStatus = e;
    if (const auto t = record.find("stderr_tail"); t != record.end() && t->is_string())
      o.StderrTail = t->get<std::string>();
  }
  const auto finished = summary.find("finished");
  // The finished flag decides before the exit status does, so a run with a complete summary stays
  // finished even with a non-zero status. Its error text is dropped, which leaves the error column
  // empty.
  if (haveSummary && finished != summary.end() && finished->is_boolean() && finished->get<bool>()) {
    o.Status = "finished";
    o.StderrTail.clear();
  } else if (haveRecord || haveSummary) {
    const auto status = summary.find("status");
    // The summary's own "status" is asked only when there is no record; with one, the exit status
    // alone tells interrupted from failed.
    const bool interrupted = (o.ExitStatus && IsInterruption(*o.ExitStatus)) ||
                             (!haveRecord && status != summary.end() && *status == "interrupted");
    o.Status = interrupted ? "interrupted" : "failed";
    if (o.Status == "failed" && o.StderrTail.empty())
      o.StderrTail = o.ExitStatus && *o.ExitStatus == 0
                         ? "the run ended without a finished summary.json"
                         : "no message on standard error";
  } else {
    o.Status = "not run";
  }
  return o;
}

CRunOutcome CollectedOutcome(const CBatchLayout& layout, const CBatchRun& run,
                             const CAttempt* attempt) {
  CRunOutcome o = ReadOutcome(layout, run, attempt);
  std::error_code ec;
  // A standard error file without a summary or record shows that the run was started, so "not run"
  // would be wrong for it.
  if (o.Status != "not run" || !fs::exists(layout.ErrPath(run), ec)) return o;
  CRunSlot slot;
  std::string held;
  // The slot tells a live run from a dead one: if it can be taken here, no other process is
  // holding the run, and it is reported as failed below.
  if (!slot.Take(layout, run, held)) {
    // Still going (another process holds it), or cannot be told.
    if (slot.HeldElsewhere()) o.Status = "running";
    return o;
  }
  o.Status = "failed";
  o.StderrTail = MessagesTail(layout.ErrPath(run));
  if (o.StderrTail.empty())
    o.StderrTail = "the run left no summary.json, and the batch no record of it";
  return o;
}

// Header and rows are built by separate code, so the optional start and robustness columns must
// hang on the same conditions in both, and each run's Params and WorldParams must be in the
// experiment's order.
bool WriteBatchCsv(const CBatchLayout& layout, const CBatchExperiment& e,
                   const std::vector<CBatchRun>& runs, const std::vector<CRunOutcome>& outcomes,
                   std::string& error) {
  const std::string path = layout.Csv(), temporary = path + ".new";
  std::ofstream out(temporary, std::ios::trunc);
  out << "run,folder,world";
  for (const auto& p : e.Params) out << "," << Quoted(p.first);
  for (const auto& p : e.WorldParams) out << "," << Quoted(p.first);
  out << ",seed";
  if (e.Starts > 0) out << ",start,start_x,start_z,start_heading";
  const bool robustness = IsRobustnessBatch(e);
  if (robustness) out << ",timed_trials,survived";
  out << ",status,exit_status";
  for (const CFigure& f : kFigures) out << "," << f.Key;
  out << ",plugin,error\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const CBatchRun& r = runs[i];
    const CRunOutcome& o = outcomes[i];
    out << r.Index << "," << Quoted(r.Folder) << "," << Quoted(e.WorldLabels[r.World]);
    for (const auto& p : r.Params) out << "," << Quoted(p.second);
    for (const auto& p : r.WorldParams) out << "," << p.second;
    out << "," << r.Seed;
    if (e.Starts > 0) {
      CRobotStart pose;
      std::string text, why;
      // The start pose is worked out again from the experiment and the run. If that fails, the
      // three cells stay empty but their commas are still written, which keeps later columns
      // aligned.
      const bool drawn = RunWorldText(e, r, text, &pose, why);
      out << "," << r.Start << "," << (drawn ? Number(pose.Position.X) : "") << ","
          << (drawn ? Number(pose.Position.Z) : "") << "," << (drawn ? Number(pose.Heading) : "");
    }
    if (robustness) {
      const CTrialShare t = ReadTrialShare(layout, r, SurvivalTicks(e));
      out << "," << t.Trials << "," << Number(t.Share);
    }
    out << "," << o.Status << "," << (o.ExitStatus ? std::to_string(*o.ExitStatus) : "");
    for (const CFigure& f : kFigures) out << "," << Number(o.*f.Field);
    out << "," << Quoted(o.Plugin) << "," << Quoted(FailureReason(o.StderrTail)) << "\n";
  }
  // Closing first pushes out the buffered rows, so the check of the stream below also catches an
  // error in the last write.
  out.close();
  std::error_code ec;
  if (!out) {
    error = temporary + ": cannot write batch.csv";
    fs::remove(temporary, ec);
    return false;
  }
  fs::rename(temporary, path, ec);
  if (ec) error = path + ": cannot write: " + ec.message();
  return !ec;
}

// Skips the heading line, then takes the number at the start of each row as the trial's length.
// With ticks = 1000, rows of 1000, 1000, 400 and 1000 give a share of 3/4 = 0.75. Without trials
// Share stays unset, which differs from a share of 0.
CTrialShare ReadTrialShare(const CBatchLayout& layout, const CBatchRun& run, int ticks) {
  CTrialShare t;
  std::ifstream in(layout.RunDir(run) + "/trials.csv");
  std::string line;
  if (!std::getline(in, line)) return t;
  std::size_t full = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    ++t.Trials;
    full += std::strtoll(line.c_str(), nullptr, 10) >= ticks ? 1 : 0;
  }
  if (t.Trials > 0) t.Share = static_cast<double>(full) / static_cast<double>(t.Trials);
  return t;
}

std::vector<CRobustnessCondition> GroupConditions(const CBatchLayout& layout,
                                                  const CBatchExperiment& e,
                                                  const std::vector<CBatchRun>& runs,
                                                  const std::vector<CRunOutcome>& outcomes) {
  std::vector<CRobustnessCondition> out;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const CBatchRun& r = runs[i];
    // Compares with the last group only, so a condition's runs must be adjacent; a name that came
    // back later would open a second group. The group is added before the status check, so a
    // condition without finished runs still appears, with empty lists.
    if (out.empty() || out.back().Name != r.SetName) out.push_back({r.SetName, {}, {}});
    if (outcomes[i].Status != "finished") continue;
    const CTrialShare t = ReadTrialShare(layout, r, SurvivalTicks(e));
    // The two lists are filled independently, so they can differ in length and the same index need
    // not mean the same run.
    if (t.Share) out.back().Survived.push_back(*t.Share);
    if (outcomes[i].AverageFitness) out.back().Fitness.push_back(*outcomes[i].AverageFitness);
  }
  return out;
}

double StudentT95(std::size_t df) {
  // t(0.975, df) for df 1 to 30, then a few anchors interpolated in 1/df.
  static const double kSmall[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306,
                                  2.262,  2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120,
                                  2.110,  2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
                                  2.060,  2.056, 2.052, 2.048, 2.045, 2.042};
  // No degrees of freedom means a single value or none, for which no spread can be estimated.
  if (df == 0) return 0.0;
  if (df <= 30) return kSmall[df - 1];
  struct CAnchor {
    double Df, T;
  };
  static const CAnchor kLarge[] = {{30, 2.042}, {40, 2.021}, {60, 2.000}, {120, 1.980}};
  const double d = static_cast<double>(df);
  for (std::size_t i = 1; i < std::size(kLarge); ++i) {
    if (d <= kLarge[i].Df) {
      // For df = 50 between 40 and 60: a = 0.025, b = 0.01667 and x = 0.02, so the weight is 0.6
      // and the result 2.021 - 0.021 * 0.6 = 2.008.
      const double a = 1.0 / kLarge[i - 1].Df, b = 1.0 / kLarge[i].Df, x = 1.0 / d;
      return kLarge[i - 1].T + (kLarge[i].T - kLarge[i - 1].T) * (a - x) / (a - b);
    }
  }
  // Beyond 120 the value slides towards the normal limit of 1.960 as 1/df goes to 0; df = 240
  // gives 1.960 + 0.020 * 0.5 = 1.970.
  const double x = 1.0 / d, last = 1.0 / 120.0;
  return 1.960 + (1.980 - 1.960) * x / last;
}

// The values 1, 2, 3 have mean 2 and standard deviation 1, so the half width is 4.303 * 1 /
// sqrt(3) = 2.484. A single value gives its mean with a half width of 0; Count tells that apart
// from a band that is truly narrow.
CMeanBand MeanWithBand(const std::vector<double>& values) {
  CMeanBand b;
  b.Count = values.size();
  if (values.empty()) return b;
  double sum = 0.0;
  for (double v : values) sum += v;
  b.Mean = sum / static_cast<double>(values.size());
  if (values.size() < 2) return b;
  double squares = 0.0;
  for (double v : values) squares += (v - b.Mean) * (v - b.Mean);
  const double sd = std::sqrt(squares / static_cast<double>(values.size() - 1));
  b.HalfWidth = StudentT95(values.size() - 1) * sd / std::sqrt(static_cast<double>(values.size()));
  return b;
}

// Takes a copy because it sorts. Quantiles are interpolated between neighbours: for 1, 2, 3, 4 the
// first quartile sits at position 0.75, which gives 1.75.
CBoxStats BoxStats(std::vector<double> v) {
  CBoxStats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  auto quantile = [&](double q) {
    const double at = q * static_cast<double>(v.size() - 1);
    const std::size_t lo = static_cast<std::size_t>(std::floor(at));
    // Keeps the upper neighbour inside the vector at the last position, as with a single value.
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
  };
  s.Q1 = quantile(0.25);
  s.Median = quantile(0.5);
  s.Q3 = quantile(0.75);
  const double reach = 1.5 * (s.Q3 - s.Q1);
  // Whiskers start at the box edges so that they cannot end inside the box. For 1, 2, 3, 100, Q3
  // is 27.25 and the upper limit 65.5; the largest value within it is 3, so the whisker stays at
  // 27.25.
  s.LowWhisker = s.Q1;
  s.HighWhisker = s.Q3;
  for (double x : v) {
    if (x >= s.Q1 - reach) s.LowWhisker = std::min(s.LowWhisker, x);
    if (x <= s.Q3 + reach) s.HighWhisker = std::max(s.HighWhisker, x);
  }
  return s;
}

std::vector<CParameterSet> GroupParameterSets(const CBatchLayout& layout,
                                              const std::vector<CBatchRun>& runs,
                                              const std::vector<CRunOutcome>& outcomes) {
  std::vector<CParameterSet> sets;
  std::map<std::string, std::size_t> index;
  for (const CBatchRun& r : runs) {
    // The map gives a name's position in sets, which keeps the order of first appearance; unlike
    // in GroupConditions, a set's runs need not be adjacent.
    const auto [it, added] = index.emplace(r.SetName, sets.size());
    if (added) {
      CParameterSet set;
      set.Name = r.SetName;
      sets.push_back(std::move(set));
    }
    // The stored Index is used below to subscript both runs and outcomes, so it must equal the
    // run's position in those vectors.
    sets[it->second].Runs.push_back(r.Index);
  }
  for (CParameterSet& set : sets) {
    // Per generation, the values of every finished or interrupted replicate
    // that reached it; only the finished ones have a final best.
    std::map<int, std::pair<std::vector<double>, std::vector<double>>> byGeneration;
    for (std::size_t i : set.Runs) {
      const bool interrupted = outcomes[i].Status == "interrupted";
      if (outcomes[i].Status != "finished" && !interrupted) continue;
      if (!interrupted && outcomes[i].BestFitness)
        set.FinalBest.push_back(*outcomes[i].BestFitness);
      // Each finished replicate's log, for the comparison's thin lines.
      std::vector<CGenerationRow> rows = RobotZeroLog(layout.RunDir(runs[i]));
      // A finished replicate is added even when its log is empty, while Logged counts just the
      // logs with rows, so the two numbers can differ.
      if (!interrupted) set.Replicates.push_back(rows);
      set.Logged += rows.empty() ? 0 : 1;
      set.Interrupted += interrupted && !rows.empty() ? 1 : 0;
      for (const CGenerationRow& row : rows) {
        // The ordered map yields the generations in ascending order whatever order the logs come
        // in. Counts may shrink along the curve: with three replicates, one interrupted after
        // generation 40, later means rest on two values and their bands use 1 degree of freedom.
        auto& values = byGeneration[row.Generation];
        values.first.push_back(row.Max);
        values.second.push_back(row.Average);
      }
    }
    for (const auto& [generation, values] : byGeneration)
      set.Generations.push_back(
          {generation, MeanWithBand(values.first), MeanWithBand(values.second)});
  }
  return sets;
}
