// The framing parser of standard input and the channel between the adapter's threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "tarvek/debugger/dap/channel.hpp"
#include "tarvek/debugger/dap/framing.hpp"

namespace tarvek::debugger::dap {
namespace {
namespace spine_framing_test {

// The length is the body's size in bytes, so an empty body becomes "Content-Length: 0" and the
// blank line, with nothing after it.
std::string frame(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Feeds the input in pieces of `chunk` bytes and collects every body and the failure, if any.
struct Collected {
  std::vector<std::string> bodies;
  std::string failure;
  // Bytes the parser still holds once the run is over; 0 means that the input was used up.
  std::size_t pending = 0;
};
// After each piece the parser is asked again until it gives something other than a body, since one
// piece may complete several messages. The first failure ends the feeding, so later input is not
// seen. The last piece may be shorter than chunk, because substr stops at the end.
Collected run(const std::string& input, std::size_t chunk) {
  RequestParser p;
  Collected c;
  for (std::size_t i = 0; i < input.size() && c.failure.empty(); i += chunk) {
    p.feed(std::string_view(input).substr(i, chunk));
    for (;;) {
      auto step = p.next();
      if (auto* b = std::get_if<RequestParser::Body>(&step)) { c.bodies.push_back(b->bytes); continue; }
      if (auto* f = std::get_if<RequestParser::Failed>(&step)) c.failure = f->message;
      break;
    }
  }
  c.pending = p.pending();
  return c;
}

TEST(SpineFraming, SplitAnywhereGivesTheSameBodies) {
  std::string a = R"({"seq":1,"command":"initialize"})";
  std::string b = "{\"x\":\"\xC3\xA9\"}";  // the length counts bytes
  std::string input = frame(a) + frame(b) + frame("");
  // "Content-Length: " is 16 bytes long, so 16 ends the first piece just before the digits and 17
  // just after the first one. At 1000 all three messages arrive together.
  for (std::size_t chunk : {1u, 2u, 3u, 7u, 16u, 17u, 1000u}) {
    auto c = run(input, chunk);
    ASSERT_EQ(c.failure, "") << chunk;
    ASSERT_EQ(c.bodies.size(), 3u) << chunk;
    EXPECT_EQ(c.bodies[0], a);
    EXPECT_EQ(c.bodies[1], b);
    EXPECT_EQ(c.bodies[2], "");
    EXPECT_EQ(c.pending, 0u);
  }
}

TEST(SpineFraming, LeadingZerosAreAllowed) {
  auto c = run("Content-Length: 002\r\n\r\n{}", 5);
  ASSERT_EQ(c.bodies.size(), 1u);
  EXPECT_EQ(c.bodies[0], "{}");
}

// Each input breaks one rule of the header: the name's case, the single space, no second header,
// at least one digit, no sign, a value that fits 64 bits, CRLF line ends. The last has the value 2
// but too many digits, so leading zeros are accepted only up to a bound. Feeding single bytes must
// fail just as feeding larger pieces does.
TEST(SpineFraming, BadHeadersFail) {
  const char* cases[] = {
      "content-length: 2\r\n\r\n{}",
      "Content-Length:2\r\n\r\n{}",
      "Content-Length: 2\r\nContent-Type: x\r\n\r\n{}",
      "Content-Length: \r\n\r\n{}",
      "Content-Length: -2\r\n\r\n{}",
      "Content-Length: 99999999999999999999\r\n\r\n{}",
      "Content-Length: 2\n\n{}",
      "Content-Length: 00000000000000000000000000000000000000000000000000000000000000002\r\n\r\n{}",
  };
  for (const char* input : cases) {
    for (std::size_t chunk : {1u, 64u}) {
      auto c = run(input, chunk);
      EXPECT_TRUE(c.bodies.empty()) << input;
      EXPECT_NE(c.failure, "") << input;
    }
  }
}

// A body above the frame limit is skipped as it arrives, never held; the next message reads.
TEST(SpineFraming, AnOversizedBodyIsSkippedUnkept) {
  const std::uint64_t big = (std::uint64_t{256} << 20) + 5;
  for (std::size_t chunk : {1u << 10, 1u << 16, 3u << 20}) {
    RequestParser p;
    std::string header = "Content-Length: " + std::to_string(big) + "\r\n\r\n";
    std::string piece(chunk, 'x');
    std::vector<std::uint64_t> refused;
    std::vector<std::string> bodies;
    std::size_t most = 0;
    // Takes every step that is ready, then records how much the parser still holds. A Failed step
    // is neither refused nor body and trips the assertion.
    auto drain = [&] {
      for (;;) {
        auto step = p.next();
        if (auto* t = std::get_if<RequestParser::TooLarge>(&step)) { refused.push_back(t->length); continue; }
        if (auto* b = std::get_if<RequestParser::Body>(&step)) { bodies.push_back(b->bytes); continue; }
        ASSERT_TRUE(std::holds_alternative<RequestParser::NeedMore>(step));
        break;
      }
      most = std::max(most, p.pending());
    };
    // The first body byte travels with the header, which is why big - 1 bytes are left to send.
    p.feed(header + "x");
    drain();
    std::uint64_t left = big - 1;
    while (left > 0) {
      std::size_t n = left < piece.size() ? static_cast<std::size_t>(left) : piece.size();
      p.feed(std::string_view(piece).substr(0, n));
      left -= n;
      drain();
    }
    // This message reads correctly only if exactly big bytes were skipped; one more or one fewer
    // would spoil its header.
    p.feed(frame("{}"));
    drain();
    EXPECT_EQ(refused, std::vector<std::uint64_t>{big}) << chunk;
    EXPECT_EQ(bodies, std::vector<std::string>{"{}"}) << chunk;
    // The bound of 1024 bytes holds even for pieces of 3 MiB, so skipped bytes must not pile up
    // between calls.
    EXPECT_LT(most, std::size_t{1} << 10) << chunk;
  }
}

// The first body is still delivered; the failure comes only when the stray CRLF is read where a
// header should start.
TEST(SpineFraming, BytesBetweenMessagesFail) {
  auto c = run(frame("{}") + "\r\n" + frame("{}"), 4);
  ASSERT_EQ(c.bodies.size(), 1u);
  EXPECT_NE(c.failure, "");
}

TEST(SpineFraming, FailureMessageNamesTheOffendingByte) {
  // The offset counts from 0: "Content-Lengt" fills 0 to 12, and the colon stands at 13 where an h
  // was due.
  auto c = run("Content-Lengt: 2\r\n\r\n{}", 64);
  EXPECT_EQ(c.failure, "offset 13: unexpected ':', expecting \"Content-Length: \"");
}

// Only 8 of the announced 104857600 bytes arrive. That is neither a body nor a failure.
TEST(SpineFraming, ATruncatedBodyWaitsForMore) {
  auto c = run("Content-Length: 104857600\r\n\r\n{\"seq\":1", 8);
  EXPECT_TRUE(c.bodies.empty());
  EXPECT_EQ(c.failure, "");
}

TEST(SpineChannel, KeepsOrderAcrossThreadsAndDrainsAfterClose) {
  Channel<int> ch;
  std::thread producer([&] {
    for (int i = 0; i < 1000; ++i) ch.put(i);
    ch.putAll({1000, 1001});
    ch.close();
  });
  // take() gives an empty value only once the channel is closed and drained, so this loop relies
  // on the producer's close() to end. Values put before the close still come out, in order.
  std::vector<int> got;
  while (auto v = ch.take()) got.push_back(*v);
  producer.join();
  ASSERT_EQ(got.size(), 1002u);
  for (int i = 0; i < 1002; ++i) EXPECT_EQ(got[i], i);
  EXPECT_FALSE(ch.take().has_value());
}

}  // namespace spine_framing_test
}  // namespace
}  // namespace tarvek::debugger::dap
