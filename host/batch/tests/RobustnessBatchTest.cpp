// Robustness batches end to end with trivane-sim and the genetic plug-in: a
// saved individual under swept world numbers from drawn start poses, and a
// noisy batch run that equals the same command run alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "BatchTestSupport.h"

namespace fs = std::filesystem;
using namespace batchtest;

namespace {

TEST(Robustness, ASavedIndividualInThreeRangesFromFourStartsWithTwoSeeds) {
  const std::string dir = FreshFolder("robustness-batch");
  const std::string best = dir + "/best.csv";
  const CResult evolved = Sim({"run", "genetic", "--generations", "2", "--seed", "4", "--out",
                               dir + "/evolve", "--quiet", "--no-pictures", "--save-best", best});
  ASSERT_EQ(evolved.Status, 0) << evolved.Err;
  WriteText(dir + "/robust.json", R"({ "plugin": "genetic", "generations": 1, "seeds": [1, 2],
    "starts": 4, "load_all": "best.csv", "trace_every": 1000,
    "params": { "MutationsRate": 0, "CrossoverRate": 0, "CrossoverMutationsRate": 0 },
    "world_params": { "robot.sensor_range": [0.9, 1.0, 1.1] } })");
  const std::string out = dir + "/out";
  const CResult batch = Sim({"batch", dir + "/robust.json", "--out", out, "--jobs", "4"});
  ASSERT_EQ(batch.Status, 0) << batch.Out << batch.Err;
  const auto csv = CsvWithoutTimes(out + "/batch.csv");
  ASSERT_EQ(csv.size(), 1u + 3 * 2 * 4);
  std::map<std::string, int> perRange;
  std::map<std::string, std::string> poseOf;  // seed and start: the pose
  for (std::size_t r = 1; r < csv.size(); ++r) {
    const std::string folder = Column(csv, r, "folder");
    SCOPED_TRACE(folder);
    EXPECT_EQ(Column(csv, r, "status"), "finished");
    ++perRange[Column(csv, r, "robot.sensor_range")];
    EXPECT_GT(std::stoi(Column(csv, r, "timed_trials")), 0);
    const double survived = std::stod(Column(csv, r, "survived"));
    EXPECT_GE(survived, 0.0);
    EXPECT_LE(survived, 1.0);
    // The pose in batch.csv is the one the run started from.
    const auto record = nlohmann::json::parse(ReadText(out + "/runs/" + folder + "/run.json"));
    const auto& robot = record["world"]["robots"][0];
    EXPECT_EQ(robot["start"][0].get<double>(), std::stod(Column(csv, r, "start_x")));
    EXPECT_EQ(robot["start"][1].get<double>(), std::stod(Column(csv, r, "start_z")));
    EXPECT_EQ(robot["heading"].get<double>(), std::stod(Column(csv, r, "start_heading")));
    EXPECT_EQ(record["world"]["robot"]["sensor_range"].get<double>(),
              std::stod(Column(csv, r, "robot.sensor_range")));
    // The same seed and start give the same pose in every condition.
    const std::string key = Column(csv, r, "seed") + "/" + Column(csv, r, "start");
    const std::string pose = Column(csv, r, "start_x") + "," + Column(csv, r, "start_z") + "," +
                             Column(csv, r, "start_heading");
    if (!poseOf.count(key)) poseOf[key] = pose;
    EXPECT_EQ(poseOf[key], pose);
  }
  EXPECT_EQ(perRange, (std::map<std::string, int>{{"0.9", 8}, {"1.0", 8}, {"1.1", 8}}));
  std::set<std::string> poses;
  for (const auto& [key, pose] : poseOf) poses.insert(pose);
  EXPECT_EQ(poses.size(), 8u);  // each seed and start a pose of its own
  EXPECT_EQ(ReadText(out + "/robustness.png").rfind("\x89PNG\r\n", 0), 0u);
  EXPECT_NE(batch.Out.find("robustness.png"), std::string::npos) << batch.Out;
}

TEST(Robustness, ANoisyRunOfTheBatchEqualsTheSameCommandRunAlone) {
  const std::string dir = FreshFolder("robustness-alone");
  // Every tick traced, as the run alone traces it.
  WriteText(dir + "/noisy.json", R"({ "plugin": "umbra", "ticks": 3000, "seeds": [7, 8],
    "trace_every": 1,
    "world_params": { "noise.proximity": [20], "noise.wheels": [0.05] } })");
  const std::string out = dir + "/out";
  const CResult batch = Sim({"batch", dir + "/noisy.json", "--out", out, "--jobs", "2"});
  ASSERT_EQ(batch.Status, 0) << batch.Out << batch.Err;
  const std::string set = "noise.proximity=20_noise.wheels=0.05";
  const std::string world = out + "/run-worlds/" + set + "_seed=7.json";
  const CResult alone = Sim({"run", "umbra", "--world", world, "--ticks", "3000", "--seed", "7",
                             "--clock", "simulated", "--out", dir + "/alone", "--quiet"});
  ASSERT_EQ(alone.Status, 0) << alone.Err;
  const std::string inBatch = ReadText(out + "/runs/" + set + "_seed=7/trace.csv");
  EXPECT_GT(inBatch.size(), 3000u * 50);
  EXPECT_EQ(inBatch, ReadText(dir + "/alone/trace.csv"));
  // Another seed, another noisy run.
  EXPECT_NE(inBatch, ReadText(out + "/runs/" + set + "_seed=8/trace.csv"));
}

}  // namespace
