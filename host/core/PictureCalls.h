// What a program asks of the pictures (arena, fitness and batch plots) as
// plain data and functions, with no drawing library in sight: the pictures
// are drawn with Qt Gui in a module of their own (PictureModule.h), which a
// headless run loads only when it draws.
#pragma once

#include <string>
#include <vector>

#include "ArenaBounds.h"
#include "GenerationLogReader.h"
#include "PathRecorder.h"
#include "VisitMap.h"
#include "World.h"

struct CParameterSet;
struct CRobustnessCondition;

// A robot's final pose in the world, drawn on the arena picture.
struct CRobotMark {
  CVec2 Center;
  double Heading = 0.0;
};

// The pictures' entry points, one table for the whole module; each returns
// false with a message in `error` when the picture cannot be written.
struct CPictureCalls {
  bool (*SaveArena)(const CWorld& world, const std::vector<CRobotPath>& paths,
                    const CVisitMap& visits, const std::vector<CRobotMark>& robots,
                    const std::string& title, const std::string& path, std::string& error);
  bool (*SaveFitness)(const std::vector<CGenerationRow>& rows, const std::string& title,
                      const std::string& path, std::string& error);
  bool (*SaveSetFitness)(const CParameterSet& set, const std::string& title,
                         const std::string& path, std::string& error);
  bool (*SaveFinalBestBox)(const std::vector<CParameterSet>& sets, const std::string& title,
                           const std::string& path, std::string& error);
  bool (*SaveCompare)(const std::vector<CParameterSet>& sets, const std::string& title,
                      const std::string& path, std::string& error);
  // Starts what every picture needs first (Qt's application, the
  // pictures' own thread with its fonts ready), so that a picture drawn
  // later finds it started; safe on any thread. Each call is ended by one
  // call of Stop, once the pictures are drawn.
  void (*Start)();
  void (*Stop)();
  // A robustness batch's picture: per condition the share of trials that
  // lasted their full time and the mean fitness, every replicate a point.
  bool (*SaveRobustness)(const std::vector<CRobustnessCondition>& conditions,
                         const std::string& title, const std::string& path, std::string& error);
};

// The module's one export: `extern "C" const CPictureCalls* TrivanePictureCalls()`.
inline constexpr const char* kPictureCallsExport = "TrivanePictureCalls";
using PictureCallsFn = const CPictureCalls* (*)();
