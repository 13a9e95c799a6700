# quembra_module(NAME DIR [DEPS ...] [PRIVATE LIBS ...]): one static library of
# every .cpp under DIR, its subfolders included. DEPS are linked PUBLIC (our own
# modules, and third-party libraries whose types the module's headers show);
# LIBS after PRIVATE are the third-party libraries only the module's own sources
# include, so a dependent that includes them fails to compile.
function(quembra_module name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PRIVATE")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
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

# quembra_tests(NAME DIR [DEPS ...]): one GoogleTest executable of every .cpp
# under DIR, its subfolders included, except DIR/programs, which holds programs
# the tests start.
function(quembra_tests name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/${dir}/programs/")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    QUEMBRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUEMBRA_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/../shared/samples"
    QUEMBRA_ORVANT="$<TARGET_FILE:orvant>")
  add_dependencies(${name} orvant)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()
