# Build-time generation: files from dist/, the page script templates, the
# permission definitions and the default window icon become C++ sources.
set(PAVO_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
file(MAKE_DIRECTORY "${PAVO_GENERATED_DIR}")

if(CMAKE_CROSSCOMPILING)
  # Generators run on the build machine; the Makefile builds them first in the
  # native tree and hands their folder over.
  set(PAVO_HOST_TOOLS_DIR "${CMAKE_SOURCE_DIR}/build/linux/tools" CACHE PATH
      "Folder of the natively built generators")
  set(PAVO_EMBED_FILES "${PAVO_HOST_TOOLS_DIR}/pavo-embed-files")
  set(PAVO_EMBED_FILES_DEP "")
  set(PAVO_BROTLI_DICTIONARY "${PAVO_HOST_TOOLS_DIR}/pavo-brotli-dictionary")
  set(PAVO_BROTLI_DICTIONARY_DEP "")
else()
  add_subdirectory("${CMAKE_SOURCE_DIR}/tools" "${CMAKE_BINARY_DIR}/tools-build")
  set(PAVO_EMBED_FILES $<TARGET_FILE:pavo-embed-files>)
  set(PAVO_EMBED_FILES_DEP pavo-embed-files)
  set(PAVO_BROTLI_DICTIONARY $<TARGET_FILE:pavo-brotli-dictionary>)
  set(PAVO_BROTLI_DICTIONARY_DEP pavo-brotli-dictionary)
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# pavo_embed(<output.cpp> <function> [BROTLI] FILES key=path ...)
function(pavo_embed output function)
  cmake_parse_arguments(ARG "BROTLI" "" "FILES" ${ARGN})
  set(paths "")
  foreach(entry IN LISTS ARG_FILES)
    string(REGEX REPLACE "^[^=]*=" "" path "${entry}")
    list(APPEND paths "${path}")
  endforeach()
  set(flags "")
  if(ARG_BROTLI)
    set(flags --brotli)
  endif()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${PAVO_EMBED_FILES} --output "${output}" --function ${function} ${flags} ${ARG_FILES}
    DEPENDS ${paths} ${PAVO_EMBED_FILES_DEP}
    COMMENT "Embedding ${function}"
    VERBATIM)
endfunction()

# The front-end directory: every file, Brotli-compressed, keyed by "/<relative path>".
file(GLOB_RECURSE PAVO_DIST_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/dist/*")
set(dist_entries "")
foreach(path IN LISTS PAVO_DIST_FILES)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/dist" "${path}")
  list(APPEND dist_entries "/${rel}=${path}")
endforeach()
pavo_embed("${PAVO_GENERATED_DIR}/dist_assets.cpp" DistAssets BROTLI FILES ${dist_entries})

# Page script templates, keyed by file name.
file(GLOB PAVO_SCRIPT_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/bridge/scripts/*.js")
set(script_entries "")
foreach(path IN LISTS PAVO_SCRIPT_FILES)
  get_filename_component(name "${path}" NAME)
  list(APPEND script_entries "${name}=${path}")
endforeach()
pavo_embed("${PAVO_GENERATED_DIR}/script_templates.cpp" ScriptTemplates FILES ${script_entries})

# Permission definitions.
pavo_embed("${PAVO_GENERATED_DIR}/permission_definitions.cpp" PermissionDefinitions
           FILES "permissions.json=${CMAKE_SOURCE_DIR}/src/context/permissions.json")

# Default window icon: raw RGBA pixels decoded from the product icon.
add_custom_command(
  OUTPUT "${PAVO_GENERATED_DIR}/default_icon.cpp"
  COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/png_to_rgba.py"
          "${CMAKE_SOURCE_DIR}/icons/32x32.png" "${PAVO_GENERATED_DIR}/default_icon.cpp"
  DEPENDS "${CMAKE_SOURCE_DIR}/icons/32x32.png" "${CMAKE_SOURCE_DIR}/tools/png_to_rgba.py"
  COMMENT "Decoding the default window icon"
  VERBATIM)

# The Brotli static dictionary for our own decoder (support/brotli/decoder.h),
# taken from the build machine's Brotli library rather than kept in the tree.
add_custom_command(
  OUTPUT "${PAVO_GENERATED_DIR}/brotli_dictionary.cpp"
  COMMAND ${PAVO_BROTLI_DICTIONARY} --output "${PAVO_GENERATED_DIR}/brotli_dictionary.cpp"
  DEPENDS ${PAVO_BROTLI_DICTIONARY_DEP}
  COMMENT "Extracting the Brotli static dictionary"
  VERBATIM)

# The letters and digits of the event-name rule, the identifier characters
# and the simple case folding of URL Pattern, from the build machine's
# Unicode data (Debian's unicode-data package).
set(PAVO_UNICODE_DATA_DIR "/usr/share/unicode" CACHE PATH "Folder of the Unicode data files")
set(PAVO_UNICODE_DATA_FILES
    "${PAVO_UNICODE_DATA_DIR}/DerivedCoreProperties.txt"
    "${PAVO_UNICODE_DATA_DIR}/UnicodeData.txt"
    "${PAVO_UNICODE_DATA_DIR}/CaseFolding.txt")
add_custom_command(
  OUTPUT "${PAVO_GENERATED_DIR}/unicode_tables.cpp"
  COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/make_unicode_tables.py"
          ${PAVO_UNICODE_DATA_FILES} "${PAVO_GENERATED_DIR}/unicode_tables.cpp"
  DEPENDS ${PAVO_UNICODE_DATA_FILES} "${CMAKE_SOURCE_DIR}/tools/make_unicode_tables.py"
  COMMENT "Tabulating the Unicode properties and case folding"
  VERBATIM)

set(PAVO_GENERATED_SOURCES
    "${PAVO_GENERATED_DIR}/unicode_tables.cpp"
    "${PAVO_GENERATED_DIR}/dist_assets.cpp"
    "${PAVO_GENERATED_DIR}/script_templates.cpp"
    "${PAVO_GENERATED_DIR}/permission_definitions.cpp"
    "${PAVO_GENERATED_DIR}/default_icon.cpp"
    "${PAVO_GENERATED_DIR}/brotli_dictionary.cpp")

# pavo_start_url_library(<target> <url>): a library holding CompiledStartUrl()
# (src/app/start_url.h). The program links the product's; test copies link
# one of their own.
function(pavo_start_url_library target url)
  set(PAVO_START_URL_VALUE "${url}")
  configure_file("${CMAKE_SOURCE_DIR}/src/app/start_url.cpp.in"
                 "${CMAKE_BINARY_DIR}/generated/${target}.cpp" @ONLY)
  add_library(${target} STATIC "${CMAKE_BINARY_DIR}/generated/${target}.cpp")
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/src")
endfunction()
