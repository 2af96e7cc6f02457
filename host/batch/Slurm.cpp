/*
 * Hands a batch to Slurm through its command-line tools and reads their text answers. SubmitArray
 * writes a job script into the batch folder, builds the sbatch call from the run indices, and
 * takes the job id from the output. WaitForJob then needs that id to ask squeue until the array
 * has left the queue. The slurm folder must exist before submission, as both the script and the
 * tasks' output go there.
 */
#include "Slurm.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "BatchProcess.h"

namespace {

// A word for a POSIX shell: single-quoted, with ' written as '\''.
std::string ShellWord(const std::string& s) {
  // For example, it's becomes 'it'\''s': the quote is closed, an escaped one added, and the
  // quoting opened again.
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

std::string ArraySpec(const std::vector<std::size_t>& indices) {
  std::string ranges;
  for (std::size_t i = 0; i < indices.size();) {
    // Indices i to j form one run of consecutive numbers. For {4, 5, 9}, j stops at position 1 and
    // gives "4-5"; i then goes to 2 and gives "9".
    std::size_t j = i;
    while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1) ++j;
    if (!ranges.empty()) ranges += ",";
    ranges += std::to_string(indices[i]);
    if (j > i) ranges += "-" + std::to_string(indices[j]);
    i = j + 1;
  }
  return ranges;
}

std::string JobScript(const std::string& program, const std::string& experiment,
                      const std::string& batchDir) {
  // The paths are quoted now, while the task id stays a shell variable that each task expands for
  // itself. With exec the program replaces the shell, so its exit status is the task's.
  return "#!/bin/sh\n"
         "# One task of a batch: run number $SLURM_ARRAY_TASK_ID, written by trivane-sim batch.\n"
         "exec " +
         ShellWord(program) + " batch " + ShellWord(experiment) + " --out " + ShellWord(batchDir) +
         " --task \"$SLURM_ARRAY_TASK_ID\"\n";
}

std::vector<std::string> SbatchCommand(const CSlurmOptions& o, const std::string& array,
                                       const std::string& batchDir, const std::string& script) {
  // Slurm replaces %a with the array index, which gives each task its own output file.
  std::vector<std::string> a = {"sbatch",
                                "--parsable",
                                "--array=" + array,
                                "--job-name=" + (o.JobName.empty() ? "trivane" : o.JobName),
                                "--chdir=" + batchDir,
                                "--output=" + batchDir + "/slurm/task-%a.out",
                                "--ntasks=1",
                                "--cpus-per-task=1"};
  if (!o.Partition.empty()) a.push_back("--partition=" + o.Partition);
  if (!o.Time.empty()) a.push_back("--time=" + o.Time);
  // The script comes last because sbatch passes whatever follows it to the script as arguments.
  a.push_back(script);
  return a;
}

std::string ParseJobId(const std::string& out) {
  // When there is no newline or semicolon, find gives npos and substr keeps the whole text.
  // "123;cluster\n" is cut to "123".
  const std::string line = Trimmed(out.substr(0, out.find('\n')));
  const std::string id = line.substr(0, line.find(';'));
  if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) return {};
  return id;
}

bool SubmitArray(const CSlurmOptions& options, const std::vector<std::size_t>& indices,
                 const std::string& program, const std::string& experiment,
                 const std::string& batchDir, std::string& jobId, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(batchDir + "/slurm", ec);
  const std::string script = batchDir + "/slurm/batch-task.sh";
  {
    // The inner block closes the file before sbatch is started to read it. If the folder could not
    // be made, opening fails and the flush check reports it.
    std::ofstream out(script, std::ios::trunc);
    out << JobScript(program, experiment, batchDir);
    if (!out.flush()) {
      error = script + ": cannot write the job script";
      return false;
    }
  }
  ::chmod(script.c_str(), 0755);
  std::string out, err;
  CChildEnd end;
  if (!RunToEnd(SbatchCommand(options, ArraySpec(indices), batchDir, script), out, err, end, error))
    return false;
  jobId = ParseJobId(out);
  // A zero exit status alone is not enough: without an id there is nothing to wait for.
  if (end.Status() != 0 || jobId.empty()) {
    error = "sbatch refused the job array" +
            (Trimmed(err).empty() ? std::string() : ": " + Trimmed(err));
    return false;
  }
  return true;
}

bool WaitForJob(const std::string& jobId, const std::function<void()>& poll,
                const CStopRequest* stop, std::string& error) {
  // Failed looks in a row; a successful one sets this back to 0.
  int failures = 0;
  // Looks soon after the submission, then less and less often (at most every
  // 10 s): a short array is seen to end quickly, and a long one does not
  // keep asking the controller.
  auto every = std::chrono::milliseconds(250);
  // Set back by one interval so that the first turn asks squeue without a wait.
  auto last = std::chrono::steady_clock::now() - every;
  while (true) {
    if (stop && stop->Count > 0) {
      error = "stopped waiting; job " + jobId + " keeps running (scancel " + jobId + " stops it)";
      return false;
    }
    if (std::chrono::steady_clock::now() - last >= every) {
      last = std::chrono::steady_clock::now();
      // Grows by half each time: 250, 375, 562 ms and so on, up to 10 s.
      every = std::min<std::chrono::milliseconds>(every * 3 / 2, std::chrono::seconds(10));
      std::string out, err;
      CChildEnd end;
      if (!RunToEnd({"squeue", "--noheader", "--array", "--jobs=" + jobId, "--format=%i %T"}, out,
                    err, end, error))
        return false;
      if (end.Status() == 0 && Trimmed(out).empty()) return true;
      // A job gone from the controller's memory is reported as an invalid id: it is over.
      if (end.Status() != 0 && err.find("Invalid job id") != std::string::npos) return true;
      // A single failure may be a busy controller, so only the fifth in a row ends the wait. A
      // failure of RunToEnd itself ends it at once.
      if (end.Status() != 0 && ++failures >= 5) {
        error = "squeue fails: " + Trimmed(err);
        return false;
      }
      if (end.Status() == 0) failures = 0;
    }
    if (poll) poll();
    // This pause is separate from the squeue interval, so poll and a stop request are still served
    // about every 100 ms when looks are 10 s apart.
    const timespec pause{0, 100 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}
