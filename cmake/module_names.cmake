# The trace modules and the files around them, named by their numbers in capi/module.h as
# it names them: CAPI_MODULE (this build's target and its file, CAPI2032 or CAPI2064),
# CAPI_ORIGINAL (C2032ORG or C2064ORG, the name of the test doubles that stand in for the
# installed library), CAPI_PROTOCOL_NAME (capi2032.prt or capi2064.prt on drive c:) and
# CAPI_MODULE_32 and CAPI_MODULE_64, each width's module.
foreach(bits IN ITEMS 32 64)
  file(STRINGS ${CMAKE_SOURCE_DIR}/capi/module.h number
       REGEX "^#define CAPI_MODULE_NUMBER_${bits} \"[0-9]+\"$")
  string(REGEX REPLACE "^.*\"([0-9]+)\"$" "\\1" number "${number}")
  if(NOT number MATCHES "^[0-9]+$")
    message(FATAL_ERROR "capi/module.h names no module of ${bits} bits")
  endif()
  set(CAPI_MODULE_${bits} CAPI${number})
  set(capi_number_${bits} ${number})
endforeach()
math(EXPR capi_bits "${CMAKE_SIZEOF_VOID_P} * 8")
set(CAPI_MODULE ${CAPI_MODULE_${capi_bits}})
set(CAPI_ORIGINAL C${capi_number_${capi_bits}}ORG)
set(CAPI_PROTOCOL_NAME capi${capi_number_${capi_bits}}.prt)

# The files that tests take from the other builds (the presets name their folders; the
# tests of a build run after the builds it reads): each width's module, and the 64-bit
# stand-ins for the win32 build's tests of capi-install.
set(CAPI_WIN32_BUILD "" CACHE PATH "The win32 build, whose module the native tests change")
set(CAPI_WIN64_BUILD "" CACHE PATH "The win64 build, whose module and stand-ins other builds' tests use")
set(CAPI_BUILT_MODULE_32 ${CAPI_WIN32_BUILD}/interposer/${CAPI_MODULE_32}.dll)
set(CAPI_BUILT_MODULE_64 ${CAPI_WIN64_BUILD}/interposer/${CAPI_MODULE_64}.dll)
set(CAPI_BUILT_STANDINS_64 ${CAPI_WIN64_BUILD}/testing/install_standin)
