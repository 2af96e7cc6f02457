if(TARGET genetic_core)
  trivane_add_fuzzer(fuzz_individual_file SOURCES FuzzIndividualFile.cpp LIBS genetic_core)
endif()
