# Builds the interface with Vite and embeds every file of web/dist into the
# executable, so nothing is read from disk at run time.
set(ZEMBRA_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
set(ZEMBRA_DIST_DIR ${ZEMBRA_WEB_DIR}/dist)
file(GLOB_RECURSE ZEMBRA_WEB_SOURCES CONFIGURE_DEPENDS
  ${ZEMBRA_WEB_DIR}/src/*
  ${ZEMBRA_WEB_DIR}/public/*
  ${ZEMBRA_WEB_DIR}/index.html
  ${ZEMBRA_WEB_DIR}/package-lock.json
  ${ZEMBRA_WEB_DIR}/vite.config.ts
  ${ZEMBRA_WEB_DIR}/tsconfig.json)

set(ZEMBRA_WEB_STAMP ${CMAKE_BINARY_DIR}/web-dist.stamp)
option(ZEMBRA_BUILD_WEB "Build web/dist here (off: embed the web/dist another build made)" ON)
if(ZEMBRA_BUILD_WEB)
add_custom_command(
  OUTPUT ${ZEMBRA_WEB_STAMP}
  COMMAND npm run --silent build
  COMMAND ${CMAKE_COMMAND} -E touch ${ZEMBRA_WEB_STAMP}
  WORKING_DIRECTORY ${ZEMBRA_WEB_DIR}
  DEPENDS ${ZEMBRA_WEB_SOURCES}
  COMMENT "Building the interface"
  VERBATIM)
else()
  file(GLOB_RECURSE ZEMBRA_DIST_FILES CONFIGURE_DEPENDS ${ZEMBRA_DIST_DIR}/*)
  add_custom_command(
    OUTPUT ${ZEMBRA_WEB_STAMP}
    COMMAND ${CMAKE_COMMAND} -E touch ${ZEMBRA_WEB_STAMP}
    DEPENDS ${ZEMBRA_DIST_FILES}
    VERBATIM)
endif()

set(ZEMBRA_ASSETS_S ${CMAKE_BINARY_DIR}/generated/assets.S)
set(ZEMBRA_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/assets_table.cpp)
add_custom_command(
  OUTPUT ${ZEMBRA_ASSETS_S} ${ZEMBRA_ASSETS_CPP}
  COMMAND ${CMAKE_COMMAND} -DDIST=${ZEMBRA_DIST_DIR} -DOUT_S=${ZEMBRA_ASSETS_S} -DOUT_CPP=${ZEMBRA_ASSETS_CPP}
          -P ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
  DEPENDS ${ZEMBRA_WEB_STAMP} ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
  COMMENT "Embedding web/dist"
  VERBATIM)
set_source_files_properties(${ZEMBRA_ASSETS_S} PROPERTIES OBJECT_DEPENDS ${ZEMBRA_WEB_STAMP})

add_library(zembra_assets STATIC ${ZEMBRA_ASSETS_S} ${ZEMBRA_ASSETS_CPP})
target_include_directories(zembra_assets PUBLIC ${CMAKE_SOURCE_DIR}/core)

# zembra_web_script(TARGET OUTPUT BUILDER COMMENT): one script built from
# web/src by web/scripts/BUILDER into OUTPUT, with a stamp STAMP_VAR names;
# with ZEMBRA_BUILD_WEB off, the OUTPUT another build made is taken as it is.
function(zembra_web_script target output builder comment stamp_var)
  set(stamp ${CMAKE_BINARY_DIR}/${target}.stamp)
  if(ZEMBRA_BUILD_WEB)
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND node scripts/${builder} ${output}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      WORKING_DIRECTORY ${ZEMBRA_WEB_DIR}
      DEPENDS ${ZEMBRA_WEB_SOURCES} ${ZEMBRA_WEB_DIR}/scripts/${builder} ${ZEMBRA_WEB_DIR}/scripts/write-if-changed.mjs
      COMMENT ${comment}
      VERBATIM)
  else()
    add_custom_command(OUTPUT ${stamp} COMMAND ${CMAKE_COMMAND} -E touch ${stamp} DEPENDS ${output} VERBATIM)
  endif()
  add_custom_target(${target} DEPENDS ${stamp})
  set(${stamp_var} ${stamp} PARENT_SCOPE)
endfunction()

# The script runtime the script helper embeds (web/src/script and the
# libraries scripts may require, as one file beside web/dist).
set(ZEMBRA_SCRIPT_RUNTIME ${ZEMBRA_WEB_DIR}/dist-script/runtime.js)
zembra_web_script(zembra_script_runtime ${ZEMBRA_SCRIPT_RUNTIME} build-script-runtime.mjs
                  "Building the script runtime" ZEMBRA_SCRIPT_RUNTIME_STAMP)

# The collection runner the core embeds (web/src/run with the send flow and
# the importer it shares with the interface, as one file beside web/dist).
set(ZEMBRA_RUNNER_BUNDLE ${ZEMBRA_WEB_DIR}/dist-script/runner.js)
zembra_web_script(zembra_runner_bundle ${ZEMBRA_RUNNER_BUNDLE} build-runner.mjs "Building the collection runner"
                  ZEMBRA_RUNNER_STAMP)
