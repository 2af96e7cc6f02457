/*
 * Gives each test a robot with an open control panel and scripted prompts, drives the panel
 * through real mouse and key events, and takes it all down again.
 */
#include "PanelFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "Application.h"
#include "PanelSeam.h"

std::string PictureDir() {
  const std::string dir = std::string(TRIVANE_BUILD_DIR) + "/window-pictures";
  std::filesystem::create_directories(dir);
  return dir;
}

void PanelFixture::SetUp() {
  ASSERT_FALSE(Dir.Path().empty());
  ASSERT_NE(winkit::EnsureApplication(), nullptr);
  // In place before the panel opens and removed after its windows are gone, so the scripted
  // prompts cover the panel's whole life.
  PromptsScope = std::make_unique<CPromptsScope>(Prompts);
  for (SensorRecord& s : Sensors) s.distance = kNoObstacle;
  Robot = new CGeneticRobot(Clock);
  Robot->SetSensors(Sensors, 8);
  Robot->SetBody(&Body);
  ShowControlPanel(*Robot);
  Panel = Robot->ControlPanel;
  ASSERT_NE(Panel, nullptr);
}

void PanelFixture::TearDown() {
  if (Robot != nullptr) Robot->Release();
  winkit::FlushDestroyedWindows();
  PromptsScope.reset();
}

void PanelFixture::Pump() {
  // Several rounds, because handling one event can post another, as a paint does with a deferred
  // resize.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  winkit::FlushDestroyedWindows();
}

void PanelFixture::Type(int id, const char* text) {
  auto* edit = qobject_cast<QLineEdit*>(Robot->ControlPanel->GetDlgItemWidget(id));
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  // Removes the selected text even when the new text is empty.
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

void PanelFixture::Click(int id) {
  auto* button = qobject_cast<QAbstractButton*>(Robot->ControlPanel->GetDlgItemWidget(id));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
}
