if(TARGET host_serve)
  trivane_add_fuzzer(fuzz_robot_lines SOURCES FuzzRobotLines.cpp LIBS host_serve)
endif()
