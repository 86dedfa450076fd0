// The desktop entry of a program on the desktop bus (internal to
// platform/win32): tools and tests outside the process take screenshots,
// list the top-level windows, inject input and fetch the sound played.
//
// A process whose windows are on the bus also listens, in the same private
// folder, on a Unix socket "<pid>.desk" (mode 0600). Each connection carries
// one request and its reply, then closes. A peer is served only when the
// kernel says it runs as our user (the bus's own peer rule); anything else
// gets a "refused" reply and is written to the debug output. Requests are
// answered one at a time on the entry's own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vistrel::win32::bus::desk {

enum class Command : std::uint16_t {
  Shot = 1,
  Windows = 2,
  Click = 3,
  Key = 4,
  Text = 5,
  SoundMark = 6,
  Sound = 7,
  Controls = 8,  // text: the top-level window's handle in hex; payload: UTF-8 lines
  Drag = 9,      // x, y: where the left button goes down; text: "X Y" where it comes up
};
enum class Status : std::uint16_t { Ok = 0, BadRequest = 1, Failed = 2, Refused = 3 };
// Click's option.
enum class Button : std::uint32_t { Left = 0, Right = 1, Double = 2 };

struct Request {
  Command command = Command::Windows;
  std::int32_t x = 0, y = 0;  // Click: screen point
  std::uint32_t option = 0;   // Click: Button
  std::string text;           // Key: key name; Text: UTF-8 text; Controls: handle; Drag: end point
};

struct Reply {
  Status status = Status::Ok;
  std::string message;  // what went wrong, or a note on success
  std::vector<std::uint8_t> payload;
};

// Answers one request; runs on the entry's thread.
using Handler = std::function<Reply(const Request&)>;

// Makes sure this process's entry listens in the current bus folder (it
// starts again after the machine was reset). Cheap when it already does.
void serve(Handler handler);
// Stops the entry and removes its socket. Runs by itself when the machine is
// reset; the socket is removed at exit.
void stop();
// Where a process's entry listens.
std::string socketPath(const std::string& busFolder, int pid);

// ---- formats ------------------------------------------------------------------
// Little-endian, field by field.
namespace wire {

// A request: magic u32 "VDSK", version u16, command u16, x i32, y i32,
// option u32, text length u32, then the text's bytes.
constexpr std::uint32_t kRequestMagic = 0x4B534456u;  // "VDSK"
// A reply: magic u32 "VDSR", version u16, status u16, message length u32,
// payload length u64, then the message's and the payload's bytes.
constexpr std::uint32_t kReplyMagic = 0x52534456u;  // "VDSR"
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kRequestHeaderSize = 24;
constexpr std::size_t kReplyHeaderSize = 20;
constexpr std::size_t kMaxText = 65536;
constexpr std::size_t kMaxMessage = 65536;
// The largest screen's pixels and their size fields.
constexpr std::uint64_t kMaxPayload = 8 + 16384ull * 16384ull * 4;

std::vector<std::uint8_t> encodeRequest(const Request& request);
// The fixed part; false (with `why`) for a header that is not ours.
// `textLength` is what follows.
bool decodeRequestHeader(const std::uint8_t* data, Request& out, std::uint32_t& textLength, std::string& why);

std::vector<std::uint8_t> encodeReplyHeader(const Reply& reply);
bool decodeReplyHeader(const std::uint8_t* data, Status& status, std::uint32_t& messageLength,
                       std::uint64_t& payloadLength, std::string& why);

// Shot's payload: width u32, height u32, then the screen's rows top-down,
// 4 bytes B,G,R,X a pixel.
std::vector<std::uint8_t> encodeScreen(int width, int height, const std::uint8_t* bgrx);
bool decodeScreen(const std::vector<std::uint8_t>& payload, int& width, int& height, const std::uint8_t*& bgrx);

// Windows' payload: count u32, then per window hwnd u64, left i32, top i32,
// right i32, bottom i32, flags u32 (1 visible), title length u32, class
// length u32, the title's and the class name's UTF-8 bytes.
struct WindowEntry {
  std::uint64_t hwnd = 0;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool visible = false;
  std::string title, className;
};
std::vector<std::uint8_t> encodeWindows(const std::vector<WindowEntry>& windows);
bool decodeWindows(const std::vector<std::uint8_t>& payload, std::vector<WindowEntry>& windows);

// Sound's payload: sample rate u32, channels u16, bits u16, then the PCM.
std::vector<std::uint8_t> encodeSound(int sampleRate, int channels, int bits, const std::vector<std::uint8_t>& pcm);
bool decodeSound(const std::vector<std::uint8_t>& payload, int& sampleRate, int& channels, int& bits,
                 std::vector<std::uint8_t>& pcm);

}  // namespace wire
}  // namespace vistrel::win32::bus::desk
