// The recording maker's manifest: a text file saying what a made recording
// holds and where, read back by tests. One record a line, fields separated
// by single blanks, the last field of a line may hold blanks; '#' starts a
// comment line. Times are seconds since 1970.
//
//   store <KTBANK|KUBANK> <folder>            a store that was written
//   bankfile <path>                           a backup-media bank file
//   site <title>
//   camera <n> <width> <height> <size code> <frames per second> <gop> <title>
//   sensor <n> <title>
//   day <local midnight>                      a day holding recordings
//   clip <start> <end>                        every camera records [start, end)
//   frames <camera> <count> <first time> <last time>
//   audio <camera> <start> <end> <blocks>     G.726 blocks, one per second
//   motion <camera> <start> <end>             a motion event
//   textin <camera> <time> <total in cents> <line count>
//   textline <camera> <time> <line number from 0> <text>   a receipt's line (UTF-8)
//   block <camera> <start> <end> <moving|standing> <left> <top> <right> <bottom>
//                                             the block scene's block inside that rectangle
//   event <camera> <M|S|O|V|I> <start> <end>  an event-flag span of the block scene
//
// Picture content: camera n's hue is (n x 137.5) mod 360 degrees; a bright bar
// moves one step per frame: its left edge is at column
// ((frame time in ms / 40) x 4) mod (width - 8), 8 columns wide. While a motion event lasts a
// white square moves through the picture. Audio: camera n's tone of
// (300 + 50 x n) Hz, amplitude 8000. A receipt's last line is
// "TOTAL  <units>.<cents>".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace searchcore::store {

struct Manifest {
  struct Store {
    std::string kind;
    std::string folder;
  };
  struct Camera {
    int number = 0;
    int width = 0, height = 0, sizeCode = 0, fps = 0, gop = 0;
    std::string title;
  };
  struct Sensor {
    int number = 0;
    std::string title;
  };
  struct Span {
    int camera = -1;
    std::int32_t start = 0, end = 0;
  };
  struct Frames {
    int camera = 0;
    std::uint32_t count = 0;
    std::int32_t first = 0, last = 0;
  };
  struct Audio {
    int camera = 0;
    std::int32_t start = 0, end = 0;
    std::uint32_t blocks = 0;
  };
  struct TextIn {
    int camera = 0;
    std::int32_t time = 0;
    std::int64_t totalCents = 0;
    int lines = 0;
  };

  std::vector<Store> stores;
  std::vector<std::string> bankFiles;
  std::string site;
  std::vector<Camera> cameras;
  std::vector<Sensor> sensors;
  std::vector<std::int32_t> days;
  std::vector<Span> clips;
  std::vector<Frames> frames;
  std::vector<Audio> audio;
  std::vector<Span> motion;
  std::vector<TextIn> textIn;
  struct TextLine {
    int camera = 0;
    std::int32_t time = 0;
    int line = 0;
    std::string text;
  };
  struct Block {
    int camera = 0;
    std::int32_t start = 0, end = 0;
    bool moving = false;
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  struct Event {
    int camera = 0;
    char kind = 'M';
    std::int32_t start = 0, end = 0;
  };
  std::vector<TextLine> textLines;
  std::vector<Block> blocks;
  std::vector<Event> events;

  // The start of the recorded day `t` falls on: the latest of `days` at or
  // before it (so a receipt's day is read off the manifest); 0 before the
  // first.
  std::int32_t DayOf(std::int32_t t) const;
  // Folder of the store of that kind ("KTBANK" / "KUBANK"); empty if none.
  std::string StoreFolder(const std::string& kind) const;
  // The text form (what Parse reads back).
  std::string Text() const;
  // Parses `text`; false with `error` naming the first bad line.
  static bool Parse(const std::string& text, Manifest* out, std::string* error);
};

}  // namespace searchcore::store
