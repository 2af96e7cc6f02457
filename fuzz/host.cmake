if(TARGET host_core)
  trivane_add_fuzzer(fuzz_world_file SOURCES FuzzWorldFile.cpp LIBS host_core)
  target_include_directories(fuzz_world_file PRIVATE ${CMAKE_SOURCE_DIR}/host/core)
endif()
