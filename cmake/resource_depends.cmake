# capi_resource_depends(RC FILE...): windres tells the build nothing of what a resource
# script includes, so that a new VERSION would leave the old version in the resources of an
# incremental build. This names the files RC includes besides the release's version header
# (capi/version.h, made from VERSION): RC is compiled again when one of them changes.
function(capi_resource_depends rc)
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS
    ${CAPI_VERSION_HEADER} ${ARGN})
endfunction()
