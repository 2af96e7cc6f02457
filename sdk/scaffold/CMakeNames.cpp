/*
 * Tests a plug-in's name against the names CMake keeps and words the refusal. The tests run in a
 * fixed order: targets of the generators, names whose project() variables would be CMake's own,
 * the reserved prefixes, then an underscore before a command. The first match fills in the reason
 * and ends the check, so a name that fits several tests gets the message of the earliest. The
 * targets and PROJECT are compared in exact case, the rest on a lower-case copy. The tables are
 * constant and nothing is kept between calls.
 */
#include "CMakeNames.h"

#include <cctype>
#include <string_view>

namespace {

// Names CMake keeps for targets of its own.
constexpr const char* kReservedTargets[] = {
    "all",       "clean",          "help",       "install",       "test",
    "package",   "package_source", "edit_cache", "rebuild_cache", "list_install_components",
    "ALL_BUILD", "ZERO_CHECK",     "RUN_TESTS",  "INSTALL",       "PACKAGE",
    "preinstall"};

// CMake's commands (those of CMake 3.25, deprecated ones included).
constexpr std::string_view kCommands[] = {"add_compile_definitions",
                                          "add_compile_options",
                                          "add_custom_command",
                                          "add_custom_target",
                                          "add_definitions",
                                          "add_dependencies",
                                          "add_executable",
                                          "add_library",
                                          "add_link_options",
                                          "add_subdirectory",
                                          "add_test",
                                          "aux_source_directory",
                                          "block",
                                          "break",
                                          "build_command",
                                          "build_name",
                                          "cmake_host_system_information",
                                          "cmake_language",
                                          "cmake_minimum_required",
                                          "cmake_parse_arguments",
                                          "cmake_path",
                                          "cmake_policy",
                                          "configure_file",
                                          "continue",
                                          "create_test_sourcelist",
                                          "ctest_build",
                                          "ctest_configure",
                                          "ctest_coverage",
                                          "ctest_empty_binary_directory",
                                          "ctest_memcheck",
                                          "ctest_read_custom_files",
                                          "ctest_run_script",
                                          "ctest_sleep",
                                          "ctest_start",
                                          "ctest_submit",
                                          "ctest_test",
                                          "ctest_update",
                                          "ctest_upload",
                                          "define_property",
                                          "else",
                                          "elseif",
                                          "enable_language",
                                          "enable_testing",
                                          "endblock",
                                          "endforeach",
                                          "endfunction",
                                          "endif",
                                          "endmacro",
                                          "endwhile",
                                          "exec_program",
                                          "execute_process",
                                          "export",
                                          "export_library_dependencies",
                                          "file",
                                          "find_file",
                                          "find_library",
                                          "find_package",
                                          "find_path",
                                          "find_program",
                                          "fltk_wrap_ui",
                                          "foreach",
                                          "function",
                                          "get_cmake_property",
                                          "get_directory_property",
                                          "get_filename_component",
                                          "get_property",
                                          "get_source_file_property",
                                          "get_target_property",
                                          "get_test_property",
                                          "if",
                                          "include",
                                          "include_directories",
                                          "include_external_msproject",
                                          "include_guard",
                                          "include_regular_expression",
                                          "install",
                                          "install_files",
                                          "install_programs",
                                          "install_targets",
                                          "link_directories",
                                          "link_libraries",
                                          "list",
                                          "load_cache",
                                          "load_command",
                                          "macro",
                                          "make_directory",
                                          "mark_as_advanced",
                                          "math",
                                          "message",
                                          "option",
                                          "output_required_files",
                                          "project",
                                          "qt_wrap_cpp",
                                          "qt_wrap_ui",
                                          "remove",
                                          "remove_definitions",
                                          "return",
                                          "separate_arguments",
                                          "set",
                                          "set_directory_properties",
                                          "set_property",
                                          "set_source_files_properties",
                                          "set_target_properties",
                                          "set_tests_properties",
                                          "site_name",
                                          "source_group",
                                          "string",
                                          "subdir_depends",
                                          "subdirs",
                                          "target_compile_definitions",
                                          "target_compile_features",
                                          "target_compile_options",
                                          "target_include_directories",
                                          "target_link_directories",
                                          "target_link_libraries",
                                          "target_link_options",
                                          "target_precompile_headers",
                                          "target_sources",
                                          "try_compile",
                                          "try_run",
                                          "unset",
                                          "use_mangled_mesa",
                                          "utility_source",
                                          "variable_requires",
                                          "variable_watch",
                                          "while",
                                          "write_file"};

// `name` folded to lower case (CMake's reserved prefixes and its commands'
// names are the same in any case).
std::string Lower(std::string name) {
  // The cast to unsigned char comes first because std::tolower is undefined for a negative value
  // other than EOF, which a plain char above 127 can be.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Whether `name` is `word` or begins with `word` and an underscore.
bool IsWordOrPrefix(std::string_view name, std::string_view word) {
  // substr cuts its count to what is there, so a name shorter than the word simply compares
  // unequal. Once the first half holds, the name is at least as long as the word, and the size
  // test before the index keeps name[word.size()] inside the view. With the word "cmake", "cmake"
  // and "cmake_x" match, while "cmakelists" does not, since an "l" follows the word.
  return name.substr(0, word.size()) == word &&
         (name.size() == word.size() || name[word.size()] == '_');
}

}  // namespace

// Writes `why` just before each return of true and leaves it as it was on false, so a caller may
// read it only after true. IsPluginName passes its own `why` straight through, which makes these
// messages the ones the user of new-plugin sees; each is therefore a whole sentence that says what
// to do next.
bool IsCMakeReservedName(const std::string& name, std::string& why) {
  // The common start of all four messages. It quotes the name as it was given, not the lower-case
  // copy, so the user recognises what was typed.
  const std::string keeps = "\"" + name + "\" is a name CMake keeps for itself";
  for (const char* reserved : kReservedTargets) {
    // Compares characters, not pointers, since one side is a std::string. The case counts:
    // "install" and "INSTALL" are both in the table and refused, but "Install" is in neither form
    // and goes on to the later tests.
    if (name == reserved) {
      why = keeps + "; choose another";
      return true;
    }
  }
  // Made after the target test, which needs the original case. It has to outlive the command loop
  // below, which looks into it through a string_view.
  const std::string lower = Lower(name);
  // project(NAME) sets NAME_VERSION, NAME_SOURCE_DIR and the like: with
  // CMAKE, CMAKE_VERSION (which find_package relies on) is lost.
  if (lower == "cmake" || lower == "_cmake" || name == "PROJECT") {
    // Comes before the prefix test because IsWordOrPrefix would accept "cmake" and "_cmake" too,
    // and its message about names that begin with CMAKE_ would not explain a name without that
    // underscore. PROJECT is compared in exact case because CMake's variables are case-sensitive:
    // project(PROJECT) sets PROJECT_VERSION, whereas project(project) sets project_VERSION, a
    // different variable.
    why = keeps + ": project(" + name + ") would set " + name + "_VERSION and " + name +
          "_SOURCE_DIR, which CMake keeps for its own variables; choose another";
    return true;
  }
  // Two calls are needed because the second word starts with an underscore of its own.
  // "CMake_Robot" is folded to "cmake_robot" and stops at the first, "_CMAKE_x" at the second;
  // "cmaker" passes both, since its next character is "r".
  if (IsWordOrPrefix(lower, "cmake") || IsWordOrPrefix(lower, "_cmake")) {
    why = keeps +
          ": it reserves names that begin with CMAKE_ or _CMAKE_, in any case; choose "
          "another";
    return true;
  }
  // Just names with a leading underscore can hit a command, so a plug-in called "message" or
  // "list" passes here. The emptiness test guards lower[0] for a caller that has not checked the
  // name.
  if (!lower.empty() && lower[0] == '_') {
    // The table's cmake_ commands find no match here: a name such as "_cmake_path" has already
    // been refused by the prefix test above. The order of the table decides which command the
    // message names, not whether the name is refused.
    for (std::string_view command : kCommands) {
      // The view drops the underscore without copying the string. "_if" leaves "if" and is
      // refused, "_iffy" leaves "iffy" and passes that entry because "f" follows the word. A lone
      // "_" leaves an empty view, which equals no command, so it is accepted.
      if (IsWordOrPrefix(std::string_view(lower).substr(1), command)) {
        // Names the first entry that fits, which can be shorter than the command the user had in
        // mind: "_set_property" already matches "set", because an underscore follows it, and is
        // reported with "set".
        why = keeps + ": it reserves an underscore followed by a command's name (here " +
              std::string(command) + "); choose another";
        return true;
      }
    }
  }
  return false;
}
