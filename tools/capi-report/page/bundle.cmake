# The page's script: its modules (script/) bundled by esbuild into one classic
# script, the worker's modules into a text of their own that the page starts as
# its worker; then the skeleton, the style sheet and the script compiled in as
# ${page_assets}. esbuild comes from npm (package.json beside this file;
# scripts/setup installs it).
set(page_dir ${CMAKE_CURRENT_SOURCE_DIR}/page)
find_program(CAPI_NODE node REQUIRED)
if(NOT EXISTS ${page_dir}/node_modules/esbuild)
  message(FATAL_ERROR "esbuild is missing: run scripts/setup (npm ci in ${page_dir})")
endif()
file(GLOB page_modules CONFIGURE_DEPENDS ${page_dir}/script/*.js ${page_dir}/script/*/*.js)
set(worker_bundle ${CMAKE_CURRENT_BINARY_DIR}/page_worker.txt)
set(page_bundle ${CMAKE_CURRENT_BINARY_DIR}/page_script.js)
add_custom_command(
  OUTPUT ${worker_bundle}
  COMMAND ${CAPI_NODE} ${page_dir}/bundle.mjs ${page_dir}/script/worker.js ${worker_bundle}
          ${layout_script}
  DEPENDS ${page_modules} ${layout_script} ${page_dir}/bundle.mjs
  COMMENT "Bundling the report page's worker")
add_custom_command(
  OUTPUT ${page_bundle}
  COMMAND ${CAPI_NODE} ${page_dir}/bundle.mjs ${page_dir}/script/main.js ${page_bundle}
          ${layout_script} ${worker_bundle}
  DEPENDS ${page_modules} ${layout_script} ${worker_bundle} ${page_dir}/bundle.mjs
  COMMENT "Bundling the report page's script")

set(page_assets ${CMAKE_CURRENT_BINARY_DIR}/report_assets.cpp)
add_custom_command(
  OUTPUT ${page_assets}
  COMMAND ${CMAKE_COMMAND} -DHTML=${page_dir}/report.html -DCSS=${page_dir}/report.css
          -DJS=${page_bundle} -DOUTPUT=${page_assets} -P ${page_dir}/embed_assets.cmake
  DEPENDS ${page_dir}/report.html ${page_dir}/report.css ${page_bundle}
          ${page_dir}/embed_assets.cmake
  COMMENT "Embedding the report's skeleton, style sheet and script")
