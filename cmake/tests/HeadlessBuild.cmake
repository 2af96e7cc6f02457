# The build without Qt, from scratch in BIN (kept between runs, so a rerun
# builds only what changed): configured with TRIVANE_GUI off, Qt hidden from
# find_package and the libraries in a multiarch LIBDIR; fails when a Qt
# header or library is used anywhere, then builds and runs its tests.
#   cmake -DSRC=... -DBIN=... -DCXX=... -DC=... -DWERROR=... -DLIBDIR=... -P HeadlessBuild.cmake
foreach(v SRC BIN CXX C WERROR LIBDIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "HeadlessBuild.cmake: ${v} is not set")
  endif()
endforeach()
if(DEFINED ENV{TRIVANE_JOBS})
  set(jobs $ENV{TRIVANE_JOBS})
else()
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()

function(step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
endfunction()

# No optimisation and no debug information: the quickest build of the same code.
step(${CMAKE_COMMAND} -S ${SRC} -B ${BIN} -G Ninja --no-warn-unused-cli
  -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C}
  -DTRIVANE_GUI=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DTRIVANE_BENCH=OFF
  -DTRIVANE_WERROR=${WERROR} -DCMAKE_INSTALL_LIBDIR=${LIBDIR})

foreach(file compile_commands.json build.ninja)
  file(READ ${BIN}/${file} text)
  string(TOLOWER "${text}" text)
  string(FIND "${text}" "qt6" at)
  if(NOT at EQUAL -1)
    math(EXPR from "${at} - 200")
    if(from LESS 0)
      set(from 0)
    endif()
    string(SUBSTRING "${text}" ${from} 400 context)
    message(FATAL_ERROR "${BIN}/${file} uses Qt in a build without it:\n...${context}...")
  endif()
endforeach()

step(${CMAKE_COMMAND} --build ${BIN} --parallel ${jobs})
step(ctest --test-dir ${BIN} --parallel ${jobs} --output-on-failure)
