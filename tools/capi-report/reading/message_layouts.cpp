#include "tools/capi-report/reading/message_layouts.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "decoder/message_catalogue.h"
#include "decoder/parameter_catalogue.h"

namespace capi_report {
namespace {

// A parameter line of a layout: a top-level parameter, or a member of the
// nested struct before it.
struct Expected {
  std::string_view Name;
  bool Member = false;
};

using Layouts = std::unordered_map<std::string_view, std::vector<Expected>>;

Layouts ReadCatalogue() {
  Layouts layouts;
  for (const decoder::MessageEntry& message : decoder::Messages()) {
    std::vector<Expected>& lines = layouts[message.Name];
    for (const decoder::Param param : message.Layout) {
      const decoder::ParameterEntry& entry = decoder::ParameterOf(param);
      lines.push_back({entry.Label, false});
      for (const decoder::Param member : entry.Members) {
        lines.push_back({decoder::ParameterOf(member).Label, true});
      }
    }
  }
  return layouts;
}

// The decoder stops a message that ends before its layout with such a note.
bool EndsTheMessage(const Parameter& p) {
  return p.Note.Kind == MarkerKind::Missing || p.Note.Kind == MarkerKind::Cut;
}

}  // namespace

bool MissesLines(const MessageRecord& message) {
  static const Layouts layouts = ReadCatalogue();
  const auto found = layouts.find(message.Name);
  if (found == layouts.end()) return false;
  const std::vector<Expected>& expected = found->second;
  std::size_t at = 0;
  bool membersShown = false;  // the last top-level struct shows its members
  for (const Expected& line : expected) {
    if (line.Member && !membersShown) continue;  // an empty struct: "= default"
    if (at == message.Params.size()) return true;
    const Parameter& p = message.Params[at++];
    if (p.Name != line.Name) return false;  // not the decoder's layout: nothing to say
    if (EndsTheMessage(p)) return false;
    if (!line.Member) membersShown = p.HasMembers;
  }
  return false;
}

}  // namespace capi_report
