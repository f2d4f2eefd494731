# Third-party libraries, all from the distribution's packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# The header-only image library (Debian's libstb-dev): one folder, stb/.
find_file(PAVO_STB_IMAGE stb/stb_image.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(pavo_stb INTERFACE)

if(CMAKE_CROSSCOMPILING)
  # The cross toolchain must not see the build machine's /usr/include, so the
  # header-only libraries are exposed through a folder of their own.
  set(PAVO_JSON_INCLUDE "${CMAKE_BINARY_DIR}/third_party_include")
  file(MAKE_DIRECTORY "${PAVO_JSON_INCLUDE}")
  file(CREATE_LINK /usr/include/nlohmann "${PAVO_JSON_INCLUDE}/nlohmann" SYMBOLIC)
  file(CREATE_LINK /usr/include/stb "${PAVO_JSON_INCLUDE}/stb" SYMBOLIC)
  add_library(pavo_json INTERFACE)
  target_include_directories(pavo_json SYSTEM INTERFACE "${PAVO_JSON_INCLUDE}")
  target_include_directories(pavo_stb SYSTEM INTERFACE "${PAVO_JSON_INCLUDE}")
  # zlib from the mingw-w64 package (libz-mingw-w64-dev), linked statically.
  set(ZLIB_USE_STATIC_LIBS ON)
  find_package(ZLIB REQUIRED)
else()
  find_package(nlohmann_json 3 REQUIRED)
  add_library(pavo_json INTERFACE)
  target_link_libraries(pavo_json INTERFACE nlohmann_json::nlohmann_json)
  find_package(ZLIB REQUIRED)
  pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
  pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
endif()

if(WIN32 AND PAVO_BUILD_APP)
  # Microsoft's WebView2 SDK, from NuGet.
  include("${CMAKE_CURRENT_LIST_DIR}/PavoWebView2Sdk.cmake")
endif()

if(PAVO_BUILD_TESTS)
  if(CMAKE_CROSSCOMPILING)
    # Debian ships GoogleTest's sources; build them with the cross compiler.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
    if(NOT TARGET GTest::gtest_main)
      add_library(GTest::gtest_main ALIAS gtest_main)
      add_library(GTest::gmock ALIAS gmock)
    endif()
  else()
    find_package(GTest REQUIRED)
  endif()
endif()
if(PAVO_BUILD_BENCH AND NOT CMAKE_CROSSCOMPILING)
  find_package(benchmark REQUIRED)
endif()
