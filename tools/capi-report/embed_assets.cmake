# Writes OUTPUT: the page skeleton HTML, the style sheet CSS and the script (the
# generated layout constants LAYOUT_JS, then the parts in JS, a list with commas,
# from FOLDER) as the
# strings of report_assets.h.
file(READ ${HTML} html)
file(READ ${CSS} css)
file(READ ${LAYOUT_JS} js)
string(REPLACE "," ";" parts "${JS}")
foreach(part IN LISTS parts)
  file(READ ${FOLDER}/${part} text)
  string(APPEND js "${text}")
endforeach()
foreach(text IN ITEMS html css js)
  string(FIND "${${text}}" ")asset\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${text} holds the raw string delimiter")
  endif()
endforeach()
file(WRITE ${OUTPUT}.tmp
  "// Generated from report.html, report.css, page_layout.txt and the script's parts;\n"
  "// do not edit.\n"
  "#include \"tools/capi-report/report_assets.h\"\n\n"
  "namespace capi_report {\n\n"
  "const char kReportHtml[] = R\"asset(${html})asset\";\n\n"
  "const char kReportCss[] = R\"asset(${css})asset\";\n\n"
  "const char kReportJs[] = R\"asset(${js})asset\";\n\n"
  "}  // namespace capi_report\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
