// A learning robot with its control panel open, in a fresh working directory,
// with scripted prompts; and where the windows' pictures go.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Clock.h"
#include "ControlPanelDlg.h"
#include "GeneticRobot.h"
#include "Prompts.h"
#include "TempDir.h"

// The folder in the build tree that receives the rendered windows.
std::string PictureDir();

class PanelFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Lets the event loop run (paints, deferred resizes and deletions).
  static void Pump();
  // Types text into an edit as a user does.
  void Type(int id, const char* text);
  void Click(int id);
  CPopulation& Population() { return Robot->Population; }
  CWeightGenome& GenomeOf(int member) {
    return *Robot->Population.RobotMember(member)->GetWeightGenome();
  }

  CTempWorkingDir Dir{"genetic-windows"};
  CFixedClock Clock{1000};
  SensorRecord Sensors[8] = {};
  BodyRecord Body = {};
  CGeneticRobot* Robot = nullptr;
  CControlPanelDlg* Panel = nullptr;
  CScriptedPrompts Prompts;
  std::unique_ptr<CPromptsScope> PromptsScope;
};
