// Runs a program as a child process and collects its exit code and output.
#pragma once

#include <string>
#include <vector>

struct CProgramResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

// Runs `program` with `args` in `workDir` (created if missing), to its end.
// Its output goes through the files .stdout and .stderr in workDir.
CProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& workDir);
