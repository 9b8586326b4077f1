#include "tools/capi-report/report_model.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "tools/capi-report/capi_values.h"

namespace capi_report {
namespace {

std::string Hex4(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

std::string WithMeaning(std::string text, const std::string& meaning) {
  if (!meaning.empty()) {
    text += " (";
    text += meaning;
    text += ')';
  }
  return text;
}

bool IsDataB3(std::string_view name) {
  return name.starts_with("DATA_B3_");
}

std::string MarkerText(const Parameter& p) {
  std::string text(p.Name);
  text += ": ";
  const std::size_t open = p.Value.find('[');
  text += p.Value.substr(open == std::string_view::npos ? 0 : open);
  return text;
}

class Builder {
 public:
  explicit Builder(const Protocol& protocol) : protocol_(protocol) {
    model_.ConnectionOf.assign(protocol.Records.size(), -1);
  }

  ReportModel Build() {
    for (uint32_t i = 0; i < protocol_.Records.size(); ++i) {
      const Record& record = protocol_.Records[i];
      if (const CallRecord* call = record.Call()) {
        AddCall(i, *call);
      } else {
        AddMessage(i, *record.Message());
      }
      if (record.Incomplete) {
        model_.Problems.push_back({ProblemKind::Incomplete, i, "record ends early"});
      }
    }
    for (const auto& [key, request] : pendingConnect_) StartWith(request, 0);
    Finish();
    return std::move(model_);
  }

 private:
  Application& App(uint32_t applId) {
    auto it = std::lower_bound(model_.Applications.begin(), model_.Applications.end(), applId,
                               [](const Application& a, uint32_t id) { return a.ApplId < id; });
    if (it == model_.Applications.end() || it->ApplId != applId) {
      it = model_.Applications.insert(it, Application{applId, {}, {}, 0});
    }
    return *it;
  }

  void Count(std::map<std::string_view, NameCount>& counts, std::string_view name, uint32_t index,
             bool problem) {
    auto [it, added] = counts.try_emplace(name);
    if (added) it->second.First = index;
    it->second.Count += 1;
    if (problem) it->second.Problems += 1;
  }

  void Explain(std::string_view parameter, uint32_t value, uint32_t index, std::string meaning) {
    auto [it, added] = model_.Explained[parameter].try_emplace(value);
    if (added) {
      it->second.Meaning = std::move(meaning);
      it->second.First = index;
    }
    it->second.Count += 1;
  }

  void AddCall(uint32_t index, const CallRecord& call) {
    bool problem = false;
    if (call.Name == "CAPI_INSTALLED") {
      if (call.Value("Installed") == "FALSE") {
        problem = true;
        model_.Problems.push_back({ProblemKind::CallResult, index, "CAPI_INSTALLED: FALSE"});
      }
    } else if (call.Result) {
      const uint32_t result = *call.Result;
      if (result == 0x1103) {
        model_.QueueFull += 1;
      } else if (result == 0x1104) {
        model_.QueueEmpty += 1;
      } else if (result != 0) {
        problem = true;
        model_.Problems.push_back(
            {ProblemKind::CallResult, index,
             WithMeaning(std::string(call.Name) + ": " + Hex4(result), InfoText(result))});
      }
      Explain("Result", result, index, InfoText(result));
    }
    Count(model_.Calls, call.Name, index, problem);
    const auto applId = call.Value("ApplID");
    if (!applId) return;
    const auto id = ParseNumber(*applId);
    if (!id) return;
    if (call.Name == "CAPI_REGISTER" && call.Result == 0u) {
      App(*id).Registered = App(*id).Registered.value_or(index);
    } else if (call.Name == "CAPI_RELEASE" && call.Result == 0u) {
      App(*id).Released = index;
    }
  }

  static std::optional<uint32_t> ParseNumber(std::string_view text) {
    uint32_t value = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
  }

  void AddMessage(uint32_t index, const MessageRecord& message) {
    const std::optional<Problem> problem = MessageProblem(message);
    if (problem) {
      model_.Problems.push_back(*problem);
      model_.Problems.back().Record = index;
    }
    Count(model_.Messages, message.Name, index, problem.has_value());
    App(message.ApplId).Messages += 1;
    if (!model_.FirstTime) {
      model_.FirstTime = message.Hundredths;
      model_.FirstTimeText = message.Time;
    }
    model_.LastTime = message.Hundredths;
    model_.LastTimeText = message.Time;
    for (const Parameter& p : message.Params) {
      if (p.HasMembers || p.Note.Kind != MarkerKind::None || !Explained(p.Name)) continue;
      if (const auto value = ParseHex(p.Value)) {
        Explain(p.Name, *value, index, capi_report::Explain(p.Name, *value));
      }
    }
    Group(index, message, problem.has_value());
  }

  // Puts the message into its connection.
  void Group(uint32_t index, const MessageRecord& message, bool problem) {
    const auto address = message.Number32("Controller/PLCI/NCCI");
    if (!address) return;
    const uint32_t controller = ControllerOf(*address);
    const uint32_t plci = PlciOf(*address);
    const uint64_t requestKey = (uint64_t{message.ApplId} << 32) | message.Number;
    if (message.Name == "CONNECT_REQ") {
      pendingConnect_[requestKey] = index;
      return;
    }
    if (message.Name == "CONNECT_CONF") {
      if (const auto request = pendingConnect_.find(requestKey); request != pendingConnect_.end()) {
        const uint32_t requestIndex = request->second;
        pendingConnect_.erase(request);
        // The CONF brings the PLCI that the request was for.
        const int32_t connection = StartWith(requestIndex, plci);
        Add(connection, index, *address, problem);
        if (plci == 0) return;
        open_[ConnectionKey(message.ApplId, controller, plci)] = connection;
        return;
      }
    }
    if (plci == 0) {
      const uint64_t key = ConnectionKey(message.ApplId, controller, 0);
      auto [it, added] = controllerGroups_.try_emplace(key, 0);
      if (added) it->second = NewConnection(message.ApplId, controller, 0, true);
      Add(it->second, index, *address, problem);
      return;
    }
    const uint64_t key = ConnectionKey(message.ApplId, controller, plci);
    auto it = open_.find(key);
    if (it == open_.end() || message.Name == "CONNECT_IND") {
      it =
          open_.insert_or_assign(key, NewConnection(message.ApplId, controller, plci, false)).first;
    }
    Add(it->second, index, *address, problem);
    if (message.Name == "DISCONNECT_IND") {
      model_.Connections[static_cast<std::size_t>(it->second)].Reason = message.Number32("Reason");
    }
    if (message.Name == "DISCONNECT_RESP") open_.erase(it);  // the PLCI is free again
  }

  static uint64_t ConnectionKey(uint32_t applId, uint32_t controller, uint32_t plci) {
    return (uint64_t{applId} << 16) | (controller << 8) | plci;
  }

  int32_t NewConnection(uint32_t applId, uint32_t controller, uint32_t plci, bool controllerLevel) {
    Connection c;
    c.ApplId = applId;
    c.Controller = controller;
    c.Plci = plci;
    c.ControllerLevel = controllerLevel;
    model_.Connections.push_back(std::move(c));
    return static_cast<int32_t>(model_.Connections.size() - 1);
  }

  // A new connection that begins with the request at `index`, for the PLCI that its
  // confirmation brought (0 when there was none).
  int32_t StartWith(uint32_t index, uint32_t plci) {
    const MessageRecord& message = *protocol_.Records[index].Message();
    const uint32_t address = message.Number32("Controller/PLCI/NCCI").value_or(0);
    const int32_t connection = NewConnection(message.ApplId, ControllerOf(address), plci, false);
    Add(connection, index, address, MessageProblem(message).has_value());
    return connection;
  }

  void Add(int32_t connection, uint32_t index, uint32_t address, bool problem) {
    Connection& c = model_.Connections[static_cast<std::size_t>(connection)];
    c.Messages.push_back(index);
    if (problem) c.Failed = true;
    const uint32_t ncci = NcciOf(address);
    if (ncci != 0 && std::find(c.Nccis.begin(), c.Nccis.end(), ncci) == c.Nccis.end()) {
      c.Nccis.push_back(ncci);
    }
    model_.ConnectionOf[index] = connection;
  }

  void Finish() {
    // Connections in the order of their first message; the attempts that never got a
    // confirmation were made last.
    std::vector<uint32_t> order(model_.Connections.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return model_.Connections[a].Messages.front() < model_.Connections[b].Messages.front();
    });
    std::vector<Connection> sorted;
    std::vector<int32_t> renumber(order.size());
    sorted.reserve(order.size());
    for (uint32_t i = 0; i < order.size(); ++i) {
      renumber[order[i]] = static_cast<int32_t>(i);
      sorted.push_back(std::move(model_.Connections[order[i]]));
    }
    model_.Connections = std::move(sorted);
    for (int32_t& c : model_.ConnectionOf) {
      if (c >= 0) c = renumber[static_cast<std::size_t>(c)];
    }
    for (Connection& c : model_.Connections) FoldRows(c);
  }

  void FoldRows(Connection& c) {
    const auto message = [&](uint32_t i) -> const MessageRecord& {
      return *protocol_.Records[c.Messages[i]].Message();
    };
    for (uint32_t i = 0; i < c.Messages.size();) {
      DiagramRow row;
      row.Begin = i;
      row.End = i + 1;
      if (IsDataB3(message(i).Name)) {
        while (row.End < c.Messages.size() && IsDataB3(message(row.End).Name)) ++row.End;
      }
      if (row.Folded()) {
        for (uint32_t k = row.Begin; k < row.End; ++k) {
          const MessageRecord& m = message(k);
          const uint32_t length = m.Number32("DataLength").value_or(0);
          if (m.Name == "DATA_B3_REQ") row.BytesSent += length;
          if (m.Name == "DATA_B3_IND") row.BytesReceived += length;
          if (MessageProblem(m)) row.Failures += 1;
        }
      }
      c.Rows.push_back(row);
      i = row.End;
    }
  }

  const Protocol& protocol_;
  ReportModel model_;
  std::unordered_map<uint64_t, int32_t> open_;
  std::unordered_map<uint64_t, int32_t> controllerGroups_;
  std::map<uint64_t, uint32_t> pendingConnect_;
};

}  // namespace

std::optional<Problem> MessageProblem(const MessageRecord& message) {
  if (message.Unknown()) {
    return Problem{ProblemKind::UnknownMessage, 0, std::string(message.Name)};
  }
  for (const Parameter& p : message.Params) {
    if (p.Note.Kind != MarkerKind::None) {
      return Problem{ProblemKind::Marker, 0, std::string(message.Name) + " " + MarkerText(p)};
    }
  }
  const std::string name(message.Name);
  if (name.ends_with("_CONF")) {
    const auto info = message.Number32("Info");
    if (info && *info != 0) {
      return Problem{ProblemKind::ConfInfo, 0,
                     WithMeaning(name + " Info " + Hex4(*info), InfoText(*info))};
    }
  }
  if (name == "DISCONNECT_IND") {
    const auto reason = message.Number32("Reason");
    if (reason && !NormalClearing(*reason)) {
      return Problem{ProblemKind::Disconnect, 0,
                     WithMeaning(name + " Reason " + Hex4(*reason), ReasonText(*reason))};
    }
  }
  if (name == "DISCONNECT_B3_IND") {
    const auto reason = message.Number32("Reason_B3");
    if (reason && !NormalClearingB3(*reason)) {
      return Problem{ProblemKind::Disconnect, 0,
                     WithMeaning(name + " Reason_B3 " + Hex4(*reason), ReasonText(*reason))};
    }
  }
  return std::nullopt;
}

ReportModel BuildReportModel(const Protocol& protocol) {
  return Builder(protocol).Build();
}

}  // namespace capi_report
