# Every third-party library comes from Debian's packages; their headers are SYSTEM includes.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Eigen3 3.4 REQUIRED NO_MODULE)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

pkg_check_modules(YAML REQUIRED IMPORTED_TARGET yaml-0.1)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(ICU REQUIRED COMPONENTS uc i18n)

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

# cpp-httplib (Debian's libcpp-httplib-dev, a compiled library): the stand-in servers.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# libcurl: every outgoing request (Archicad on the loopback address).
find_package(CURL REQUIRED)
