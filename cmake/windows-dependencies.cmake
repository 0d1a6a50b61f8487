# Libraries of the Windows build that Debian has no mingw-w64 package of,
# built with the same cross compiler:
#  - PCRE2 10.42 (16-bit code units, JIT) from Debian's own source package,
#    the regular-expression engine used where the system has none. The source
#    is fetched once into the build directory and reused by later configures.
#  - GoogleTest from /usr/src/googletest, for the test programs.
include(ExternalProject)

find_package(Threads REQUIRED)

set(MORVESSA_PCRE2_SOURCE ${CMAKE_BINARY_DIR}/pcre2-source)
if(NOT EXISTS ${MORVESSA_PCRE2_SOURCE}/src/CMakeLists.txt)
  message(STATUS "Fetching Debian's pcre2 source package into ${MORVESSA_PCRE2_SOURCE}")
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/cmake/fetch-pcre2-source.sh ${MORVESSA_PCRE2_SOURCE}
                  RESULT_VARIABLE fetch_result)
  if(NOT fetch_result EQUAL 0)
    message(FATAL_ERROR "Could not fetch the pcre2 source package (apt-get source pcre2)")
  endif()
endif()

set(pcre2_prefix ${CMAKE_BINARY_DIR}/pcre2)
set(pcre2_launcher)
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(pcre2_launcher -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
ExternalProject_Add(pcre2_cross
  SOURCE_DIR ${MORVESSA_PCRE2_SOURCE}/src
  BINARY_DIR ${CMAKE_BINARY_DIR}/pcre2-build
  INSTALL_DIR ${pcre2_prefix}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    ${pcre2_launcher}
    -DBUILD_SHARED_LIBS=OFF
    -DBUILD_STATIC_LIBS=ON
    -DPCRE2_BUILD_PCRE2_8=OFF
    -DPCRE2_BUILD_PCRE2_16=ON
    -DPCRE2_SUPPORT_JIT=ON
    -DPCRE2_BUILD_PCRE2GREP=OFF
    -DPCRE2_BUILD_TESTS=OFF
  BUILD_BYPRODUCTS ${pcre2_prefix}/lib/libpcre2-16.a
  USES_TERMINAL_BUILD OFF)
file(MAKE_DIRECTORY ${pcre2_prefix}/include)
add_library(morvessa_pcre2_16 STATIC IMPORTED GLOBAL)
set_target_properties(morvessa_pcre2_16 PROPERTIES
  IMPORTED_LOCATION ${pcre2_prefix}/lib/libpcre2-16.a
  INTERFACE_INCLUDE_DIRECTORIES ${pcre2_prefix}/include
  INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)
add_dependencies(morvessa_pcre2_16 pcre2_cross)

set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
