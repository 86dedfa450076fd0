// The test printer's sink: records each document and every drawing call of
// its pages as text.
#include <cmath>
#include <cstdio>
#include <mutex>

#include "print_device.h"
#include "win32/machine.h"

namespace vistrel::win32::gdi {
namespace {

// Keeps printed documents in memory as text, so that what was drawn can be read back. Each
// RecordingSink adds a job in start(), opens a page in startPage() and appends one line per
// drawing call to the newest page. All sinks share one locked job list and find their own entry by
// job id, not by pointer, because the vector may move its elements or be cleared between calls.
// Readers get a copy through testPrinterJobs().
struct Records {
  std::mutex mutex;
  std::vector<vistrel::win32::PrintedJob> jobs;
};

Records& records() {
  static auto* r = new Records;
  return *r;
}

// Rounds to the nearest whole number, halves away from zero: 12.5 gives "13" and -12.5 gives
// "-13".
std::string num(double v) { return std::to_string(std::lround(v)); }

std::string colour(COLORREF c) {
  // Exactly "#rrggbb" plus the terminator. A COLORREF holds red in its low byte, so 0x00FF8000
  // becomes "#0080ff".
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return buf;
}

// An absent pen or fill is written as "none", which keeps the number of fields in a line constant.
std::string colour(const std::optional<COLORREF>& c) { return c ? colour(*c) : std::string("none"); }

std::string box(const RECT& r) {
  return num(r.left) + " " + num(r.top) + " " + num(r.right) + " " + num(r.bottom);
}

// The clip lists are accepted but not recorded, so a call appears in full even where clipping
// would hide it.
class RecordingSink : public PrintSink {
 public:
  RecordingSink(const PageGeometry& page, std::string printer, int jobId)
      : page_(page), printer_(std::move(printer)), jobId_(jobId) {}

  // Has to run before the other calls: until the job is in the list, withJob() finds nothing to
  // change.
  bool start(const std::string& document, const std::string& output) override {
    vistrel::win32::PrintedJob job;
    job.jobId = jobId_;
    job.printer = printer_;
    job.document = document;
    job.output = output;
    job.copies = page_.copies;
    job.paperSize = page_.paperSize;
    job.orientation = page_.orientation;
    auto& r = records();
    std::lock_guard lock(r.mutex);
    r.jobs.push_back(std::move(job));
    return true;
  }
  bool startPage() override {
    return withJob([](vistrel::win32::PrintedJob& j) { j.pages.emplace_back(); });
  }
  bool endPage() override { return true; }
  bool end() override {
    return withJob([](vistrel::win32::PrintedJob& j) { j.ended = true; });
  }
  void abort() override {
    withJob([](vistrel::win32::PrintedJob& j) { j.aborted = true; });
  }

  void line(PointD a, PointD b, double width, COLORREF c, const RectList&) override {
    add("Line " + num(a.x) + " " + num(a.y) + " " + num(b.x) + " " + num(b.y) + " " + num(width) + " " + colour(c));
  }
  void rectangle(const RECT& r, double w, std::optional<COLORREF> pen, std::optional<COLORREF> fill,
                 const RectList&) override {
    add("Rectangle " + box(r) + " " + num(w) + " " + colour(pen) + " " + colour(fill));
  }
  void ellipse(const RECT& r, double w, std::optional<COLORREF> pen, std::optional<COLORREF> fill,
               const RectList&) override {
    add("Ellipse " + box(r) + " " + num(w) + " " + colour(pen) + " " + colour(fill));
  }
  void polygon(const std::vector<PointD>& points, double w, std::optional<COLORREF> pen,
               std::optional<COLORREF> fill, const RectList&) override {
    // The point count comes first so a reader knows where the coordinates end: a triangle gives
    // "Polygon 3", six numbers, then width, pen and fill.
    std::string s = "Polygon " + std::to_string(points.size());
    for (const PointD& p : points) s += " " + num(p.x) + " " + num(p.y);
    add(s + " " + num(w) + " " + colour(pen) + " " + colour(fill));
  }
  void fill(const RECT& r, COLORREF c, const RectList&) override { add("Fill " + box(r) + " " + colour(c)); }
  void frame(const RECT& r, COLORREF c, const RectList&) override { add("Frame " + box(r) + " " + colour(c)); }
  void image(const RECT& dst, const PrintImage& image, DWORD, const RectList&) override {
    // Records the target box and the source size; the pixels themselves are left out.
    add("Image " + box(dst) + " " + std::to_string(image.width) + " " + std::to_string(image.height));
  }
  void pixel(int x, int y, COLORREF c, const RectList&) override {
    add("Pixel " + std::to_string(x) + " " + std::to_string(y) + " " + colour(c));
  }
  void text(const PrintText& t, const RectList&) override {
    add("TextOut " + num(t.left) + " " + num(t.top) + " \"" + t.utf8 + "\"");
  }

 private:
  // Searches from the newest job back and runs `f` with the records lock held, so `f` must not
  // call anything that takes that lock again. A missing job still counts as success, which lets a
  // document finish printing after a clear.
  template <class F>
  bool withJob(F f) {
    auto& r = records();
    std::lock_guard lock(r.mutex);
    for (auto it = r.jobs.rbegin(); it != r.jobs.rend(); ++it) {
      if (it->jobId == jobId_) {
        f(*it);
        return true;
      }
    }
    return true;  // the records were cleared meanwhile
  }
  void add(std::string call) {
    withJob([&](vistrel::win32::PrintedJob& j) {
      // Drawing before the first startPage() is dropped. Moving `call` is fine because withJob()
      // runs the function at most once.
      if (!j.pages.empty()) j.pages.back().calls.push_back(std::move(call));
    });
  }

  PageGeometry page_;
  std::string printer_;
  int jobId_;
};

}  // namespace

// Creating the sink records nothing; the job appears once start() is called.
std::unique_ptr<PrintSink> makeRecordingSink(const PageGeometry& page, const std::string& printer, int jobId) {
  return std::make_unique<RecordingSink>(page, printer, jobId);
}

}  // namespace vistrel::win32::gdi

namespace vistrel::win32 {

// Copies under the lock, so the caller can read the result while other documents are still being
// recorded.
std::vector<PrintedJob> testPrinterJobs() {
  auto& r = gdi::records();
  std::lock_guard lock(r.mutex);
  return r.jobs;
}

// Sinks still open keep working, but their later calls find no job and leave no trace.
void clearTestPrinterJobs() {
  auto& r = gdi::records();
  std::lock_guard lock(r.mutex);
  r.jobs.clear();
}

}  // namespace vistrel::win32
