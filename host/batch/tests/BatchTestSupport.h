// What the batch command's tests share: a fresh folder, files in and out,
// trivane-sim itself as a child process, and batch.csv as rows of fields.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BatchProcess.h"

namespace batchtest {

// A folder of this test process's own: CTest runs the cases side by side.
inline std::string FreshFolder(const std::string& name) {
  const std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A small disk: a file system of `size` (as tmpfs takes it: "48k") mounted
// on `dir` while this lives, to run out of space on. Needs root.
class CSmallDisk {
 public:
  CSmallDisk(const std::string& dir, const std::string& size) : Dir(dir) {
    std::filesystem::create_directories(dir);
    Mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~CSmallDisk() {
    if (Mounted) ::umount2(Dir.c_str(), MNT_DETACH);
  }
  CSmallDisk(const CSmallDisk&) = delete;
  CSmallDisk& operator=(const CSmallDisk&) = delete;
  bool Mounted = false;

 private:
  std::string Dir;
};

struct CResult {
  int Status = -1;
  std::string Out, Err;
};

// trivane-sim with these arguments, to its end.
inline CResult Sim(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {std::string(TRIVANE_BIN_DIR) + "/trivane-sim"};
  argv.insert(argv.end(), args.begin(), args.end());
  CResult r;
  CChildEnd end;
  std::string error;
  EXPECT_TRUE(RunToEnd(argv, r.Out, r.Err, end, error)) << error;
  r.Status = end.Status();
  return r;
}

// One CSV line's fields; a quoted field may hold commas and doubled quotes.
inline std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
      fields.back() += '"', ++i;
    else if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted)
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// batch.csv's rows split into fields, without the columns that measure time.
inline std::vector<std::vector<std::string>> CsvWithoutTimes(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::vector<bool> keep;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> fields = CsvFields(line);
    if (keep.empty())
      for (const std::string& f : fields)
        keep.push_back(f != "wall_seconds" && f != "ticks_per_second");
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < fields.size() && i < keep.size(); ++i)
      if (keep[i]) kept.push_back(fields[i]);
    rows.push_back(kept);
  }
  return rows;
}

// A column of batch.csv's row (row 0 holds the names).
inline std::string Column(const std::vector<std::vector<std::string>>& csv, std::size_t row,
                          const std::string& name) {
  for (std::size_t i = 0; i < csv[0].size(); ++i)
    if (csv[0][i] == name) return csv[row].at(i);
  ADD_FAILURE() << "no column " << name;
  return "";
}

// Waits until every path exists (10 s at most), then half a second more.
inline void WaitFor(const std::vector<std::string>& paths) {
  for (int i = 0; i < 400; ++i) {
    bool all = true;
    for (const std::string& p : paths) all = all && std::filesystem::exists(p);
    if (all) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // The runs' own signal handling is in place a moment after their trace is open.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// The 2 x 2 batch: two mutation rates, two seeds, two generations each.
inline const char* const kTwoByTwo = R"({ "plugin": "genetic", "world": "default",
  "generations": 2, "seeds": [1, 2], "params": { "MutationsRate": [0.01, 0.05] },
  "trace_every": 100 })";

}  // namespace batchtest
