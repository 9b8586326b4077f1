# Runs capi-decode (PROGRAM, through EMULATOR where given) on every worked example of
# FOLDER/TESTLIST with its options, and holds what it writes to the case's expected file.
file(STRINGS ${FOLDER}/TESTLIST lines REGEX "^[^#]")
set(failed "")
foreach(line IN LISTS lines)
  separate_arguments(fields UNIX_COMMAND "${line}")
  list(LENGTH fields count)
  math(EXPR options_count "${count} - 3")
  list(GET fields 0 name)
  list(GET fields 1 input)
  list(GET fields -1 expected)
  list(SUBLIST fields 2 ${options_count} options)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${options} ${FOLDER}/${input}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  file(READ ${FOLDER}/${expected} wanted)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT output STREQUAL wanted)
    message(SEND_ERROR "${name}: status ${status}, errors \"${errors}\", output:\n${output}")
  endif()
endforeach()
