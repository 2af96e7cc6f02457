// A CKhepera bound to a real serial port on a pseudo-terminal with the fake robot behind it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "FakeKhepera.h"
#include "Khepera.h"
#include "SerialPort.h"

class KheperaFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Robot.IsOpen());
    ASSERT_TRUE(Port.OpenDevice(Robot.SlavePath().c_str(), 9600));
    K.SetPort(&Port);
  }

  // The one line the robot received for the last command.
  std::string LastLine() const {
    const auto lines = Robot.Lines();
    return lines.empty() ? std::string("<none>") : lines.back();
  }

  CFakeKhepera Robot;
  CSerialPort Port;
  CKhepera K;
};
