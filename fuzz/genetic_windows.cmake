if(TARGET genetic_core AND EXISTS ${CMAKE_SOURCE_DIR}/genetic/windows/IndividualFile.cpp)
  trivane_add_fuzzer(fuzz_individual_file
    SOURCES FuzzIndividualFile.cpp ${CMAKE_SOURCE_DIR}/genetic/windows/IndividualFile.cpp
    LIBS genetic_core)
  target_include_directories(fuzz_individual_file PRIVATE ${CMAKE_SOURCE_DIR}/genetic/windows)
endif()
