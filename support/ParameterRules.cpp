/*
 * Checks parameter settings given as text and turns them into numbers. ParseParameterList cuts the
 * list at semicolons and passes each piece to CheckParameterAssignment, which splits it at "=",
 * finds the rule for the name and lets CheckValue judge the value by the rule's kind. The first
 * refusal ends the parse and its message is handed up unchanged. FormatParameterList goes the
 * other way and uses the kept text, not the number, so the value reads as it was given.
 */
#include "ParameterRules.h"

#include <climits>
#include <cstdlib>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole text is a decimal number: sign, digits with an optional point,
// an optional exponent. No blanks, hexadecimal, infinities or NaNs.
bool IsDecimalNumber(const std::string& t) {
  std::size_t i = 0;
  // Moves the shared position i past a run of digits and returns how many there were, so each call
  // goes on where the previous part ended.
  auto digits = [&] {
    const std::size_t from = i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    return i - from;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on both sides of the point are counted together: "5." and ".5" pass, while "." and "-"
  // have none and are refused.
  if (mantissa == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // strtod would read "1e" as 1 and ignore the rest, so an exponent without digits has to be
    // refused here.
    if (digits() == 0) return false;
  }
  return i == t.size();
}

bool IsWholeNumber(const std::string& t) {
  const std::size_t start = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
  // Holds for an empty text (0 equals 0) and for a lone sign (1 equals 1).
  if (start == t.size()) return false;
  for (std::size_t i = start; i < t.size(); ++i)
    if (!IsDigit(t[i])) return false;
  return true;
}

std::string Refused(const CParameterRule& rule, const std::string& why) {
  return std::string(rule.Message) + " (" + why + ")";
}

// The refusals use the comma operator: the message is assigned first, then false is returned. A
// rate is stored before its range is checked, so `value` means something only when the result is
// true.
bool CheckValue(const CParameterRule& rule, const std::string& text, double& value,
                std::string& message) {
  const std::string quoted = "\"" + text + "\"";
  switch (rule.Kind) {
    case EParameterKind::Rate:
      if (!IsDecimalNumber(text))
        return message = Refused(rule, quoted + " is not a number"), false;
      value = std::strtod(text.c_str(), nullptr);
      // Both ends are allowed. A text such as "1e400" has the right form but converts to infinity,
      // and is refused here.
      if (!(value >= 0.0 && value <= 1.0)) return message = rule.Message, false;
      return true;
    case EParameterKind::Count: {
      if (!IsWholeNumber(text))
        return message = Refused(rule, quoted + " is not a whole number"), false;
      // Beyond an int the panel's edit does not translate either.
      const long long n = text.size() > 12 ? LLONG_MAX : std::strtoll(text.c_str(), nullptr, 10);
      // Zero and negative counts fail the first test, and 2147483647 is the largest count that
      // passes the second.
      if (n < 1 || n > INT_MAX) return message = rule.Message, false;
      value = static_cast<double>(n);
      return true;
    }
    case EParameterKind::Switch:
      if (text != "0" && text != "1") return message = Refused(rule, "0 or 1"), false;
      value = text == "1" ? 1.0 : 0.0;
      return true;
  }
  return false;
}

}  // namespace

const std::vector<CParameterRule>& GeneticParameterRules() {
  // Built on the first call and never changed afterwards, so the pointers FindParameterRule
  // returns into it stay valid.
  static const std::vector<CParameterRule> rules = {
      {"CrossoverRate", EParameterKind::Rate, "CrossoverRate is invalid!"},
      {"CrossoverMutationsRate", EParameterKind::Rate, "CrossoverMutationsRate is invalid!"},
      {"MutationsRate", EParameterKind::Rate, "MutationsRate is invalid!"},
      {"Individuals", EParameterKind::Count, "Number of Individuals is invalid!"},
      {"Runs", EParameterKind::Count, "Number of Runs is invalid!"},
      {"MaxRuntime", EParameterKind::Count, "Max Runtime is invalid!"},
      {"MaxAge", EParameterKind::Count, "Max Age is invalid!"},
      {"PingOnGeneration", EParameterKind::Switch, "PingOnGeneration is invalid!"},
  };
  return rules;
}

const CParameterRule* FindParameterRule(const std::string& name) {
  for (const CParameterRule& rule : GeneticParameterRules())
    if (name == rule.Name) return &rule;
  return nullptr;
}

std::string KnownParameterNames() {
  std::string names;
  for (const CParameterRule& rule : GeneticParameterRules())
    names += (names.empty() ? "" : ", ") + std::string(rule.Name);
  return names;
}

bool CheckParameterAssignment(const std::string& assignment, CParameterSetting& setting,
                              std::string& message) {
  // The first "=" splits the text: "Runs=1=2" gives the name Runs and the value "1=2", which the
  // count rule then refuses.
  const std::size_t eq = assignment.find('=');
  if (eq == std::string::npos) {
    message = "\"" + assignment + "\" is not NAME=VALUE";
    return false;
  }
  const std::string name = assignment.substr(0, eq);
  const CParameterRule* rule = FindParameterRule(name);
  if (rule == nullptr) {
    message = "unknown parameter \"" + name + "\"; the known ones are " + KnownParameterNames();
    return false;
  }
  setting.Name = name;
  setting.Text = assignment.substr(eq + 1);
  return CheckValue(*rule, setting.Text, setting.Value, message);
}

bool ParseParameterList(const std::string& text, std::vector<CParameterSetting>& settings,
                        std::string& message) {
  settings.clear();
  std::size_t from = 0;
  // For "Runs=5;MaxAge=9" the pieces start at 0 and 7, and the next start, 16, lies past the size
  // of 15. One semicolon at the end is accepted, but an empty piece before another one is refused
  // as not NAME=VALUE.
  while (from < text.size()) {
    std::size_t end = text.find(';', from);
    if (end == std::string::npos) end = text.size();
    CParameterSetting setting;
    // On a refusal `settings` still holds the assignments accepted before it.
    if (!CheckParameterAssignment(text.substr(from, end - from), setting, message)) return false;
    settings.push_back(setting);
    from = end + 1;
  }
  return true;
}

std::string FormatParameterList(const std::vector<CParameterSetting>& settings) {
  std::string text;
  for (const CParameterSetting& s : settings)
    text += (text.empty() ? "" : ";") + s.Name + "=" + s.Text;
  return text;
}
