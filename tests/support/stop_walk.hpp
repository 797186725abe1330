#pragma once
// The adapter driven in this process as an editor drives it (launch, configurationDone, then
// stepIn to the end, reading at every stop the stack trace, each frame's stack scope and the
// text of each source a frame names by reference; at an exception stop, a stepBack from it and
// from the stop it stands for), and the check of its stops against the oracle's run of the same
// launch. No GoogleTest here: failures throw.

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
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
    return exchangeAll({{command, arguments}}, last);
  }
  Json ask(const std::string& command, const std::string& arguments) {
    for (const Json& j : exchange(command, arguments))
      if (text(j, {"type"}) == "response") return j;
    return Json();
  }
  // Sends a few requests at once (so that neither pipe fills); gives every frame up to the response
  // to the last one, and then up to the first that `last` accepts (none when it is empty).
  std::vector<Json> exchangeAll(const std::vector<std::pair<std::string, std::string>>& requests,
                                const std::function<bool(const Json&)>& last = {}) {
    std::string bytes;
    for (const auto& [command, arguments] : requests) bytes += tarvek::test::dap::request(++seq_, command, arguments);
    if (!writeAll(in_[1], bytes.data(), bytes.size())) throw std::runtime_error("write");
    std::vector<Json> got;
    bool answered = false;
    for (;;) {
      std::optional<tarvek::test::dap::Frame> f = tarvek::test::dap::takeFrame(pending_);
      if (!f) {
        if (!read()) throw std::runtime_error(requests.front().first + ": the adapter stopped answering");
        continue;
      }
      got.push_back(std::move(f->json));
      const Json& j = got.back();
      if (text(j, {"type"}) == "response" && number(j, {"request_seq"}) == seq_) answered = true;
      if (answered && (!last ? text(j, {"type"}) == "response" : last(j))) return got;
    }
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
  // Where a stepBack lands from the exception stop, and from the stop it stands for (when asked).
  std::optional<Stop> back, backFromShown;
};

inline bool isEvent(const Json& j, const char* name) {
  return text(j, {"type"}) == "event" && text(j, {"event"}) == name;
}

// The arguments of a stackTrace request for the frames from `start`, `levels` of them (0: all).
inline std::string tracePage(std::size_t start, std::size_t levels) {
  std::string args = R"({"threadId":1,"startFrame":)" + std::to_string(start);
  if (levels > 0) args += R"(,"levels":)" + std::to_string(levels);
  return args + "}";
}
// The frames of the stack trace at the current stop, by index: all, or in a deep one the innermost
// and the outermost (all at an exception stop); with the stopped event's reason and text, the
// number of frames and the innermost's position, into `stop`. `first` is the answer to the
// request of the first page, when it has been asked already.
inline std::vector<std::pair<std::size_t, Json>> listFrames(Session& s, const Json& event, Stop& stop, const Json* first = nullptr) {
  stop.reason = text(event, {"body", "reason"});
  stop.text = text(event, {"body", "text"});
  std::vector<std::pair<std::size_t, Json>> listed;  // by index
  auto page = [&](std::size_t start, std::size_t levels) {
    Json trace = first && start == 0 && levels == kFramesRead ? *first : s.ask("stackTrace", tracePage(start, levels));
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
  if (!listed.empty()) {
    stop.line = number(listed.front().second, {"line"});
    stop.column = number(listed.front().second, {"column"});
  }
  return listed;
}
// A frame of a stack trace, without its stack.
inline ShownFrame shownFrame(std::size_t index, const Json& f) {
  ShownFrame shown;
  shown.index = index;
  shown.name = text(f, {"name"});
  shown.line = number(f, {"line"});
  shown.column = number(f, {"column"});
  shown.sourceName = text(f, {"source", "name"});
  shown.sourcePath = text(f, {"source", "path"});
  shown.sourceReference = std::max<std::int64_t>(0, number(f, {"source", "sourceReference"}));
  return shown;
}

// The stop a stopped event announces: its reason and text, the frames of its stack trace (all,
// or in a deep one the innermost and the outermost), each with its stack scope, and the text of
// each source they name by reference.
inline Stop readStop(Session& s, const Json& event, std::map<std::int64_t, std::string>& sourceTexts) {
  Stop stop;
  const std::vector<std::pair<std::size_t, Json>> listed = listFrames(s, event, stop);
  // Each frame's stack scope, then its cells, every frame's request at once.
  std::vector<std::pair<std::string, std::string>> asked;
  for (const auto& [index, f] : listed) asked.emplace_back("scopes", R"({"frameId":)" + std::to_string(number(f, {"id"})) + "}");
  std::vector<Json> scopes = s.askAll(asked);
  asked.clear();
  for (const Json& answer : scopes)
    asked.emplace_back("variables", R"({"variablesReference":)" + std::to_string(stackReference(answer)) + "}");
  std::vector<Json> cells = s.askAll(asked);
  for (std::size_t j = 0; j < listed.size(); ++j) {
    ShownFrame shown = shownFrame(listed[j].first, listed[j].second);
    if (!readCells(cells[j], shown.stack, shown.names)) shown.stack = {"<no stack scope>"};
    if (shown.index == 0) {
      stop.stack = shown.stack;
      stop.names = shown.names;
    }
    if (shown.sourceReference > 0 && !sourceTexts.count(shown.sourceReference)) {
      Json answer = s.ask("source", R"({"sourceReference":)" + std::to_string(shown.sourceReference) + "}");
      sourceTexts[shown.sourceReference] = text(answer, {"success"}) == "true" ? text(answer, {"body", "content"})
                                                                              : "<refused: " + text(answer, {"message"}) + ">";
    }
    stop.frames.push_back(std::move(shown));
  }
  if (stop.frames.empty()) stop.stack = shownStack(s, 1, stop.names);
  return stop;
}

// A stop's stack trace alone: the frames readStop reads, without their stacks (`first`, the answer
// to the request of its first page, if asked already).
inline Stop readTrace(Session& s, const Json& event, const Json* first = nullptr) {
  Stop stop;
  for (const auto& [index, f] : listFrames(s, event, stop, first)) stop.frames.push_back(shownFrame(index, f));
  return stop;
}

inline bool stoppedOrEnded(const Json& j) { return isEvent(j, "stopped") || isEvent(j, "terminated"); }

// Initializes and launches; the launch's refusal, or nothing.
inline std::optional<std::string> launch(Session& s, const std::string& launchArguments) {
  s.ask("initialize", R"({"adapterID":"tarvek","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path"})");
  auto launched = s.exchange("launch", launchArguments, [](const Json& j) {
    return isEvent(j, "initialized") || (text(j, {"type"}) == "response" && text(j, {"success"}) == "false");
  });
  for (const Json& j : launched)
    if (text(j, {"type"}) == "response" && text(j, {"success"}) == "false") return text(j, {"body", "error", "format"});
  return std::nullopt;
}

// Launches and steps in from the entry to the end, or until `maxStops` stops are read. At an
// exception stop, steps back once; with `shown`, goes back to the entry (reverseContinue), steps in
// to that stop and steps back from it.
inline Stops driveAdapter(const std::string& launchArguments, std::size_t maxStops, std::optional<std::size_t> shown = std::nullopt) {
  Stops r;
  Session s;
  if (auto refused = launch(s, launchArguments)) {
    r.launchError = *refused;
    s.ask("disconnect", "{}");
    return r;
  }
  std::vector<Json> got = s.exchange("configurationDone", "{}", stoppedOrEnded);
  for (;;) {
    if (r.stops.size() >= maxStops) {
      r.capped = true;
      break;
    }
    if (isEvent(got.back(), "terminated")) {
      r.ended = true;
      break;
    }
    r.stops.push_back(readStop(s, got.back(), r.sourceTexts));
    if (r.stops.back().reason == "exception") {
      got = s.exchange("stepBack", R"({"threadId":1})", stoppedOrEnded);
      if (isEvent(got.back(), "stopped")) r.back = readStop(s, got.back(), r.sourceTexts);
      if (shown && *shown < r.stops.size()) {
        got = s.exchange("reverseContinue", R"({"threadId":1})", stoppedOrEnded);
        for (std::size_t k = 0; k < *shown && isEvent(got.back(), "stopped"); ++k)
          got = s.exchange("stepIn", R"({"threadId":1})", stoppedOrEnded);
        if (isEvent(got.back(), "stopped")) got = s.exchange("stepBack", R"({"threadId":1})", stoppedOrEnded);
        if (isEvent(got.back(), "stopped")) r.backFromShown = readStop(s, got.back(), r.sourceTexts);
      }
      break;
    }
    got = s.exchange("stepIn", R"({"threadId":1})", stoppedOrEnded);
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
  // The stops of the same launch run to its end, which a run the step budget cuts shows up to the cut.
  const Stops* whole = nullptr;
  // Whether a stepBack from the exception stop lands where it lands from the stop it stands for
  // (the walk steps back from both, see driveAdapter).
  bool backChecked = false;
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
// The start of a 0-based line of a text, or npos.
inline std::size_t lineStart(const std::string& text, std::uint64_t line) {
  std::size_t at = 0;
  for (std::uint64_t l = 0; l < line; ++l) {
    at = text.find('\n', at);
    if (at == std::string::npos) return at;
    ++at;
  }
  return at;
}
// The bytes of the UTF-8 character whose first byte is c.
inline std::size_t charBytes(unsigned char c) { return c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2; }

// The 1-based column the protocol shows (UTF-16 code units of the line) for a 0-based position of
// the oracle (a tab to the next multiple of 8, a code point one).
inline std::int64_t shownColumn(const std::string& text, std::uint64_t line, std::uint64_t column) {
  std::size_t at = lineStart(text, line);
  if (at == std::string::npos) return static_cast<std::int64_t>(column + 1);
  std::uint64_t col = 0, units = 0;
  for (; at < text.size() && text[at] != '\n'; at += charBytes(static_cast<unsigned char>(text[at]))) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const std::uint64_t wide = c == '\t' ? 8 - col % 8 : 1;
    if (column < col + wide) break;
    col += wide;
    units += charBytes(c) == 4 ? 2 : 1;
  }
  return static_cast<std::int64_t>(units + (column > col ? column - col : 0) + 1);
}
inline const std::string& originText(const oracle::Run& o, oracle::Origin origin) { return oracle::sourceText(o, origin); }
// The oracle's frames, their columns as the oracle counts them, or (given the run) as the
// protocol shows them.
inline std::string framesText(const oracle::Frames& frames, const oracle::Run* shown = nullptr) {
  std::string out = "[";
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames.size() > kFramesRead && i == kFramesRead / 2) {
      out += "; ...";
      i = frames.size() - kFramesRead / 2 - 1;
    } else {
      const oracle::Frame& f = frames[i];
      const std::int64_t column =
          shown ? shownColumn(originText(*shown, f.origin), f.line, f.column) : static_cast<std::int64_t>(f.column) + 1;
      out += (i ? "; " : "") + f.name + " " + placeText(static_cast<std::int64_t>(f.line) + 1, column) + " in " +
             oracle::originName(f.origin);
    }
  return out + "]";
}

// The oracle's 0-based position as the protocol shows it.
inline std::string shownPlace(const oracle::Run& o, oracle::Origin origin, std::uint64_t line, std::uint64_t column) {
  return placeText(static_cast<std::int64_t>(line) + 1, shownColumn(originText(o, origin), line, column));
}
// Whether a shown position is the oracle's 0-based one in that origin's text.
inline bool shownAt(const oracle::Run& o, oracle::Origin origin, std::int64_t line, std::int64_t column, std::uint64_t oracleLine,
                    std::uint64_t oracleColumn) {
  return line == static_cast<std::int64_t>(oracleLine) + 1 && column == shownColumn(originText(o, origin), oracleLine, oracleColumn);
}

// Whether a 1-based position (its column in UTF-16 code units) names a character of a text that
// is no white space.
inline bool namesCharacter(const std::string& text, std::int64_t line, std::int64_t column) {
  if (line < 1) return false;
  std::size_t at = lineStart(text, static_cast<std::uint64_t>(line - 1));
  if (at == std::string::npos) return false;
  std::int64_t units = 1;
  for (; at < text.size() && text[at] != '\n'; at += charBytes(static_cast<unsigned char>(text[at]))) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (units == column) return c != ' ' && c != '\t' && c != '\r';
    units += charBytes(c) == 4 ? 2 : 1;
    if (units > column) return false;
  }
  return false;
}

// The source a frame names against the one the oracle's frame stands in: the contract file by
// its absolute path, or the text of the parameter or of the storage by its reference, whose text
// the source request answers; the position names a character of that text (`atCharacter`).
inline std::optional<std::string> sourceMismatch(const oracle::Run& o, const Stops& d, const ShownFrame& f, oracle::Origin origin,
                                                 bool atCharacter = true) {
  if (origin == oracle::Origin::File) {
    if (f.sourcePath != o.program || f.sourceReference != 0)
      return "names the source " + sourceText(f) + ", the code stands in the contract file " + o.program;
    if (atCharacter && !namesCharacter(o.programText, f.line, f.column))
      return placeText(f.line, f.column) + " names no instruction of the contract file";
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
// position and source, its stack what the oracle says it keeps (the stop's own stack for the
// frames inside the innermost call).
inline std::optional<std::string> framesMismatch(std::size_t k, const Stop& s, const oracle::Run& o, const Stops& d,
                                                 const oracle::Frames& expected, bool atTheEnd = false) {
  bool same = s.totalFrames == static_cast<std::int64_t>(expected.size());
  for (std::size_t j = 0; same && j < s.frames.size(); ++j) {
    const ShownFrame& x = s.frames[j];
    if (x.index >= expected.size()) {
      same = false;
      break;
    }
    const oracle::Frame& e = expected[x.index];
    const std::string n = "frame " + std::to_string(x.index + 1);
    if (x.name != e.name || !shownAt(o, e.origin, x.line, x.column, e.line, e.column))
      return where(k, s) + ": " + n + " is " + x.name + " " + placeText(x.line, x.column) + ", the run's " + e.name + " " +
             shownPlace(o, e.origin, e.line, e.column) + "; frames shown " + framesText(s.frames) + ", the run's " + framesText(expected, &o);
    if (auto bad = sourceMismatch(o, d, x, e.origin, !atTheEnd)) return where(k, s) + ": " + n + " (" + x.name + ") " + *bad;
  }
  if (!same)
    return where(k, s) + ": frames shown " + framesText(s.frames) + " (" + std::to_string(s.totalFrames) + " in all), the run's " +
           framesText(expected, &o);
  for (const ShownFrame& x : s.frames) {
    if (x.index == 0) continue;
    const oracle::Frame& e = expected[x.index];
    const Shown expectedStack = e.shows ? shownOf(*e.shows) : s.stack;
    if (x.stack != expectedStack)
      return where(k, s) + ": frame " + std::to_string(x.index + 1) + " (" + x.name + ") expected " + listText(expectedStack) + ", shown " +
             listText(x.stack);
  }
  return std::nullopt;
}

inline std::string namesText(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? "; " : "") + names[i];
  return out + "]";
}

// The names of n cells, top first, counting from the bottom.
inline std::vector<std::string> cellNames(std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < n; ++k) out.push_back("Cell " + std::to_string(n - 1 - k));
  return out;
}
// A stop's names against what the oracle tells of them.
inline std::optional<std::string> namesMismatch(const std::vector<std::string>& names, oracle::Names rule) {
  std::vector<std::string> want = cellNames(names.size());
  switch (rule) {
    case oracle::Names::Exec:
      if (!want.empty()) want[0] = "Exec";
      [[fallthrough]];
    case oracle::Names::Cells:
      if (names != want) return "the cells are named " + namesText(names) + ", the run names them " + namesText(want);
      return std::nullopt;
    case oracle::Names::NotExec:
      if (std::find(names.begin(), names.end(), "Exec") != names.end())
        return "the cells are named " + namesText(names) + ": a call has returned since the stop before, none is its argument";
      [[fallthrough]];
    case oracle::Names::Unknown: {
      // A block names one cell at most.
      std::size_t other = 0;
      for (std::size_t k = 0; k < names.size(); ++k) other += names[k] != want[k];
      if (other > 1) return "the cells are named " + namesText(names) + ", more than one of them not by its place";
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Whether two stops show the same: the position, the stack and its names, and every frame read.
inline std::optional<std::string> stopDifference(const Stop& a, const Stop& b) {
  if (a.line != b.line || a.column != b.column) return "at " + placeText(a.line, a.column) + ", not " + placeText(b.line, b.column);
  if (a.stack != b.stack) return "showing " + listText(a.stack) + ", not " + listText(b.stack);
  if (a.names != b.names) return "naming the cells " + namesText(a.names) + ", not " + namesText(b.names);
  if (a.totalFrames != b.totalFrames || a.frames.size() != b.frames.size())
    return "in the frames " + framesText(a.frames) + ", not " + framesText(b.frames);
  for (std::size_t j = 0; j < a.frames.size(); ++j) {
    const ShownFrame &x = a.frames[j], &y = b.frames[j];
    if (x.index != y.index || x.name != y.name || x.line != y.line || x.column != y.column || x.sourcePath != y.sourcePath ||
        x.sourceReference != y.sourceReference)
      return "in the frames " + framesText(a.frames) + ", not " + framesText(b.frames);
    if (x.stack != y.stack || x.names != y.names)
      return "frame " + std::to_string(x.index + 1) + " showing " + listText(x.stack) + " " + namesText(x.names) + ", not " + listText(y.stack) +
             " " + namesText(y.names);
  }
  return std::nullopt;
}

// The position an exception stop's text names ("... on line L char C"), or nothing.
inline std::optional<std::pair<std::int64_t, std::int64_t>> textPosition(const std::string& t) {
  const std::size_t at = t.rfind("on line ");
  if (at == std::string::npos) return std::nullopt;
  std::int64_t line = 0, column = 0;
  if (std::sscanf(t.c_str() + at, "on line %" SCNd64 " char %" SCNd64, &line, &column) != 2) return std::nullopt;
  return std::pair{line, column};
}

// Compares the adapter's stops with the oracle's run; the first mismatch, or nothing. The stops
// are the oracle's entries one for one, in order (the entry stop is the first instruction's), none
// repeating the one before, each naming its cells as the oracle tells; then the end stop with the
// final stack, or the exception stop at the failure, which shows the stack, the names and the
// frames of the stop it stands for (the failing instruction's, or that of the located instruction
// that runs the code without a position that fails), its text naming the innermost frame's
// position, and from which a stepBack lands where it lands from that stop. At every stop the
// frames are the run's there, each with its stack and source. A run the step budget cuts shows
// the whole run's stops up to the cut.
inline std::optional<std::string> firstMismatch(const oracle::Run& o, const Stops& d, const Comparison& c = {}) {
  if (!d.launchError.empty()) return "launch refused: " + d.launchError;
  if (d.stops.empty()) return "no stop";
  std::map<std::pair<std::int64_t, std::int64_t>, int> seenAt;
  // The stops before the failure's or the end's: one an entry, up to where the debugger's budget cuts the run.
  const std::size_t entries = o.cut ? o.cut->stopsBefore : o.entries.size();
  // The stops a cut run shares with the whole run.
  const std::size_t shared = o.cut ? entries - (o.cut->inside ? 1 : 0) : 0;
  Shown previous;  // what the stop before shows
  std::vector<std::string> previousNames;
  for (std::size_t k = 0; k < d.stops.size(); ++k) {
    const Stop& s = d.stops[k];
    const int seen = ++seenAt[{s.line, s.column}];
    if (c.atStop)
      if (auto bad = c.atStop(k, s, seen)) return bad;
    const bool last = k + 1 == d.stops.size();
    if (c.whole && k < shared && s.reason != "exception") {
      if (k >= c.whole->stops.size()) return where(k, s) + ": the whole run has " + std::to_string(c.whole->stops.size()) + " stops";
      if (auto bad = stopDifference(s, c.whole->stops[k])) return where(k, s) + ": the whole run's stop " + std::to_string(k) + " is not so: " + *bad;
    }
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
      if (!shownAt(o, around->at.origin, s.line, s.column, line, column))
        return where(k, s) + ": the run fails at " + shownPlace(o, around->at.origin, line, column) + " in " +
               framesText(around->frames, &o);
      // The stack and names of the stop it stands for.
      const std::size_t m = around->at.stop;
      if (m >= k) return where(k, s) + ": the oracle's failure stands for stop " + std::to_string(m) + ", not one before";
      const Stop& shown = d.stops[m];
      if (s.stack != shown.stack)
        return where(k, s) + ": shown " + listText(s.stack) + ", the stop it stands for (" + where(m, shown) + ") shows " + listText(shown.stack);
      if (s.names != shown.names)
        return where(k, s) + ": the cells are named " + namesText(s.names) + ", the stop it stands for (" + where(m, shown) + ") names them " +
               namesText(shown.names);
      if (auto bad = framesMismatch(k, s, o, d, around->frames)) return bad;
      // The text counts the column as the oracle does.
      const auto named = textPosition(s.text);
      if (!named || named->first < 1 || named->second < 1 ||
          !shownAt(o, around->at.origin, s.line, s.column, static_cast<std::uint64_t>(named->first - 1),
                   static_cast<std::uint64_t>(named->second - 1)))
        return where(k, s) + ": the text \"" + s.text + "\" names " + (named ? placeText(named->first, named->second) : std::string("no position")) +
               ", its innermost frame stands at " + placeText(s.line, s.column);
      if (c.backChecked) {
        if (!d.back) return where(k, s) + ": a stepBack from it lands nowhere";
        if (!d.backFromShown) return where(k, s) + ": a stepBack from the stop it stands for (" + where(m, shown) + ") lands nowhere";
        if (auto bad = stopDifference(*d.back, *d.backFromShown))
          return where(k, s) + ": a stepBack from it lands at " + placeText(d.back->line, d.back->column) + " " + framesText(d.back->frames) +
                 ", from the stop it stands for (" + where(m, shown) + ") at " + placeText(d.backFromShown->line, d.backFromShown->column) + " " +
                 framesText(d.backFromShown->frames) + ": " + *bad;
      }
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
      if (auto bad = framesMismatch(k, s, o, d, {oracle::Frame{o.root, o.rootLine, 0, oracle::Origin::File, nullptr}}, true)) return bad;
    } else if (o.cut && o.cut->inside && k + 1 == entries) {
      // At the cut: inside the instruction the machine stands at, as the stop at that instruction
      // shows it; or at a braced block the whole run passes without a stop, with its input.
      if (!shownAt(o, o.cut->around.at.origin, s.line, s.column, o.cut->line, o.cut->column))
        return where(k, s) + ": the step budget cuts the run at " + shownPlace(o, o.cut->around.at.origin, o.cut->line, o.cut->column);
      if (o.cut->twin) {
        const std::size_t t = *o.cut->twin;
        if (t >= k || t >= o.entries.size()) return where(k, s) + ": the oracle's stop at the instruction cut is " + std::to_string(t);
        expected = shownOf(o.entries[t].stack);
        if (s.names != d.stops[t].names)
          return where(k, s) + ": the cells are named " + namesText(s.names) + ", the stop at the instruction cut (" + where(t, d.stops[t]) +
                 ") names them " + namesText(d.stops[t].names);
      } else if (o.cut->shows) {
        expected = shownOf(*o.cut->shows);
        if (auto bad = namesMismatch(s.names, oracle::Names::Unknown)) return where(k, s) + ": " + *bad;
      } else {
        expected = previous;
        if (s.names != previousNames)
          return where(k, s) + ": the cells are named " + namesText(s.names) + ", the stop before names them " + namesText(previousNames);
      }
      if (auto bad = framesMismatch(k, s, o, d, o.cut->around.frames)) return bad;
    } else {
      // No stop shows again what the one before showed, unless the run's entries do.
      if (k > 0 && !stopDifference(s, d.stops[k - 1]) &&
          !(k < o.entries.size() && o.entries[k - 1].line == o.entries[k].line && o.entries[k - 1].column == o.entries[k].column &&
            shownOf(o.entries[k - 1].stack) == shownOf(o.entries[k].stack)))
        return where(k, s) + ": repeats the stop before" +
               (k < o.entries.size() ? "; the oracle's entry " + std::to_string(k) + " is " +
                                           shownPlace(o, o.entries[k].origin, o.entries[k].line, o.entries[k].column) + " " + o.entries[k].what
                                     : "");
      if (k >= entries || k >= o.entries.size()) {
        if (k < o.entries.size() || !d.capped) return where(k, s) + ": a stop past the oracle's " + std::to_string(entries) + " entries; shown " + listText(s.stack);
        return std::nullopt;  // past the oracle's cap
      }
      const oracle::Entry& e = o.entries[k];
      if (!shownAt(o, e.origin, s.line, s.column, e.line, e.column))
        return where(k, s) + ": the oracle's entry " + std::to_string(k) + " is " + shownPlace(o, e.origin, e.line, e.column) + " " + e.what +
               "; shown " + listText(s.stack);
      expected = shownOf(e.stack);
      if (expected == s.stack) {
        if (auto bad = framesMismatch(k, s, o, d, oracle::framesAt(o.root, e.line, e.column, e.origin, e.opened))) return bad;
        if (auto bad = namesMismatch(s.names, e.names)) return where(k, s) + ": " + *bad;
      }
    }
    if (expected != s.stack)
      return where(k, s) + ": expected " + listText(expected) + ", shown " + listText(s.stack);
    previous = std::move(expected);
    previousNames = s.names;
  }
  if (!d.ended && d.stops.back().reason != "exception" && !d.capped) return "the session did not end";
  return std::nullopt;
}

// Runs `work` on as many threads as walks take at once: they wait on the adapter's answers more
// than they compute, so half the machine's cores, from 4 to 8.
// What failed in the runs a walk makes on several threads.
class Failures {
public:
  void operator()(const std::string& what) {
    std::lock_guard<std::mutex> g(lock_);
    list_.push_back(what);
  }
  std::size_t size() const { return list_.size(); }
  // The failures in order, the first `listed` of them a line each (every one with
  // TARVEK_STOP_ORACLE_ALL set).
  std::string report(std::size_t listed) {
    std::sort(list_.begin(), list_.end());
    if (std::getenv("TARVEK_STOP_ORACLE_ALL")) listed = list_.size();
    std::string out;
    for (std::size_t k = 0; k < list_.size() && k < listed; ++k) out += "  " + list_[k] + "\n";
    return out;
  }

private:
  std::mutex lock_;
  std::vector<std::string> list_;
};

inline void onWalkThreads(const std::function<void()>& work) {
  const unsigned n = std::clamp(std::thread::hardware_concurrency() / 2, 4u, 8u);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < n; ++t) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
}

// A cut run's exception stop against where the record of the whole run (`whole`, the same
// launch without the budget) says the budget of `steps` ended (oracle::cutPlace): the same place
// of the same source. That is where the cut run's last stop of its own stands too, where it has
// one (not where code without a position spends the budget: the run stands at its EXEC again).
inline std::optional<std::string> cutPlaceMismatch(const oracle::Run& whole, std::uint64_t steps, const Stops& cut) {
  const std::vector<Stop>& stops = cut.stops;
  if (stops.empty() || stops.back().reason != "exception") return "a cut run that ends with no exception stop";
  const std::optional<oracle::Place> at = oracle::cutPlace(whole, steps);
  if (!at) return "the whole run's record ends within the budget";
  const Stop& last = stops.back();
  const std::int64_t reference = last.frames.empty() ? 0 : last.frames.front().sourceReference;
  const std::string& text = originText(whole, at->origin);
  const auto source = cut.sourceTexts.find(reference);
  const bool sameSource = at->origin == oracle::Origin::File ? reference == 0
                                                             : reference != 0 && source != cut.sourceTexts.end() && source->second == text;
  if (sameSource && shownAt(whole, at->origin, last.line, last.column, at->line, at->column)) return std::nullopt;
  return "the exception stop stands at " + placeText(last.line, last.column) +
         (reference ? " in source " + std::to_string(reference) : std::string()) + "; the whole run's record has the budget end at " +
         shownPlace(whole, at->origin, at->line, at->column) + " in " + oracle::originName(at->origin);
}

// A launch walked and checked with every rule: the oracle's run, the adapter's stops, where a
// stepBack lands from the stop its exception stop stands for, and (for a run the step budget
// cuts) the whole run's stops.
struct Walked {
  oracle::Run oracle;
  Stops stops;
  std::optional<std::string> mismatch;
};
inline Walked walkLaunch(const std::string& launchArguments, std::size_t maxStops, const Stops* whole = nullptr) {
  Walked w;
  w.oracle = oracle::runOracle(util::parseJson(launchArguments).value());
  const std::optional<std::size_t> m = w.oracle.mirrored();
  w.stops = driveAdapter(launchArguments, maxStops, m);
  Comparison c;
  c.whole = whole;
  c.backChecked = m.has_value();
  w.mismatch = firstMismatch(w.oracle, w.stops, c);
  return w;
}

// ---- restarts of frames ----

// The frames a stop's stack trace shows above the root, as the plain run has them: those that
// have started, innermost first.
inline std::vector<const oracle::Opened*> shownFrames(const oracle::Entry& e) {
  std::vector<const oracle::Opened*> out;
  for (const oracle::Opened* o = e.opened.get(); o; o = o->out.get())
    if (o->started) out.push_back(o);
  return out;
}

// What restarting every frame of a run's stops did.
struct Restarted {
  std::size_t restarts = 0;  // of frames above the root
  std::size_t rootRestarts = 0;
  std::optional<std::string> bad;
};

// Walks a launch's stops, whole or cut by the budget, and at each one, the exception stop too,
// restarts every frame its stack trace shows: a frame lands at the first stop of the call (or DIP)
// it shows, as the plain run has it (the first stop whose innermost started frame is that one),
// the root at the run's first stop. Stepping on from there comes back to the stop restarted from.
// `entries` and `stops` are the whole run's (a cut run's stops before its exception stop are the
// whole run's); `standsFor`, the stop the exception stop shows, when the run fails. The root is
// restarted at the exception stop, and at the others when `rootEverywhere`. With `exceptionAfter`,
// the number of stops before the exception stop, the walk continues to that stop and restarts its
// frames alone.
inline Restarted restartEveryFrame(const std::string& launchArguments, const std::vector<oracle::Entry>& entries, const std::vector<Stop>& stops,
                                   std::optional<std::size_t> standsFor, bool rootEverywhere,
                                   std::optional<std::size_t> exceptionAfter = std::nullopt) {
  Restarted r;
  Session s;
  if (auto refused = launch(s, launchArguments)) throw std::runtime_error(*refused);
  std::map<std::int64_t, std::string> sources;
  const std::string thread = R"({"threadId":1})";
  auto move = [&](const std::string& command, const std::string& arguments) -> std::optional<Stop> {
    const Json got = s.exchange(command, arguments, stoppedOrEnded).back();
    if (!isEvent(got, "stopped")) return std::nullopt;
    return readStop(s, got, sources);
  };
  // A stepIn whose stop is not read; whether it stopped.
  auto step = [&] { return isEvent(s.exchange("stepIn", thread, stoppedOrEnded).back(), "stopped"); };
  // Each entry's innermost started frame, found once for the run.
  std::vector<const oracle::Opened*> innermost;
  for (const oracle::Entry& e : entries) {
    const std::vector<const oracle::Opened*> frames = shownFrames(e);
    innermost.push_back(frames.empty() ? nullptr : frames.front());
  }
  auto firstStopOf = [&](const oracle::Opened* frame) {
    return static_cast<std::size_t>(std::find(innermost.begin(), innermost.end(), frame) - innermost.begin());
  };
  // Restarts each frame of the stop `at` (above the root, `frames`), then takes `stepsFromFirst`
  // stepIns from the landing back to it.
  auto restartAll = [&](const Stop& at, const std::vector<const oracle::Opened*>& frames, const std::string& where,
                        const std::function<std::size_t(std::size_t)>& stepsFromFirst, bool withRoot) {
    const Json trace = s.ask("stackTrace", thread);
    const auto& shown = path(trace, {"body", "stackFrames"})->asArray();
    if (shown.size() != frames.size() + 1) {
      r.bad = where + ": the stack trace shows " + std::to_string(shown.size()) + " frames, the run " + std::to_string(frames.size() + 1);
      return;
    }
    for (std::size_t j = 0; !r.bad && j < shown.size() - (withRoot ? 0 : 1); ++j) {
      const bool root = j == frames.size();
      const std::size_t first = root ? 0 : firstStopOf(frames[j]);
      const Json now = s.ask("stackTrace", thread);
      const std::int64_t id = number(path(now, {"body", "stackFrames"})->asArray()[j], {"id"});
      std::optional<Stop> landed = move("restartFrame", R"({"frameId":)" + std::to_string(id) + "}");
      ++(root ? r.rootRestarts : r.restarts);
      const std::string what = where + ", frame " + std::to_string(j) + " (" + (root ? std::string("the root") : frames[j]->name) + ")";
      if (!landed) {
        r.bad = what + ": the restart ended the session";
      } else if (first >= stops.size()) {
        r.bad = what + ": the frame has no first stop in the run";
      } else if (auto d = stopDifference(*landed, stops[first])) {
        r.bad = what + ": the restart does not land at the frame's first stop " + std::to_string(first) + ": " + *d;
      } else {
        bool stopped = true;
        for (std::size_t n = stepsFromFirst(first); n > 1 && stopped; --n) stopped = step();
        if (stopped && stepsFromFirst(first) > 0) landed = move("stepIn", thread);
        if (!stopped || !landed || stopDifference(*landed, at))
          r.bad = what + ": stepping on from the frame's first stop does not come back to it";
      }
    }
  };
  std::optional<Stop> at = move("configurationDone", "{}");
  std::size_t k = 0;
  if (exceptionAfter && at) {
    at = move("continue", thread);
    k = *exceptionAfter;
    if (at && at->reason != "exception") r.bad = "continuing does not stop at the exception";
  }
  for (; !r.bad && at && at->reason != "exception"; ++k) {
    if (k >= stops.size()) {
      r.bad = "stop " + std::to_string(k) + ": past the whole run's stops";
      break;
    }
    if (auto d = stopDifference(*at, stops[k])) {
      r.bad = "stop " + std::to_string(k) + " is not the whole run's: " + *d;
      break;
    }
    const std::size_t here = k;
    // The stop after the last entry, where a finished run's root stands, shows the root alone.
    restartAll(*at, k < entries.size() ? shownFrames(entries[k]) : std::vector<const oracle::Opened*>{}, "stop " + std::to_string(k),
               [here](std::size_t first) { return here - first; }, rootEverywhere);
    at = move("stepIn", thread);
  }
  if (!r.bad && at && at->reason == "exception") {
    if (!standsFor || *standsFor >= entries.size()) {
      r.bad = "the exception stop stands for no stop of the run";
    } else {
      const std::size_t before = k;  // the stops before the exception stop
      restartAll(*at, shownFrames(entries[*standsFor]), "the exception stop", [before](std::size_t first) { return before - first; }, true);
    }
  }
  s.ask("disconnect", "{}");
  return r;
}


// ---- moves from a run's stops ----

// The moves compared between a run and the same run cut by the budget, in the order they are
// made from each stop.
enum class Move : std::uint8_t { StepOut, StepBack, Next };
constexpr Move kMoves[] = {Move::StepOut, Move::StepBack, Move::Next};
inline const char* moveName(Move m) { return m == Move::StepOut ? "stepOut" : m == Move::StepBack ? "stepBack" : "next"; }

// Where each move lands from each stop: the number of a stop of the run, or one of these.
constexpr std::size_t kEnded = SIZE_MAX;       // the session ended (terminated)
constexpr std::size_t kBeyond = SIZE_MAX - 1;  // a stop of a cut run past those it shares
constexpr std::size_t kUnknown = SIZE_MAX - 2;  // none of the run's stops
using MoveTable = std::vector<std::array<std::size_t, std::size(kMoves)>>;

inline std::string landingText(std::size_t at) {
  return at == kEnded ? "the end of the session" : at == kBeyond ? "a stop past the cut" : at == kUnknown ? "none of the run's stops"
                                                                                                         : "stop " + std::to_string(at);
}

struct Moved {
  MoveTable from;  // by stop, by move (see kMoves)
  std::optional<std::string> bad;
  std::size_t moves = 0, navigations = 0;  // the moves compared; the requests that came back
};

// Whether two stops show the same stack trace: the frames read, their names, positions and
// sources, and how many there are.
inline bool sameTrace(const Stop& a, const Stop& b) {
  if (a.line != b.line || a.column != b.column || a.totalFrames != b.totalFrames || a.frames.size() != b.frames.size()) return false;
  for (std::size_t j = 0; j < a.frames.size(); ++j) {
    const ShownFrame &x = a.frames[j], &y = b.frames[j];
    if (x.index != y.index || x.name != y.name || x.line != y.line || x.column != y.column || x.sourcePath != y.sourcePath ||
        x.sourceReference != y.sourceReference)
      return false;
  }
  return true;
}

// The cut run's own stop at the cut, as `next` and `stepOut` compare it with the stops before it.
struct CutStop {
  std::int64_t level = 0;            // its block level
  std::vector<std::int64_t> levels;  // of each stop before it
  std::vector<bool> samePlace;       // each stop before it that stands where it does
};
// Whether a forward move from stop k, where the whole run's lands past the cut, stops at the cut
// run's own stop (or goes on to the exception stop): `next` stops at a level no deeper than k's,
// unless the instruction about to run is the same (one step more); `stepOut` at a level above it.
inline bool ownLanding(Move move, std::size_t k, const CutStop& c) {
  if (move == Move::Next) return c.level <= c.levels.at(k) && !c.samePlace.at(k);
  return c.level < c.levels.at(k);
}

// Makes each move from each of a run's stops [0, upto) in one session, coming back to the stop
// after each move and then stepping in to the next one. `stops` are the run's stops as stepIn
// walks them; a run cut by the budget shares the first `shared` of them with its whole run,
// whose `stops` they are, and `whole` is where the whole run's moves land: each move of the cut
// run lands where the whole run's does, or, where that is past what they share, at the cut run's
// exception stop, or at its own stop at the cut (`cutStop`), as ownLanding says. A landing is
// found among the stops by its stack trace, and by its stacks too where another stop has that
// trace. Coming back: stepIns forward; backward, a breakpoint at the stop's position in
// the file and reverseContinue, or stepBacks for a stop in a value's text. An exception stop
// moves back as from the stop it stands for, or from itself: a landing from there that shows what
// another stop shows is told apart by stepping in. After the session has ended, a whole run
// stands at its last stop.
inline Moved walkMoves(const std::string& launchArguments, const std::vector<Stop>& stops, std::size_t upto, std::size_t shared,
                       const MoveTable* whole = nullptr, const CutStop* cutStop = nullptr) {
  Moved r;
  shared = std::min(shared, stops.size());
  upto = std::min(upto, shared);
  if (upto == 0) return r;
  const bool cut = shared < stops.size();
  // The stops whose stack trace another shared stop shows too.
  std::vector<bool> twin(shared, false);
  for (std::size_t i = 0; i < shared; ++i)
    for (std::size_t j = i + 1; j < shared; ++j)
      if (sameTrace(stops[i], stops[j])) twin[i] = twin[j] = true;
  Session s;
  if (auto refused = launch(s, launchArguments)) throw std::runtime_error(*refused);
  std::map<std::int64_t, std::string> sources;
  const std::string thread = R"({"threadId":1})";
  bool cutException = false;  // the last landing was the cut run's exception stop
  struct Landed {
    std::size_t at = kEnded;
    std::optional<Stop> stop;  // as far as it was read
  };
  // The stop a command lands at: the nearest after `from` with what it shows, or before it (or
  // `from` itself, where a stepBack from the first stop stays), or `expected`.
  // Requests sent before the next ones, with them.
  std::vector<std::pair<std::string, std::string>> pending;
  auto land = [&](const std::string& command, std::size_t from, bool forward, std::size_t expected = kUnknown) {
    Landed l;
    // The command and the first page of the stack trace, at once.
    pending.emplace_back(command, thread);
    pending.emplace_back("stackTrace", tracePage(0, kFramesRead));
    const std::vector<Json> frames = s.exchangeAll(pending);
    pending.clear();
    const auto ended = std::find_if(frames.begin(), frames.end(), stoppedOrEnded);
    if (ended == frames.end() || !isEvent(*ended, "stopped")) return l;
    const Json got = *ended;
    l.stop = readTrace(s, got, &frames.back());
    const bool exception = l.stop->reason == "exception";
    if (cut && exception) {
      l.at = kBeyond;
      cutException = true;
      return l;
    }
    cutException = false;
    auto nearest = [&](const std::function<bool(const Stop&)>& same) -> std::size_t {
      if (expected < shared && same(stops[expected])) return expected;
      if (forward) {
        for (std::size_t i = from + 1; i < shared; ++i)
          if ((stops[i].reason == "exception") == exception && same(stops[i])) return i;
      } else {
        for (std::size_t i = from == 0 ? 1 : std::min(from, shared); i-- > 0;)
          if ((stops[i].reason == "exception") == exception && same(stops[i])) return i;
      }
      return kUnknown;
    };
    l.at = nearest([&](const Stop& x) { return sameTrace(*l.stop, x); });
    if (l.at == kUnknown || twin[l.at] || (expected != kUnknown && l.at != expected)) {
      l.stop = readStop(s, got, sources);
      l.at = nearest([&](const Stop& x) { return !stopDifference(*l.stop, x); });
    }
    if (l.at == kUnknown && cut && forward) l.at = kBeyond;
    return l;
  };
  // `n` stepIns, a few at a time; whether each stopped.
  auto stepIns = [&](std::size_t n) {
    for (std::size_t done = 0; done < n;) {
      const std::size_t batch = std::min<std::size_t>(n - done, 16);
      pending.insert(pending.end(), batch, {"stepIn", thread});
      std::size_t stopped = 0;
      for (const Json& j : s.exchangeAll(pending, stoppedOrEnded)) stopped += isEvent(j, "stopped");
      pending.clear();
      if (stopped != batch) return false;
      done += batch;
    }
    return true;
  };
  // Which of the stops before `from` that show what stop `at` shows the session stands at, told by
  // the first stops as many stepIns after them whose traces differ; stepped in to that one.
  auto told = [&](std::size_t at, std::size_t from) -> std::size_t {
    std::vector<std::size_t> same;
    for (std::size_t i = 0; i < from; ++i)
      if (!stopDifference(stops[i], stops[at])) same.push_back(i);
    if (same.size() < 2) return at;
    for (std::size_t d = 1; same.back() + d < from; ++d) {
      bool apart = true;
      for (std::size_t a = 0; apart && a < same.size(); ++a)
        for (std::size_t b = a + 1; apart && b < same.size(); ++b) apart = !sameTrace(stops[same[a] + d], stops[same[b] + d]);
      if (!apart) continue;
      r.navigations += d;
      if (!stepIns(d - 1)) return kUnknown;
      pending.emplace_back("stepIn", thread);
      pending.emplace_back("stackTrace", tracePage(0, kFramesRead));
      const std::vector<Json> frames = s.exchangeAll(pending);
      pending.clear();
      const auto ended = std::find_if(frames.begin(), frames.end(), stoppedOrEnded);
      if (ended == frames.end() || !isEvent(*ended, "stopped")) return kUnknown;
      const Stop trace = readTrace(s, *ended, &frames.back());
      for (std::size_t c : same)
        if (sameTrace(trace, stops[c + d])) return c + d;
      return kUnknown;
    }
    return kUnknown;
  };
  std::size_t at = 0;  // where the session stands
  // To stop `t` from where the session stands.
  auto goTo = [&](std::size_t t) -> bool {
    if (at == kEnded) at = cut ? kUnknown : stops.size() - 1;
    // Past the cut of a run whose last stop is its own: that stop may show what a shared one shows
    // (the stop at the instruction it is cut in), so a breakpoint could not tell them apart.
    if (at == kBeyond && cutStop) at = kUnknown;
    const auto& frames = stops[t].frames;
    const std::string file = !frames.empty() && frames.front().sourceReference == 0 ? frames.front().sourcePath : "";
    // A breakpoint set or cleared with the requests after it (one that does not bind leaves
    // reverseContinue to go back to the entry).
    auto breakpoints = [&](const std::string& list) {
      pending.emplace_back("setBreakpoints", R"({"source":{"path":)" + util::encodeCompact(Json(file)) + R"(},"breakpoints":[)" + list + "]}");
    };
    if (at != kUnknown && at > t) {
      const bool placed = !file.empty();
      if (placed) breakpoints(R"({"line":)" + std::to_string(stops[t].line) + R"(,"column":)" + std::to_string(stops[t].column) + "}");
      for (std::size_t hops = 0; at != kUnknown && at > t; ++hops) {
        // From an exception stop, which may move back as from the stop it stands for, a landing
        // that shows what another stop shows is told apart by stepping in.
        const bool exception = at == kBeyond ? cutException : stops[at].reason == "exception";
        const std::size_t from = at == kBeyond ? shared : at;
        at = land(placed ? "reverseContinue" : "stepBack", from, false).at;
        ++r.navigations;
        if (exception && at < shared && twin[at]) at = told(at, from);
        if (at != kUnknown && (hops > shared || at >= from)) return false;
      }
      if (placed) breakpoints("");
    }
    if (at == kUnknown) {
      // From the entry.
      at = land("reverseContinue", shared, false, 0).at == 0 ? 0 : kUnknown;
      ++r.navigations;
      if (at == kUnknown) return false;
    }
    if (at < t) {
      r.navigations += t - at;
      if (!stepIns(t - at)) return false;
      at = t;
    }
    return true;
  };
  {
    const Json got = s.exchange("configurationDone", "{}", stoppedOrEnded).back();
    if (!isEvent(got, "stopped") || !sameTrace(readTrace(s, got), stops[0])) r.bad = "the first stop is not the run's";
  }
  for (std::size_t k = 0; !r.bad && k < upto; ++k) {
    auto& landed = r.from.emplace_back();
    for (std::size_t m = 0; !r.bad && m < std::size(kMoves); ++m) {
      const Move move = kMoves[m];
      const std::string what = "from stop " + std::to_string(k) + " " + placeText(stops[k].line, stops[k].column) + ", " + moveName(move);
      const std::size_t expected = whole && k < whole->size() ? (*whole)[k][m] : kUnknown;
      const Landed l = land(moveName(move), k, move != Move::StepBack, expected);
      ++r.moves;
      landed[m] = l.at;
      auto where = [&] {
        return l.stop ? placeText(l.stop->line, l.stop->column) + (l.stop->reason == "exception" ? " (exception)" : "") + " " +
                            framesText(l.stop->frames)
                      : std::string("the end of the session");
      };
      if (!whole && l.at == kUnknown) {
        r.bad = what + " lands at " + where() + ", none of the run's stops";
      } else if (whole && expected != kUnknown) {
        const bool past = expected >= shared;  // the cut run ends before the whole run's landing
        const bool exception = l.stop && l.stop->reason == "exception";
        const bool own = l.stop && !exception && cutStop && l.at == kBeyond;  // the cut run's stop at the cut
        // Past the cut, the cut run's own stop or its exception stop, as their levels say.
        std::optional<bool> atOwn;
        if (past && move != Move::StepBack && cutStop) atOwn = ownLanding(move, k, *cutStop);
        const bool good = !past ? l.at == expected : atOwn ? (*atOwn ? own : exception) : exception;
        if (!good)
          r.bad = what + " lands at " + where() + " (" + landingText(l.at) + "), the whole run's at " +
                  (past ? "a stop past the cut (" + landingText(expected) + ")" +
                              (atOwn ? *atOwn ? ": the cut run's stop at the cut" : ": the exception stop" : "")
                        : placeText(stops[expected].line, stops[expected].column) + " " + framesText(stops[expected].frames) + " (" +
                              landingText(expected) + ")");
      }
      if (r.bad) break;
      at = l.at;
      // Back to the stop, or on to the next one after the last move.
      const std::size_t target = m + 1 < std::size(kMoves) ? k : k + 1;
      if (target < upto && !goTo(target)) r.bad = what + ": coming back to stop " + std::to_string(target) + " from " + landingText(l.at) + " fails";
    }
  }
  s.ask("disconnect", "{}");
  return r;
}

// The moves of a whole run, from each stop a run of it cut by the budget can share (those before
// its end's or its exception's).
inline Moved wholeMoves(const std::string& launchArguments, const Walked& whole) {
  return walkMoves(launchArguments, whole.stops.stops, whole.oracle.entries.size(), whole.stops.stops.size());
}
// The moves of the same launch cut by the budget (`cutLaunch`, whose oracle's run is `o`), from
// each stop it shares with the whole run, against the whole run's.
inline Moved cutMoves(const std::string& cutLaunch, const oracle::Run& o, const Walked& whole, const MoveTable& moves) {
  if (!o.cut) {
    Moved m;
    m.bad = "the budget does not cut the run";
    return m;
  }
  const std::size_t shared = o.cut->stopsBefore - (o.cut->inside ? 1 : 0);
  if (!o.cut->inside) return walkMoves(cutLaunch, whole.stops.stops, shared, shared, &moves);
  CutStop own;
  own.level = o.cut->level;
  own.levels = o.cut->stopLevels;
  for (const oracle::Entry& e : o.entries)
    own.samePlace.push_back(e.line == o.cut->line && e.column == o.cut->column && e.origin == o.cut->around.at.origin);
  return walkMoves(cutLaunch, whole.stops.stops, shared, shared, &moves, &own);
}

}  // namespace tarvek::test::walk
