// mkrecording: makes a recording for tests and the demo.
//
//   mkrecording --drive D [--backup-drive E] [--restore-drive F]
//               [--cameras 1-32] [--start 2026-12-07T09:00:00 --length 60]
//               [--clip START,SECONDS]... [--size 352x288 | --size CODE]
//               [--fps 1-30] [--gop N] [--audio on|off] [--audio-gap START,SECONDS]...
//               [--audio-cameras N[,N]...] [--textin N]
//               [--motion N] [--motion-length SECONDS] [--scene bars|blocks] [--stamp on|off]
//               [--reuse-groups on|off] [--threads N] [--site TITLE] [--manifest PATH]
//
// Writes the recorder disk store "<drive>:\KTBANK"; with --backup-drive the
// store's banks as backup-media bank files; with --restore-drive a restored
// store "<drive>:\KUBANK" made from those bank files. Every camera records
// every clip (--start/--length is one clip). --textin N puts N receipts in
// every clip, --motion N puts N motion events on every camera in every clip.
// --scene blocks draws flat, noise-free pictures instead of the moving bar:
// in every clip each camera's block moves inside its rectangle during the
// second fifth of the clip (the motion event, "M") and stands still in it
// during the fourth; the flags S, O, V and I each mark one span (a quarter
// apart, an eighth of the clip long); every other receipt is in Korean.
// --stamp on draws every picture's time as a band of bits in place of the
// moving bar (mkrec::DrawStampedPicture).
// Clips may lie on several days (say yesterday and today, for a query over
// earlier days): the manifest lists each recorded day, and a receipt's day
// is the latest listed day at or before its time (Manifest::DayOf).
// --audio-gap TIME,SECONDS leaves that many seconds from TIME without audio
// on every camera (the pictures go on); the manifest's audio lines are then
// the runs of seconds that have audio.
// --audio-cameras gives the cameras (from 1) that record sound (default:
// every camera). --motion-length gives a motion event's length in seconds
// (default: a quarter of the clip).
// Pictures are encoded on --threads worker threads (default: one per
// processor), each camera on one of them. --reuse-groups on (for long
// recordings such as the demo) writes a group of plain pictures that was
// encoded before with the same bar positions again in place of encoding
// it anew (the pictures are the same, so is what a viewer sees), and a
// camera's tone, the same every second, once coded for a few seconds is
// written with those seconds' last codes.
// The manifest (default "<drive>:\manifest.txt") says what was written.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "content.h"
#include "g726_encoder.h"
#include "searchcore/store/h264_encoder.h"
#include "searchcore/store/manifest.h"
#include "searchcore/store/store_layout.h"
#include "searchcore/store/store_writer.h"
#include "win32/files.h"
#include "win32/kernel.h"

namespace st = searchcore::store;

namespace {

struct Options {
  char drive = 0, backupDrive = 0, restoreDrive = 0;
  int cameras = 4;
  std::vector<std::pair<std::int32_t, int>> clips;
  std::int32_t start = 0;
  int length = 0;
  int width = 352, height = 288, sizeCode = 15;
  int fps = 10, gop = 10;
  bool audio = false;
  std::vector<std::pair<std::int32_t, int>> audioGaps;  // start, seconds
  std::set<int> audioCameras;  // cameras (from 0) that record sound; empty: every camera
  int textIn = 0, motion = 0;
  int motionLength = 0;  // seconds of a motion event; 0: a quarter of the clip
  bool blocks = false;
  bool reuseGroups = false;
  int threads = 1;
  bool stamp = false;
  std::string site = "Vistrel Test Site";
  std::string manifest;
};

bool ParseTime(const std::string& text, std::int32_t* out) {
  std::tm tm{};
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                  &tm.tm_sec) == 6) {
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    *out = static_cast<std::int32_t>(std::mktime(&tm));
    return true;
  }
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

bool ParseSize(const std::string& text, Options* o) {
  int w = 0, h = 0;
  if (std::sscanf(text.c_str(), "%dx%d", &w, &h) == 2) {
    for (int c = 0; c < st::kSizeCodes; ++c) {
      int cw = 0, ch = 0;
      if (st::SizeOfCode(c, &cw, &ch) && cw == w && ch == h) {
        o->width = w, o->height = h, o->sizeCode = c;
        return true;
      }
    }
    return false;
  }
  char* end = nullptr;
  const long c = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end || !st::SizeOfCode(static_cast<int>(c), &o->width, &o->height)) return false;
  o->sizeCode = static_cast<int>(c);
  return true;
}

int Usage(const char* why) {
  std::fprintf(stderr, "mkrecording: %s\n", why);
  std::fprintf(stderr,
               "usage: mkrecording --drive D [--backup-drive E] [--restore-drive F] [--cameras 1-32]\n"
               "       [--start TIME --length SECONDS] [--clip TIME,SECONDS]... [--size WxH|CODE]\n"
               "       [--fps 1-30] [--gop N] [--audio on|off] [--audio-gap TIME,SECONDS]...\n"
               "       [--audio-cameras N[,N]...] [--textin N] [--motion N] [--motion-length SECONDS]\n"
               "       [--scene bars|blocks] [--stamp on|off] [--reuse-groups on|off] [--threads N]\n"
               "       [--site TITLE] [--manifest PATH]\n"
               "TIME is YYYY-MM-DDTHH:MM:SS (local) or seconds since 1970\n");
  return 2;
}

bool ParseArgs(int argc, char** argv, Options* o, std::string* error) {
  auto letter = [](const std::string& v, char* out) {
    if (v.size() != 1 || !std::isalpha(static_cast<unsigned char>(v[0]))) return false;
    *out = static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
    return true;
  };
  auto number = [](const std::string& v, int lo, int hi, int* out) {
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    if (end == v.c_str() || *end || n < lo || n > hi) return false;
    *out = static_cast<int>(n);
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) {
      *error = "missing value of " + a;
      return false;
    }
    const std::string v = argv[++i];
    bool ok = true;
    if (a == "--drive") ok = letter(v, &o->drive);
    else if (a == "--backup-drive") ok = letter(v, &o->backupDrive);
    else if (a == "--restore-drive") ok = letter(v, &o->restoreDrive);
    else if (a == "--cameras") ok = number(v, 1, 32, &o->cameras);
    else if (a == "--start") ok = ParseTime(v, &o->start);
    else if (a == "--length") ok = number(v, 1, 86400, &o->length);
    else if (a == "--clip" || a == "--audio-gap") {
      const std::size_t comma = v.find(',');
      std::int32_t t = 0;
      int len = 0;
      ok = comma != std::string::npos && ParseTime(v.substr(0, comma), &t) && number(v.substr(comma + 1), 1, 86400, &len);
      if (ok) (a == "--clip" ? o->clips : o->audioGaps).emplace_back(t, len);
    } else if (a == "--size") ok = ParseSize(v, o);
    else if (a == "--fps") ok = number(v, 1, 30, &o->fps);
    else if (a == "--gop") ok = number(v, 1, 300, &o->gop);
    else if (a == "--audio") ok = (v == "on" || v == "off") && ((o->audio = v == "on"), true);
    else if (a == "--audio-cameras") {
      std::size_t at = 0;
      while (ok && at <= v.size()) {
        const std::size_t comma = std::min(v.find(',', at), v.size());
        int camera = 0;
        ok = number(v.substr(at, comma - at), 1, 32, &camera);
        if (ok) o->audioCameras.insert(camera - 1);
        at = comma + 1;
      }
    } else if (a == "--motion-length") ok = number(v, 1, 86400, &o->motionLength);
    else if (a == "--reuse-groups") ok = (v == "on" || v == "off") && ((o->reuseGroups = v == "on"), true);
    else if (a == "--threads") ok = number(v, 1, 64, &o->threads);
    else if (a == "--textin") ok = number(v, 0, 1000, &o->textIn);
    else if (a == "--motion") ok = number(v, 0, 100, &o->motion);
    else if (a == "--scene") ok = (v == "bars" || v == "blocks") && ((o->blocks = v == "blocks"), true);
    else if (a == "--stamp") ok = (v == "on" || v == "off") && ((o->stamp = v == "on"), true);
    else if (a == "--site") o->site = v;
    else if (a == "--manifest") o->manifest = v;
    else {
      *error = "unknown option " + a;
      return false;
    }
    if (!ok) {
      *error = "bad value of " + a + ": " + v;
      return false;
    }
  }
  if (!o->drive) {
    *error = "--drive is required";
    return false;
  }
  if (o->length > 0) o->clips.emplace_back(o->start ? o->start : static_cast<std::int32_t>(std::time(nullptr)) - o->length,
                                           o->length);
  if (o->clips.empty()) {
    *error = "no clip: give --start and --length or --clip";
    return false;
  }
  if (o->audioCameras.empty())
    for (int c = 0; c < o->cameras; ++c) o->audioCameras.insert(c);
  if (*o->audioCameras.rbegin() >= o->cameras) {
    *error = "--audio-cameras names a camera beyond --cameras";
    return false;
  }
  if (!o->audioGaps.empty() && !o->audio) {
    *error = "--audio-gap needs --audio on";
    return false;
  }
  std::sort(o->clips.begin(), o->clips.end());
  for (std::size_t i = 1; i < o->clips.size(); ++i)
    if (o->clips[i].first < o->clips[i - 1].first + o->clips[i - 1].second) {
      *error = "clips overlap";
      return false;
    }
  if (o->manifest.empty()) o->manifest = std::string(1, o->drive) + ":\\manifest.txt";
  return true;
}

bool WriteText(const std::string& path, const std::string& text) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  const bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) && put == text.size();
  return CloseHandle(h) && ok;
}

std::int32_t DayStart(std::int32_t t) {
  std::time_t tt = t;
  std::tm tm = *std::localtime(&tt);
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return static_cast<std::int32_t>(std::mktime(&tm));
}

struct GroupPicture {
  std::vector<std::uint8_t> payload;
  bool key = false;
};
using Group = std::vector<GroupPicture>;

struct CameraState {
  std::unique_ptr<st::H264Encoder> video;
  mkrec::G726Encoder audio;
  st::Manifest::Frames frames;
  int motionStep = 0;
  // Groups of plain pictures already encoded, by their bar columns, and the
  // one being filled.
  std::map<std::vector<int>, Group> groups;
  Group* filling = nullptr;
  std::vector<std::uint8_t> audioCodes;  // the latest second's
  int audioSeconds = 0;                  // seconds coded so far
};

constexpr int kAudioSettleSeconds = 4;

// One camera's picture of a run: its own access unit, or one of a group
// encoded before.
struct EncodedPicture {
  std::vector<std::uint8_t> own;
  bool key = false;
  const Group* group = nullptr;
  int inGroup = 0;
  bool inMotion = false;
  std::uint8_t sensorMark = 0;
  std::uint32_t eventFlags = 0;
  bool failed = false;
};

int Run(const Options& o) {
  st::StoreTitles titles;
  titles.site = o.site;
  titles.recorderName = o.site;
  for (int c = 0; c < st::kMaxCameras; ++c) {
    char t[40];
    std::snprintf(t, sizeof t, "Camera %02d", c + 1);
    titles.cameras[c] = t;
  }
  static const char* kPlaces[] = {"Entrance", "Till", "Stock Room", "Car Park"};
  for (int c = 0; c < o.cameras; ++c) titles.cameras[c] = std::string(kPlaces[c % 4]) + " " + std::to_string(c + 1);
  for (int s = 0; s < st::kMaxSensors; ++s) titles.sensors[s] = "Sensor " + std::to_string(s + 1);
  titles.sensors[0] = "Front Door";
  titles.sensors[1] = "Back Door";

  st::Manifest m;
  m.site = o.site;
  const std::string folder = std::string(1, o.drive) + ":\\KTBANK";
  st::StoreWriter writer;
  if (!writer.Create(folder, titles, o.cameras)) {
    std::fprintf(stderr, "mkrecording: cannot create %s\n", folder.c_str());
    return 1;
  }
  m.stores.push_back({"KTBANK", folder});
  const bool field = st::IsFieldSizeCode(o.sizeCode);
  std::vector<CameraState> cams(o.cameras);
  for (int c = 0; c < o.cameras; ++c) {
    std::string error;
    cams[c].video = st::H264Encoder::Create(o.width, o.height, o.fps, o.gop, &error);
    if (!cams[c].video) {
      std::fprintf(stderr, "mkrecording: %s\n", error.c_str());
      return 1;
    }
    cams[c].frames.camera = c;
    m.cameras.push_back({c, o.width, o.height, o.sizeCode, o.fps, o.gop, titles.cameras[c]});
  }
  for (int s = 0; s < st::kMaxSensors; ++s) m.sensors.push_back({s, titles.sensors[s]});

  std::set<std::int32_t> days;
  std::vector<std::int16_t> pcm;
  std::uint64_t fedPictures = 0;  // pictures each camera's encoder has had
  int receiptNumber = 0;
  auto fail = [](const char* what) {
    std::fprintf(stderr, "mkrecording: %s\n", what);
    return 1;
  };
  for (const auto& [clipStart, clipLength] : o.clips) {
    const std::int32_t clipEnd = clipStart + clipLength;
    m.clips.push_back({-1, clipStart, clipEnd});
    for (std::int32_t t = DayStart(clipStart); t < clipEnd; t = DayStart(t + 26 * 3600)) days.insert(t);
    // Motion events: evenly spread, each a quarter of the clip (at least 1 s).
    std::vector<st::Manifest::Span> events;
    for (int e = 0; e < o.motion; ++e) {
      const std::int32_t len = o.motionLength ? std::min(o.motionLength, clipLength) : std::max(1, clipLength / 4);
      const std::int32_t at = clipStart + (clipLength * (2 * e + 1)) / (2 * o.motion) - len / 2;
      for (int c = 0; c < o.cameras; ++c) events.push_back({c, std::max(at, clipStart), std::min(at + len, clipEnd)});
    }
    // The block scene's spans.
    std::vector<st::Manifest::Block> blockSpans;
    std::vector<st::Manifest::Event> flagSpans;
    if (o.blocks) {
      events.clear();
      const std::int32_t fifth = std::max(1, clipLength / 5);
      for (int c = 0; c < o.cameras; ++c) {
        const mkrec::Rect r = mkrec::BlockRect(c, o.width, o.height);
        for (bool moving : {true, false}) {
          st::Manifest::Block b{c, clipStart + (moving ? 1 : 3) * fifth, std::min(clipEnd, clipStart + (moving ? 2 : 4) * fifth),
                                moving, r.left, r.top, r.right, r.bottom};
          if (b.end <= b.start) continue;
          blockSpans.push_back(b);
          if (moving) {
            events.push_back({c, b.start, b.end});
            flagSpans.push_back({c, 'M', b.start, b.end});
          }
        }
        for (int k = 0; k < 4; ++k) {
          const std::int32_t at = clipStart + k * clipLength / 4;
          flagSpans.push_back({c, "SOVI"[k], at, std::min(clipEnd, at + std::max(1, clipLength / 8))});
        }
      }
    }
    // Receipts: evenly spread, camera by camera in turn.
    std::map<std::int32_t, int> receipts;  // time -> camera
    for (int r = 0; r < o.textIn; ++r)
      receipts[clipStart + (clipLength * (2 * r + 1)) / (2 * o.textIn)] = (receiptNumber + r) % o.cameras;
    const int frames = clipLength * o.fps;
    auto hasAudio = [&](std::int32_t second) {
      if (!o.audio) return false;
      for (const auto& [gapStart, gapLength] : o.audioGaps)
        if (second >= gapStart && second - gapStart < gapLength) return false;
      return true;
    };
    auto msOf = [&](int k) {
      return static_cast<std::int64_t>(clipStart) * 1000 + static_cast<std::int64_t>(k) * 1000 / o.fps;
    };
    auto inMotionAt = [&](int c, std::int32_t time) {
      for (const auto& e : events)
        if (e.camera == c && time >= e.start && time < e.end) return true;
      return false;
    };
    // Pictures are drawn and encoded camera by camera on worker threads, a
    // run of whole groups of pictures at a time, then written in time order
    // here. Every camera's encoder has been fed the same count of pictures,
    // so a run that starts on a group boundary does so for every camera.
    const int chunk = std::max(1, 2048 / o.gop) * o.gop;
    std::vector<std::vector<EncodedPicture>> encoded(o.cameras);
    std::int32_t lastSecond = clipStart - 1;
    for (int k0 = 0; k0 < frames;) {
      int k1 = std::min(frames, k0 + chunk - static_cast<int>(fedPictures % o.gop));
      if (k1 <= k0) k1 = std::min(frames, k0 + chunk);
      auto encodeCamera = [&](int c) {
        auto& out = encoded[c];
        out.assign(k1 - k0, {});
        CameraState& cam = cams[c];
        std::vector<std::uint8_t> picture;
        for (int k = k0; k < k1; ++k) {
          EncodedPicture& ep = out[k - k0];
          const std::int64_t ms = msOf(k);
          const auto time = static_cast<std::int32_t>(ms / 1000);
          ep.inMotion = inMotionAt(c, time);
          // A whole group of plain pictures (the moving bar alone) that was
          // encoded before with the same bar columns is the same pictures:
          // its access units are used again.
          if (o.reuseGroups && !o.blocks && !o.stamp && (fedPictures + (k - k0)) % o.gop == 0 && k + o.gop <= k1) {
            std::vector<int> columns;
            bool plain = true;
            for (int j = k; j < k + o.gop && plain; ++j) {
              const std::int64_t jms = msOf(j);
              plain = !inMotionAt(c, static_cast<std::int32_t>(jms / 1000));
              columns.push_back(mkrec::BarColumn(jms, o.width));
            }
            if (plain) {
              auto [it, fresh] = cam.groups.try_emplace(columns);
              if (!fresh) {
                for (int j = 0; j < o.gop; ++j) {
                  out[k - k0 + j].group = &it->second;
                  out[k - k0 + j].inGroup = j;
                }
                k += o.gop - 1;
                continue;
              }
              cam.filling = &it->second;
            }
          }
          if (o.blocks) {
            int x = -1, y = -1;
            for (const auto& b : blockSpans) {
              if (b.camera != c || time < b.start || time >= b.end) continue;
              const int side = mkrec::BlockSide(o.width, o.height);
              const int room = std::max(1, b.right - b.left - side + 1);
              x = b.left + ((b.moving ? cam.motionStep++ * 2 : 0) % room & ~1);
              y = b.top + ((b.bottom - b.top - side) / 2 & ~1);
            }
            for (const auto& e : flagSpans) {
              if (e.camera != c || time < e.start || time >= e.end) continue;
              if (e.kind == 'S') ep.sensorMark = kFrameMarkSensor;
              if (e.kind == 'O') ep.eventFlags |= 1u << 29;
              // Analytics marks count only with the analytics bit 24 beside them.
              if (e.kind == 'V') ep.eventFlags |= 1u << 24 | 1u << 22;
              if (e.kind == 'I') ep.eventFlags |= 1u << 24 | 1u << 21;
            }
            mkrec::DrawScene(c, o.width, o.height, x, y, &picture);
          } else if (o.stamp) {
            mkrec::DrawStampedPicture(c, o.width, o.height, ms, &picture);
          } else {
            mkrec::DrawPicture(c, o.width, o.height, ms, ep.inMotion ? cam.motionStep++ : -1, &picture);
          }
          bool key = false;
          std::vector<std::uint8_t> au;
          if (!cam.video->Encode(picture.data(), &au, &key)) {
            ep.failed = true;
            return;
          }
          ep.own.resize(4);
          st::MakePictureHead(o.width, o.height, ep.own.data());
          ep.own.insert(ep.own.end(), au.begin(), au.end());
          ep.key = key;
          if (cam.filling) {
            cam.filling->push_back({ep.own, key});
            if (static_cast<int>(cam.filling->size()) == o.gop) cam.filling = nullptr;
          }
        }
      };
      {
        // Each worker takes every workers-th camera.
        const int workers = std::min(o.cameras, o.threads);
        std::vector<std::thread> pool;
        for (int w = 1; w < workers; ++w)
          pool.emplace_back([&, w] {
            for (int c = w; c < o.cameras; c += workers) encodeCamera(c);
          });
        for (int c = 0; c < o.cameras; c += workers) encodeCamera(c);
        for (auto& t : pool) t.join();
      }
      for (int k = k0; k < k1; ++k) {
        const std::int64_t ms = msOf(k);
        const auto time = static_cast<std::int32_t>(ms / 1000);
        const auto ticks = static_cast<std::uint8_t>((ms % 1000) / 4);
        if (time != lastSecond) {
          lastSecond = time;
          if (hasAudio(time))
            for (int c = 0; c < o.cameras; ++c) {
              if (!o.audioCameras.count(c)) continue;
              // A camera's tone is the same every second: once its coder has
              // settled, reused groups go with its last second's codes again.
              CameraState& cam = cams[c];
              if (!o.reuseGroups || cam.audioSeconds < kAudioSettleSeconds) {
                mkrec::ToneSecond(c, time, &pcm);
                cam.audio.Encode(pcm, &cam.audioCodes);
                ++cam.audioSeconds;
              }
              const std::vector<std::uint8_t>& codes = cam.audioCodes;
              IInxFrameFields f;
              f.SetCamera(c);
              f.kindByte = kFrameKindAudio;
              if (!writer.Append(f, time, 0, codes.data(), codes.size())) return fail("cannot write audio");
            }
          if (auto r = receipts.find(time); r != receipts.end()) {
            int lines = 0;
            std::int64_t total = 0;
            std::vector<std::string> text;
            ++receiptNumber;
            const std::vector<std::uint8_t> block =
                mkrec::Receipt(r->second, time, receiptNumber, &lines, &total, o.blocks && receiptNumber % 2 == 0, &text);
            for (std::size_t l = 0; l < text.size(); ++l)
              m.textLines.push_back({r->second, time, static_cast<int>(l), text[l]});
            IInxFrameFields f;
            f.SetCamera(r->second);
            f.kindByte = kFrameKindText;
            if (!writer.Append(f, time, 0, block.data(), block.size())) return fail("cannot write text-in");
            m.textIn.push_back({r->second, time, total, lines});
          }
        }
        for (int c = 0; c < o.cameras; ++c) {
          const EncodedPicture& ep = encoded[c][k - k0];
          if (ep.failed) return fail("the encoder failed");
          bool textIn = false;
          for (const auto& [rt, rc] : receipts) textIn |= rc == c && time >= rt && time < rt + 3;
          const std::vector<std::uint8_t>& payload = ep.group ? (*ep.group)[ep.inGroup].payload : ep.own;
          const bool key = ep.group ? (*ep.group)[ep.inGroup].key : ep.key;
          IInxFrameFields f;
          f.SetCamera(c);
          f.sizeCode = static_cast<std::uint8_t>(o.sizeCode);
          f.kindByte = key ? (field ? kFrameKindKeyField : kFrameKindKey)
                           : (field ? kFrameKindDependentField : kFrameKindDependent);
          if (ep.inMotion) f.kindByte |= kFrameMarkMotion;
          f.kindByte |= ep.sensorMark;
          f.flags |= ep.eventFlags;
          if (textIn) f.kindByte |= kFrameMarkTextIn;
          if (!writer.Append(f, time, ticks, payload.data(), payload.size())) return fail("cannot write a picture");
          auto& fr = cams[c].frames;
          if (fr.count++ == 0) fr.first = time;
          fr.last = time;
        }
      }
      fedPictures += k1 - k0;
      k0 = k1;
    }
    // The clip's runs of seconds with audio.
    for (std::int32_t t = clipStart; t < clipEnd;) {
      if (!hasAudio(t)) {
        ++t;
        continue;
      }
      std::int32_t end = t;
      while (end < clipEnd && hasAudio(end)) ++end;
      for (int c : o.audioCameras) m.audio.push_back({c, t, end, static_cast<std::uint32_t>(end - t)});
      t = end;
    }
    for (const auto& e : events) m.motion.push_back(e);
    m.blocks.insert(m.blocks.end(), blockSpans.begin(), blockSpans.end());
    m.events.insert(m.events.end(), flagSpans.begin(), flagSpans.end());
  }
  if (!writer.Finish()) return fail("cannot finish the store");
  for (const auto& c : cams) m.frames.push_back(c.frames);
  m.days.assign(days.begin(), days.end());

  if (o.backupDrive) {
    if (!st::WriteBackupBankFiles(folder, o.backupDrive, o.site, &m.bankFiles))
      return fail("cannot write the backup bank files");
    if (o.restoreDrive) {
      const std::string restored = std::string(1, o.restoreDrive) + ":\\KUBANK";
      if (!st::RestoreBankFiles(m.bankFiles, restored)) return fail("cannot write the restored store");
      m.stores.push_back({"KUBANK", restored});
    }
  } else if (o.restoreDrive) {
    return fail("--restore-drive needs --backup-drive");
  }
  if (!WriteText(o.manifest, m.Text())) return fail("cannot write the manifest");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::string error;
  if (!ParseArgs(argc, argv, &o, &error)) return Usage(error.c_str());
  return Run(o);
}
