# Writes OUTPUT: the page skeleton HTML, the style sheet CSS and the bundled
# script JS as the texts of report_assets.h. Each is written as raw string
# literals of at most 60000 characters, which compilers are bound to accept.
file(READ ${HTML} html)
file(READ ${CSS} css)
file(READ ${JS} js)
set(code "")
foreach(text IN ITEMS html css js)
  string(FIND "${${text}}" ")asset\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${text} holds the raw string delimiter")
  endif()
  string(LENGTH "${${text}}" length)
  set(pieces "")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${${text}}" ${at} 60000 piece)
    string(APPEND pieces "    R\"asset(${piece})asset\",\n")
    math(EXPR at "${at} + 60000")
  endwhile()
  string(APPEND code "const std::string_view k_${text}[] = {\n${pieces}};\n\n")
endforeach()
file(WRITE ${OUTPUT}.tmp
  "// Generated from report.html, report.css and the bundled script; do not edit.\n"
  "#include \"tools/capi-report/page/report_assets.h\"\n\n#include <span>\n#include <string_view>\n\n"
  "namespace capi_report {\nnamespace {\n\n${code}"
  "std::string Joined(std::span<const std::string_view> pieces) {\n"
  "  std::string text;\n"
  "  for (std::string_view piece : pieces) text += piece;\n"
  "  return text;\n"
  "}\n\n}  // namespace\n\n"
  "const std::string& ReportHtml() {\n  static const std::string text = Joined(k_html);\n  return text;\n}\n\n"
  "const std::string& ReportCss() {\n  static const std::string text = Joined(k_css);\n  return text;\n}\n\n"
  "const std::string& ReportJs() {\n  static const std::string text = Joined(k_js);\n  return text;\n}\n\n"
  "}  // namespace capi_report\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
