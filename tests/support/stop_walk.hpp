#pragma once
// The adapter driven in this process as an editor drives it (launch, configurationDone, then
// stepIn to the end, reading the top frame and the stack scope at every stop), and the check of
// its stops against the oracle's run of the same launch. No GoogleTest here: failures throw.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/dap_frames.hpp"
#include "support/pipe_wait.hpp"
#include "support/stop_oracle.hpp"
#include "tarvek/debugger/dap/output.hpp"

namespace tarvek::test::walk {

using util::Json;

inline const Json* path(const Json& j, std::initializer_list<const char*> keys) {
  const Json* cur = &j;
  for (const char* k : keys) {
    cur = cur->isObject() ? cur->find(k) : nullptr;
    if (!cur) return nullptr;
  }
  return cur;
}
inline std::string text(const Json& j, std::initializer_list<const char*> keys) {
  const Json* v = path(j, keys);
  if (!v) return "";
  return v->isString() ? v->asString() : util::encodeCompact(*v);
}
inline std::int64_t number(const Json& j, std::initializer_list<const char*> keys) {
  const Json* v = path(j, keys);
  return v && v->isNumber() ? v->asNumber().toInt64().value_or(-1) : -1;
}

inline const debugger::dap::MichelsonSpecificMessages& language() {
  static const debugger::dap::MichelsonSpecificMessages instance;
  return instance;
}

// The adapter's server loop in a thread of this process, over pipes.
class Session {
public:
  Session() {
    if (::pipe(in_) != 0 || ::pipe(out_) != 0) throw std::runtime_error("pipe");
    server_ = std::thread([this] {
      debugger::dap::runDapServer(language(), debugger::dap::ServerIo{in_[0], out_[1], {}});
      ::close(out_[1]);
    });
  }
  ~Session() {
    ::close(in_[1]);
    while (read()) {
    }
    server_.join();
    ::close(in_[0]);
    ::close(out_[0]);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Sends a request; gives the frames up to its response and then up to the first that `last`
  // accepts (the response itself when `last` is empty).
  std::vector<Json> exchange(const std::string& command, const std::string& arguments,
                             const std::function<bool(const Json&)>& last = {}) {
    const std::int64_t seq = ++seq_;
    const std::string bytes = tarvek::test::dap::request(seq, command, arguments);
    if (!writeAll(in_[1], bytes.data(), bytes.size())) throw std::runtime_error("write");
    std::vector<Json> got;
    bool answered = false;
    for (;;) {
      std::optional<tarvek::test::dap::Frame> f = tarvek::test::dap::takeFrame(pending_);
      if (!f) {
        if (!read()) throw std::runtime_error(command + ": the adapter stopped answering");
        continue;
      }
      got.push_back(f->json);
      const Json& j = got.back();
      if (text(j, {"type"}) == "response" && number(j, {"request_seq"}) == seq) answered = true;
      if (answered && (!last ? text(j, {"type"}) == "response" : last(j))) return got;
    }
  }
  Json ask(const std::string& command, const std::string& arguments) {
    for (const Json& j : exchange(command, arguments))
      if (text(j, {"type"}) == "response") return j;
    return Json();
  }

private:
  bool read() {
    if (!waitReadable(out_[0], std::chrono::seconds(60))) throw std::runtime_error("the adapter does not answer in time");
    char buf[65536];
    ssize_t n = readRetrying(out_[0], buf, sizeof buf);
    if (n <= 0) return false;
    pending_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  int in_[2], out_[2];
  std::thread server_;
  std::string pending_;
  std::int64_t seq_ = 0;
};

// A cell as shown: "value : type".
using Shown = std::vector<std::string>;

inline std::string cellText(const std::string& value, const std::string& type) { return value + " : " + type; }
inline Shown shownOf(const oracle::Cells& cells) {
  Shown s;
  for (const auto& c : cells) s.push_back(cellText(oracle::cellValue(c), oracle::cellType(c)));
  return s;
}
inline std::string listText(const Shown& s) {
  std::string out = "[";
  for (std::size_t i = 0; i < s.size(); ++i) out += (i ? "; " : "") + s[i];
  return out + "]";
}

struct Stop {
  std::int64_t line = 0, column = 0;  // 1-based
  std::string reason, text;  // the stopped event's
  Shown stack;
  // The top frame's name, and the outer frames (the second on) as far as the walk reads them:
  // their names and stacks.
  std::string topName;
  std::vector<std::string> outerNames;
  std::vector<Shown> outerStacks;
};

// The outer frames a stop reads at most.
constexpr std::int64_t kOuterFrames = 6;

// The stack scope of a frame at the current stop.
inline Shown shownStack(Session& s, std::int64_t frameId = 1) {
  Json scopes = s.ask("scopes", R"({"frameId":)" + std::to_string(frameId) + "}");
  const Json* list = path(scopes, {"body", "scopes"});
  std::int64_t ref = -1;
  if (list && list->isArray())
    for (const Json& sc : list->asArray())
      if (text(sc, {"name"}) == "stack") ref = number(sc, {"variablesReference"});
  Shown out;
  if (ref < 0) return {"<no stack scope>"};
  Json vars = s.ask("variables", R"({"variablesReference":)" + std::to_string(ref) + "}");
  const Json* cells = path(vars, {"body", "variables"});
  if (!cells || !cells->isArray()) return {"<no variables>"};
  for (const Json& v : cells->asArray()) out.push_back(cellText(text(v, {"value"}), text(v, {"type"})));
  return out;
}

struct Stops {
  std::string launchError;
  std::vector<Stop> stops;
  bool ended = false;   // terminated
  bool capped = false;  // the walk stopped at its cap of stops before the run ended
};

inline bool isEvent(const Json& j, const char* name) {
  return text(j, {"type"}) == "event" && text(j, {"event"}) == name;
}

// Launches and steps in from the entry to the end, or until `maxStops` stops are read.
inline Stops driveAdapter(const std::string& launchArguments, std::size_t maxStops) {
  Stops r;
  Session s;
  s.ask("initialize", R"({"adapterID":"tarvek","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path"})");
  auto launched = s.exchange("launch", launchArguments, [](const Json& j) {
    return isEvent(j, "initialized") || (text(j, {"type"}) == "response" && text(j, {"success"}) == "false");
  });
  for (const Json& j : launched)
    if (text(j, {"type"}) == "response" && text(j, {"success"}) == "false") {
      r.launchError = text(j, {"body", "error", "format"});
      s.ask("disconnect", "{}");
      return r;
    }
  auto stoppedOrEnd = [](const Json& j) { return isEvent(j, "stopped") || isEvent(j, "terminated"); };
  std::vector<Json> got = s.exchange("configurationDone", "{}", stoppedOrEnd);
  for (;;) {
    if (r.stops.size() >= maxStops) {
      r.capped = true;
      break;
    }
    const Json& last = got.back();
    if (isEvent(last, "terminated")) {
      r.ended = true;
      break;
    }
    Stop stop;
    stop.reason = text(last, {"body", "reason"});
    stop.text = text(last, {"body", "text"});
    Json trace = s.ask("stackTrace", R"({"threadId":1,"startFrame":0,"levels":)" + std::to_string(kOuterFrames + 1) + "}");
    const Json* frames = path(trace, {"body", "stackFrames"});
    if (frames && frames->isArray() && !frames->asArray().empty()) {
      const auto& list = frames->asArray();
      stop.line = number(list[0], {"line"});
      stop.column = number(list[0], {"column"});
      stop.topName = text(list[0], {"name"});
      for (std::size_t k = 1; k < list.size(); ++k) {
        stop.outerNames.push_back(text(list[k], {"name"}));
        stop.outerStacks.push_back(shownStack(s, number(list[k], {"id"})));
      }
    }
    stop.stack = shownStack(s);
    r.stops.push_back(std::move(stop));
    if (r.stops.back().reason == "exception") break;
    got = s.exchange("stepIn", R"({"threadId":1})", stoppedOrEnd);
  }
  s.ask("disconnect", "{}");
  return r;
}

// Whether a run's failure text is the adapter's recording budget, which the oracle does not count.
inline bool recordingBudgetFailure(std::string_view failure) {
  return failure.substr(0, 45) == "Memory limit exceeded while recording the run";
}
inline bool stepBudgetFailure(std::string_view failure) {
  return failure.substr(0, 40) == "Gas limit exceeded on contract execution";
}

struct Comparison {
  // Whether a run that ends on the adapter's recording budget ends the check: the stops up to
  // it are checked, none after.
  bool budgetEnds = false;
  // More to check at each stop, before the oracle's stack: the stop's number, the stop, and how
  // many stops stood at its position so far, itself included. A text is a mismatch.
  std::function<std::optional<std::string>(std::size_t, const Stop&, int)> atStop;
};

inline std::string where(std::size_t k, const Stop& s) {
  return "stop " + std::to_string(k) + " at " + std::to_string(s.line) + ":" + std::to_string(s.column) +
         (s.reason.empty() ? "" : " (" + s.reason + ")");
}

inline bool isCallFrame(const std::string& name) { return name == "LAMBDA" || name == "VIEW"; }

// The outer frames of a stop against the callers the oracle's entry runs inside: a frame outside
// n calls shows what the n-th caller out shows; one outside none, the stop's own stack.
inline std::optional<std::string> outerMismatch(std::size_t k, const Stop& s, const oracle::Entry& e) {
  std::size_t calls = 0;
  for (std::size_t f = 0; f < s.outerStacks.size(); ++f) {
    if (isCallFrame(f == 0 ? s.topName : s.outerNames[f - 1])) ++calls;
    const oracle::Caller* caller = calls == 0 ? nullptr : oracle::Caller::at(e.callers, calls - 1);
    if (calls > 0 && !caller)
      return where(k, s) + ": frame " + std::to_string(f + 2) + " lies outside " + std::to_string(calls) +
             " calls, the oracle's entry inside fewer";
    const Shown expected = caller ? shownOf(caller->shows) : s.stack;
    if (s.outerStacks[f] != expected)
      return where(k, s) + ": frame " + std::to_string(f + 2) + " (" + s.outerNames[f] + ") expected " + listText(expected) + ", shown " +
             listText(s.outerStacks[f]);
  }
  return std::nullopt;
}

// Compares the adapter's stops with the oracle's run; the first mismatch, or nothing. The stops
// are the oracle's entries one for one, in order (the entry stop is the first instruction's),
// then the end stop with the final stack, or the exception stop at the failure with the stack the
// failing instruction started with, the stop before it's.
inline std::optional<std::string> firstMismatch(const oracle::Run& o, const Stops& d, const Comparison& c = {}) {
  if (!d.launchError.empty()) return "launch refused: " + d.launchError;
  if (d.stops.empty()) return "no stop";
  std::map<std::pair<std::int64_t, std::int64_t>, int> seenAt;
  // The stops before the failure's or the end's: one an entry, up to where the debugger's budget cuts the run.
  const std::size_t entries = o.cut ? o.cut->stopsBefore : o.entries.size();
  Shown previous;  // what the stop before shows
  for (std::size_t k = 0; k < d.stops.size(); ++k) {
    const Stop& s = d.stops[k];
    const int seen = ++seenAt[{s.line, s.column}];
    if (c.atStop)
      if (auto bad = c.atStop(k, s, seen)) return bad;
    const bool last = k + 1 == d.stops.size();
    if (s.reason == "exception") {
      if (c.budgetEnds && recordingBudgetFailure(s.text)) return std::nullopt;
      if (!last) return where(k, s) + ": a stop after the exception's";
      std::uint64_t line = o.failLine, column = o.failColumn;
      if (o.cut) {
        if (!stepBudgetFailure(s.text)) return where(k, s) + ": the step budget cuts the run, the adapter failed with " + s.text;
        line = o.cut->line;
        column = o.cut->column;
      } else if (!o.failure) {
        return where(k, s) + ": the adapter failed (" + s.text + "), the oracle's run did not";
      }
      if (k != entries) return where(k, s) + ": the failure after " + std::to_string(k) + " stops, the oracle's after " + std::to_string(entries);
      if (s.line != static_cast<std::int64_t>(line) + 1 || s.column != static_cast<std::int64_t>(column) + 1)
        return where(k, s) + ": the run fails at " + std::to_string(line + 1) + ":" + std::to_string(column + 1);
      // The failing instruction's input, as the stop before it shows.
      if (k > 0 && s.stack != previous)
        return where(k, s) + ": shown " + listText(s.stack) + ", the failing instruction starts with " + listText(previous);
      continue;
    }
    Shown expected;
    if (d.ended && last) {
      // The end of a run that succeeded: the final stack, at a real position.
      if (s.line < 1 || s.column < 1) return where(k, s) + ": not a position";
      if (k != entries) return where(k, s) + ": the end after " + std::to_string(k) + " stops, the oracle's after " + std::to_string(entries);
      if (o.cut) return where(k, s) + ": the adapter ends the run, the step budget cuts it";
      if (!o.final) return where(k, s) + ": the adapter ends the run, the oracle's run failed with " + *o.failure;
      expected = shownOf(*o.final);
    } else if (o.cut && o.cut->inside && k + 1 == entries) {
      // At the cut, inside the instruction the machine stands at.
      if (s.line != static_cast<std::int64_t>(o.cut->line) + 1 || s.column != static_cast<std::int64_t>(o.cut->column) + 1)
        return where(k, s) + ": the step budget cuts the run at " + std::to_string(o.cut->line + 1) + ":" + std::to_string(o.cut->column + 1);
      expected = previous;
    } else {
      if (k >= entries || k >= o.entries.size()) {
        if (k < o.entries.size() || !d.capped) return where(k, s) + ": a stop past the oracle's " + std::to_string(entries) + " entries; shown " + listText(s.stack);
        return std::nullopt;  // past the oracle's cap
      }
      const oracle::Entry& e = o.entries[k];
      if (static_cast<std::int64_t>(e.line) + 1 != s.line || static_cast<std::int64_t>(e.column) + 1 != s.column)
        return where(k, s) + ": the oracle's entry " + std::to_string(k) + " is " + std::to_string(e.line + 1) + ":" +
               std::to_string(e.column + 1) + " " + e.what + "; shown " + listText(s.stack);
      expected = shownOf(e.stack);
      if (auto bad = outerMismatch(k, s, e)) return bad;
    }
    if (expected != s.stack)
      return where(k, s) + ": expected " + listText(expected) + ", shown " + listText(s.stack);
    previous = std::move(expected);
  }
  if (!d.ended && d.stops.back().reason != "exception" && !d.capped) return "the session did not end";
  return std::nullopt;
}

}  // namespace tarvek::test::walk
