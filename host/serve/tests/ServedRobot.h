// A served robot on a real pseudo-terminal for the tests: the register model
// (with or without the default world around it) answered by the serve loop
// on a thread of its own, and the link in a fresh temporary folder.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "KheperaSimulator.h"
#include "PtyLink.h"
#include "Run.h"
#include "ServeLoop.h"

class CServedRobot {
 public:
  // withWorld: the robot stands at the default world's start and ticks.
  CServedRobot(bool withWorld, int baud = 0);
  // The robot at the given world's first start, or with none the register
  // model alone.
  CServedRobot(const std::optional<CWorld>& world, int baud = 0);
  ~CServedRobot();

  // The loop's thread; the registers may only be touched while it is stopped.
  void Start();
  void Stop();

  CRegisterBlock& Registers() { return Robot->GetRegisters(); }
  const std::string& Link() const { return LinkPath; }
  const std::string& Folder() const { return Dir; }
  CServeLoop& Loop() { return *Serve; }
  CSimulation* Sim() { return World ? &World->Simulation() : nullptr; }

 private:
  std::string Dir;
  std::string LinkPath;
  CKheperaSimulator* Robot;
  std::unique_ptr<CRun> World;
  CPtyLink Pty;
  std::unique_ptr<CServeLoop> Serve;
  std::thread Thread;
  std::atomic<bool> Running{false};
};

// A fresh folder under /tmp, removed with its contents by the destructor.
struct CTempFolder {
  CTempFolder();
  ~CTempFolder();
  std::string Path;
};
