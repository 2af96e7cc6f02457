# trivane_add_plugin(NAME SOURCES file... [LIBS target...])
#
# Builds NAME.so, a library trivane-sim loads: no "lib" prefix, every symbol
# hidden except GetTrivaneInterface, and the floating-point settings of the
# host's own plug-ins (no fused multiply-add, so results do not depend on the
# machine). LIBS are linked privately.
include_guard(GLOBAL)

set(_TRIVANE_EXPORTS_FILE "${CMAKE_CURRENT_LIST_DIR}/TrivanePlugin.map")

function(trivane_add_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT P_SOURCES)
    message(FATAL_ERROR "trivane_add_plugin(${name}): no SOURCES given")
  endif()
  if(P_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "trivane_add_plugin(${name}): unexpected arguments ${P_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${name} MODULE ${P_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS "${_TRIVANE_EXPORTS_FILE}")
  target_link_libraries(${name} PRIVATE Trivane::plugin_contract ${P_LIBS})
  target_compile_options(${name} PRIVATE -ffp-contract=off -Wall -Wextra)
  # Only the export is visible, also from static libraries linked in; an
  # unresolved symbol is an error now rather than when the host loads it.
  target_link_options(${name} PRIVATE
    "-Wl,--version-script=${_TRIVANE_EXPORTS_FILE}" -Wl,--exclude-libs,ALL -Wl,--no-undefined)
endfunction()
