/*
 * Turns a world file and a plug-in name into robots in a simulation, in two steps. PrepareSession
 * fills a CSession with the world, one plug-in path per robot and a label; CreateRobots then makes
 * the objects from it. The robot's index ties the world's robots, the paths and the folders
 * together, so their order must not change in between. With several robots and a run folder,
 * CreateRobots moves the whole process through the robots' folders and then into the run folder.
 */
#include "Session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "WorldFile.h"

namespace {

std::string Stem(const std::string& path) {
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  // Cuts at the first dot, not the last: /p/a.b.so gives a.
  const std::size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

bool PrepareSession(const std::string& worldFile, const std::string& plugin, CSession& s,
                    std::string& error) {
  if (worldFile.empty()) {
    s.World = DefaultWorld();
    s.WorldLabel = "default (built-in)";
  } else {
    if (!LoadWorldFile(worldFile, s.World, error)) return false;
    s.WorldLabel = worldFile;
  }
  const std::string chosen = plugin.empty() ? "umbra" : plugin;
  // Paths are matched to robots by index, so entries left from an earlier call would shift them.
  s.PluginPaths.clear();
  std::string label;
  for (const CRobotStart& r : s.World.Robots) {
    const bool own = !r.Plugin.empty();
    std::string path;
    if (!ResolvePlugin(own ? r.Plugin : chosen, own ? Folder(worldFile) : std::string(), path,
                       error))
      return false;
    s.PluginPaths.push_back(path);
    // A known short name is used as it was given, anything else by the stem of the resolved file.
    const std::string name = PluginFileForShortName(own ? r.Plugin : chosen).empty()
                                 ? Stem(path)
                                 : (own ? r.Plugin : chosen);
    if (label.empty())
      label = name;
    else if (label != name && label.find("+") == std::string::npos)
      label += "+more";
  }
  s.PluginLabel = label;
  for (const std::string& path : s.PluginPaths) {
    // Opened here only to report a load error early; the robots' objects come from s.Modules
    // later.
    CPluginModule library;
    if (!library.Open(path, error)) return false;
  }
  return true;
}

std::vector<std::vector<std::string>> IgnoredByRobot(const std::vector<CRobotConfig>& configs) {
  std::vector<std::vector<std::string>> out;
  for (const CRobotConfig& c : configs) out.push_back(c.Ignored);
  return out;
}

std::vector<std::string> RobotFolders(const CSession& s, const std::string& runDir) {
  const std::size_t n = s.World.Robots.size();
  // One entry per robot in this case too, so callers can index the result by robot.
  if (n < 2 || runDir.empty()) return std::vector<std::string>(n, runDir);
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < n; ++i) folders.push_back(runDir + "/robot-" + std::to_string(i));
  return folders;
}

namespace {

// Makes and opens a robot's folder and enters it; -1 with a message when it can't.
int EnterRobotFolder(const std::string& folder, std::string& error) {
  // An existing folder is accepted; if the name belongs to a file instead, the open with
  // O_DIRECTORY fails.
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    error = folder + ": cannot create the robot's folder: " + std::strerror(errno);
    return -1;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fchdir(fd) != 0) {
    error = folder + ": cannot enter the robot's folder: " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool CreateRobots(CSession& s, CSimulation& sim, std::string& error, const CExperiment* experiment,
                  std::vector<CRobotConfig>* configs, const std::string& runDir) {
  const std::vector<std::string> folders = RobotFolders(s, runDir);
  // True only with several robots and a run folder: a single robot's folder is runDir itself, and
  // no directory is changed for it.
  const bool own = !folders.empty() && !folders.front().empty() && folders.front() != runDir;
  // Only an absolute folder is told: it names the same place from anywhere.
  const bool tell = !runDir.empty() && runDir.front() == '/';
  bool ok = true;
  for (std::size_t i = 0; i < s.World.Robots.size() && ok; ++i) {
    // Created in its folder all the same: a plug-in that does not take the
    // folder up may write there as soon as it is created.
    int fd = own ? EnterRobotFolder(folders[i], error) : -1;
    if (own && fd < 0) {
      ok = false;
      break;
    }
    CRobotConfig config;
    if (experiment != nullptr) config.Given = experiment->Variables(i);
    CPluginObject object;
    bool folderTaken = false;
    {
      // The environment has to exist while the object is created, and what the plug-in ignored or
      // accepted is read before it goes out of scope.
      CPluginEnvironment environment(config.Given);
      if (tell) environment.TellFolder(folders[i]);
      object = s.Modules.Create(s.PluginPaths[i], error);
      config.Ignored = environment.Ignored();
      folderTaken = environment.FolderAccepted();
    }
    // An object that writes into the folder it was told needs no change of
    // directory around its calls.
    if (fd >= 0 && (folderTaken || !object)) {
      ::close(fd);
      fd = -1;
    }
    if (!object) {
      ok = false;
      break;
    }
    sim.AddRobot(s.World.Robots[i], std::move(object));
    // The loop's index is used as the robot's index in sim, so sim must hold no robots when this
    // function is called.
    if (fd >= 0) sim.SetRobotFolder(i, fd);
    if (configs != nullptr) configs->push_back(config);
  }
  // The run's own files are written from its folder.
  if (own && ::chdir(runDir.c_str()) != 0) {
    error = runDir + ": cannot enter the run folder: " + std::strerror(errno);
    return false;
  }
  return ok;
}
