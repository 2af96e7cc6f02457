// A command's options declared once: each option's name, what it does with
// its value and its lines of the command's --help. Parsing walks the
// arguments against the table; the help is the table's lines in the order
// the options were declared, between a header and a footer.
#pragma once

#include <functional>
#include <string>
#include <vector>

// What parsing found: every argument taken, --help asked for, or a usage error.
enum class EOptionsParsed { Taken, Help, UsageError };

class COptionTable {
 public:
  // Takes an option's value or a positional argument: "" when it is sound,
  // else the usage error.
  using Taker = std::function<std::string(const std::string& value)>;

  explicit COptionTable(std::string header, std::string footer = {});

  // --help and -h: parsing stops where they are.
  COptionTable& Help(std::string help);
  // An option without a value that sets target to value.
  COptionTable& Flag(std::string name, bool& target, std::string help, bool value = true);
  // An option with a value; missing is the usage error when no value follows
  // (default "NAME needs a value").
  COptionTable& Value(std::string name, Taker take, std::string help, std::string missing = {});
  // An option whose value is stored as it is.
  COptionTable& Value(std::string name, std::string& target, std::string help);
  // Arguments that are no option (empty or not starting with '-'). Without
  // one, they are refused as an unknown option is.
  COptionTable& Positional(Taker take, std::string help = {});
  // The usage error for an argument no entry takes (default "unknown option ARG").
  COptionTable& Unknown(std::function<std::string(const std::string& arg)> message);
  // Also accepts "--name=VALUE" for an option with a value.
  COptionTable& ValuesAfterEquals();

  // Takes the arguments in order; stops at --help or at the first usage error.
  EOptionsParsed Parse(const std::vector<std::string>& args, std::string& error) const;
  // The header, every entry's help lines in order, and the footer.
  std::string HelpText() const;
  // The options' names in declared order (--help among them), for shell completion.
  std::vector<std::string> Names() const;

 private:
  enum class EKind { Help, Flag, Value, Positional };
  struct CEntry {
    CEntry(EKind kind, std::string name, std::string help, Taker take = {})
        : Kind(kind), Name(std::move(name)), HelpLines(std::move(help)), Take(std::move(take)) {}
    EKind Kind;
    std::string Name;
    std::string HelpLines;
    Taker Take;
    bool* Target = nullptr;
    bool FlagValue = true;
    std::string Missing;
  };

  const CEntry* Find(const std::string& name) const;
  std::string Take(const CEntry& entry, const std::string& value) const;

  std::string Header, Footer;
  std::vector<CEntry> Entries;
  std::function<std::string(const std::string&)> UnknownMessage;
  bool Equals = false;
};

// text as a whole number from lo to hi, nothing else around it.
bool ParseWholeNumber(const std::string& text, long long lo, long long hi, long long& value);
// text as a finite number, nothing else around it.
bool ParseFiniteNumber(const std::string& text, double& value);

// A taker of a whole number from lo to hi into target; else the usage error
// is need + ", not \"VALUE\"".
template <class T>
COptionTable::Taker WholeNumberInto(T& target, long long lo, long long hi, std::string need) {
  return [&target, lo, hi, need = std::move(need)](const std::string& v) -> std::string {
    long long n = 0;
    if (!ParseWholeNumber(v, lo, hi, n)) return need + ", not \"" + v + "\"";
    target = static_cast<T>(n);
    return {};
  };
}

// A taker of a finite number above `above`, up to upTo, into target; else the
// usage error is need + ", not \"VALUE\"".
COptionTable::Taker NumberInto(double& target, double above, double upTo, std::string need);

// A taker of the one positional argument a command takes: a second one is
// refused as "unexpected argument \"ARG\" (one WHAT only)".
COptionTable::Taker OneArgument(std::string& into, std::string what);

// The help text of the table Make builds for default options, made once, for
// a help constant that outlives any options.
template <class Options, COptionTable (*Make)(Options&)>
const char* TableHelp() {
  static const std::string text = [] {
    Options o;
    return Make(o).HelpText();
  }();
  return text.c_str();
}

// The names of the options of the table Make builds, for shell completion.
template <class Options, COptionTable (*Make)(Options&)>
std::vector<std::string> TableNames() {
  Options o;
  return Make(o).Names();
}
