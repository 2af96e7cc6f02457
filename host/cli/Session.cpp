/*
 * Turns a world file and a plug-in choice into a session, then fills a simulation from it.
 * PrepareSession must succeed first: it stores one plug-in path per robot of the world, and
 * CreateRobots reads those paths by robot index.
 */
#include "Session.h"

#include <utility>

#include "WorldFile.h"

namespace {

std::string Stem(const std::string& path) {
  // Cuts at the first dot, not the last: "/opt/umbra.so.1" gives "umbra".
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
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
  s.PluginPaths.clear();
  std::string label;
  for (const CRobotStart& r : s.World.Robots) {
    const bool own = !r.Plugin.empty();
    std::string path;
    // A plug-in named in the world file is resolved with that file's folder, the common choice
    // with an empty one.
    if (!ResolvePlugin(own ? r.Plugin : chosen, own ? Folder(worldFile) : std::string(), path,
                       error))
      return false;
    s.PluginPaths.push_back(path);
    const std::string name = PluginFileForShortName(own ? r.Plugin : chosen).empty()
                                 ? Stem(path)
                                 : (own ? r.Plugin : chosen);
    if (label.empty())
      label = name;
    else if (label != name && label.find("+") == std::string::npos)
      label += "+more";
  }
  s.PluginLabel = label;
  // Opening the plug-ins here reports one that cannot be opened before any robot object is made.
  for (const std::string& path : s.PluginPaths) {
    CPluginModule library;
    if (!library.Open(path, error)) return false;
  }
  return true;
}

bool CreateRobots(CSession& s, CSimulation& sim, std::string& error, const CExperiment* experiment,
                  std::vector<CRobotConfig>* configs) {
  for (std::size_t i = 0; i < s.World.Robots.size(); ++i) {
    CRobotConfig config;
    if (experiment != nullptr) config.Given = experiment->Variables(i);
    CPluginObject object;
    {
      // The variables are in place only while this object lives, so creation happens inside the
      // block, and the ignored ones are read before it ends.
      CPluginEnvironment environment(config.Given);
      object = s.Modules.Create(s.PluginPaths[i], error);
      config.Ignored = environment.Ignored();
    }
    // Robots added before the failure stay in the simulation and in configs.
    if (!object) return false;
    sim.AddRobot(s.World.Robots[i], std::move(object));
    if (configs != nullptr) configs->push_back(config);
  }
  return true;
}
