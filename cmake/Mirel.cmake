# Build helpers shared by every module: warnings, sanitizers, module libraries and test programs.

set(MIREL_WARNINGS -Wall -Wextra -Wno-unused-parameter)
set(MIREL_SHARED_DIR "${CMAKE_SOURCE_DIR}/../shared" CACHE PATH "The project's shared reading folder (corpora)")

if(MIREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(MIREL_FUZZ)
  # Coverage for libFuzzer in every library the fuzzers link.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# mirel_module(NAME [LIBS ...]): a static library from platform/NAME/src/*.cpp with the
# public headers in platform/NAME/include. The target is mirel_NAME, alias mirel::NAME.
function(mirel_module name)
  cmake_parse_arguments(M "" "" "LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/src/*.c")
  add_library(mirel_${name} STATIC ${srcs})
  add_library(mirel::${name} ALIAS mirel_${name})
  target_include_directories(mirel_${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
                                           PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  target_compile_options(mirel_${name} PRIVATE ${MIREL_WARNINGS})
  target_link_libraries(mirel_${name} PUBLIC ${M_LIBS} PRIVATE ${M_PRIVATE_LIBS})
endfunction()

# mirel_test_program(NAME DIR LIBS ...): one GoogleTest program from every .cpp below DIR,
# each test registered with CTest. Tests run headless, with a scratch home folder.
function(mirel_test_program name dir)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_compile_options(test_${name} PRIVATE ${MIREL_WARNINGS})
  target_include_directories(test_${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} mirel_testsupport GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    MIREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    MIREL_BINARY_DIR="${CMAKE_BINARY_DIR}"
    MIREL_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  # Each program sets its own environment at start (tests/support/TestEnvironment.cpp): a scratch
  # home folder and headless video and audio, whoever runs it.
  target_sources(test_${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/TestEnvironment.cpp")
  target_compile_definitions(test_${name} PRIVATE MIREL_TEST_HOME="${CMAKE_BINARY_DIR}/test-home/${name}")
  if(MIREL_SANITIZE)
    # The game processes a test starts inherit the suppressions with the environment.
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/LeakSuppressions.txt")
  else()
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# mirel_benchmark(NAME SOURCES ... LIBS ...): a Google Benchmark program in build/bench.
function(mirel_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name}_bench ${B_SOURCES})
  target_link_libraries(${name}_bench PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name}_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()
