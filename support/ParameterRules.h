// The genetic plug-in's parameters that a host may set through
// TRIVANE_PARAMS, under their own names, with the control panel's rules and
// messages (rates from 0 to 1, counts of at least 1). Unlike an edit field, a
// text that is not a number is refused.
#pragma once

#include <string>
#include <vector>

enum class EParameterKind { Rate, Count, Switch };

struct CParameterRule {
  const char* Name;
  EParameterKind Kind;
  const char* Message;  // shown when the value is refused
};

// The rules in the order the panel checks them.
const std::vector<CParameterRule>& GeneticParameterRules();
// The rule of a name, or null for an unknown one.
const CParameterRule* FindParameterRule(const std::string& name);
// The known names, comma-separated.
std::string KnownParameterNames();

struct CParameterSetting {
  std::string Name;
  std::string Text;  // the value as given
  double Value = 0.0;
};

// Checks "NAME=VALUE"; false with a message for a missing "=", an unknown
// name (listing the known ones) or a value its rule refuses.
bool CheckParameterAssignment(const std::string& assignment, CParameterSetting& setting,
                              std::string& message);
// Reads "Name=Value;Name=Value" (empty: no settings); false with the first
// assignment's message.
bool ParseParameterList(const std::string& text, std::vector<CParameterSetting>& settings,
                        std::string& message);
// The list as ParseParameterList reads it.
std::string FormatParameterList(const std::vector<CParameterSetting>& settings);
