// Writes bash completion for trivane-sim, made from the commands' option
// tables at build time: the commands, each command's options, and the
// plug-ins' short names where a command takes a plug-in; anything else
// completes as a file name.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BatchCommand.h"
#include "CommandLine.h"
#include "ServeOptions.h"

namespace {

// TakesPlugin decides whether the command's branch in the script sets a plugins list; without one,
// a word that is no option falls through to file names.
struct CCommandWords {
  const char* Name;
  std::vector<std::string> Options;
  bool TakesPlugin;
};

// The space goes in only once text holds something, so "run" and "gui" give "run gui" and an empty
// list gives an empty string.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

std::string Script() {
  std::vector<CCommandWords> commands = {
      {"run", CommandOptionNames("run"), true},
      {"batch", BatchOptionNames(), false},
      {"gui", CommandOptionNames("gui"), true},
      {"replay", CommandOptionNames("replay"), false},
      {"serve", ServeOptionNames(), false},
      {"info", {"--help"}, true},
      {"world", {"--help"}, false},
      {"plot", CommandOptionNames("plot"), false},
      {"new-plugin", {"--help"}, false},
  };
  std::vector<std::string> names;
  for (const CCommandWords& c : commands) names.push_back(c.Name);
  // Every command takes --help, some before their table is read.
  for (CCommandWords& c : commands)
    if (std::find(c.Options.begin(), c.Options.end(), "--help") == c.Options.end())
      c.Options.push_back("--help");
  std::string cases;
  // One branch of the script's case statement per command: info becomes info) options="--help";
  // plugins="umbra genetic survival" ;; and world the same without the plugins part.
  for (const CCommandWords& c : commands)
    cases += std::string("    ") + c.Name + ") options=\"" + Joined(c.Options) + "\"" +
             (c.TakesPlugin ? "; plugins=\"umbra genetic survival\"" : "") + " ;;\n";
  // The first word completes from the command names, later ones by the branch of that command. A
  // plug-in name is not offered right after an option, as the word may be that option's value.
  // Where COMPREPLY stays empty, the -o default and -o bashdefault of the last line bring in file
  // names.
  return "# bash completion for trivane-sim (made from its option tables when it was built)\n"
         "_trivane_sim() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} options=\"\" plugins=\"\"\n"
         "  COMPREPLY=()\n"
         "  if ((COMP_CWORD == 1)); then\n"
         "    COMPREPLY=($(compgen -W \"" +
         Joined(names) +
         " --help --version\" -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  case ${COMP_WORDS[1]} in\n" +
         cases +
         "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "  elif [[ -n $plugins && ${COMP_WORDS[COMP_CWORD-1]} != -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$plugins\" -- \"$cur\"))\n"
         "  fi\n"
         "}\n"
         "complete -o default -o bashdefault -F _trivane_sim trivane-sim\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "w");
  const std::string text = Script();
  // fclose is part of the test because fputs may only fill the buffer, so that a full disk shows
  // when the file is closed.
  if (f == nullptr || std::fputs(text.c_str(), f) < 0 || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
