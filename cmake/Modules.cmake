# The warning flags of our own code, PRIVATE to each of our targets; third-party
# headers are SYSTEM includes, so their warnings neither show nor fail the build.
set(QUEMBRA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(QUEMBRA_WERROR)
  # GCC 12 warns of overlapping copies inside std::string's operator+ that cannot
  # happen (GCC bug 105329, fixed in 13): shown, but not fatal.
  list(APPEND QUEMBRA_WARNINGS -Werror -Wno-error=restrict)
endif()

# Every build target defined under DIR and its subdirectories, in OUT.
function(quembra_targets_under dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    quembra_targets_under(${subdir} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# quembra_options_under(DIR OPTION...): the compile OPTIONs, PRIVATE, on every
# target under DIR that compiles.
function(quembra_options_under dir)
  quembra_targets_under(${dir} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE ${ARGN})
    endif()
  endforeach()
endfunction()

# quembra_units(TARGET): a library's or test program's sources compiled
# QUEMBRA_UNITY_BATCH to a unit with QUEMBRA_UNITY.
function(quembra_units target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${QUEMBRA_UNITY} UNITY_BUILD_BATCH_SIZE ${QUEMBRA_UNITY_BATCH})
endfunction()

# quembra_module(NAME DIR [DEPS ...] [PRIVATE LIBS ...] SOURCES FILES...): one
# static library of FILES, paths under DIR. DEPS are linked PUBLIC (our own
# modules, and third-party libraries whose types the module's headers show); LIBS
# after PRIVATE are the third-party libraries only the module's own sources
# include, so a dependent that includes them fails to compile. A source under a
# `commands/` folder is a command: declared without its row, or with a body no
# command uses, it fails the build.
function(quembra_module name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PRIVATE;SOURCES")
  set(sources ${arg_SOURCES})
  list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/)
  set(command_sources ${sources})
  list(FILTER command_sources INCLUDE REGEX "/commands/[^/]+\\.cpp$")
  # Each command file names its own signature() and body, so these options of
  # its own also keep it out of the units.
  if(command_sources)
    set_source_files_properties(${command_sources} PROPERTIES
      COMPILE_OPTIONS "-Werror=missing-declarations;-Werror=unused-function")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    quembra_units(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${arg_UNPARSED_ARGUMENTS} PRIVATE ${arg_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${arg_UNPARSED_ARGUMENTS} ${arg_PRIVATE})
  endif()
endfunction()

# quembra_tests(NAME DIR [DEPS ...] SOURCES FILES...): one GoogleTest executable
# of FILES, paths under DIR; in units of QUEMBRA_UNITY_BATCH sources with QUEMBRA_UNITY.
function(quembra_tests name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES")
  set(sources ${arg_SOURCES})
  list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/)
  add_executable(${name} ${sources})
  quembra_units(${name})
  target_link_libraries(${name} PRIVATE ${arg_UNPARSED_ARGUMENTS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    QUEMBRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUEMBRA_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/../shared/samples"
    QUEMBRA_ORVANT="$<TARGET_FILE:orvant>")
  add_dependencies(${name} orvant)
  # Tests named SimPorts* hold the fixed Archicad ports: they run under one lock.
  list(LENGTH sources weight)
  quembra_discover_tests(${name} FILTER "-SimPorts*" TIMEOUT 600 WEIGHT ${weight})
  quembra_discover_tests(${name} FILTER "SimPorts*" TIMEOUT 600 LOCKED)
endfunction()

# quembra_discover_tests(TARGET [FILTER F] [TIMEOUT S] [LOCKED] [ENVIRONMENT E]
# [WEIGHT W]): the GoogleTest cases of TARGET that FILTER passes as ctest tests,
# each bounded by S seconds; LOCKED ones hold the fixed Archicad ports, one at a
# time. With QUEMBRA_TEST_SHARDS at N > 0 they run as N processes of the whole
# program, each a share of its cases (a locked group as one): a sanitized
# program's start and leak check cost most of a second, paid then per share, not
# per case. The shares of a heavier program (W, its count of test files) start
# first, so the longest do not come last. APART keeps a process per case
# whatever N is: the leak check at the end of a process that made many windows
# matches each of their allocations against the suppressions frame by frame, and
# takes minutes over it.
set(QUEMBRA_TEST_SHARDS 0 CACHE STRING "Processes each test program's cases run in; 0 runs a process per case")
function(quembra_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "LOCKED;APART" "FILTER;TIMEOUT;WEIGHT" "ENVIRONMENT")
  if(NOT arg_FILTER)
    set(arg_FILTER "*")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 600)
  endif()
  set(lock "")
  if(arg_LOCKED)
    set(lock RESOURCE_LOCK archicad_ports)
  endif()
  if(QUEMBRA_TEST_SHARDS LESS_EQUAL 0 OR arg_APART)
    set(environment "")
    if(arg_ENVIRONMENT)
      set(environment ENVIRONMENT "${arg_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "${arg_FILTER}"
      PROPERTIES TIMEOUT ${arg_TIMEOUT} ${lock} ${environment})
    return()
  endif()
  set(shards ${QUEMBRA_TEST_SHARDS})
  set(group "")
  if(arg_LOCKED)
    set(shards 1)
    set(group ".locked")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(name "${target}${group}.share_${index}_of_${shards}")
    add_test(NAME ${name} COMMAND ${target} "--gtest_filter=${arg_FILTER}")
    # A share holds many cases: it is bounded by the sum of what they may take.
    math(EXPR timeout "${arg_TIMEOUT} * 6")
    set(environment GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index} ${arg_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}> TIMEOUT ${timeout} ${lock}
      ENVIRONMENT "${environment}")
    if(arg_WEIGHT)
      set_tests_properties(${name} PROPERTIES COST ${arg_WEIGHT})
    endif()
  endforeach()
endfunction()

# quembra_check_listed(DIR...): sources are listed by hand, so a new file left
# out of every list would quietly not be built (a test file's cases never run).
# Fails the configure naming each .cpp under DIR that no target compiles and no
# list of ours names.
function(quembra_check_listed)
  quembra_targets_under(${PROJECT_SOURCE_DIR} targets)
  set(listed "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source ${sources})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE full)
      list(APPEND listed ${full})
    endforeach()
  endforeach()
  file(GLOB_RECURSE lists ${PROJECT_SOURCE_DIR}/CMakeLists.txt ${PROJECT_SOURCE_DIR}/*/CMakeLists.txt)
  set(text "")
  foreach(list_file ${lists})
    file(READ ${list_file} content)
    string(APPEND text "${content}")
  endforeach()
  set(unlisted "")
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    foreach(file ${found})
      if(file IN_LIST listed)
        continue()
      endif()
      get_filename_component(stem ${file} NAME_WE)
      string(FIND "${text}" "${stem}" at)
      if(at EQUAL -1)
        list(APPEND unlisted ${file})
      endif()
    endforeach()
  endforeach()
  if(unlisted)
    list(JOIN unlisted "\n  " shown)
    message(FATAL_ERROR "These sources are in no target's SOURCES list; add each to its library's, program's or "
                        "benchmark's list in the CMakeLists.txt beside it:\n  ${shown}")
  endif()
endfunction()
