# capi_dll_entry(TARGET FUNCTION): makes FUNCTION, a WINAPI function of the module entry's
# three arguments, the entry point of the DLL TARGET. The linker knows it by its stdcall
# name on 32-bit Windows and by its plain name on 64-bit Windows, which has one calling
# convention.
function(capi_dll_entry target function)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${target} PRIVATE -Wl,-e,_${function}@12)
  else()
    target_link_options(${target} PRIVATE -Wl,-e,${function})
  endif()
endfunction()
