// Message boxes: answered by a test's script (also from worker threads),
// recorded with their texts, and drawn for real when the script asks.
#include <thread>

#include "user_internal.h"
#include "user_support.h"

namespace user_msgbox_test {

using namespace vistrel::test;
namespace w32 = vistrel::win32;

namespace {
class UserMessageBox : public UserFixture {
 protected:
  void SetUp() override {
    UserFixture::SetUp();
    w32::clearMessageBoxes();
  }
};
}  // namespace

TEST_F(UserMessageBox, ScriptAnswersAndEveryBoxIsRecorded) {
  w32::setMessageBoxScript([](const w32::MessageBoxRecord& r) {
    if (r.text == "Delete?") return IDNO;
    if (r.text == "Retry me") return IDRETRY;  // not on an OK box: the default
    return IDOK;
  });
  HWND owner = topWindow("Vistrel ");
  EXPECT_EQ(MessageBoxA(owner, "Delete?", "Vistrel ", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "Retry me", nullptr, MB_OK), IDOK);
  int fromWorker = 0;
  DWORD workerId = 0;
  std::thread worker([&] {
    workerId = GetCurrentThreadId();
    fromWorker = MessageBoxA(nullptr, "Sound decive has problem.", "Vistrel ", MB_OKCANCEL | MB_DEFBUTTON2);
  });
  worker.join();
  EXPECT_EQ(fromWorker, IDOK);
  auto boxes = w32::messageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].caption, "Vistrel ");
  EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(boxes[0].answer, IDNO);
  EXPECT_EQ(boxes[1].caption, "Error");  // no caption shows "Error"
  EXPECT_EQ(boxes[1].answer, IDOK);
  EXPECT_EQ(boxes[2].text, "Sound decive has problem.");
  EXPECT_EQ(boxes[2].threadId, workerId);

  // Without a script the headless desktop answers with the default button.
  w32::setMessageBoxScript(nullptr);
  EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Vistrel", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(w32::messageBoxes().size(), 4u);
}

TEST_F(UserMessageBox, ShownBoxIsDrawnDisablesItsOwnerAndTakesKeysAndClicks) {
  w32::setMessageBoxScript([](const w32::MessageBoxRecord&) { return 0; });  // show it
  HWND owner = topWindow("owner", 0, 0, 400, 300);
  std::atomic<bool> ownerDisabled{false}, textDrawn{false};
  std::thread user([&] {
    HWND box = nullptr;
    eventually([&] { return (box = FindWindowA("VistrelMessageBox", "Question")) != nullptr; });
    if (!box) return;
    eventually([&] { return !IsWindowEnabled(owner); });
    ownerDisabled = !IsWindowEnabled(owner);
    // Some dark text pixels in the box's surface once it has painted.
    eventually([&] {
      auto* s = w32::topLevelSurface(box);
      if (!s) return false;
      bool face = false, ink = false;
      for (int y = 0; y < s->height(); ++y)
        for (int x = 0; x < s->width() / 2; ++x) {
          face = face || s->pixel(x, y) == 0xD4D0C8u;  // the button face behind the text
          ink = ink || s->pixel(x, y) == 0;
        }
      return (textDrawn = face && ink);
    });
    vistrel::desktop::InputEvent e;
    e.kind = vistrel::desktop::InputEvent::KeyDown;
    e.vk = VK_ESCAPE;
    vistrel::desktop::desktop().inject(e);
  });
  int r = MessageBoxA(owner, "Keep the clip?", "Question", MB_YESNOCANCEL);
  user.join();
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(textDrawn);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(FindWindowA("VistrelMessageBox", nullptr), nullptr);

  // A click on the second button of a Yes/No box.
  std::thread clicker([&] {
    HWND box = nullptr;
    eventually([&] { return (box = FindWindowA("VistrelMessageBox", "Click")) != nullptr; });
    if (!box) return;
    // Clicks count once the box is on the screen and has painted.
    eventually([&] {
      auto* s = w32::topLevelSurface(box);
      return IsWindowVisible(box) && s && s->pixel(s->width() / 2, s->height() / 2) == 0xD4D0C8u;
    });
    RECT wr, cr;
    GetWindowRect(box, &wr);
    GetClientRect(box, &cr);
    POINT p{cr.right / 2 + 3 + 75 / 2, cr.bottom - 12 - 11};  // middle of "No"
    ClientToScreen(box, &p);
    for (auto kind : {vistrel::desktop::InputEvent::ButtonDown, vistrel::desktop::InputEvent::ButtonUp}) {
      vistrel::desktop::InputEvent e;
      e.kind = kind;
      e.x = p.x;
      e.y = p.y;
      vistrel::desktop::desktop().inject(e);
    }
  });
  EXPECT_EQ(MessageBoxA(nullptr, "Yes or no", "Click", MB_YESNO), IDNO);
  clicker.join();
}

}  // namespace user_msgbox_test
