// The message list: 200 messages kept, the newest on the last line, drags
// that stop at the oldest and the newest message; what shows is read back
// from the window's pixels.
#include <gtest/gtest.h>

#include <string>

#include <afxwin.h>

#include "controls/MessageView.h"
#include "program_base/Layout.h"
#include "test_home.h"

namespace message_view_test {

namespace {

// A distinct colour per message number.
COLORREF ColourOf(int i) { return RGB(40 + (i * 37) % 200, 30 + (i * 11) % 200, 255 - (i % 50)); }

struct ViewFixture {
    vistrel::test::TempHome home;
    CWnd parent;
    CMessageView view;

    ViewFixture() {
        SetUiLanguage(1);
        parent.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0);
        view.Create(CRect(10, 10, 310, 130), &parent, 114);
    }

    void Add(int from, int to) {
        for (int i = from; i < to; ++i) {
            CString text;
            text.Format("message %d WWWW", i);
            view.AddMessage(text, ColourOf(i));
        }
        view.UpdateWindow();
    }

    // Whether line `line` shows the colour of message `i` anywhere.
    bool LineShows(int line, int i) {
        view.UpdateWindow();
        HDC dc = ::GetDC(view.m_hWnd);
        bool found = false;
        const int top = line * view.m_nLineHeight;
        for (int y = top; y < top + view.m_nLineHeight && !found; ++y)
            for (int x = 0; x < 120 && !found; ++x)
                if ((::GetPixel(dc, x, y) & 0xFFFFFF) == (ColourOf(i) & 0xFFFFFF)) found = true;
        ::ReleaseDC(view.m_hWnd, dc);
        return found;
    }

    void Drag(int fromY, int toY) {
        view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, fromY));
        view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, toY));
        view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, toY));
    }
};

}  // namespace

TEST(MessageView, ShortListStartsAtTheTopAndDoesNotDrag) {
    ViewFixture f;
    ASSERT_GT(f.view.m_nVisibleLines, 2);
    f.Add(0, 2);
    EXPECT_EQ(f.view.m_nTopLine, 0);
    EXPECT_TRUE(f.LineShows(0, 0));
    EXPECT_TRUE(f.LineShows(1, 1));
    f.view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
    EXPECT_FALSE(f.view.m_bDragging);
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST(MessageView, KeepsTwoHundredNewestLast) {
    ViewFixture f;
    const int visible = f.view.m_nVisibleLines;
    f.Add(0, 201);
    EXPECT_EQ(f.view.m_messages.GetCount(), 200);
    EXPECT_STREQ(f.view.m_messages.GetHead().text.GetString(), "message 1 WWWW");
    EXPECT_EQ(f.view.m_nTopLine, 200 - visible);
    EXPECT_TRUE(f.LineShows(visible - 1, 200));
    EXPECT_TRUE(f.LineShows(0, 201 - visible));
}

TEST(MessageView, DragsStopAtBothEnds) {
    ViewFixture f;
    const int visible = f.view.m_nVisibleLines;
    const int h = f.view.m_nLineHeight;
    f.Add(0, 40);
    const int newestTop = 40 - visible;

    f.Drag(5, 5 + h - 1);  // less than a line: no change
    EXPECT_EQ(f.view.m_nTopLine, newestTop);

    f.Drag(5, 5 + 2 * h);  // two lines down: two older messages
    EXPECT_EQ(f.view.m_nTopLine, newestTop - 2);
    EXPECT_TRUE(f.LineShows(0, newestTop - 2));

    f.Drag(0, 30000);  // far down: the oldest on the first line
    EXPECT_EQ(f.view.m_nTopLine, 0);
    EXPECT_TRUE(f.LineShows(0, 0));

    f.Drag(100, -30000);  // far up: the newest on the last line
    EXPECT_EQ(f.view.m_nTopLine, newestTop);
    EXPECT_TRUE(f.LineShows(visible - 1, 39));
    EXPECT_FALSE(f.view.m_bDragging);
}

}  // namespace message_view_test
