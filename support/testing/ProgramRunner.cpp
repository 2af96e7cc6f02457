/*
 * Forks, runs the program in the child with its output sent to files, waits without a time limit
 * and then reads the files back.
 */
#include "ProgramRunner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "TempDir.h"

CProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& workDir) {
  std::filesystem::create_directories(workDir);
  const std::string outPath = workDir + "/.stdout", errPath = workDir + "/.stderr";
  CProgramResult result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child must leave through execv or _exit; returning would run the caller's code twice.
    // 126 means the directory could not be entered, 127 that execv failed.
    if (::chdir(workDir.c_str()) != 0) ::_exit(126);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A death by signal gives 128 plus its number: SIGKILL, 9, becomes 137.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.Out = ReadFile(outPath);
  result.Err = ReadFile(errPath);
  return result;
}
