/*
 * Holds a command's options as a list of entries and runs an argument list against it. The
 * declaring calls each add an entry or change a setting and return the table, so they can be
 * chained; Parse then looks up each argument and lets the matching entry store it. Entries keep
 * references to the caller's variables, which must outlive any use of the table for parsing.
 * Errors travel as strings, where an empty one means the value was accepted.
 */
#include "OptionTable.h"

#include <charconv>
#include <cmath>

COptionTable::COptionTable(std::string header, std::string footer)
    : Header(std::move(header)), Footer(std::move(footer)) {
  // Set from the start because Parse calls it without testing it, and calling an empty
  // std::function throws.
  UnknownMessage = [](const std::string& arg) { return "unknown option " + arg; };
}

COptionTable& COptionTable::Help(std::string help) {
  Entries.emplace_back(EKind::Help, "--help", std::move(help));
  return *this;
}

COptionTable& COptionTable::Flag(std::string name, bool& target, std::string help, bool value) {
  CEntry e(EKind::Flag, std::move(name), std::move(help));
  e.Target = &target;
  e.FlagValue = value;
  Entries.push_back(std::move(e));
  return *this;
}

COptionTable& COptionTable::Value(std::string name, Taker take, std::string help,
                                  std::string missing) {
  CEntry e(EKind::Value, std::move(name), std::move(help), std::move(take));
  // Reads e.Name because name has already been moved from.
  e.Missing = missing.empty() ? e.Name + " needs a value" : std::move(missing);
  Entries.push_back(std::move(e));
  return *this;
}

COptionTable& COptionTable::Value(std::string name, std::string& target, std::string help) {
  // The comma expression stores the value, then returns the empty string that means accepted; any
  // text will do, even an empty one.
  return Value(
      std::move(name), [&target](const std::string& v) { return target = v, std::string(); },
      std::move(help));
}

COptionTable& COptionTable::Positional(Taker take, std::string help) {
  Entries.emplace_back(EKind::Positional, "", std::move(help), std::move(take));
  return *this;
}

COptionTable& COptionTable::Unknown(std::function<std::string(const std::string&)> message) {
  UnknownMessage = std::move(message);
  return *this;
}

COptionTable& COptionTable::ValuesAfterEquals() {
  Equals = true;
  return *this;
}

// The pointer leads into Entries and is valid only until another entry is declared. If two entries
// share a name, the first wins.
const COptionTable::CEntry* COptionTable::Find(const std::string& name) const {
  for (const CEntry& e : Entries) {
    const bool named = e.Kind == EKind::Positional ? false
                       : e.Kind == EKind::Help     ? name == "--help" || name == "-h"
                                                   : name == e.Name;
    if (named) return &e;
  }
  return nullptr;
}

// Options before a failing argument have already stored their values. Since a flag leaves error as
// it is, callers pass it in empty.
EOptionsParsed COptionTable::Parse(const std::vector<std::string>& args, std::string& error) const {
  const CEntry* positional = nullptr;
  // With several positional entries declared, the last one takes all such arguments.
  for (const CEntry& e : Entries)
    if (e.Kind == EKind::Positional) positional = &e;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty() || arg[0] != '-') {
      error = positional ? positional->Take(arg) : UnknownMessage(arg);
    } else if (const CEntry* e = Find(arg)) {
      if (e->Kind == EKind::Help) return EOptionsParsed::Help;
      if (e->Kind == EKind::Flag) {
        *e->Target = e->FlagValue;
      } else if (i + 1 >= args.size()) {
        error = e->Missing;
      } else {
        // The next argument is consumed whatever it looks like, so a value may start with '-', as
        // in a negative number.
        error = e->Take(args[++i]);
      }
    } else if (const std::size_t at = arg.find('='); Equals && at != std::string::npos) {
      // Splits at the first '=' only: "--param=TurnGain=2" gives "--param" the value "TurnGain=2".
      // A flag or --help written with '=' is reported as unknown.
      const CEntry* named = Find(arg.substr(0, at));
      error = named && named->Kind == EKind::Value ? named->Take(arg.substr(at + 1))
                                                   : UnknownMessage(arg);
    } else {
      error = UnknownMessage(arg);
    }
    if (!error.empty()) return EOptionsParsed::UsageError;
  }
  return EOptionsParsed::Taken;
}

std::string COptionTable::HelpText() const {
  std::string text = Header;
  for (const CEntry& e : Entries) text += e.HelpLines;
  return text + Footer;
}

std::vector<std::string> COptionTable::Names() const {
  std::vector<std::string> names;
  for (const CEntry& e : Entries)
    if (e.Kind != EKind::Positional) names.push_back(e.Name);
  return names;
}

// from_chars skips no blanks and takes no leading '+', and the end check refuses "12x". value may
// be overwritten even when the range check then fails.
bool ParseWholeNumber(const std::string& text, long long lo, long long hi, long long& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end && value >= lo && value <= hi;
}

bool ParseFiniteNumber(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan", so those are refused here.
  return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// The lower bound is excluded and the upper one included: with above 0 and upTo 10, "0" is refused
// and "10" taken. target changes only on success.
COptionTable::Taker NumberInto(double& target, double above, double upTo, std::string need) {
  return [&target, above, upTo, need = std::move(need)](const std::string& v) -> std::string {
    double x = 0.0;
    if (!ParseFiniteNumber(v, x) || x <= above || x > upTo) return need + ", not \"" + v + "\"";
    target = x;
    return {};
  };
}

COptionTable::Taker OneArgument(std::string& into, std::string what) {
  return [&into, what = std::move(what)](const std::string& arg) {
    if (!into.empty()) return "unexpected argument \"" + arg + "\" (one " + what + " only)";
    into = arg;
    return std::string();
  };
}
