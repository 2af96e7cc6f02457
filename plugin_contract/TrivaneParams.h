// A plug-in's own parameters, as a host gives them to a new object:
// TRIVANE_PARAMS holds "Name=Value;Name=Value" (`run --param Name=Value`, an
// experiment's "params"). Read each one the object takes with Number, then
// call Report: the host learns that the parameters were taken up, and every
// value or name the object refused, with the reason it prints. Header only;
// nothing here throws.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class CTrivaneParams {
 public:
  CTrivaneParams() {
    const char* text = std::getenv("TRIVANE_PARAMS");
    if (text == nullptr) return;
    Given = true;
    try {
      const std::string list = text;
      std::size_t from = 0;
      while (from < list.size()) {
        std::size_t end = list.find(';', from);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(from, end - from);
        const std::size_t eq = item.find('=');
        if (eq != std::string::npos) Items.push_back({item.substr(0, eq), item.substr(eq + 1)});
        from = end + 1;
      }
    } catch (...) {
      Items.clear();
    }
  }

  // Whether the host gave any parameters.
  bool Any() const { return Given; }

  // When `name` was given: sets value to its number and returns true if it
  // is a number from lo to hi, and refuses it otherwise (value unchanged).
  bool Number(const char* name, double lo, double hi, double& value) {
    try {
      Known += (Known.empty() ? "" : ", ") + std::string(name);
      for (CItem& item : Items) {
        if (item.Name != name) continue;
        item.Read = true;
        char* end = nullptr;
        const double v = std::strtod(item.Text.c_str(), &end);
        if (item.Text.empty() || *end != '\0' || !(v >= lo && v <= hi)) {
          Refuse(name,
                 "\"" + item.Text + "\" is not a number from " + Text(lo) + " to " + Text(hi));
          return false;
        }
        value = v;
        return true;
      }
    } catch (...) {
    }
    return false;
  }

  // Refuses every name Number did not read, then tells the host what was
  // taken up (TRIVANE_PARAMS, added to TRIVANE_ACCEPTED) and refused
  // (TRIVANE_REFUSED, a line "Name: reason" each). Call once, after the
  // reads; without parameters it does nothing.
  void Report() {
    if (!Given) return;
    try {
      for (const CItem& item : Items)
        if (!item.Read)
          Refuse(item.Name, "unknown parameter; the known ones are " +
                                (Known.empty() ? std::string("none") : Known));
      const char* accepted = std::getenv("TRIVANE_ACCEPTED");
      std::string list = accepted != nullptr ? accepted : "";
      list += (list.empty() ? "" : ",") + std::string("TRIVANE_PARAMS");
      ::setenv("TRIVANE_ACCEPTED", list.c_str(), 1);
      if (!Refused.empty()) ::setenv("TRIVANE_REFUSED", Refused.c_str(), 1);
    } catch (...) {
    }
  }

 private:
  struct CItem {
    std::string Name, Text;
    bool Read = false;
  };

  static std::string Text(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
  void Refuse(const std::string& name, const std::string& reason) {
    Refused += name + ": " + reason + "\n";
  }

  bool Given = false;
  std::vector<CItem> Items;
  std::string Known;
  std::string Refused;
};
