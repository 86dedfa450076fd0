/*
 * Checks the byte format of CArchive, and its errors and buffering, against real file contents.
 * One fixture helper stores values and returns the bytes that reached the file; the other writes
 * given bytes and opens a loading archive on them. Tests can thus compare a layout with a literal,
 * load it back, or feed in damaged data that storing would not produce. They share one path, and
 * each writes the file before reading it.
 */
#include "mfc_support.h"

namespace archive_test {

namespace {

using mfc_test::archiveCause;
using mfc_test::Bytes;

constexpr const char* kPath = "C:\\archive.dat";

class MfcArchive : public mfc_test::FileTest {
 protected:
  // Runs body on a storing archive and returns the resulting file contents. The archive is closed
  // first because its buffer is written out then, which needs the file still open.
  template <class F>
  Bytes storeBytes(F body) {
    CFile file(kPath, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    body(ar);
    ar.Close();
    file.Close();
    return readAll(kPath);
  }
  // Loads from the given bytes.
  template <class F>
  void load(const Bytes& bytes, F body) {
    writeAll(kPath, bytes);
    CFile file(kPath, CFile::modeRead);
    // Declared after the file, so it is destroyed before it and never outlives the file it reads
    // from.
    CArchive ar(&file, CArchive::load);
    body(ar);
  }
};

TEST_F(MfcArchive, IntegersAndRealsAreLittleEndianFieldByField) {
  const Bytes bytes = storeBytes([](CArchive& ar) {
    ar << static_cast<BYTE>(0x12) << static_cast<WORD>(0x3456) << static_cast<LONG>(-2)
       << static_cast<DWORD>(0x89ABCDEF) << 7 << static_cast<short>(-3) << 1.0f << -2.5
       << static_cast<LONGLONG>(-5000000000LL) << static_cast<ULONGLONG>(0x0102030405060708ULL);
  });
  // The fields follow each other without padding or type marks, 45 bytes in all. For example -2 is
  // FE FF FF FF, 1.0f (0x3F800000) is 00 00 80 3F, and -2.5 ends in 04 C0.
  const Bytes want = {0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 0x07, 0x00, 0x00,
                      0x00, 0xFD, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                      0x04, 0xC0, 0x00, 0x0E, 0xFA, 0xD5, 0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06,
                      0x05, 0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(bytes, want);
  load(bytes, [](CArchive& ar) {
    BYTE b;
    WORD w;
    LONG l;
    DWORD d;
    int i;
    short s;
    float f;
    double g;
    LONGLONG ll;
    ULONGLONG ull;
    // The stream does not record types, so the variables must have the same widths and order as
    // the values stored above.
    ar >> b >> w >> l >> d >> i >> s >> f >> g >> ll >> ull;
    EXPECT_EQ(b, 0x12);
    EXPECT_EQ(w, 0x3456);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(d, 0x89ABCDEFu);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(s, -3);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(g, -2.5);
    EXPECT_EQ(ll, -5000000000LL);
    EXPECT_EQ(ull, 0x0102030405060708ULL);
  });
}

TEST_F(MfcArchive, StringLengthPrefixes) {
  struct Case {
    int length;
    Bytes prefix;
  };
  // Lengths up to 254 take one byte. From 255 on, FF announces a 16-bit length, and FF FF FF a
  // 32-bit one. The 16-bit form ends at 65533, because FFFE there marks wide text and FFFF the
  // longer form. 70000 is 0x00011170, hence 70 11 01 00.
  const Case cases[] = {
      {0, {0x00}},
      {3, {0x03}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {65533, {0xFF, 0xFD, 0xFF}},
      {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    CString text;
    for (int i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    const Bytes bytes = storeBytes([&](CArchive& ar) { ar << text; });
    // This has to be an ASSERT: the next check takes prefix.size() bytes from the vector and would
    // run past the end of a shorter one.
    ASSERT_EQ(bytes.size(), c.prefix.size() + static_cast<std::size_t>(c.length)) << c.length;
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())), c.prefix) << c.length;
    load(bytes, [&](CArchive& ar) {
      CString back;
      ar >> back;
      EXPECT_TRUE(back == text) << c.length;
    });
  }
}

TEST_F(MfcArchive, CriteriaListLayout) {
  // A count as int32, then each name as an archive string.
  const Bytes bytes = storeBytes([](CArchive& ar) {
    ar << 2;
    ar << CString("Gas") << CString("ab");
  });
  // The strings carry a length but no terminator, and the count is a plain four-byte int.
  EXPECT_EQ(bytes, (Bytes{0x02, 0, 0, 0, 0x03, 'G', 'a', 's', 0x02, 'a', 'b'}));
  EXPECT_EQ(storeBytes([](CArchive& ar) { ar << 0; }), (Bytes{0, 0, 0, 0}));
}

TEST_F(MfcArchive, WideStringsLoadAsUtf8) {
  // "aé😀" as four UTF-16 units after the wide marker.
  load({0xFF, 0xFE, 0xFF, 0x04, 'a', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, 0x01, 'z'}, [](CArchive& ar) {
    CString s, t;
    ar >> s >> t;
    // The last two units are a surrogate pair, D83D DE00, which combine to U+1F600. Four units
    // thus become 1 + 2 + 4 = 7 bytes.
    EXPECT_STREQ(s, "a\xC3\xA9\xF0\x9F\x98\x80");
    // The second string loads correctly only if the first consumed exactly its eight bytes of
    // text.
    EXPECT_STREQ(t, "z");
  });
  // A wide length of 300 units in the 16-bit form.
  Bytes bytes = {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01};
  // The length reads FF 2C 01 after the marker, that is 0x012C = 300 units of two bytes each.
  for (int i = 0; i < 300; ++i) {
    bytes.push_back('x');
    bytes.push_back(0);
  }
  load(bytes, [](CArchive& ar) {
    CString s;
    ar >> s;
    EXPECT_EQ(s.GetLength(), 300);
  });
}

TEST_F(MfcArchive, TruncatedDataThrowsEndOfFile) {
  const Bytes truncated[] = {
      {},                                   // no length at all
      {0x05, 'a', 'b'},                     // short text
      {0xFF, 0x00},                         // cut inside the 16-bit length
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},  // 2 GiB claimed, one byte there
      {0xFF, 0xFE, 0xFF, 0x02, 'a', 0},     // wide text cut
  };
  for (const Bytes& b : truncated) {
    load(b, [&](CArchive& ar) {
      CString s;
      // The same cause is expected wherever the data stops, including the case that claims
      // 0x7FFFFFFF characters: the missing data must be reported, not a failed allocation.
      EXPECT_EQ(archiveCause([&] { ar >> s; }), CArchiveException::endOfFile) << b.size();
    });
  }
  load({0x01, 0x02}, [](CArchive& ar) {
    DWORD d;
    EXPECT_EQ(archiveCause([&] { ar >> d; }), CArchiveException::endOfFile);
  });
  // Raw reads report a short count instead.
  load({1, 2, 3}, [](CArchive& ar) {
    BYTE buf[8];
    EXPECT_EQ(ar.Read(buf, 8), 3u);
  });
}

TEST_F(MfcArchive, WrongDirectionThrows) {
  load({1, 2, 3, 4}, [](CArchive& ar) {
    EXPECT_TRUE(ar.IsLoading());
    EXPECT_EQ(archiveCause([&] { ar << 1; }), CArchiveException::readOnly);
  });
  // The file is opened for both directions, so the refusal to read must come from the archive's
  // own mode.
  CFile file(kPath, CFile::modeCreate | CFile::modeReadWrite);
  CArchive ar(&file, CArchive::store);
  int i;
  EXPECT_EQ(archiveCause([&] { ar >> i; }), CArchiveException::writeOnly);
}

TEST_F(MfcArchive, BufferBoundariesAndFilePositions) {
  // Values straddle the 4096-byte buffer many times, with a big raw block.
  Bytes raw(10000);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<unsigned char>(i * 7);
  const Bytes bytes = storeBytes([&](CArchive& ar) {
    for (int i = 0; i < 1500; ++i) ar << static_cast<DWORD>(i) << CString("n") << static_cast<WORD>(i);
    ar.Write(raw.data(), static_cast<UINT>(raw.size()));
    ar << 99;
  });
  // Each round stores 4 + 2 + 2 = 8 bytes, the string being a length byte and one character. The
  // total is 12000 + 10000 + 4 = 22004.
  EXPECT_EQ(bytes.size(), 1500u * 8 + raw.size() + 4);
  load(bytes, [&](CArchive& ar) {
    for (int i = 0; i < 1500; ++i) {
      DWORD d;
      CString s;
      WORD w;
      ar >> d >> s >> w;
      ASSERT_EQ(d, static_cast<DWORD>(i));
      ASSERT_STREQ(s, "n");
      ASSERT_EQ(w, static_cast<WORD>(i));
    }
    Bytes back(raw.size());
    EXPECT_EQ(ar.Read(back.data(), static_cast<UINT>(back.size())), raw.size());
    EXPECT_EQ(back, raw);
    int last;
    ar >> last;
    EXPECT_EQ(last, 99);
  });
  // Closing a loading archive leaves the file at the archive's position.
  writeAll(kPath, bytes);
  CFile file(kPath, CFile::modeRead);
  {
    CArchive ar(&file, CArchive::load);
    DWORD d;
    ar >> d;
    ar.Close();
  }
  // The archive may have read ahead into its buffer, but the position must be just behind the one
  // DWORD taken from it.
  EXPECT_EQ(file.GetPosition(), 4u);
}

TEST_F(MfcArchive, DestructorWritesTheBuffer) {
  {
    CFile file(kPath, CFile::modeCreate | CFile::modeWrite);
    // Leaving the block destroys the archive before the file, so the two bytes can still be
    // written.
    CArchive ar(&file, CArchive::store);
    ar << static_cast<WORD>(0xABCD);
  }
  EXPECT_EQ(readAll(kPath), (Bytes{0xCD, 0xAB}));
  {
    CFile file(kPath, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
    ar << static_cast<WORD>(0xABCD);
  }
  // The file exists but is empty: modeCreate cleared it, and with bNoFlushOnDelete the destructor
  // drops the buffered WORD.
  EXPECT_TRUE(readAll(kPath).empty());
}

}  // namespace

}  // namespace archive_test
