// Running a batch on a Slurm cluster: one job array whose task K runs run K
// of the batch (the same program with --task K, in the same folders), and
// waiting for the array with squeue.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "RunPool.h"

struct CSlurmOptions {
  std::string Partition;  // empty: the cluster's default
  std::string Time;       // empty: the partition's default; else Slurm's forms (e.g. 1:00:00)
  std::string JobName;
};

// Run indices as an --array list: "0-3,5,7-9".
std::string ArraySpec(const std::vector<std::size_t>& indices);

// The job script: each task runs `program batch EXPERIMENT --out DIR --task $SLURM_ARRAY_TASK_ID`.
std::string JobScript(const std::string& program, const std::string& experiment,
                      const std::string& batchDir);

// The sbatch command line for the script; the task's output lands in slurm/.
std::vector<std::string> SbatchCommand(const CSlurmOptions& options, const std::string& array,
                                       const std::string& batchDir, const std::string& script);

// The job id from sbatch --parsable's answer ("123" or "123;cluster"); empty if none.
std::string ParseJobId(const std::string& sbatchOutput);

// Writes the script and submits it; sets jobId, or returns false with a message.
bool SubmitArray(const CSlurmOptions& options, const std::vector<std::size_t>& indices,
                 const std::string& program, const std::string& experiment,
                 const std::string& batchDir, std::string& jobId, std::string& error);

// Waits until no task of the job is pending or running, calling poll between
// looks. Returns false with a message when squeue fails, or when a stop is
// asked for (error then says so; the job keeps running).
bool WaitForJob(const std::string& jobId, const std::function<void()>& poll,
                const CStopRequest* stop, std::string& error);
