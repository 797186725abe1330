#pragma once
// Continue and reverseContinue with a breakpoint, from every stop of a run, against where the run's
// stops say they land: continue at the first later stop that stands at a breakpoint (past the
// last, at the exception stop or the end of the session), reverseContinue at the last earlier
// one (past the first, at the run's first stop). A stop stands at a breakpoint when its innermost
// frame stands in the file at the position the breakpoint was bound to, and a breakpoint asked at
// that position binds there; an exception stop never does (the stop before it at the failing
// instruction does). The run's stops are those stepIn
// reads (support/stop_walk.hpp); for a run cut by the budget, the whole run's stops it shares,
// its last stop standing where the budget ended, and its exception stop. Every move made to come
// back to a stop is one of these moves too, and is checked as they are.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/stop_walk.hpp"

namespace tarvek::test::walk {

// A breakpoint's bound position (1-based).
using Position = std::pair<std::int64_t, std::int64_t>;

// The stops a run shows, in order, and whether the last of them is the end's (a move past it ends
// the session) rather than an exception stop.
struct RunModel {
  std::vector<Stop> stops;
  bool ends = false;
  std::string program;  // the file's absolute path
};

// The model of a run cut by the budget: the first `shared` stops of the whole run, then its last
// stop standing at `cutAt` (as the cut run showed it there, its position the cut's) unless it has
// no stop of its own (code without a position spent the budget after the stops of a call it made:
// the run stands at its EXEC again), then its exception stop.
inline RunModel cutModel(const RunModel& whole, const std::vector<Stop>& cut, std::size_t shared, Position cutAt, bool own = true) {
  RunModel m;
  m.program = whole.program;
  m.stops.assign(whole.stops.begin(), whole.stops.begin() + static_cast<std::ptrdiff_t>(std::min(shared, whole.stops.size())));
  if (!own) {
    Stop exception = !cut.empty() && cut.back().reason == "exception" ? cut.back() : Stop{};
    exception.reason = "exception";
    m.stops.push_back(std::move(exception));
    return m;
  }
  Stop last = shared < cut.size() && cut[shared].reason != "exception" ? cut[shared]
              : shared < whole.stops.size()                            ? whole.stops[shared]
                                                                       : Stop{};
  last.line = cutAt.first, last.column = cutAt.second;
  if (!last.frames.empty()) last.frames.front().line = cutAt.first, last.frames.front().column = cutAt.second;
  last.reason = "step";
  Stop exception = !cut.empty() && cut.back().reason == "exception" ? cut.back() : last;
  exception.reason = "exception";
  exception.line = cutAt.first, exception.column = cutAt.second;
  if (!exception.frames.empty()) exception.frames.front().line = cutAt.first, exception.frames.front().column = cutAt.second;
  m.stops.push_back(std::move(last));
  m.stops.push_back(std::move(exception));
  return m;
}

struct Continued {
  std::optional<std::string> bad;
  std::size_t checks = 0, moves = 0;  // the moves compared, and all moves made
  std::size_t positions = 0;           // the breakpoints' distinct positions
};

// From each stop `from` lists (by number), continue and reverseContinue with a breakpoint at each
// line of the program in turn (`lines` of them; lines bound to one position tried once) and at
// each of `extra` positions (where they bind); and reverseContinue from the last stop when it is an
// exception stop. In a run the budget does not cut (no `extra`, no `shared`), a breakpoint at each
// stop's position binds there.
// A run cut by the budget whose first `shared` stops are the whole run's makes, from those, only
// the continues that land past them (the moves between them are the whole run's), and of those
// from the first two and the last two stops (a continue from a stop between them goes over stops
// the one from the first goes over too). The moves are sent a few at a time, each with the
// stack trace it lands at; where the stop expected shows the trace another stop shows, its stacks
// are read too.
inline Continued continueFromEveryStop(const std::string& launchArguments, const RunModel& run, std::size_t lines,
                                       const std::vector<std::size_t>& from, const std::vector<Position>& extra = {},
                                       std::size_t shared = 0) {
  Continued r;
  const std::vector<Stop>& stops = run.stops;
  const std::size_t n = stops.size();
  if (n == 0) return r;
  const bool failing = !run.ends && stops.back().reason == "exception";
  // Where a breakpoint stops each stop, if one can.
  std::vector<std::optional<Position>> at(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Stop& s = stops[i];
    if (s.reason == "exception" || (run.ends && i + 1 == n) || s.frames.empty() || s.frames.front().sourceReference != 0) continue;
    at[i] = Position{s.line, s.column};
  }
  // The stops whose stack trace another shows too: told apart by their stacks.
  std::vector<bool> twin(n, false);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (sameTrace(stops[i], stops[j]) && (stops[i].reason == "exception") == (stops[j].reason == "exception")) twin[i] = twin[j] = true;

  constexpr std::size_t kEnd = SIZE_MAX;  // the session ended
  auto forward = [&](std::size_t k, const std::set<Position>& bps) {
    for (std::size_t j = k + 1; j < n; ++j)
      if (at[j] && bps.count(*at[j])) return j;
    return failing ? n - 1 : kEnd;
  };
  auto backward = [&](std::size_t k, const std::set<Position>& bps) {
    for (std::size_t j = k; j-- > 0;)
      if (at[j] && bps.count(*at[j])) return j;
    return std::size_t{0};
  };
  auto where = [&](std::size_t i) {
    if (i == kEnd) return std::string("the end of the session");
    return "stop " + std::to_string(i) + " " + placeText(stops[i].line, stops[i].column) + (stops[i].reason == "exception" ? " (exception)" : "") +
           " " + framesText(stops[i].frames);
  };
  auto bpText = [](const std::set<Position>& bps) {
    std::string out;
    for (const Position& p : bps) out += (out.empty() ? "" : ", ") + placeText(p.first, p.second);
    return out.empty() ? std::string("none") : out;
  };

  Session s;
  if (auto refused = launch(s, launchArguments)) throw std::runtime_error(*refused);
  const std::string thread = R"({"threadId":1})";
  std::map<std::int64_t, std::string> sources;
  auto setRequest = [&](const std::set<Position>& bps) {
    std::string list;
    for (const Position& p : bps)
      list += (list.empty() ? "" : ",") + std::string(R"({"line":)") + std::to_string(p.first) + R"(,"column":)" + std::to_string(p.second) + "}";
    return std::pair<std::string, std::string>{
        "setBreakpoints", R"({"source":{"path":)" + util::encodeCompact(Json(run.program)) + R"(},"breakpoints":[)" + list + "]}"};
  };

  // The moves planned and not sent yet; where the session stands once they are made.
  struct Planned {
    std::string command;
    std::set<Position> bps;
    std::size_t from, expected;
    std::string what;
  };
  std::vector<Planned> queue;
  std::set<Position> set;  // the breakpoints set once the moves sent are made
  // Sends the planned moves; whether each landed where planned (else r.bad says where).
  auto flush = [&]() -> bool {
    if (queue.empty() || r.bad) return !r.bad;
    std::vector<std::pair<std::string, std::string>> requests;
    std::vector<std::size_t> moveAt;  // the index of each move's request
    for (const Planned& p : queue) {
      if (p.bps != set) requests.push_back(setRequest(p.bps)), set = p.bps;
      moveAt.push_back(requests.size());
      requests.emplace_back(p.command, thread);
      requests.emplace_back("stackTrace", tracePage(0, kFramesRead));
    }
    const std::vector<Json> frames = s.exchangeAll(requests);
    // Each response, and the events after it up to the next.
    std::vector<std::pair<const Json*, std::vector<const Json*>>> answers;
    for (const Json& j : frames) {
      if (text(j, {"type"}) == "response") answers.push_back({&j, {}});
      else if (!answers.empty()) answers.back().second.push_back(&j);
    }
    const std::vector<Planned> made = std::move(queue);
    queue.clear();
    // The answers end with the last request's: those before are the rest's, in order.
    const std::size_t skip = answers.size() >= requests.size() ? answers.size() - requests.size() : 0;
    for (std::size_t m = 0; m < made.size(); ++m) {
      const Planned& p = made[m];
      ++r.moves;
      auto fail = [&](const std::string& landed) {
        r.bad = "from " + where(p.from) + ", " + p.command + " with breakpoints at " + bpText(p.bps) + (p.what.empty() ? "" : " (" + p.what + ")") +
                " lands at " + landed + ", the run's at " + where(p.expected);
        return false;
      };
      const std::size_t a = skip + moveAt[m];
      if (a >= answers.size()) return fail("no answer");
      const Json* event = nullptr;
      for (const Json* e : answers[a].second)
        if (stoppedOrEnded(*e)) event = e;
      if (!event) return fail("no stop");
      if (!isEvent(*event, "stopped")) {
        if (p.expected != kEnd) return fail("the end of the session");
        continue;
      }
      if (a + 1 >= answers.size()) return fail("no stack trace");
      const Stop got = readTrace(s, *event, answers[a + 1].first);
      if (p.expected == kEnd) return fail(placeText(got.line, got.column) + " " + framesText(got.frames));
      const Stop& want = stops[p.expected];
      if ((got.reason == "exception") != (want.reason == "exception") || !sameTrace(got, want))
        return fail(placeText(got.line, got.column) + (got.reason == "exception" ? " (exception)" : "") + " " + framesText(got.frames));
      if (twin[p.expected]) {
        // The last move sent (a twin ends the batch): its stacks.
        const Stop full = readStop(s, *event, sources);
        if (auto d = stopDifference(full, want)) return fail(placeText(got.line, got.column) + " " + *d);
      }
    }
    return true;
  };
  std::size_t planned = 0;  // where the session stands once the planned moves are made
  auto setLast = [&] { return queue.empty() ? set : queue.back().bps; };
  auto plan = [&](const std::string& command, const std::set<Position>& bps, std::size_t expected, const std::string& what) {
    queue.push_back({command, bps, planned, expected, what});
    planned = expected == kEnd ? n - 1 : expected;
    if ((expected != kEnd && twin[expected]) || queue.size() >= 12) flush();
  };
  // Back to stop k: by a breakpoint at its position, continued or reversed to as often as the
  // stops in between stand there too; a stop no breakpoint stands at by a stepIn from the stop
  // before it; a stop just ahead by stepIns.
  std::function<void(std::size_t)> back = [&](std::size_t k) {
    if (planned == k) return;
    if (!at[k]) {
      if (k == 0) return plan("reverseContinue", {}, 0, "to the first stop");
      back(k - 1);
      return plan("stepIn", setLast(), k, "");
    }
    if (planned < k && k - planned <= 2) {
      while (planned < k) plan("stepIn", setLast(), planned + 1, "");
      return;
    }
    const std::set<Position> mine{*at[k]};
    for (std::size_t hops = 0; planned != k && hops <= n; ++hops) {
      const bool up = planned > k;
      plan(up ? "reverseContinue" : "continue", mine, up ? backward(planned, mine) : forward(planned, mine), "back to " + where(k));
    }
  };

  {
    const std::vector<Json> frames = s.exchangeAll({{"configurationDone", "{}"}, {"stackTrace", tracePage(0, kFramesRead)}});
    const auto event = std::find_if(frames.begin(), frames.end(), stoppedOrEnded);
    if (event == frames.end() || !isEvent(*event, "stopped") || !sameTrace(readTrace(s, *event, &frames.back()), stops[0])) {
      r.bad = "the first stop is not the run's";
      return r;
    }
  }
  // The positions the lines bind to, each once; then those the extra ones bind to. A stop stands
  // at a breakpoint only where one binds to the stop's own position: every stop of a run the
  // budget does not cut, but not the stop of a cut at a `{}` or a block with nothing located in it.
  std::vector<std::pair<std::string, Position>> bound;  // what it is, the position
  {
    std::vector<std::pair<std::string, std::string>> requests;
    for (std::size_t line = 1; line <= lines; ++line)
      requests.push_back({"setBreakpoints", R"({"source":{"path":)" + util::encodeCompact(Json(run.program)) + R"(},"breakpoints":[{"line":)" +
                                                std::to_string(line) + "}]}"});
    std::set<Position> distinct(extra.begin(), extra.end());
    for (const auto& p : at)
      if (p) distinct.insert(*p);
    const std::vector<Position> asked(distinct.begin(), distinct.end());
    for (const Position& p : asked) requests.push_back(setRequest({p}));
    requests.push_back(setRequest({}));
    const std::vector<Json> answers = s.askAll(requests);
    auto boundTo = [&](std::size_t k) -> std::optional<Position> {
      const Json* list = path(answers[k], {"body", "breakpoints"});
      if (!list || !list->isArray() || list->asArray().empty()) return std::nullopt;
      const Json& b = list->asArray().front();
      if (text(b, {"verified"}) != "true") return std::nullopt;
      return Position{number(b, {"line"}), number(b, {"column"})};
    };
    std::set<Position> seen;
    for (std::size_t line = 1; line <= lines; ++line)
      if (auto p = boundTo(line - 1); p && seen.insert(*p).second) bound.emplace_back("line " + std::to_string(line), *p);
    std::map<Position, std::optional<Position>> binds;  // by the position asked
    for (std::size_t k = 0; k < asked.size(); ++k) binds[asked[k]] = boundTo(lines + k);
    for (const Position& p : extra)
      if (auto to = binds[p]; to && seen.insert(*to).second) bound.emplace_back("at " + placeText(p.first, p.second), *to);
    for (std::size_t i = 0; i < n; ++i) {
      if (!at[i] || binds[*at[i]] == at[i]) continue;
      if (shared == 0 && extra.empty()) {
        r.bad = "a breakpoint at " + where(i) + " binds " + (binds[*at[i]] ? "at " + placeText(binds[*at[i]]->first, binds[*at[i]]->second) : "nowhere");
        return r;
      }
      at[i].reset();
    }
    r.positions = bound.size();
  }
  std::vector<std::size_t> starts = from;
  if (failing) starts.push_back(n - 1);
  for (std::size_t k : starts) {
    if (k >= n || r.bad) continue;
    back(k);
    for (const auto& [what, p] : bound) {
      const std::set<Position> bps{p};
      // Continue from the exception stop is not compared.
      const std::size_t ahead = forward(k, bps);
      bool past = k >= shared;
      if (!past && ahead >= shared) {
        // The first stop whose continue lands past the shared ones: the one after the last hit.
        const std::size_t last = backward(shared, bps), first = at[last] && bps.count(*at[last]) ? last : 0;
        past = k <= first + 1 || k + 2 >= shared;
      }
      if (stops[k].reason != "exception" && past) {
        ++r.checks;
        plan("continue", bps, ahead, what);
        back(k);
      }
      if (k >= shared) {
        ++r.checks;
        plan("reverseContinue", bps, backward(k, bps), what);
        back(k);
      }
      if (r.bad) break;
    }
  }
  flush();
  s.ask("disconnect", "{}");
  return r;
}

}  // namespace tarvek::test::walk

namespace tarvek::test::walk {

// What setting a breakpoint at every line and at every stop's position of a whole run, and
// continuing from its entry to its end, did.
struct Hit {
  std::optional<std::string> bad;
  std::size_t breakpoints = 0, verified = 0, hits = 0;
};

// With a breakpoint at each line (`lines` of them) and at the position of each stop of `run` (a
// whole run) in the file, all set at once: each stop's binds where it is; one no stop of the run
// stands at binds at an instruction of `file` (its text), not at a block's brace; and continue
// from the entry, again and again, stops at every later stop of the run that stands at a bound
// position, in order, then at the exception stop or the end of the session.
inline Hit hitEveryBreakpoint(const std::string& launchArguments, const RunModel& run, std::size_t lines, const std::string& file) {
  Hit r;
  const std::vector<Stop>& stops = run.stops;
  if (stops.empty()) return r;
  const bool failing = !run.ends && stops.back().reason == "exception";
  auto inFile = [&](std::size_t k) {
    const Stop& s = stops[k];
    return s.reason != "exception" && !(run.ends && k + 1 == stops.size()) && !s.frames.empty() && s.frames.front().sourceReference == 0;
  };
  std::set<Position> stands;  // where the run's stops stand in the file
  for (std::size_t k = 0; k < stops.size(); ++k)
    if (inFile(k)) stands.insert({stops[k].line, stops[k].column});
  std::vector<std::pair<std::string, Position>> asked;  // what each is, the position asked
  for (std::size_t line = 1; line <= lines; ++line) asked.emplace_back("line " + std::to_string(line), Position{static_cast<std::int64_t>(line), 0});
  for (const Position& p : stands) asked.emplace_back("the stop at " + placeText(p.first, p.second), p);
  std::string list;
  for (const auto& [what, p] : asked)
    list += (list.empty() ? "" : ",") + std::string(R"({"line":)") + std::to_string(p.first) +
            (p.second > 0 ? R"(,"column":)" + std::to_string(p.second) : std::string()) + "}";
  r.breakpoints = asked.size();

  Session s;
  if (auto refused = launch(s, launchArguments)) throw std::runtime_error(*refused);
  const Json answer =
      s.ask("setBreakpoints", R"({"source":{"path":)" + util::encodeCompact(Json(run.program)) + R"(},"breakpoints":[)" + list + "]}");
  const Json* bound = path(answer, {"body", "breakpoints"});
  if (!bound || !bound->isArray() || bound->asArray().size() != asked.size()) {
    r.bad = "setBreakpoints answers " + util::encodeCompact(answer);
    return r;
  }
  std::set<Position> at;
  for (std::size_t b = 0; b < asked.size() && !r.bad; ++b) {
    const Json& j = bound->asArray()[b];
    const auto& [what, want] = asked[b];
    if (text(j, {"verified"}) != "true") {
      if (want.second > 0) r.bad = "the breakpoint at " + what + " is not verified: " + text(j, {"message"});
      continue;
    }
    ++r.verified;
    const Position p{number(j, {"line"}), number(j, {"column"})};
    at.insert(p);
    if (want.second > 0 && p != want) r.bad = "the breakpoint at " + what + " binds at " + placeText(p.first, p.second);
    if (stands.count(p)) continue;
    const std::size_t start = lineStart(file, static_cast<std::uint64_t>(std::max<std::int64_t>(p.first, 1) - 1));
    const std::size_t c = start == std::string::npos ? start : start + static_cast<std::size_t>(std::max<std::int64_t>(p.second, 1) - 1);
    if (c >= file.size() || !(file[c] >= 'A' && file[c] <= 'Z'))
      r.bad = "the breakpoint at " + what + " binds at " + placeText(p.first, p.second) + " (\"" + (c < file.size() ? file.substr(c, 12) : "") +
              "\"), where no instruction starts and no stop of the run stands";
  }
  if (r.bad) return r;

  std::vector<Json> got = s.exchange("configurationDone", "{}", stoppedOrEnded);
  std::size_t from = 0;
  for (;;) {
    std::size_t want = from + 1;
    while (want < stops.size() && !(inFile(want) && at.count({stops[want].line, stops[want].column}))) ++want;
    const bool toEnd = want >= stops.size();
    if (toEnd && failing) want = stops.size() - 1;
    got = s.exchange("continue", R"({"threadId":1})", stoppedOrEnded);
    const std::string expected = toEnd && !failing ? std::string("the end of the session")
                                                   : "stop " + std::to_string(want) + " " + placeText(stops[want].line, stops[want].column) + " " +
                                                         framesText(stops[want].frames);
    if (!isEvent(got.back(), "stopped")) {
      if (toEnd && !failing) break;
      r.bad = "from stop " + std::to_string(from) + ", continue ends the session, the run's next stop at a breakpoint is " + expected;
      return r;
    }
    const Stop landed = readTrace(s, got.back());
    if (toEnd && !failing) {
      r.bad = "from stop " + std::to_string(from) + ", continue lands at " + placeText(landed.line, landed.column) + ", the run ends";
      return r;
    }
    if ((landed.reason == "exception") != (stops[want].reason == "exception") || !sameTrace(landed, stops[want]) ||
        (landed.reason != "exception" && landed.reason != "breakpoint")) {
      r.bad = "from stop " + std::to_string(from) + ", continue lands at " + placeText(landed.line, landed.column) +
              " (" + landed.reason + ") " + framesText(landed.frames) + ", the run's next stop at a breakpoint is " +
              expected;
      return r;
    }
    ++r.hits;
    if (toEnd) break;
    from = want;
  }
  s.ask("disconnect", "{}");
  return r;
}

}  // namespace tarvek::test::walk
