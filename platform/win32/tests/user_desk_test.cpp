// The desktop entry's formats and the key names tools use. The entry itself
// is driven from outside by tools/vistrel-desk's tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus_desk.h"
#include "desktop/desktop.h"
#include "user_desk.h"
#include "win32/desk.h"
#include "win32/user.h"

namespace user_desk_test {

namespace {

namespace desk = vistrel::win32::bus::desk;
namespace wire = vistrel::win32::bus::desk::wire;
using vistrel::desktop::InputEvent;

TEST(Win32DeskWire, RequestsAreLittleEndianAndDamageIsRefused) {
  desk::Request q;
  q.command = desk::Command::Click;
  q.x = -2;
  q.y = 0x0102;
  q.option = 2;
  // One character but two bytes in UTF-8, so the length field must count bytes.
  q.text = "é";
  const auto bytes = wire::encodeRequest(q);
  ASSERT_EQ(bytes.size(), wire::kRequestHeaderSize + 2);
  // After the four letters come the version and the command in 2 bytes each, then x, y, option and
  // text length in 4 each. -2 is FE FF FF FF in two's complement and 0x0102 is 02 01 00 00.
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'V', 'D', 'S', 'K', 1, 0, 3, 0, 0xFE, 0xFF, 0xFF, 0xFF, 2, 1, 0, 0,
                                              2, 0, 0, 0, 2, 0, 0, 0, 0xC3, 0xA9}));
  desk::Request back;
  std::uint32_t textLength = 0;
  std::string why;
  // Only the fixed header is decoded. It yields the text's length, which tells a reader how many
  // bytes are still to come.
  ASSERT_TRUE(wire::decodeRequestHeader(bytes.data(), back, textLength, why)) << why;
  EXPECT_EQ(back.command, desk::Command::Click);
  EXPECT_EQ(back.x, -2);
  EXPECT_EQ(back.y, 0x0102);
  EXPECT_EQ(back.option, 2u);
  EXPECT_EQ(textLength, 2u);

  struct Case {
    const char* name;
    // Offset of the byte to overwrite. At 22 it is the third byte of the text length, so 0x01
    // there turns 2 into 65538.
    std::size_t at;
    std::uint8_t value;
  };
  const Case cases[] = {{"magic", 0, 'X'},     {"version", 4, 2},           {"command 0", 6, 0},
                        {"command 10", 6, 10}, {"text too long", 22, 0x01}};
  for (const auto& c : cases) {
    // Starts from a fresh copy, so each case carries one fault only.
    auto damaged = bytes;
    damaged[c.at] = c.value;
    // Emptied first, so the reason checked below must come from this call.
    why.clear();
    EXPECT_FALSE(wire::decodeRequestHeader(damaged.data(), back, textLength, why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
}

TEST(Win32DeskWire, RepliesAndPayloadsRoundTripAndDamageIsRefused) {
  desk::Reply r{desk::Status::Refused, "no", std::vector<std::uint8_t>(5)};
  auto header = wire::encodeReplyHeader(r);
  // The header holds the two lengths, 2 in 4 bytes and 5 in 8 bytes, but neither the message nor
  // the payload.
  EXPECT_EQ(header, (std::vector<std::uint8_t>{'V', 'D', 'S', 'R', 1, 0, 3, 0, 2, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}));
  desk::Status status;
  std::uint32_t messageLength = 0;
  std::uint64_t payloadLength = 0;
  std::string why;
  ASSERT_TRUE(wire::decodeReplyHeader(header.data(), status, messageLength, payloadLength, why));
  EXPECT_EQ(status, desk::Status::Refused);
  EXPECT_EQ(messageLength, 2u);
  EXPECT_EQ(payloadLength, 5u);
  // Damages in turn the last magic byte, the status, the top byte of the message length and the
  // top byte of the payload length, which makes lengths far beyond what a reply could carry.
  for (auto [at, value] : {std::pair<std::size_t, std::uint8_t>{3, 'Q'}, {6, 4}, {11, 0x40}, {19, 1}}) {
    auto damaged = header;
    damaged[at] = value;
    EXPECT_FALSE(wire::decodeReplyHeader(damaged.data(), status, messageLength, payloadLength, why)) << at;
  }

  // Windows: round trip; cut anywhere or with a count it cannot hold, refused.
  std::vector<wire::WindowEntry> windows(2);
  windows[0] = {0x66A3000030ull, -10, 20, 300, 400, true, "녹화 재생", "DeskProbe"};
  // Empty texts and an empty rectangle are valid and must not be mistaken for a cut entry.
  windows[1] = {0x66A3000020ull, 0, 0, 0, 0, false, "", ""};
  const auto list = wire::encodeWindows(windows);
  std::vector<wire::WindowEntry> back;
  ASSERT_TRUE(wire::decodeWindows(list, back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].hwnd, windows[0].hwnd);
  EXPECT_EQ(back[0].left, -10);
  EXPECT_EQ(back[0].bottom, 400);
  EXPECT_TRUE(back[0].visible);
  EXPECT_FALSE(back[1].visible);
  EXPECT_EQ(back[0].title, windows[0].title);
  EXPECT_EQ(back[0].className, "DeskProbe");
  // Tries each shorter prefix, the empty one included, so not even an empty buffer passes for a
  // list.
  for (std::size_t n = 0; n < list.size(); ++n)
    EXPECT_FALSE(wire::decodeWindows(std::vector<std::uint8_t>(list.begin(), list.begin() + n), back)) << n;
  auto extra = list;
  // Bytes left over after the last entry are refused as well.
  extra.push_back(0);
  EXPECT_FALSE(wire::decodeWindows(extra, back));

  // Screen: its size must match its pixels.
  std::vector<std::uint8_t> pixels(2 * 3 * 4, 7);
  auto screen = wire::encodeScreen(2, 3, pixels.data());
  int w = 0, h = 0;
  const std::uint8_t* bgrx = nullptr;
  ASSERT_TRUE(wire::decodeScreen(screen, w, h, bgrx));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 3);
  // 23 is the last byte of 2 * 3 pixels at 4 bytes each. Dropping one byte below breaks that match
  // between size and pixels.
  EXPECT_EQ(bgrx[23], 7);
  screen.pop_back();
  EXPECT_FALSE(wire::decodeScreen(screen, w, h, bgrx));
}

TEST(Win32DeskListing, QuotedTextsStayOnOneLine) {
  using vistrel::win32::desk::quoted;
  EXPECT_EQ(quoted(""), "\"\"");
  // Backslashes are escaped as well as quotes; otherwise a path's own backslash could be read as
  // the start of an escape.
  EXPECT_EQ(quoted("a \"b\" c:\\d"), "\"a \\\"b\\\" c:\\\\d\"");
  EXPECT_EQ(quoted("line 1\r\nline 2\n"), "\"line 1\\r\\nline 2\\n\"");
  EXPECT_EQ(quoted("\xEC\x98\x81"), "\"\xEC\x98\x81\"");  // UTF-8 passes as it is
}

TEST(Win32DeskKeys, NamesGiveTheirKeyAndModifiers) {
  struct Case {
    const char* name;
    unsigned vk, modifiers;
  };
  const unsigned S = InputEvent::kShift, C = InputEvent::kCtrl, A = InputEvent::kAlt;
  // Names ignore case. A lone modifier counts as the key itself, with no modifier bits. A final
  // plus is the plus key, which needs Shift, so Ctrl++ gives both Ctrl and Shift. F24 lies 23
  // codes after F1.
  const Case good[] = {
      {"a", 'A', 0},           {"Z", 'Z', 0},          {"7", '7', 0},           {";", VK_OEM_1, 0},
      {"enter", VK_RETURN, 0}, {"ESC", VK_ESCAPE, 0},  {"F1", VK_F1, 0},        {"f24", VK_F1 + 23, 0},
      {"Num0", VK_NUMPAD0, 0}, {"PageDown", VK_NEXT, 0}, {"Ctrl+S", 'S', C},    {"shift+TAB", VK_TAB, S},
      {"Alt+F4", VK_F1 + 3, A}, {"Ctrl+Shift+Alt+Delete", VK_DELETE, C | S | A}, {"Shift", VK_SHIFT, 0},
      {"Ctrl++", VK_OEM_PLUS, C | S}, {"+", VK_OEM_PLUS, S},
  };
  for (const auto& c : good) {
    unsigned vk = 0, modifiers = 0;
    EXPECT_TRUE(vistrel::win32::user::keyOfName(c.name, vk, modifiers)) << c.name;
    EXPECT_EQ(vk, c.vk) << c.name;
    EXPECT_EQ(modifiers, c.modifiers) << c.name;
  }
  // A modifier followed by a plus and nothing more names no key, and neither do numbers outside F1
  // to F24, unknown modifiers or two letters together.
  for (const char* bad : {"", "Ctrl+", "F0", "F25", "Num10", "Enterr", "Hyper+Q", "é", "AB", "Shift+Ctrl+"}) {
    unsigned vk = 0, modifiers = 0;
    EXPECT_FALSE(vistrel::win32::user::keyOfName(bad, vk, modifiers)) << bad;
  }
}

}  // namespace

}  // namespace user_desk_test
