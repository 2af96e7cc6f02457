/*
 * Puts a simulated robot, alone or in a world, behind a pseudo-terminal in a temporary folder. The
 * constructor opens the link and builds the loop, but replies begin with Start.
 */
#include "ServedRobot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "WorldFile.h"

CTempFolder::CTempFolder() {
  char pattern[] = "/tmp/trivane-serve-XXXXXX";
  // mkdtemp fills in the pattern in place; if it fails, Path stays empty and the destructor
  // removes nothing.
  if (::mkdtemp(pattern) != nullptr) Path = pattern;
}

CTempFolder::~CTempFolder() {
  std::error_code ec;
  if (!Path.empty()) std::filesystem::remove_all(Path, ec);
}

CServedRobot::CServedRobot(bool withWorld, int baud)
    : CServedRobot(withWorld ? std::optional<CWorld>(DefaultWorld()) : std::nullopt, baud) {}

CServedRobot::CServedRobot(const std::optional<CWorld>& in, int baud)
    : Robot(new CKheperaSimulator(CKheperaSimulator::CONTROLLER_EXTERNAL)) {
  char pattern[] = "/tmp/trivane-served-XXXXXX";
  if (::mkdtemp(pattern) != nullptr) Dir = pattern;
  LinkPath = Dir + "/khepera";
  if (in) {
    const CWorld& world = *in;
    World = std::make_unique<CRun>();
    World->MakeSimulation(world, 10).AddRobot(world.Robots.front(), Robot);
  }
  std::string error;
  EXPECT_TRUE(Pty.Open(LinkPath, error)) << error;
  CServeSettings settings;
  settings.Baud = baud;
  Serve = std::make_unique<CServeLoop>(settings, Pty, Robot->GetCommands(), World.get());
}

CServedRobot::~CServedRobot() {
  Stop();
  // The loop was handed the terminal, the robot's commands and the world, so it goes before them.
  Serve.reset();
  Pty.Close();
  World.reset();
  Robot->Release();
  std::error_code ec;
  if (!Dir.empty()) std::filesystem::remove_all(Dir, ec);
}

void CServedRobot::Start() {
  if (Running) return;
  Running = true;
  Thread = std::thread([this] {
    while (Running) Serve->Pump(std::chrono::milliseconds(5));
  });
}

void CServedRobot::Stop() {
  Running = false;
  // Joining waits out the pump in progress; a second Stop finds nothing to join.
  if (Thread.joinable()) Thread.join();
}
