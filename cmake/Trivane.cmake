# Helpers shared by every folder's CMakeLists.txt.
include_guard(GLOBAL)

# Warnings on our own code, as errors when TRIVANE_WERROR is on (CI).
function(trivane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(TRIVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A plug-in: a module without the lib prefix in build/plugins/, hidden symbols,
# so that only the export marked with TRIVANE_EXPORT is visible. Only plug-ins
# marked INSTALL go into the installed plug-in folder; test fixtures stay in
# the build.
function(trivane_add_plugin name)
  cmake_parse_arguments(P "INSTALL" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${TRIVANE_PLUGIN_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    INSTALL_RPATH "$ORIGIN/..;$ORIGIN/../lib")
  target_link_libraries(${name} PRIVATE plugin_contract ${P_LIBS})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  if(NOT TRIVANE_FUZZ)
    # clang's sanitizer runtime lives in the executable, so only the other builds can insist.
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  trivane_warnings(${name})
  if(P_INSTALL)
    install(TARGETS ${name} LIBRARY DESTINATION ${TRIVANE_INSTALL_DIR}/plugins)
  endif()
endfunction()

# A GoogleTest executable registered with CTest. Tests run on Qt's offscreen
# platform and know where the built plug-ins and programs are. NEEDS_GUI
# names the tests (Suite.Name) that need the windows or the pictures: a build
# without them (TRIVANE_GUI off) leaves those out.
function(trivane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPENDS;NEEDS_GUI" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TRIVANE_PLUGIN_DIR="${TRIVANE_PLUGIN_DIR}"
    TRIVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    TRIVANE_BUILD_DIR="${CMAKE_BINARY_DIR}"
    TRIVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TRIVANE_INSTALL_DIR="${TRIVANE_INSTALL_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  trivane_warnings(${name})
  set(filter)
  if(T_NEEDS_GUI AND NOT TRIVANE_GUI)
    list(JOIN T_NEEDS_GUI ":" left_out)
    set(filter TEST_FILTER "-${left_out}")
  endif()
  gtest_discover_tests(${name} ${filter}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()

# A Google Benchmark executable in build/bench/, built by default, never run by the tests.
function(trivane_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE
    TRIVANE_PLUGIN_DIR="${TRIVANE_PLUGIN_DIR}"
    TRIVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(B_DEPENDS)
    add_dependencies(${name} ${B_DEPENDS})
  endif()
  trivane_warnings(${name})
endfunction()
