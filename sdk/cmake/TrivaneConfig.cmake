# The Trivane package for building controller plug-ins against an installed
# trivane-sim:
#
#   find_package(Trivane REQUIRED)
#   trivane_add_plugin(mybot SOURCES mybot.cpp)
#
# gives the imported target Trivane::plugin_contract (the headers
# TrivaneInterface.h and TrivaneDefaults.h) and the function trivane_add_plugin.
include("${CMAKE_CURRENT_LIST_DIR}/TrivaneTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/TrivanePlugin.cmake")
