#pragma once
// The adapter driven in this process as an editor drives it (launch, configurationDone, then
// stepIn to the end, reading at every stop the stack trace, each frame's stack scope and the
// text of each source a frame names by reference), and the check of its stops against the
// oracle's run of the same launch. No GoogleTest here: failures throw.

#include <unistd.h>

#include <algorithm>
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
  // Sends requests without waiting for each answer, as an editor may (a few at a time, so that
  // neither pipe fills); gives their responses in order.
  std::vector<Json> askAll(const std::vector<std::pair<std::string, std::string>>& requests) {
    constexpr std::size_t kAtOnce = 32;
    std::vector<Json> answers(requests.size());
    for (std::size_t from = 0; from < requests.size(); from += kAtOnce) {
      const std::size_t to = std::min(requests.size(), from + kAtOnce);
      const std::int64_t first = seq_ + 1;
      std::string bytes;
      for (std::size_t k = from; k < to; ++k) bytes += tarvek::test::dap::request(++seq_, requests[k].first, requests[k].second);
      if (!writeAll(in_[1], bytes.data(), bytes.size())) throw std::runtime_error("write");
      for (std::size_t left = to - from; left > 0;) {
        std::optional<tarvek::test::dap::Frame> f = tarvek::test::dap::takeFrame(pending_);
        if (!f) {
          if (!read()) throw std::runtime_error(requests[from].first + ": the adapter stopped answering");
          continue;
        }
        if (text(f->json, {"type"}) != "response") continue;
        const std::int64_t n = number(f->json, {"request_seq"}) - first;
        if (n < 0 || n >= static_cast<std::int64_t>(to - from)) continue;
        answers[from + static_cast<std::size_t>(n)] = std::move(f->json);
        --left;
      }
    }
    return answers;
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

// A frame of a stop's stack trace: its name, position, source, and its stack scope's cells.
struct ShownFrame {
  std::size_t index = 0;  // from 0, the innermost
  std::string name;
  std::int64_t line = 0, column = 0;  // 1-based
  std::string sourceName, sourcePath;
  std::int64_t sourceReference = 0;
  Shown stack;
  std::vector<std::string> names;  // the cells' names
};

// The frames a stop reads: all of them up to this many; in a deeper stack trace the innermost and
// the outermost half of them, but at an exception stop, where all are read.
constexpr std::size_t kFramesRead = 24;

struct Stop {
  std::int64_t line = 0, column = 0;  // 1-based
  std::string reason, text;  // the stopped event's
  Shown stack;               // the innermost frame's
  std::vector<std::string> names;
  std::vector<ShownFrame> frames;  // the frames of the stack trace read (see kFramesRead), innermost first
  std::int64_t totalFrames = -1;
};

// The variables reference of the stack scope in a scopes response, or -1.
inline std::int64_t stackReference(const Json& scopes) {
  std::int64_t ref = -1;
  if (const Json* list = path(scopes, {"body", "scopes"}); list && list->isArray())
    for (const Json& sc : list->asArray())
      if (text(sc, {"name"}) == "stack") ref = number(sc, {"variablesReference"});
  return ref;
}
// The cells of a variables response, with their names; false when it holds none.
inline bool readCells(const Json& variables, Shown& cells, std::vector<std::string>& names) {
  const Json* vars = path(variables, {"body", "variables"});
  if (!vars || !vars->isArray()) return false;
  for (const Json& v : vars->asArray()) {
    cells.push_back(cellText(text(v, {"value"}), text(v, {"type"})));
    names.push_back(text(v, {"name"}));
  }
  return true;
}

// The stack scope of a frame at the current stop, and its cells' names.
inline Shown shownStack(Session& s, std::int64_t frameId, std::vector<std::string>& names) {
  const std::int64_t ref = stackReference(s.ask("scopes", R"({"frameId":)" + std::to_string(frameId) + "}"));
  if (ref < 0) return {"<no stack scope>"};
  Shown out;
  if (!readCells(s.ask("variables", R"({"variablesReference":)" + std::to_string(ref) + "}"), out, names)) return {"<no variables>"};
  return out;
}

struct Stops {
  std::string launchError;
  std::vector<Stop> stops;
  bool ended = false;   // terminated
  bool capped = false;  // the walk stopped at its cap of stops before the run ended
  // What the source request answers for each reference the frames name.
  std::map<std::int64_t, std::string> sourceTexts;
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
    // The frames read: all, or in a deep stack trace the innermost and the outermost ones.
    std::vector<std::pair<std::size_t, Json>> listed;  // by index
    auto page = [&](std::size_t start, std::size_t levels) {
      std::string args = R"({"threadId":1,"startFrame":)" + std::to_string(start);
      if (levels > 0) args += R"(,"levels":)" + std::to_string(levels);
      Json trace = s.ask("stackTrace", args + "}");
      stop.totalFrames = number(trace, {"body", "totalFrames"});
      const Json* frames = path(trace, {"body", "stackFrames"});
      std::size_t at = start;
      if (frames && frames->isArray())
        for (const Json& f : frames->asArray()) listed.emplace_back(at++, f);
    };
    page(0, kFramesRead);
    const std::size_t total = stop.totalFrames > 0 ? static_cast<std::size_t>(stop.totalFrames) : 0;
    if (total > kFramesRead) {
      if (stop.reason == "exception") {
        listed.clear();
        page(0, 0);
      } else {
        listed.resize(kFramesRead / 2);
        page(total - kFramesRead / 2, kFramesRead / 2);
      }
    }
    // Each frame's stack scope, then its cells, every frame's request at once.
    std::vector<std::pair<std::string, std::string>> asked;
    for (const auto& [index, f] : listed) asked.emplace_back("scopes", R"({"frameId":)" + std::to_string(number(f, {"id"})) + "}");
    std::vector<Json> scopes = s.askAll(asked);
    asked.clear();
    for (const Json& answer : scopes)
      asked.emplace_back("variables", R"({"variablesReference":)" + std::to_string(stackReference(answer)) + "}");
    std::vector<Json> cells = s.askAll(asked);
    for (std::size_t j = 0; j < listed.size(); ++j) {
      const Json& f = listed[j].second;
      ShownFrame shown;
      shown.index = listed[j].first;
      shown.name = text(f, {"name"});
      shown.line = number(f, {"line"});
      shown.column = number(f, {"column"});
      shown.sourceName = text(f, {"source", "name"});
      shown.sourcePath = text(f, {"source", "path"});
      shown.sourceReference = std::max<std::int64_t>(0, number(f, {"source", "sourceReference"}));
      if (!readCells(cells[j], shown.stack, shown.names)) shown.stack = {"<no stack scope>"};
      if (shown.index == 0) {
        stop.stack = shown.stack;
        stop.names = shown.names;
      }
      if (shown.sourceReference > 0 && !r.sourceTexts.count(shown.sourceReference)) {
        Json answer = s.ask("source", R"({"sourceReference":)" + std::to_string(shown.sourceReference) + "}");
        r.sourceTexts[shown.sourceReference] = text(answer, {"success"}) == "true" ? text(answer, {"body", "content"})
                                                                                    : "<refused: " + text(answer, {"message"}) + ">";
      }
      stop.frames.push_back(std::move(shown));
    }
    if (stop.frames.empty()) stop.stack = shownStack(s, 1, stop.names);
    if (!stop.frames.empty()) {
      stop.line = stop.frames.front().line;
      stop.column = stop.frames.front().column;
    }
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

inline std::string placeText(std::int64_t line, std::int64_t column) { return std::to_string(line) + ":" + std::to_string(column); }
inline std::string sourceText(const ShownFrame& f) {
  if (f.sourceReference > 0) return f.sourceName + " (reference " + std::to_string(f.sourceReference) + ")";
  return f.sourcePath.empty() ? "\"" + f.sourceName + "\" without a path" : f.sourcePath;
}
inline std::string framesText(const std::vector<ShownFrame>& frames) {
  std::string out = "[";
  for (std::size_t i = 0; i < frames.size(); ++i)
    out += (i ? "; " : "") + std::string(i > 0 && frames[i].index != frames[i - 1].index + 1 ? "...; " : "") + frames[i].name + " " +
           placeText(frames[i].line, frames[i].column) + " in " + sourceText(frames[i]);
  return out + "]";
}
inline std::string framesText(const oracle::Frames& frames) {
  std::string out = "[";
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames.size() > kFramesRead && i == kFramesRead / 2) {
      out += "; ...";
      i = frames.size() - kFramesRead / 2 - 1;
    } else {
      out += (i ? "; " : "") + frames[i].name + " " +
             placeText(static_cast<std::int64_t>(frames[i].line) + 1, static_cast<std::int64_t>(frames[i].column) + 1) + " in " +
             oracle::originName(frames[i].origin);
    }
  return out + "]";
}

// Whether a 1-based position names a character of a text that is no white space (columns count
// code points, a tab stops at every 8th).
inline bool namesCharacter(const std::string& text, std::int64_t line, std::int64_t column) {
  std::size_t at = 0;
  for (std::int64_t l = 1; l < line; ++l) {
    at = text.find('\n', at);
    if (at == std::string::npos) return false;
    ++at;
  }
  std::int64_t col = 1;
  for (; at < text.size() && text[at] != '\n'; ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if ((c & 0xC0) == 0x80) continue;  // a code point's continuation
    if (col == column) return c != ' ' && c != '\t' && c != '\r';
    col = c == '\t' ? ((col - 1) / 8 + 1) * 8 + 1 : col + 1;
    if (col > column) return false;
  }
  return false;
}

// The source a frame names against the one the oracle's frame stands in: the contract file by
// its absolute path, or the text of the parameter or of the storage by its reference, whose text
// the source request answers and in which the position names a character.
inline std::optional<std::string> sourceMismatch(const oracle::Run& o, const Stops& d, const ShownFrame& f, oracle::Origin origin) {
  if (origin == oracle::Origin::File) {
    if (f.sourcePath != o.program || f.sourceReference != 0)
      return "names the source " + sourceText(f) + ", the code stands in the contract file " + o.program;
    return std::nullopt;
  }
  const bool parameter = origin == oracle::Origin::Parameter;
  const std::string name = oracle::originName(origin);
  const std::int64_t ref = parameter ? 1 : 2;
  if (f.sourceName != name || !f.sourcePath.empty() || f.sourceReference != ref)
    return "names the source " + sourceText(f) + ", the code stands in the " + name + "'s text (reference " + std::to_string(ref) + ")";
  const std::string& launched = parameter ? o.parameterText : o.storageText;
  auto it = d.sourceTexts.find(ref);
  if (it == d.sourceTexts.end() || it->second != launched)
    return "the source request answers " + (it == d.sourceTexts.end() ? std::string("nothing") : "\"" + it->second + "\"") +
           " for reference " + std::to_string(ref) + ", the launch's " + name + " is \"" + launched + "\"";
  if (!namesCharacter(launched, f.line, f.column))
    return placeText(f.line, f.column) + " names no instruction of the " + name + "'s text \"" + launched + "\"";
  return std::nullopt;
}

// A stop's frames against the run's: the same number of frames, and each read the same name,
// position and source, its stack what the oracle's callers keep: a frame outside n calls shows
// what the n-th caller out shows; one outside none, the stop's own stack.
inline std::optional<std::string> framesMismatch(std::size_t k, const Stop& s, const oracle::Run& o, const Stops& d,
                                                 const oracle::Frames& expected, const std::shared_ptr<const oracle::Caller>& callers) {
  bool same = s.totalFrames == static_cast<std::int64_t>(expected.size());
  for (std::size_t j = 0; same && j < s.frames.size(); ++j) {
    const ShownFrame& x = s.frames[j];
    if (x.index >= expected.size()) {
      same = false;
      break;
    }
    const oracle::Frame& e = expected[x.index];
    const std::string n = "frame " + std::to_string(x.index + 1);
    if (x.name != e.name || x.line != static_cast<std::int64_t>(e.line) + 1 || x.column != static_cast<std::int64_t>(e.column) + 1)
      return where(k, s) + ": " + n + " is " + x.name + " " + placeText(x.line, x.column) + ", the run's " + e.name + " " +
             placeText(static_cast<std::int64_t>(e.line) + 1, static_cast<std::int64_t>(e.column) + 1) + "; frames shown " +
             framesText(s.frames) + ", the run's " + framesText(expected);
    if (auto bad = sourceMismatch(o, d, x, e.origin)) return where(k, s) + ": " + n + " (" + x.name + ") " + *bad;
  }
  if (!same)
    return where(k, s) + ": frames shown " + framesText(s.frames) + " (" + std::to_string(s.totalFrames) + " in all), the run's " +
           framesText(expected);
  std::size_t calls = 0, j = 0;
  const oracle::Caller* caller = nullptr;
  for (std::size_t f = 1; f < expected.size(); ++f) {
    if (isCallFrame(expected[f - 1].name)) caller = ++calls == 1 ? callers.get() : caller ? caller->out.get() : nullptr;
    while (j < s.frames.size() && s.frames[j].index < f) ++j;
    if (j == s.frames.size() || s.frames[j].index != f) continue;  // not read
    if (calls > 0 && !caller)
      return where(k, s) + ": frame " + std::to_string(f + 1) + " lies outside " + std::to_string(calls) + " calls, the oracle's place inside fewer";
    const Shown expectedStack = caller ? shownOf(caller->shows) : s.stack;
    if (s.frames[j].stack != expectedStack)
      return where(k, s) + ": frame " + std::to_string(f + 1) + " (" + s.frames[j].name + ") expected " + listText(expectedStack) + ", shown " +
             listText(s.frames[j].stack);
  }
  return std::nullopt;
}

inline std::string namesText(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? "; " : "") + names[i];
  return out + "]";
}

// Compares the adapter's stops with the oracle's run; the first mismatch, or nothing. The stops
// are the oracle's entries one for one, in order (the entry stop is the first instruction's),
// then the end stop with the final stack, or the exception stop at the failure with the stack the
// failing instruction started with, the stop before it's, and its cells' names. At every stop
// the frames are the run's there, each with its stack and source.
inline std::optional<std::string> firstMismatch(const oracle::Run& o, const Stops& d, const Comparison& c = {}) {
  if (!d.launchError.empty()) return "launch refused: " + d.launchError;
  if (d.stops.empty()) return "no stop";
  std::map<std::pair<std::int64_t, std::int64_t>, int> seenAt;
  // The stops before the failure's or the end's: one an entry, up to where the debugger's budget cuts the run.
  const std::size_t entries = o.cut ? o.cut->stopsBefore : o.entries.size();
  Shown previous;  // what the stop before shows
  std::vector<std::string> previousNames;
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
      const oracle::Around* around = &o.failAround;
      if (o.cut) {
        if (!stepBudgetFailure(s.text)) return where(k, s) + ": the step budget cuts the run, the adapter failed with " + s.text;
        line = o.cut->line;
        column = o.cut->column;
        around = &o.cut->around;
      } else if (!o.failure) {
        return where(k, s) + ": the adapter failed (" + s.text + "), the oracle's run did not";
      }
      if (k != entries) return where(k, s) + ": the failure after " + std::to_string(k) + " stops, the oracle's after " + std::to_string(entries);
      if (s.line != static_cast<std::int64_t>(line) + 1 || s.column != static_cast<std::int64_t>(column) + 1)
        return where(k, s) + ": the run fails at " + std::to_string(line + 1) + ":" + std::to_string(column + 1);
      // The failing instruction's input, as the stop before it shows, its cells named as there.
      if (k > 0 && s.stack != previous)
        return where(k, s) + ": shown " + listText(s.stack) + ", the failing instruction starts with " + listText(previous);
      if (k > 0 && s.names != previousNames)
        return where(k, s) + ": the cells are named " + namesText(s.names) + ", the stop before names them " + namesText(previousNames);
      if (auto bad = framesMismatch(k, s, o, d, around->frames, around->callers)) return bad;
      continue;
    }
    Shown expected;
    if (d.ended && last) {
      // The end of a run that succeeded: the final stack, the root frame alone at the start of
      // the line of its last instruction.
      if (s.line < 1 || s.column < 1) return where(k, s) + ": not a position";
      if (k != entries) return where(k, s) + ": the end after " + std::to_string(k) + " stops, the oracle's after " + std::to_string(entries);
      if (o.cut) return where(k, s) + ": the adapter ends the run, the step budget cuts it";
      if (!o.final) return where(k, s) + ": the adapter ends the run, the oracle's run failed with " + *o.failure;
      expected = shownOf(*o.final);
      if (auto bad = framesMismatch(k, s, o, d, {oracle::Frame{o.root, o.rootLine, 0, oracle::Origin::File}}, nullptr)) return bad;
    } else if (o.cut && o.cut->inside && k + 1 == entries) {
      // At the cut, inside the instruction the machine stands at.
      if (s.line != static_cast<std::int64_t>(o.cut->line) + 1 || s.column != static_cast<std::int64_t>(o.cut->column) + 1)
        return where(k, s) + ": the step budget cuts the run at " + std::to_string(o.cut->line + 1) + ":" + std::to_string(o.cut->column + 1);
      expected = previous;
      if (auto bad = framesMismatch(k, s, o, d, o.cut->around.frames, o.cut->around.callers)) return bad;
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
      if (expected == s.stack)
        if (auto bad = framesMismatch(k, s, o, d, oracle::framesAt(o.root, e.line, e.column, e.origin, e.opened.get()), e.callers)) return bad;
    }
    if (expected != s.stack)
      return where(k, s) + ": expected " + listText(expected) + ", shown " + listText(s.stack);
    previous = std::move(expected);
    previousNames = s.names;
  }
  if (!d.ended && d.stops.back().reason != "exception" && !d.capped) return "the session did not end";
  return std::nullopt;
}

}  // namespace tarvek::test::walk
