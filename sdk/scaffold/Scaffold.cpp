/*
 * Creates a new controller plug-in folder from the built-in templates and carries out the
 * new-plugin command. The command checks the name, fills in the templates in memory, and only then
 * touches the disk. The files go into a temporary folder that is renamed to its final name at the
 * end, so the target appears complete or not at all. Errors travel up as text, and the command
 * turns them into exit codes.
 */
#include "Scaffold.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "CMakeNames.h"
#include "ScaffoldTemplates.h"

namespace fs = std::filesystem;

namespace {

std::string Substitute(std::string text, const std::string& name, const CScaffoldPlaces& places) {
  const std::pair<const char*, const std::string*> fields[] = {{"@NAME@", &name},
                                                               {"@PREFIX@", &places.Prefix},
                                                               {"@SIM@", &places.Program},
                                                               {"@DOC@", &places.Guide}};
  for (const auto& [key, value] : fields) {
    const std::size_t n = std::strlen(key);
    // The search resumes behind the inserted value, so a value that contains its own key cannot
    // loop for ever. For "@NAME@.cpp" and the name "foo", the match at 0 gives "foo.cpp" and the
    // search goes on at 3.
    for (std::size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value->size()))
      text.replace(at, n, *value);
  }
  return text;
}

bool WriteFile(const fs::path& path, const std::string& text, std::string& error) {
  // "x" makes fopen fail if the file exists, so two templates that give the same file name end in
  // an error, not in a lost file.
  std::FILE* f = std::fopen(path.c_str(), "wx");
  if (!f) {
    error = path.string() + ": cannot create: " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Saved now because fclose may change errno before the message is made.
  const int saved = errno;
  // fclose stands first so that the file is closed even after a short write. Its result counts as
  // well: buffered data may reach the disk, and fail, only here.
  if (std::fclose(f) != 0 || !written) {
    error = path.string() + ": cannot write: " + std::strerror(written ? errno : saved);
    return false;
  }
  return true;
}

// Moves the finished folder into place unless something is there by now.
bool MoveIntoPlace(const fs::path& from, const fs::path& to, std::string& error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL is what a filesystem without support for RENAME_NOREPLACE gives. A plain rename would
  // replace an empty folder, hence the test for existence before it.
  if (errno == EINVAL && ::access(to.c_str(), F_OK) != 0 && ::rename(from.c_str(), to.c_str()) == 0)
    return true;
  error =
      to.string() + (errno == EEXIST || errno == ENOTEMPTY
                         ? ": already exists; new-plugin writes a new folder and overwrites nothing"
                         : ": cannot create: " + std::string(std::strerror(errno)));
  return false;
}

}  // namespace

bool IsPluginName(const std::string& name, std::string& why) {
  if (name.empty()) {
    why = "a plug-in name cannot be empty";
    return false;
  }
  // Spelled out as ranges because isalpha depends on the locale.
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  bool valid = letter(name[0]);
  for (char c : name) valid = valid && (letter(c) || (c >= '0' && c <= '9'));
  if (!valid) {
    why = "\"" + name +
          "\" is not a valid plug-in name: use letters, digits and underscores, not starting "
          "with a digit";
    return false;
  }
  // Negated: a reserved name is true there with the reason set, and that makes it no valid plug-in
  // name.
  return !IsCMakeReservedName(name, why);
}

std::vector<CScaffoldFile> ScaffoldFiles(const std::string& name, const CScaffoldPlaces& places) {
  std::vector<CScaffoldFile> files;
  for (std::size_t i = 0; i < kScaffoldTemplateCount; ++i)
    files.push_back({Substitute(kScaffoldTemplates[i].Name, name, places),
                     Substitute(kScaffoldTemplates[i].Text, name, places)});
  return files;
}

bool WriteScaffold(const std::vector<CScaffoldFile>& files, const std::string& dir,
                   std::string& error) {
  std::error_code ec;
  fs::path target = fs::path(dir).lexically_normal();
  // Without this, the parent of "a/" would be "a" itself, and creating the parent would create the
  // target.
  if (!target.has_filename() && target.has_parent_path()) target = target.parent_path();  // "a/"
  // symlink_status does not follow links, so a dangling link at the target counts as existing too.
  if (fs::exists(fs::symlink_status(target, ec))) {
    error = dir + ": already exists; new-plugin writes a new folder and overwrites nothing";
    return false;
  }
  const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::create_directories(parent, ec);
  // Asks for the result because create_directories also returns false when the folder was already
  // there.
  if (!fs::is_directory(parent, ec)) {
    error = parent.string() + ": cannot create the folder" + (ec ? ": " + ec.message() : "");
    return false;
  }
  // Written beside the target under a temporary name, then renamed: a failed
  // write leaves nothing behind, and a folder made meanwhile is not touched.
  fs::path work;
  for (int n = 0; n < 100 && work.empty(); ++n) {
    const fs::path candidate = parent / ("." + target.filename().string() + ".new-" +
                                         std::to_string(::getpid()) + "-" + std::to_string(n));
    // Returns false for a folder that exists, and the loop tries the next number. Target "out/foo"
    // in process 42 starts with "out/.foo.new-42-0".
    if (fs::create_directory(candidate, ec)) work = candidate;
  }
  if (work.empty()) {
    error = parent.string() + ": cannot create a folder there" + (ec ? ": " + ec.message() : "");
    return false;
  }
  bool ok = true;
  // After the first failure `ok` skips the remaining files, so `error` keeps the message of the
  // one that failed.
  for (const CScaffoldFile& f : files) ok = ok && WriteFile(work / f.Name, f.Text, error);
  ok = ok && MoveIntoPlace(work, target, error);
  if (!ok) fs::remove_all(work, ec);
  return ok;
}

CScaffoldPlaces PlacesBeside(const std::string& programDir) {
  CScaffoldPlaces places;
  std::error_code ec;
  // The install folders as the build was configured (GNUInstallDirs).
  const fs::path prefix = fs::weakly_canonical(fs::path(programDir) / TRIVANE_BIN_TO_PREFIX, ec);
  // The package file serves as the sign of an installation; without it the places go back
  // unfilled.
  if (ec || !fs::is_regular_file(
                prefix / TRIVANE_INSTALL_LIBDIR / "cmake/Trivane/TrivaneConfig.cmake", ec))
    return places;
  places.Prefix = prefix.string();
  places.Program = (prefix / TRIVANE_INSTALL_BINDIR / "trivane-sim").string();
  places.Guide = (prefix / TRIVANE_INSTALL_DOCDIR / "controllers.md").string();
  return places;
}

const char* const kNewPluginHelp =
    "Usage: trivane-sim new-plugin NAME [DIR]\n"
    "\n"
    "Writes a new folder DIR (default: ./NAME) holding a controller plug-in that\n"
    "builds against the installed trivane-sim: CMakeLists.txt, NAME.cpp (the 19\n"
    "operations and a controller that drives on and turns away from obstacles) and\n"
    "README.md. NAME is letters, digits and underscores, not starting with a digit;\n"
    "the plug-in is built as NAME.so. An existing DIR is never overwritten.\n"
    "Exit codes: 0 written, 1 not written (the message says why), 2 a usage error.\n";

int NewPluginCommand(const std::vector<std::string>& args, const CScaffoldPlaces& places,
                     std::FILE* out, std::FILE* err) {
  auto usage = [&](const std::string& problem) {
    std::fprintf(err, "trivane-sim new-plugin: %s\nTry 'trivane-sim new-plugin --help'.\n",
                 problem.c_str());
    return 2;
  };
  std::vector<std::string> operands;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return std::fputs(kNewPluginHelp, out), 0;
    // A lone "-" is taken as an operand. Arguments are read in order, so an unknown option before
    // --help is still a usage error.
    if (a.size() > 1 && a[0] == '-') return usage("unknown option " + a);
    operands.push_back(a);
  }
  if (operands.empty()) return usage("which name? (trivane-sim new-plugin NAME [DIR])");
  if (operands.size() > 2) return usage("expects a name and at most one folder");
  std::string why;
  if (!IsPluginName(operands[0], why)) return usage(why);
  const std::string& name = operands[0];
  std::string dir = operands.size() == 2 ? operands[1] : name;
  if (dir.empty()) return usage("the folder cannot be empty");
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // The name must have passed IsPluginName by now, since it becomes part of file names and of the
  // generated text.
  std::string error;
  if (!WriteScaffold(ScaffoldFiles(name, places), dir, error)) {
    std::fprintf(err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(out,
               "wrote %s/: CMakeLists.txt, %s.cpp, README.md\n"
               "build and run it:\n"
               "  cmake -S %s -B %s/build -DCMAKE_PREFIX_PATH=%s\n"
               "  cmake --build %s/build\n"
               "  %s run %s/build/%s.so\n",
               dir.c_str(), name.c_str(), dir.c_str(), dir.c_str(), places.Prefix.c_str(),
               dir.c_str(), places.Program.c_str(), dir.c_str(), name.c_str());
  return 0;
}
