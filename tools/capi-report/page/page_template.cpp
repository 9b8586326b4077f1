#include "tools/capi-report/page/page_template.h"

namespace capi_report {

void FillTemplate(std::string_view skeleton, TextSink& out,
                  const std::function<void(std::string_view name)>& fill) {
  while (!skeleton.empty()) {
    const std::size_t open = skeleton.find("{{");
    const std::size_t close = open == std::string_view::npos ? open : skeleton.find("}}", open + 2);
    if (close == std::string_view::npos) {
      out << skeleton;
      return;
    }
    out << skeleton.substr(0, open);
    fill(skeleton.substr(open + 2, close - open - 2));
    skeleton.remove_prefix(close + 2);
  }
}

}  // namespace capi_report
