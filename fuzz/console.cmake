if(TARGET console_core AND TARGET behaviour)
  trivane_add_fuzzer(fuzz_serial_replies SOURCES FuzzSerialReplies.cpp LIBS console_core behaviour)
endif()
