// trivane-sim's entry point: the simulation host's command line.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return MainCommand(args, stdout, stderr);
}
