include(GoogleTest)

# Warnings every target of ours compiles with; errors when ZINTRA_WERROR is on (CI presets).
# Test code is spared two of GCC 12's flow warnings at -O3, which misread the pointers a test
# dereferences after asserting them and string concatenations in its helpers.
function(zintra_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                         -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused
                         -Woverloaded-virtual -Wnull-dereference -Wformat=2
                         $<$<BOOL:${ZINTRA_WERROR}>:-Werror>)
  get_target_property(folder ${target} SOURCE_DIR)
  string(FIND "${folder}/" "${PROJECT_SOURCE_DIR}/tests/" inTests)
  if(inTests EQUAL 0)
    target_compile_options(${target} PRIVATE -Wno-null-dereference -Wno-restrict)
  endif()
endfunction()

# zintra_library(<target> [INCLUDE_ROOT <dir>] [DEPS <public libs>...] [PRIVATE_DEPS <libs>...])
# A static library of every .cpp in the calling folder (not its subfolders: each subfolder is
# a target of its own). INCLUDE_ROOT is the folder includes are written relative to.
function(zintra_library target)
  cmake_parse_arguments(L "" "INCLUDE_ROOT" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A folder of headers only (or one whose first source has not come yet): an interface
    # target, so that the folders above can already depend on it.
    add_library(${target} INTERFACE)
    if(L_INCLUDE_ROOT)
      target_include_directories(${target} INTERFACE ${L_INCLUDE_ROOT})
    endif()
    target_link_libraries(${target} INTERFACE ${L_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  if(L_INCLUDE_ROOT)
    target_include_directories(${target} PUBLIC ${L_INCLUDE_ROOT})
  endif()
  target_link_libraries(${target} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  zintra_warnings(${target})
endfunction()

# zintra_test(<name> LABEL <folder label> [THREADED] SOURCES <files>... [LIBS <libs>...])
# One GoogleTest executable; each TEST becomes a ctest test labelled with the folder it tests.
# THREADED adds the label "threaded": those tests also run in the ThreadSanitizer build, and
# they are the only ones defined there.
add_custom_target(threaded_tests)
function(zintra_test name)
  cmake_parse_arguments(T "THREADED" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "zintra_test(${name}) needs a LABEL")
  endif()
  if(ZINTRA_THREADED_ONLY AND NOT T_THREADED)
    return()
  endif()
  # A test's time on a busy machine with two cores may be many times its usual one: the bound
  # is for a test that hangs.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 900)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} zintra_testing GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
      ZINTRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZINTRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  zintra_warnings(${name})
  set(labels ${T_LABEL})
  if(T_THREADED)
    list(APPEND labels threaded)
    add_dependencies(threaded_tests ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES TIMEOUT ${T_TIMEOUT})
  # Labels are set by a script included after the discovered tests: a list value passed
  # through gtest_discover_tests would be split into separate properties.
  set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE ${label_script}
       "if(DEFINED ${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
endfunction()

# zintra_benchmark_sources(<files>... LIBS <libs>...)
# Adds benchmark sources and their libraries to the one `zintra-bench` executable.
function(zintra_benchmark_sources)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  target_sources(zintra-bench PRIVATE ${B_SOURCES})
  target_link_libraries(zintra-bench PRIVATE ${B_LIBS})
endfunction()

# zintra_fuzzer(<name> LABEL <label> SOURCES <files>... [LIBS <libs>...] [CORPUS <dir>])
# A libFuzzer target (LLVMFuzzerTestOneInput). With ZINTRA_FUZZ (clang) it links libFuzzer;
# otherwise it links a small driver that replays every file of CORPUS, and that replay is a
# test, so that the seeds keep passing in every build.
function(zintra_fuzzer name)
  cmake_parse_arguments(F "" "LABEL;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(ZINTRA_THREADED_ONLY)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  zintra_warnings(${name})
  if(ZINTRA_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    if(F_CORPUS)
      add_test(NAME ${name}.corpus COMMAND ${name} ${F_CORPUS})
      set_tests_properties(${name}.corpus PROPERTIES LABELS "${F_LABEL}")
    endif()
  endif()
endfunction()

# Adds every direct subfolder of the calling folder that has a CMakeLists.txt.
function(zintra_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
