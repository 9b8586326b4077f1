# The trace module of this build and the files around it, named by their number in
# capi/module.h as it names them: CAPI_MODULE (the target and its file, CAPI2032 or
# CAPI2064), CAPI_ORIGINAL (C2032ORG or C2064ORG, the name of the test doubles that
# stand in for the installed library) and CAPI_PROTOCOL_NAME (capi2032.prt or
# capi2064.prt on drive c:).
math(EXPR capi_bits "${CMAKE_SIZEOF_VOID_P} * 8")
file(STRINGS ${CMAKE_SOURCE_DIR}/capi/module.h capi_number
     REGEX "^#define CAPI_MODULE_NUMBER_${capi_bits} \"[0-9]+\"$")
string(REGEX REPLACE "^.*\"([0-9]+)\"$" "\\1" capi_number "${capi_number}")
if(NOT capi_number MATCHES "^[0-9]+$")
  message(FATAL_ERROR "capi/module.h names no module of ${capi_bits} bits")
endif()
set(CAPI_MODULE CAPI${capi_number})
set(CAPI_ORIGINAL C${capi_number}ORG)
set(CAPI_PROTOCOL_NAME capi${capi_number}.prt)
