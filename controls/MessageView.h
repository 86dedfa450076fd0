// The main window's message list: a see-through child window showing the
// last 200 coloured one-line messages, newest at the bottom. When more lines
// exist than fit, the user scrolls by dragging the text with the left
// button.
#pragma once

#include <afxtempl.h>
#include <afxwin.h>

#include "controls/TransparentWnd.h"

class CMessageView : public CTransparentWnd {
public:
    struct Message {
        CString text;
        COLORREF colour = 0;
    };

    CMessageView();
    ~CMessageView() override;

    virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    void AddMessage(const CString& text, COLORREF colour);

    int m_nTopLine = 0;
    int m_nVisibleLines = 0;
    int m_nLineHeight = 0;
    bool m_bDragging = false;
    POINT m_ptDragStart{};
    int m_nDragStartTop = 0;
    int m_nMaxMessages = 200;
    int m_nLineGap = 0;
    CFont m_font;
    CList<Message> m_messages;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    int Count() const { return static_cast<int>(m_messages.GetCount()); }
};
