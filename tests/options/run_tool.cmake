# Runs the built capi-options program, under Wine for the Windows build, on a copy of a
# module: exit status, standard output and error, and the file afterwards.
#   cmake -DTOOL=... -DEMULATOR=... -DMODULE=... -DWORK=... -P run_tool.cmake
if(NOT EXISTS "${MODULE}")
  message("SKIPPED: no built module at ${MODULE}")
  return()
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(dll "${WORK}/CAPI2032.dll")
file(COPY_FILE "${MODULE}" "${dll}")
file(COPY_FILE "${MODULE}" "${WORK}/original.dll")
set(failures 0)

# Runs the tool with the arguments after STATUS; sets out and err, without CRs.
function(run_tool status)
  execute_process(COMMAND ${EMULATOR} "${TOOL}" ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  string(REPLACE "\r" "" stdout "${stdout}")
  string(REPLACE "\r" "" stderr "${stderr}")
  if(NOT rc STREQUAL status)
    message(SEND_ERROR "capi-options ${ARGN}: exit ${rc}, wanted ${status}\n${stdout}${stderr}")
  endif()
  set(out "${stdout}" PARENT_SCOPE)
  set(err "${stderr}" PARENT_SCOPE)
endfunction()

function(expect what actual wanted)
  if(NOT actual STREQUAL wanted)
    message(SEND_ERROR "${what}:\n[${actual}]\nwanted:\n[${wanted}]")
  endif()
endfunction()

function(expect_file_is reference)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${dll}" "${reference}" RESULT_VARIABLE differs)
  if(differs)
    message(SEND_ERROR "the module differs from ${reference}")
  endif()
endfunction()

run_tool(0 --help)
string(FIND "${out}" "usage: capi-options FILE [NAME=VALUE...]\n" at)
expect("--help" "${at}" "0")

run_tool(0 "${dll}")
expect("defaults" "${out}" "TraceAll=1 (byte 0x01)\nTraceData=1 (byte 0x01)\nCloseProt=1 (byte 0x01)\nTraceContext=0 (byte 0x00)\nProtLimit=0 (byte 0x00)\n")

run_tool(0 "${dll}" TraceData=2 traceall=0)
expect("set" "${out}" "TraceAll=0 (byte 0x00)\nTraceData=2 (byte 0x02)\nCloseProt=1 (byte 0x01)\nTraceContext=0 (byte 0x00)\nProtLimit=0 (byte 0x00)\n")
run_tool(0 "${dll}")
expect("read back" "${out}" "TraceAll=0 (byte 0x00)\nTraceData=2 (byte 0x02)\nCloseProt=1 (byte 0x01)\nTraceContext=0 (byte 0x00)\nProtLimit=0 (byte 0x00)\n")
file(COPY_FILE "${dll}" "${WORK}/changed.dll")

run_tool(2 "${dll}" TraceData=3)
expect("out of range" "${err}" "capi-options: ${dll}: value out of range in \"TraceData=3\": TraceData is 0 to 2\n")
expect("out of range, output" "${out}" "")
expect_file_is("${WORK}/changed.dll")

run_tool(0 "${dll}" TraceAll=1 TraceData=1)
expect_file_is("${WORK}/original.dll")
file(GLOB left "${WORK}/*")
list(LENGTH left count)
expect("files left in the folder" "${count}" "3")
file(REMOVE_RECURSE "${WORK}")
