// trivane-sim batch: many runs of an experiment file, on this machine's
// cores or as a Slurm job array, and their results collected in one folder.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

extern const char* const kBatchHelp;

// The program as it was invoked (its argv[0]), which the commands a batch
// suggests start with; "trivane-sim" until set.
void SetBatchProgram(const std::string& invoked);

int BatchCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// batch's option names, for shell completion.
std::vector<std::string> BatchOptionNames();
