# Writes OUTPUT: the files CSS and JS as the C++ strings of report_assets.h.
file(READ ${CSS} css)
file(READ ${JS} js)
foreach(text IN ITEMS css js)
  string(FIND "${${text}}" ")asset\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${text} holds the raw string delimiter")
  endif()
endforeach()
file(WRITE ${OUTPUT}.tmp
  "// Generated from report.css and report.js; do not edit.\n"
  "#include \"tools/capi-report/report_assets.h\"\n\n"
  "namespace capi_report {\n\n"
  "const char kReportCss[] = R\"asset(${css})asset\";\n\n"
  "const char kReportJs[] = R\"asset(${js})asset\";\n\n"
  "}  // namespace capi_report\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
