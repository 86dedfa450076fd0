/*
 * Tests the base services of the class library: run-time class information, exceptions thrown as
 * pointers, and the point, size and rectangle types. Two small classes, one derived from the
 * other, supply the class chain for the type and creation checks. The rectangle test changes one
 * object step by step, so each expected value builds on the previous operation.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "afx.h"

namespace object_test {

namespace {

// Declared dynamic only: it can be identified at run time but not created through its runtime
// class.
class GPrintJobLike : public CObject {
  DECLARE_DYNAMIC(GPrintJobLike)
};
IMPLEMENT_DYNAMIC(GPrintJobLike, CObject)

class GPrintUnitLike : public GPrintJobLike {
  // DYNCREATE adds creation by runtime class, which needs a default constructor. The initial value
  // 7 lets the test see that the constructor ran.
  DECLARE_DYNCREATE(GPrintUnitLike)
 public:
  int value = 7;
};
IMPLEMENT_DYNCREATE(GPrintUnitLike, GPrintJobLike)

TEST(MfcObject, RunTimeClassesAndDynamicCreation) {
  GPrintUnitLike unit;
  EXPECT_STREQ(unit.GetRuntimeClass()->m_lpszClassName, "GPrintUnitLike");
  EXPECT_TRUE(unit.IsKindOf(RUNTIME_CLASS(GPrintUnitLike)));
  EXPECT_TRUE(unit.IsKindOf(RUNTIME_CLASS(GPrintJobLike)));
  EXPECT_TRUE(unit.IsKindOf(RUNTIME_CLASS(CObject)));
  GPrintJobLike job;
  // The kinship test goes from a class up to its bases, so a base object is not of the derived
  // kind.
  EXPECT_FALSE(job.IsKindOf(RUNTIME_CLASS(GPrintUnitLike)));
  EXPECT_EQ(RUNTIME_CLASS(GPrintJobLike)->CreateObject(), nullptr);
  CObject* made = RUNTIME_CLASS(GPrintUnitLike)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(GPrintUnitLike)));
  EXPECT_EQ(static_cast<GPrintUnitLike*>(made)->value, 7);
  // CreateObject hands over a heap object that the caller has to delete.
  delete made;
  CFileException e;
  EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CException)));
  EXPECT_FALSE(e.IsKindOf(RUNTIME_CLASS(CArchiveException)));
}

TEST(MfcObject, ExceptionsAreThrownAsPointersAndDeleteThemselves) {
  try {
    AfxThrowFileException(CFileException::diskFull, static_cast<LONG>(ERROR_DISK_FULL), "C:\\out.avi");
  } catch (CException* e) {
    // The handler catches by the base class pointer, so the cast is needed to confirm the real
    // type and reach m_cause.
    auto* fe = dynamic_cast<CFileException*>(e);
    ASSERT_NE(fe, nullptr);
    EXPECT_EQ(fe->m_cause, CFileException::diskFull);
    char text[128];
    ASSERT_TRUE(e->GetErrorMessage(text, sizeof text));
    EXPECT_NE(std::strstr(text, "C:\\out.avi"), nullptr);
    e->Delete();
  }
  // An exception on the stack is not deleted by Delete().
  CInvalidArgException local(FALSE);
  local.Delete();
  char text[64];
  // The object is still usable after Delete because FALSE marked it as not allocated on the heap.
  EXPECT_TRUE(local.GetErrorMessage(text, sizeof text));
  struct Case {
    DWORD os;
    int cause;
  };
  const Case causes[] = {
      {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
      {ERROR_PATH_NOT_FOUND, CFileException::badPath},
      {ERROR_ACCESS_DENIED, CFileException::accessDenied},
      {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
      {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
      {ERROR_DISK_FULL, CFileException::diskFull},
      {ERROR_HANDLE_EOF, CFileException::endOfFile},
      {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
      {ERROR_NOT_READY, CFileException::hardIO},
      {ERROR_INVALID_HANDLE, CFileException::invalidFile},
      {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
      {ERROR_CALL_NOT_IMPLEMENTED, CFileException::genericException},
  };
  for (const Case& c : causes)
    EXPECT_EQ(CFileException::OsErrorToException(static_cast<LONG>(c.os)), c.cause) << c.os;
}

TEST(MfcGeometry, RectOperations) {
  CRect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
  EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
  EXPECT_FALSE(r.PtInRect(CPoint(110, 20)));  // right and bottom edges are outside
  EXPECT_FALSE(r.PtInRect(CPoint(10, 70)));
  // TopLeft gives access to the corner itself, so the assignment moves only left and top, and the
  // size grows from 100 by 50 to 110 by 70.
  r.TopLeft() = CPoint(0, 0);
  EXPECT_EQ(r, CRect(0, 0, 110, 70));
  r.OffsetRect(5, 5);
  // The offset gave (5, 5, 115, 75). Inflating moves both vertical edges out by 1 and both
  // horizontal edges by 2.
  r.InflateRect(1, 2);
  EXPECT_EQ(r, CRect(4, 3, 116, 77));
  // With four arguments each edge moves inward by its own amount: 4+1, 3+2, 116-3, 77-4.
  r.DeflateRect(1, 2, 3, 4);
  EXPECT_EQ(r, CRect(5, 5, 113, 73));
  CRect flipped(10, 10, 0, 0);
  EXPECT_TRUE(flipped.IsRectEmpty());
  flipped.NormalizeRect();
  EXPECT_EQ(flipped, CRect(0, 0, 10, 10));

  CRect out;
  EXPECT_TRUE(out.IntersectRect(CRect(0, 0, 10, 10), CRect(5, 5, 20, 20)));
  EXPECT_EQ(out, CRect(5, 5, 10, 10));
  EXPECT_FALSE(out.IntersectRect(CRect(0, 0, 10, 10), CRect(10, 0, 20, 10)));  // touching only
  EXPECT_TRUE(out.IsRectNull());
  EXPECT_TRUE(out.UnionRect(CRect(0, 0, 10, 10), CRect(20, 5, 30, 8)));
  EXPECT_EQ(out, CRect(0, 0, 30, 10));
  EXPECT_TRUE(out.UnionRect(CRect(), CRect(1, 1, 2, 2)));  // an empty one is ignored
  EXPECT_EQ(out, CRect(1, 1, 2, 2));
  // A rectangle of zero width is empty whatever its height, so neither operand contributes and the
  // result is FALSE.
  EXPECT_FALSE(out.UnionRect(CRect(), CRect(5, 5, 5, 9)));
  EXPECT_EQ((CRect(0, 0, 10, 10) & CRect(5, 5, 20, 20)), CRect(5, 5, 10, 10));
  EXPECT_EQ((CRect(0, 0, 1, 1) | CRect(4, 4, 5, 5)), CRect(0, 0, 5, 5));
  EXPECT_EQ(CRect(0, 0, 1, 1) + CPoint(2, 3), CRect(2, 3, 3, 4));
  EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
  EXPECT_EQ(CPoint(5, 5) + CSize(1, 1), CPoint(6, 6));
  // The packed halves are read as signed 16-bit values, so -3 comes back as -3 and not as 65533.
  EXPECT_EQ(CPoint(static_cast<LPARAM>(MAKELONG(static_cast<WORD>(-3), 7))), CPoint(-3, 7));
  EXPECT_TRUE(CRect(1, 2, 3, 4).EqualRect(CRect(1, 2, 3, 4)));
}

}  // namespace

}  // namespace object_test
