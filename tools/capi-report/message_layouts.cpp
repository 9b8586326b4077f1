#include "tools/capi-report/message_layouts.h"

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
  for (std::size_t slot = 0; slot < kMessageNameSlots; ++slot) {
    const uint8_t* layout = MessageLayoutTable[slot];
    if (MessageNameTable[slot] == nullptr || layout == nullptr) continue;
    std::vector<Expected>& lines = layouts[MessageNameTable[slot]];
    int depth = 1;
    for (std::size_t i = 0; depth > 0; ++i) {
      const ParameterEntry& entry = ParameterTable[layout[i]];
      if (entry.Kind == EndOfList) {
        --depth;
        continue;
      }
      lines.push_back({entry.Name, depth == 2});
      if (entry.Kind == NestedStruct) ++depth;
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
