# A tool's program: its sources, its entry ToolMain, and on Windows its version resource
# from TOOL.rc beside them.
function(capi_tool name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE capi_tool_main)
  if(WIN32)
    target_sources(${name} PRIVATE ${name}.rc)
    capi_resource_depends(${name}.rc ${CMAKE_SOURCE_DIR}/tools/common/tool_version.rc)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION .)
endfunction()
