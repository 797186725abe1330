# One static library per layer; sources are collected from the layer's folders.
function(tarvek_layer name)
  cmake_parse_arguments(L "HEAVY" "" "DIRS;EXCLUDE;EXTRA;DEPS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS L_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/tarvek/${d}/*.cpp")
    list(APPEND srcs ${found})
  endforeach()
  foreach(pattern IN LISTS L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  foreach(pattern IN LISTS L_EXTRA)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/tarvek/${pattern}")
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    set(stub "${CMAKE_BINARY_DIR}/layer_stubs/${name}.cpp")
    file(WRITE "${stub}" "// empty layer\n")
    set(srcs "${stub}")
  endif()
  add_library(${name} STATIC ${srcs})
  # Most sources share most of their headers: compile them a few at a time.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  if(L_HEAVY)
    set_property(TARGET ${name} PROPERTY JOB_POOL_COMPILE tarvek_heavy)
  endif()
endfunction()

# A program: an executable, or only its objects in the libc++ check.
function(tarvek_program name)
  if(TARVEK_LIBCXX)
    add_library(${name} OBJECT ${ARGN})
  else()
    add_executable(${name} ${ARGN})
  endif()
endfunction()

# Register one test executable per layer: tests/<layer>/*_test.cpp.
function(tarvek_layer_tests name)
  cmake_parse_arguments(T "HEAVY" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  tarvek_program(${name}_tests ${srcs})
  # Test tables are large functions: a lighter optimisation level keeps their compile time and
  # memory low; the libraries under test keep the full build type. Debug info follows the build
  # type (line tables in RelWithDebInfo).
  target_compile_options(${name}_tests PRIVATE -Wall -Wextra -O1)
  target_include_directories(${name}_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name}_tests PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  # GoogleTest's headers cost every test file about a second: parse them once per executable.
  target_precompile_headers(${name}_tests PRIVATE <gtest/gtest.h>)
  # Test files share most of their headers: compile them a few at a time.
  set_target_properties(${name}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    # ccache caches objects built against a precompiled header only with these sloppinesses.
    set_property(TARGET ${name}_tests PROPERTY CXX_COMPILER_LAUNCHER env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  if(T_HEAVY)
    set_property(TARGET ${name}_tests PROPERTY JOB_POOL_COMPILE tarvek_heavy)
  endif()
  target_compile_definitions(${name}_tests PRIVATE
    TARVEK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARVEK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(TARVEK_SANITIZE)
    # More stack and the leak suppressions for every run, the discovery included.
    set_property(TARGET ${name}_tests PROPERTY CROSSCOMPILING_EMULATOR
      "${CMAKE_SOURCE_DIR}/cmake/sanitize-run.sh")
  endif()
  if(NOT TARVEK_LIBCXX)
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TARVEK_DAP_EXE=$<TARGET_FILE:tarvek-dap>")
  endif()
endfunction()
