# Writes OUT, a source file defining kSourceRevision: the source tree's git
# revision (with "-dirty" for uncommitted changes), or "unknown" outside git.
# Run at every build; the file is only rewritten when the revision changes.
execute_process(
  COMMAND git -C "${SRC}" describe --always --dirty --abbrev=12
  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE result ERROR_QUIET)
if(NOT result EQUAL 0 OR revision STREQUAL "")
  set(revision "unknown")
endif()
set(text "// Generated at build time.\nextern const char* const kSourceRevision;\nconst char* const kSourceRevision = \"${revision}\";\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
