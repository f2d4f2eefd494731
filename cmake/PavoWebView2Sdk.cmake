# Microsoft's WebView2 SDK, fetched by its package manager into the build
# folder (never committed): the restore project pins the version, `dotnet
# restore` runs at configure time when the package is not there yet.
# Sets PAVO_WEBVIEW2_SDK_DIR (the package folder), PAVO_WEBVIEW2_INCLUDE_DIR,
# PAVO_WEBVIEW2_LOADER_DLL and PAVO_WEBVIEW2_LICENSE.
set(PAVO_WEBVIEW2_PROJECT "${CMAKE_SOURCE_DIR}/cmake/webview2-sdk/WebView2Sdk.csproj")
file(READ "${PAVO_WEBVIEW2_PROJECT}" project_text)
if(NOT project_text MATCHES "Include=\"Microsoft.Web.WebView2\" Version=\"\\[([0-9.]+)\\]\"")
  message(FATAL_ERROR "${PAVO_WEBVIEW2_PROJECT} pins no exact Microsoft.Web.WebView2 version")
endif()
set(PAVO_WEBVIEW2_SDK_VERSION "${CMAKE_MATCH_1}")
# A new pin configures the tree again, which fetches the new version.
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PAVO_WEBVIEW2_PROJECT}")

set(PAVO_WEBVIEW2_PACKAGES "${CMAKE_BINARY_DIR}/webview2-sdk/packages")
set(PAVO_WEBVIEW2_SDK_DIR
    "${PAVO_WEBVIEW2_PACKAGES}/microsoft.web.webview2/${PAVO_WEBVIEW2_SDK_VERSION}")
set(PAVO_WEBVIEW2_INCLUDE_DIR "${PAVO_WEBVIEW2_SDK_DIR}/build/native/include")
set(PAVO_WEBVIEW2_LOADER_DLL "${PAVO_WEBVIEW2_SDK_DIR}/build/native/x64/WebView2Loader.dll")
set(PAVO_WEBVIEW2_LICENSE "${PAVO_WEBVIEW2_SDK_DIR}/LICENSE.txt")

if(NOT EXISTS "${PAVO_WEBVIEW2_INCLUDE_DIR}/WebView2.h" OR NOT EXISTS "${PAVO_WEBVIEW2_LOADER_DLL}")
  find_program(PAVO_DOTNET dotnet)
  if(NOT PAVO_DOTNET)
    message(FATAL_ERROR
        "The Windows build needs Microsoft's WebView2 SDK ${PAVO_WEBVIEW2_SDK_VERSION}, which is "
        "fetched with the .NET SDK's package manager, but `dotnet` is not on the PATH. Install the "
        ".NET SDK (see docs/windows-build.md) and configure again.")
  endif()
  # The project is restored from a copy in the build folder, so that its
  # intermediate files stay out of the source tree.
  set(restore_dir "${CMAKE_BINARY_DIR}/webview2-sdk/restore")
  file(MAKE_DIRECTORY "${restore_dir}")
  configure_file("${PAVO_WEBVIEW2_PROJECT}" "${restore_dir}/WebView2Sdk.csproj" COPYONLY)
  message(STATUS "Fetching Microsoft.Web.WebView2 ${PAVO_WEBVIEW2_SDK_VERSION} with dotnet restore")
  execute_process(
      COMMAND "${CMAKE_COMMAND}" -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
              DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
              "${PAVO_DOTNET}" restore "${restore_dir}/WebView2Sdk.csproj"
              --packages "${PAVO_WEBVIEW2_PACKAGES}" --verbosity quiet
      RESULT_VARIABLE restore_result)
  if(NOT restore_result EQUAL 0 OR NOT EXISTS "${PAVO_WEBVIEW2_INCLUDE_DIR}/WebView2.h")
    message(FATAL_ERROR "dotnet restore could not fetch Microsoft.Web.WebView2 "
                        "${PAVO_WEBVIEW2_SDK_VERSION} (exit ${restore_result}); see its output above")
  endif()
endif()
message(STATUS "Microsoft.Web.WebView2 ${PAVO_WEBVIEW2_SDK_VERSION}: ${PAVO_WEBVIEW2_SDK_DIR}")

# The SDK's headers, for everything that talks to the runtime. They are
# system headers to the build (their MSVC pragmas are not ours to warn
# about); mingw/ holds the one shim the cross compiler needs.
add_library(pavo_webview2_sdk INTERFACE)
target_include_directories(pavo_webview2_sdk SYSTEM INTERFACE
    "${PAVO_WEBVIEW2_INCLUDE_DIR}" "${CMAKE_SOURCE_DIR}/src/host/win32/webview2/mingw")

# Puts Microsoft's loader beside the executable of `target`: the program
# loads it from its own folder only.
function(pavo_place_webview2_loader target)
  add_custom_command(TARGET ${target} POST_BUILD
      COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${PAVO_WEBVIEW2_LOADER_DLL}"
              "$<TARGET_FILE_DIR:${target}>/WebView2Loader.dll"
      VERBATIM)
endfunction()
