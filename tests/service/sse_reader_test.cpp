// The alert stream's event reader as a pure function of the bytes it is fed.

#include "service/sse_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace zimo {
namespace {

using Alerts = std::vector<std::string>;

struct Fed {
  Alerts alerts;
  std::size_t blocks = 0;
  bool overflow = false;
};

Fed feed_all(SseReader& reader, const std::vector<std::string_view>& pieces) {
  Fed out;
  for (std::string_view p : pieces) {
    SseFeed f = reader.feed(p);
    out.alerts.insert(out.alerts.end(), f.alerts.begin(), f.alerts.end());
    out.blocks += f.blocks;
    out.overflow = out.overflow || f.overflow;
  }
  return out;
}

// A stream with most of what the reader must tell apart; the alerts hold multi-byte characters
// (two, three and four bytes) that a cut between pieces may split.
const std::string kStream =
    ": keep-alive\n\n"
    "event: alert\ndata: {\"title\":\"caf\xC3\xA9 \xE2\x82\xAC\",\ndata: \"id\":1}\n\n"
    "event: other\ndata: {\"id\":2}\n\n"
    "data: {\"id\":3}\n\n"
    "event: alert\r\ndata: {\"title\":\"\xF0\x9F\x8D\x8C\",\"id\":4}\r\n\n"
    "id: 5\nretry: 10\nevent: alert\ndata:{\"x\":0}\ndata: {\"id\":5}\n\n"
    "event: alert\ndata: {\"id\":6}";  // not yet ended

const Alerts kAlerts = {
    "{\"title\":\"caf\xC3\xA9 \xE2\x82\xAC\",\"id\":1}",
    "{\"title\":\"\xF0\x9F\x8D\x8C\",\"id\":4}",
    "{\"id\":5}",
};

TEST(SseReader, AnyCutOfTheBodyReadsTheSame) {
  {
    SseReader whole;
    Fed fed = feed_all(whole, {kStream});
    EXPECT_EQ(fed.alerts, kAlerts);
    EXPECT_EQ(fed.blocks, 6u);
    EXPECT_FALSE(fed.overflow);
  }
  // Two pieces, cut at every byte: inside lines, inside "\n\n", inside every character.
  for (std::size_t cut = 0; cut <= kStream.size(); ++cut) {
    SseReader reader;
    std::string_view s(kStream);
    Fed fed = feed_all(reader, {s.substr(0, cut), s.substr(cut)});
    EXPECT_EQ(fed.alerts, kAlerts) << "cut at " << cut;
    EXPECT_EQ(fed.blocks, 6u) << "cut at " << cut;
  }
  // One byte at a time.
  SseReader reader;
  std::vector<std::string_view> bytes;
  for (std::size_t i = 0; i < kStream.size(); ++i)
    bytes.push_back(std::string_view(kStream).substr(i, 1));
  EXPECT_EQ(feed_all(reader, bytes).alerts, kAlerts);
  // The unfinished block waits for its end.
  EXPECT_EQ(reader.feed("\n\n").alerts, Alerts{"{\"id\":6}"});
  EXPECT_EQ(reader.buffered(), 0u);
}

TEST(SseReader, BlockRules) {
  struct Case {
    const char* block;
    std::optional<std::string> data;
  } cases[] = {
      {"event: alert\ndata: {\"a\":\ndata: 1}\n\n", "{\"a\":1}"},  // data lines join bare
      {"event: alert\r\ndata: {}\r\n\n", "{}"},                    // CR before LF goes with it
      {"data: {}\nevent: alert\n\n", "{}"},                        // order does not matter
      {"event: other\nevent: alert\ndata: 1\n\n", "1"},            // the last event line wins
      {"event: alert\nevent: alerts\ndata: 1\n\n", std::nullopt},
      {"event:alert\ndata: {}\n\n", std::nullopt},    // no blank after the colon
      {"event: alerts\ndata: {}\n\n", std::nullopt},  // another name
      {"event: alert \ndata: {}\n\n", std::nullopt},  // not exactly "event: alert"
      {"event: Alert\ndata: {}\n\n", std::nullopt},   // case counts
      {"data: {}\n\n", std::nullopt},                 // no event line
      {"event: alert\rdata: 1\n\n", std::nullopt},    // a lone CR stays in its line
      {"event: alert\ndata:{}\ndata\n\n", ""},        // data lines without the blank are ignored
      {"event: alert\ndata: a\rb\n\n", "a\rb"},       // a CR inside data stays
      {"event: alert\ndata: \n\n", ""},
      {"event: alert\ndata: \xFF{}\n\n", "\xEF\xBF\xBD{}"},  // invalid bytes read as U+FFFD
  };
  for (const auto& c : cases)
    EXPECT_EQ(sse_alert_data(c.block), c.data) << c.block;
}

TEST(SseReader, LinesEndingInCrLfNeverEndABlock) {
  SseReader reader;
  Fed fed = feed_all(reader, {"event: alert\r\ndata: {}\r\n\r\n", "event: alert\r\n\r\n"});
  EXPECT_EQ(fed.blocks, 0u);
  EXPECT_TRUE(fed.alerts.empty());
  // The text waits until a bare "\n\n" ends it, as one block.
  fed = feed_all(reader, {"\n\n"});
  EXPECT_EQ(fed.blocks, 1u);
}

TEST(SseReader, AnOverLongBufferIsDroppedWhole) {
  SseReader reader;
  const std::string junk(kMaxSseBuffer - 1, 'x');
  EXPECT_FALSE(reader.feed(junk).overflow);
  EXPECT_FALSE(reader.feed("y").overflow);  // exactly the limit still waits
  EXPECT_EQ(reader.buffered(), kMaxSseBuffer);
  SseFeed over = reader.feed("\n\n");  // past the limit, even though it would end a block
  EXPECT_TRUE(over.overflow);
  EXPECT_EQ(over.blocks, 0u);
  EXPECT_EQ(reader.buffered(), 0u);

  // A big block that fits is read; the next one starts clean.
  const std::string big = "event: alert\ndata: \"" + std::string(200'000, 'b') + "\"\n\n";
  SseFeed fed = reader.feed(big);
  ASSERT_EQ(fed.alerts.size(), 1u);
  EXPECT_EQ(fed.alerts[0].size(), 200'002u);
  EXPECT_EQ(reader.feed("event: alert\ndata: 7\n\n").alerts, Alerts{"7"});
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSequenceOnce) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain é € 🍌", "plain é € 🍌"},
      {"\xE2\x82"
       "A",
       fffd + "A"},            // a cut-off three-byte sequence
      {"\xF0\x9F\x8D", fffd},  // a cut-off four-byte sequence at the end
      {"\xFF\xFE", fffd + fffd},
      {"\x80", fffd},                                   // a lone continuation byte
      {"\xC0\xAF", fffd + fffd},                        // overlong
      {"\xED\xA0\x80", fffd + fffd + fffd},             // a surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\xE0\xA0\x80", "\xE0\xA0\x80"},                 // U+0800, the smallest three-byte scalar
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out);
    EXPECT_TRUE(utf8_valid(utf8_lossy(c.in)));
  }
}

}  // namespace
}  // namespace zimo
