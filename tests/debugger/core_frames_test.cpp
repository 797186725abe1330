// The call frames of a snapshot: a persistent list whose equal frames share a node, read
// against a plain vector of the same frames.
#include <gtest/gtest.h>

#include "tarvek/debugger/core/records.hpp"

namespace {
namespace core_frames_test {

using namespace tarvek::debugger::core;
namespace m = tarvek::michelson;

std::vector<std::string> texts(const FrameList& l) {
  std::vector<std::string> r;
  for (const StackFrame& f : l) r.push_back(displayStackFrame(f));
  return r;
}
std::vector<std::string> texts(const std::vector<StackFrame>& innermostLast) {
  std::vector<std::string> r;
  for (auto it = innermostLast.rbegin(); it != innermostLast.rend(); ++it) r.push_back(displayStackFrame(*it));
  return r;
}

// The page of the frames with a position as "<place> <frame>" lines, and their count.
std::pair<std::vector<std::string>, std::size_t> page(const FrameList& l, std::size_t start, std::size_t count) {
  FrameList::PositionedPage p = l.positionedPage(start, count);
  std::vector<std::string> r;
  for (const FrameList::FrameRef& f : p.frames)
    r.push_back(std::to_string(f.index) + " " + displayStackFrame(StackFrame{*f.name, *f.position, *f.outer}));
  return {r, p.total};
}
std::pair<std::vector<std::string>, std::size_t> page(const std::vector<StackFrame>& innermostLast, std::size_t start,
                                                      std::size_t count) {
  std::vector<std::string> r;
  std::size_t total = 0;
  for (std::size_t i = 0; i < innermostLast.size(); ++i) {
    const StackFrame& f = innermostLast[innermostLast.size() - 1 - i];
    if (!f._sfPosition) continue;
    if (total >= start && total - start < count) r.push_back(std::to_string(i) + " " + displayStackFrame(f));
    ++total;
  }
  return {r, total};
}

void expectSame(const FrameList& l, const std::vector<StackFrame>& model, std::size_t step) {
  ASSERT_EQ(l.size(), model.size()) << step;
  ASSERT_EQ(texts(l), texts(model)) << step;
  EXPECT_EQ(displayStackFrame(l.front()), displayStackFrame(model.back())) << step;
  std::size_t i = step % model.size();
  EXPECT_EQ(displayStackFrame(l[i]), displayStackFrame(model[model.size() - 1 - i])) << step;
  // Pages of the frames with a position: all, from the start, from inside, past the end.
  const std::pair<std::size_t, std::size_t> pages[] = {{0, SIZE_MAX}, {0, 3}, {i, 2}, {i / 2, 1}, {model.size(), 5}};
  for (const auto& [start, count] : pages) EXPECT_EQ(page(l, start, count), page(model, start, count)) << step << " " << start;
}

// Pushes (of frames equal to those below them and not), pops and moves of the innermost frame,
// each list kept and read again at the end.
TEST(CoreFrames, ListReadsAsTheFramesPushedAndPopped) {
  const SharedSource src("f.tz");
  std::vector<FrameList::Position> positions;
  for (std::uint64_t k = 0; k < 3; ++k)
    positions.push_back(std::make_shared<const SourceLocation>(SourceLocation{src, SrcLoc{k, 2}, SrcLoc{k, 2}}));
  const SomeStack cell = m::push(tarvek::michelson::typed::VUnit(), nullptr);
  const char* names[] = {"LAMBDA", "VIEW", "DIP 2"};

  FrameList list{StackFrame{"code", std::nullopt, nullptr}};
  std::vector<StackFrame> model{StackFrame{"code", std::nullopt, nullptr}};
  std::vector<std::pair<FrameList, std::vector<StackFrame>>> kept;
  std::uint64_t seed = 7;
  auto next = [&seed](std::uint64_t n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % n;
  };
  for (std::size_t step = 0; step < 3000; ++step) {
    std::uint64_t op = next(10);
    if (op < 4) {  // mostly the same frame again, as a recursion opens it
      const char* name = names[next(4) == 0 ? next(3) : 0];
      const FrameList::Position& at = positions[next(4) == 0 ? next(3) : 1];
      SomeStack outer = next(5) == 0 ? cell : nullptr;
      list = list.pushed(name, at, outer);
      model.push_back(StackFrame{name, *at, outer});
    } else if (op == 4) {  // a frame whose position is a copy, not shared
      list = list.pushed(StackFrame{"LAMBDA", *positions[1], nullptr});
      model.push_back(StackFrame{"LAMBDA", *positions[1], nullptr});
    } else if (op < 9) {
      if (model.size() == 1) continue;
      list = list.popped();
      model.pop_back();
    } else {
      const FrameList::Position& at = positions[next(3)];
      list = list.withFrontPosition(at);
      model.back()._sfPosition = *at;
    }
    expectSame(list, model, step);
    if (step % 97 == 0) kept.emplace_back(list, model);
  }
  for (std::size_t k = 0; k < kept.size(); ++k) expectSame(kept[k].first, kept[k].second, k);
}

// A deep run of equal frames, as a recursion leaves it, reads back frame by frame and unwinds.
TEST(CoreFrames, DeepRunOfEqualFrames) {
  const SharedSource src("f.tz");
  auto call = std::make_shared<const SourceLocation>(SourceLocation{src, SrcLoc{3, 4}, SrcLoc{3, 4}});
  auto inside = std::make_shared<const SourceLocation>(SourceLocation{src, SrcLoc{5, 6}, SrcLoc{5, 6}});
  FrameList list{StackFrame{"view", std::nullopt, nullptr}};
  const std::size_t depth = 20000;
  for (std::size_t i = 0; i < depth; ++i) list = list.withFrontPosition(call).pushed("VIEW", call, nullptr).withFrontPosition(inside);
  ASSERT_EQ(list.size(), depth + 1);
  std::size_t n = 0;
  for (const StackFrame& f : list) {
    if (n < depth) {
      EXPECT_EQ(f._sfName, "VIEW");
      EXPECT_EQ(f._sfPosition, std::optional<SourceLocation>(n == 0 ? *inside : *call)) << n;
    } else {
      EXPECT_EQ(f._sfName, "view");
      EXPECT_EQ(f._sfPosition, std::optional<SourceLocation>(*call));
    }
    ++n;
  }
  EXPECT_EQ(n, depth + 1);
  // A page from inside the run and the last one, read without walking the run.
  FrameList::PositionedPage inner = list.positionedPage(depth - 2, 5);
  EXPECT_EQ(inner.total, depth + 1);
  ASSERT_EQ(inner.frames.size(), 3u);
  EXPECT_EQ(inner.frames[0].index, depth - 2);
  EXPECT_EQ(*inner.frames[1].name, "VIEW");
  EXPECT_EQ(*inner.frames[2].name, "view");
  EXPECT_EQ(*inner.frames[2].position, *call);
  for (std::size_t i = 0; i < depth; ++i) list = list.popped();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.front()._sfName, "view");
  EXPECT_EQ(list.front()._sfPosition, std::optional<SourceLocation>(*call));
}

}  // namespace core_frames_test
}  // namespace
