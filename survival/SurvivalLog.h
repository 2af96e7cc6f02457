// The survival plug-in's generation log, written only when the host asks for
// it: the genetic plug-in's CSV columns, one row per generation change with
// the average, sample deviation and maximum of the trials' fitness and the
// generation's length in clock seconds.
#pragma once

#include <cstdint>
#include <string>

class CSurvivalPopulation;

class CSurvivalLog {
 public:
  // Names the log after now (seconds), writes its header into folder (empty:
  // the current directory) and starts timing the first generation.
  void Open(std::int64_t now, const std::string& folder = "");
  bool IsOpen() const { return !LogName.empty(); }
  const std::string& Name() const { return LogName; }
  // The row of a generation that ends now; nothing when the log is closed.
  void Write(int generation, const CSurvivalPopulation& population, std::int64_t now);

 private:
  std::string LogName;
  std::string Folder;
  std::int64_t GenerationStart = 0;
};
