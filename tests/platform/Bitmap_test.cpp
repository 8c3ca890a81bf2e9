/*
 * Checks cDIBSection, a bitmap whose rows hold three bytes per pixel in blue, green, red order,
 * padded to a multiple of four and stored bottom-up. The tests draw through its painter and read
 * the raw buffer back with the stored/put helpers, copy blocks to and from QImages, resample, fill
 * with random bits, copy to the clipboard and save as JPEG. The JPEG tests also cover overwriting
 * an existing file, where its times and mode are kept, and a write that fails part-way, where the
 * old contents stay and one report is made. The fixture supplies the root work folder and the
 * captured reports.
 */
#include "support/TestSupport.h"

#include "frame/modHinweis.h"
#include "platform/cDIBSection.h"

#include <QClipboard>
#include <QImageReader>
#include <QPainter>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

class BitmapTest : public kvztest::WorkDirFixture {};

// Blue, green, red of pixel (x, y) in the stored (bottom-up) rows.
std::array<int, 3> stored(cDIBSection& d, int x, int y) {
    // The byte offset is row times stride plus three per pixel; in a 4-wide bitmap, pixel (1, 2)
    // starts at 2 * 12 + 3 = 27.
    const uint8_t* p = d.DIBSectionBitsPtr() + size_t(y) * d.BytesPerScanLine() + 3 * x;
    return {p[0], p[1], p[2]};
}

void put(cDIBSection& d, int x, int y, int b, int g, int r) {
    uint8_t* p = d.DIBSectionBitsPtr() + size_t(y) * d.BytesPerScanLine() + 3 * x;
    p[0] = uint8_t(b);
    p[1] = uint8_t(g);
    p[2] = uint8_t(r);
}

TEST_F(BitmapTest, RowLayoutIsPaddedAndBottomUp) {
    const int widths[] = {1, 2, 3, 4, 5};
    // Three bytes per pixel rounded up to four: width 1 gives 3 → 4, width 4 gives exactly 12, and
    // width 5 gives 15 → 16.
    const int expected[] = {4, 8, 12, 12, 16};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cDIBSection::BytesPerScanLine(widths[i]), expected[i]);

    cDIBSection screen;
    ASSERT_TRUE(screen.Create(1024, 768));
    // 1024 * 3 = 3072 bytes per row, needing no padding, times 768 rows gives 2359296.
    EXPECT_EQ(screen.BytesPerScanLine(), 3072);
    EXPECT_EQ(size_t(screen.BytesPerScanLine()) * screen.Height(), 2359296u);
    EXPECT_NE(screen.hDib(), 0u);

    // A red dot drawn at the picture's top-left lands in the last stored row.
    {
        // The painter lives only in this block, and the stored bytes are read after it ends.
        auto p = screen.Painter();
        p->fillRect(QRect(0, 0, 1, 1), QColor(255, 0, 0));
    }
    // Picture row 0 is stored row 767, and red comes third in the stored order.
    EXPECT_EQ(stored(screen, 0, 767), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(stored(screen, 0, 0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(screen.ToImage().pixelColor(0, 0), QColor(255, 0, 0));

    screen.ClearUp();
    EXPECT_EQ(screen.hDib(), 0u);
    EXPECT_EQ(screen.DIBSectionBitsPtr(), nullptr);
    // A zero width makes Create fail.
    EXPECT_FALSE(screen.Create(0, 5));
}

TEST_F(BitmapTest, BlockCopiesFromAndToPictures) {
    QImage src(6, 4, QImage::Format_RGB32);
    src.fill(QColor(10, 20, 30));
    src.setPixelColor(2, 1, QColor(200, 100, 50));
    cDIBSection d;
    ASSERT_TRUE(d.Create(4, 3));
    // Source offset (2, 1) maps to the bitmap's (0, 0), so the odd source pixel becomes its
    // top-left.
    EXPECT_EQ(d.LoadPictureBlt(src, 2, 1, -1, -1, cDIBSection::SRCCOPY), 1);  // the bitmap's own size
    EXPECT_EQ(d.ToImage().pixelColor(0, 0), QColor(200, 100, 50));
    EXPECT_EQ(d.ToImage().pixelColor(3, 2), QColor(10, 20, 30));
    // An operation code the method does not handle returns 0.
    EXPECT_EQ(d.LoadPictureBlt(src, 0, 0, -1, -1, 0x12345678), 0);

    cDIBSection copy;
    copy.CreateFromPicture(src);
    EXPECT_EQ(copy.ToImage(), src.convertToFormat(QImage::Format_BGR888));

    QImage target(8, 8, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        QPainter p(&target);
        // The bitmap's top-left is drawn at (4, 4); the target pixel (3, 3) just outside keeps its
        // white.
        EXPECT_EQ(d.PaintPicture(p, 4, 4), 1);
    }
    EXPECT_EQ(target.pixelColor(4, 4), QColor(200, 100, 50));
    EXPECT_EQ(target.pixelColor(3, 3), QColor(Qt::white));
}

TEST_F(BitmapTest, ResampleCopiesExactlyOrInterpolatesInside) {
    cDIBSection d;
    ASSERT_TRUE(d.Create(4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            put(d, x, y, 10 * x, 10 * y, 100 + x + y);
    auto same = d.Resample(4, 4);
    ASSERT_TRUE(same);
    // 48 bytes are the whole buffer of four 12-byte rows, so a same-size resample is a
    // byte-for-byte copy.
    EXPECT_EQ(std::memcmp(same->DIBSectionBitsPtr(), d.DIBSectionBitsPtr(), 48), 0);

    // 4 x 4 to 2 x 2 samples columns and rows 0 and 1.5.
    auto half = d.Resample(2, 2);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->Width(), 2);
    EXPECT_EQ(stored(*half, 0, 0), (std::array<int, 3>{0, 0, 100}));
    // At 1.5 in both directions the four neighbours average to blue 15, green 15 and red 100 + 1.5
    // + 1.5 = 103.
    EXPECT_EQ(stored(*half, 1, 1), (std::array<int, 3>{15, 15, 103}));
    EXPECT_EQ(stored(*half, 1, 0), (std::array<int, 3>{15, 0, 102}));  // 101.5 -> 102 (even)

    // A source of one pixel, or one row, never reads beyond itself.
    cDIBSection dot;
    ASSERT_TRUE(dot.Create(1, 1));
    put(dot, 0, 0, 7, 8, 9);
    auto big = dot.Resample(3, 5);
    ASSERT_TRUE(big);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(stored(*big, x, y), (std::array<int, 3>{7, 8, 9}));
    cDIBSection row;
    ASSERT_TRUE(row.Create(3, 1));
    put(row, 0, 0, 0, 0, 0);
    put(row, 1, 0, 90, 90, 90);
    put(row, 2, 0, 180, 180, 180);
    auto tall = row.Resample(4, 2);
    ASSERT_TRUE(tall);
    // With only one source row there is no vertical neighbour, and this sample comes out as the
    // middle source value 90.
    EXPECT_EQ(stored(*tall, 1, 3), (std::array<int, 3>{90, 90, 90}));
    // A zero size gives no bitmap.
    EXPECT_FALSE(d.Resample(0, 3));
    EXPECT_TRUE(reports.empty());
}

TEST_F(BitmapTest, RandomBitsLeaveTheRowPaddingAlone) {
    cDIBSection d;
    ASSERT_TRUE(d.Create(3, 5));  // 9 bytes of pixels, 3 of padding per row
    // Here each pixel comes out grey, with blue, green and red equal.
    d.RandomiseBits(true);
    int nonZero = 0;
    for (int y = 0; y < 5; ++y) {
        const auto p = stored(d, 1, y);
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
        nonZero += p[0] != 0;
        for (int pad = 9; pad < 12; ++pad)
            EXPECT_EQ(d.DIBSectionBitsPtr()[y * 12 + pad], 0);
    }
    EXPECT_GT(nonZero, 0);
    d.RandomiseBits(false);
    EXPECT_EQ(stored(d, 2, 4)[0], 0);
}

TEST_F(BitmapTest, JpegWrittenUprightAndReadBack) {
    cDIBSection d;
    ASSERT_TRUE(d.Create(64, 48));
    {
        auto p = d.Painter();
        p->fillRect(QRect(0, 0, 64, 24), QColor(220, 30, 30));   // red above
        p->fillRect(QRect(0, 24, 64, 24), QColor(30, 30, 220));  // blue below
    }
    const QString file = root + "Screenshot.jpg";
    EXPECT_TRUE(mIntelJPEGLibrary::SaveJPG(d, file, 90));
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage back = reader.read();
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(64, 48));
    // The thresholds leave room for JPEG loss: the upper half must still read as red and the lower
    // as blue, so the rows were written upright.
    EXPECT_GT(back.pixelColor(32, 5).red(), 180);
    EXPECT_LT(back.pixelColor(32, 5).blue(), 80);
    EXPECT_GT(back.pixelColor(32, 43).blue(), 180);
    EXPECT_TRUE(reports.empty());
}

TEST_F(BitmapTest, JpegOverAnOldFileKeepsItsTimesAndModeAndAFailedWriteKeepsTheFile) {
    cDIBSection d;
    ASSERT_TRUE(d.Create(200, 200));
    d.RandomiseBits(false);  // noise does not compress: a large file
    const QString file = root + "shot.jpg";
    ASSERT_TRUE(kvztest::WriteAll(file, "the operator's old picture"));
    const QDateTime when(QDate(2020, 1, 2), QTime(3, 4, 5));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(when, QFileDevice::FileModificationTime);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    EXPECT_TRUE(mIntelJPEGLibrary::SaveJPG(d, file, 90));
    // Saving over an existing file keeps its modification time and its mode 0640.
    EXPECT_EQ(QFileInfo(file).lastModified(), when);
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    const QByteArray good = kvztest::ReadAll(file);
    // A JPEG starts with the FF D8 marker, so the old text was replaced.
    ASSERT_TRUE(good.startsWith("\xff\xd8"));

    // A write that fails half-way (a full disk) leaves the old file whole.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending the
    // process.
    struct sigaction ign {}, prev {};
    ign.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ign, &prev);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Quality 100 on noise needs far more than the 4096 bytes allowed, so the save fails part-way.
    const bool saved = mIntelJPEGLibrary::SaveJPG(d, file, 100);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &prev, nullptr);
    EXPECT_FALSE(saved);
    EXPECT_EQ(kvztest::ReadAll(file), good);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].module, "mIntelJPEGLibrary");
    EXPECT_EQ(reports[0].number, 26001);
    EXPECT_TRUE(reports[0].description.startsWith("Failed to save to JPG "));
    // No temporary or hidden file from the failed save remains beside the picture.
    EXPECT_EQ(QDir(root).entryList({"*shot*"}, QDir::Files | QDir::Hidden), QStringList{"shot.jpg"});
}

TEST_F(BitmapTest, ClipboardTakesABitmapButNoDib) {
    cDIBSection d;
    ASSERT_TRUE(d.Create(2, 2));
    QGuiApplication::clipboard()->setText("before");
    // The refusal comes in the station's own box, not a desktop one.
    QStringList said;
    modHinweis::SetAnswerProvider([&](const modHinweis::MsgRequest& r) {
        said << r.text;
        return int16_t(2);
    });
    // Asking for a DIB is refused through the station's message box and leaves the clipboard text
    // as it was.
    EXPECT_FALSE(d.CopyToClipboard(true));
    modHinweis::SetAnswerProvider({});
    EXPECT_EQ(said, QStringList{"I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_TRUE(d.CopyToClipboard(false));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(2, 2));
}

}  // namespace
