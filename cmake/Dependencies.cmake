# Every third-party library comes from Debian's packages; their headers are SYSTEM includes.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Eigen3 3.4 REQUIRED NO_MODULE)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
# Needed only by what is built: the tests and the benchmarks.
if(QUEMBRA_TESTS)
  find_package(GTest REQUIRED)
endif()
if(QUEMBRA_BENCH)
  find_package(benchmark REQUIRED)
endif()

pkg_check_modules(YAML REQUIRED IMPORTED_TARGET yaml-0.1)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(ICU REQUIRED COMPONENTS uc i18n)

# libcurl is the one HTTP client of the site data; libcrypto gives its cache names;
# cpp-httplib (built with its own pkg-config flags) serves the stand-in services.
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# Howard Hinnant's date/tz, compiled against the system tzdata.
find_library(DATE_TZ_LIBRARY NAMES date-tz REQUIRED)
find_path(DATE_INCLUDE_DIR date/tz.h REQUIRED)
add_library(date_tz INTERFACE)
target_include_directories(date_tz SYSTEM INTERFACE ${DATE_INCLUDE_DIR})
target_link_libraries(date_tz INTERFACE ${DATE_TZ_LIBRARY})
target_compile_definitions(date_tz INTERFACE USE_OS_TZDB=1)

# IFC++ (Debian's libifcplusplus-dev): STEP reader and the Carve geometry converter.
# Its libraries live outside the linker's default path; its headers need Boost's.
find_package(Boost REQUIRED)
find_path(IFCPP_INCLUDE_DIR ifcpp/model/BuildingModel.h REQUIRED)
find_library(IFCPP_LIBRARY NAMES IfcPlusPlus PATHS /usr/lib/ifcplusplus REQUIRED)
find_library(CARVE_LIBRARY NAMES carve PATHS /usr/lib/ifcplusplus REQUIRED)
add_library(ifcpp INTERFACE)
target_include_directories(ifcpp SYSTEM INTERFACE ${IFCPP_INCLUDE_DIR})
target_link_libraries(ifcpp INTERFACE ${IFCPP_LIBRARY} ${CARVE_LIBRARY} Boost::headers)

# Qt 6 for the window: widgets, and Qt Test for driving them in tests.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)

# mimalloc is orvant's allocator, except under the sanitizers, which bring their
# own. The IFC library's model is millions of small objects: mimalloc on 2 MiB
# pages reads the 800- and 3,200-flat models in half the time glibc takes, most
# of that saved in page faults.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  set(QUEMBRA_MIMALLOC OFF)
else()
  find_package(mimalloc 2.0 REQUIRED)
  set(QUEMBRA_MIMALLOC ON)
endif()
