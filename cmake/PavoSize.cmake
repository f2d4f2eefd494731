# The Windows program's size: at most 2 MiB, statically linked. Included by
# src/CMakeLists.txt for the Windows build; measurements and the reasons are
# in docs/windows-build.md ("Size").
#
# The page bridge (decoding, the permission gate, dispatch, answers), the
# command families, the start-up sequence, JSON, URL parsing, pattern
# matching and the asset path keep the build type's flags. Code that runs
# once, or only for rare work (compiling URL patterns, reading the
# configuration, decoding PNG images, the recoveries from failures and
# their pages, the shared half of a web view's set-up, the Win32 host's
# set-up and glue), is
# compiled for size: it is a large share of the program and no request waits
# on it.
set(PAVO_PROGRAM_SIZE_LIMIT 2097152)
set(PAVO_SIZE_LIMIT_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/PavoSizeLimit.cmake")

# Cold sources of the core, by folder so that a file added there follows.
file(GLOB PAVO_COLD_CORE_SOURCES CONFIGURE_DEPENDS
     # URL patterns: parsing and compiling a pattern (matching stays fast;
     # compiled patterns are cached).
     "${CMAKE_CURRENT_SOURCE_DIR}/support/url_pattern/parser.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/support/url_pattern/tokenizer.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/support/url_pattern/constructor_string.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/support/url_pattern/canon.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/support/url_pattern/regexp_parser.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/support/url_pattern/regexp_compiler.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/support/url_pattern/regexp_charset.cpp"
     # Images: PNG decoding and its inflater, for the image commands only.
     "${CMAKE_CURRENT_SOURCE_DIR}/support/image/*.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/support/zlib/*.cpp"
     # Recoveries: what a window does when the engine fails or the server
     # cannot be reached, and the local pages it shows meanwhile.
     "${CMAKE_CURRENT_SOURCE_DIR}/bridge/engine_recovery.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/bridge/navigation_recovery.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/bridge/local_page.cpp"
     # The shared half of a web view, set up once per web view: its start
     # URL, the addresses of the application's protocols (a few string
     # operations beside each intercepted request's runtime calls) and
     # their handlers.
     "${CMAKE_CURRENT_SOURCE_DIR}/bridge/webview_start_url.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/bridge/webview_protocols.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/bridge/scheme_handlers.cpp"
     # Start-up: the configuration, the compiled permissions, versions, the
     # page scripts rendered once per run and the invoke key's text; the
     # fatal path runs once, at the end.
     "${CMAKE_CURRENT_SOURCE_DIR}/bridge/page_scripts.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/support/script_template.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/support/z85.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/support/fatal.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/context/app_context.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/context/shell_config.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/context/compiled_permissions.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/support/semver.cpp")

# Compiles the cold parts of the program for size in the release build: the
# sources above and the Win32 host, whose share of a request is a few calls
# into the runtime, which cost far more than the host's own code. The
# start-up sequence (pavo_app) is not among them: the linker takes the first
# copy of each inline function it meets, and pavo_app comes first, so its
# copies of the JSON and string helpers would be the ones the bridge runs.
function(pavo_compile_cold_code_for_size)
  set(size_flags $<$<CONFIG:Release>:-Os>)
  set_source_files_properties(${PAVO_COLD_CORE_SOURCES} PROPERTIES COMPILE_OPTIONS "${size_flags}")
  target_compile_options(pavo_host_win32 PRIVATE ${size_flags})
endfunction()

# Links `target` without the sections nothing refers to and, in the release
# build, without its symbol table; the release build then checks the budget.
function(pavo_link_for_size target)
  target_link_options(${target} PRIVATE -Wl,--gc-sections $<$<CONFIG:Release>:-s>)
  add_custom_command(TARGET ${target} POST_BUILD
      COMMAND "${CMAKE_COMMAND}" -DFILE=$<TARGET_FILE:${target}> -DLIMIT=${PAVO_PROGRAM_SIZE_LIMIT}
              -DCONFIG=$<CONFIG> -P "${PAVO_SIZE_LIMIT_SCRIPT}"
      VERBATIM)
endfunction()
