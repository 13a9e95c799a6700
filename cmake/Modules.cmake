# Sources under DIR, its subfolders included, leaving out subfolders that hold a
# CMakeLists.txt of their own (they build a target apart, such as a Qt adapter).
function(quembra_sources out dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  foreach(list_file ${own_lists})
    get_filename_component(own_dir ${list_file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${own_dir}/")
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# quembra_module(NAME DIR [DEPS ...] [PRIVATE LIBS ...]): one static library of
# the sources under DIR. DEPS are linked PUBLIC (our own modules, and third-party
# libraries whose types the module's headers show); LIBS after PRIVATE are the
# third-party libraries only the module's own sources include, so a dependent
# that includes them fails to compile.
function(quembra_module name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PRIVATE")
  quembra_sources(sources ${dir})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${arg_UNPARSED_ARGUMENTS} PRIVATE ${arg_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${arg_UNPARSED_ARGUMENTS} ${arg_PRIVATE})
  endif()
endfunction()

# quembra_test_units(TARGET): a test program's sources compiled eight to a unit
# with QUEMBRA_UNITY_TESTS.
function(quembra_test_units target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${QUEMBRA_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# quembra_tests(NAME DIR [DEPS ...]): one GoogleTest executable of the sources
# under DIR, except DIR/programs, which holds programs the tests start; in units
# of eight sources with QUEMBRA_UNITY_TESTS.
function(quembra_tests name dir)
  quembra_sources(sources ${dir})
  list(FILTER sources EXCLUDE REGEX "/${dir}/programs/")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  quembra_test_units(${name})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    QUEMBRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUEMBRA_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/../shared/samples"
    QUEMBRA_ORVANT="$<TARGET_FILE:orvant>")
  add_dependencies(${name} orvant)
  # Tests named SimPorts* hold the fixed Archicad ports: they run under one lock.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-SimPorts*" PROPERTIES TIMEOUT 600)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "SimPorts*"
    PROPERTIES TIMEOUT 600 RESOURCE_LOCK archicad_ports)
endfunction()
