/*
 * Keeps a 24-bit bottom-up bitmap in a byte vector. Create sizes the store through CreateDIB, then
 * wraps it in a QImage surface that shares the bytes; ClearUp frees both, surface first. Pixels
 * come in through LoadPictureBlt or CreateFromPicture, which flip upright source rows into stored
 * order. They go out through ToImage, which flips them back for the clipboard, PaintPicture and
 * SaveJPG. Resample builds a second bitmap and fills it by bilinear interpolation. Most methods
 * run their work inside ErrPtnr steps, with results that start as false, 0 or null and are set
 * only when the work completes.
 */
#include "platform/cDIBSection.h"

#include "frame/AtomicFile.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/modHinweis.h"
#include "platform/PathMatch.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QBuffer>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString kModule = QStringLiteral("cDIBSection");

// Applies one raster operation to one colour byte. For an unknown code the result is false and the
// byte is left untouched; BLACKNESS and WHITENESS ignore the source.
bool applyRop(uint32_t rop, uint8_t& d, uint8_t s) {
    switch (rop) {
    case cDIBSection::SRCCOPY: d = s; return true;
    case cDIBSection::SRCPAINT: d |= s; return true;
    case cDIBSection::SRCAND: d &= s; return true;
    case cDIBSection::SRCINVERT: d ^= s; return true;
    case cDIBSection::NOTSRCCOPY: d = uint8_t(~s); return true;
    case cDIBSection::BLACKNESS: d = 0; return true;
    case cDIBSection::WHITENESS: d = 255; return true;
    default: return false;
    }
}

// Probes with a throw-away byte, so checking a code never touches pixels.
bool knownRop(uint32_t rop) {
    uint8_t probe = 0;
    return applyRop(rop, probe, 0);
}

// Rounds to the nearest value, then clamps to 0..255: 255.6 gives 255 and -0.4 gives 0. Under the
// default rounding mode, ties go to even, so 126.5 gives 126.
uint8_t toByte(float v) {
    const float r = std::nearbyint(v);
    return uint8_t(std::clamp(r, 0.0f, 255.0f));
}

}  // namespace

cDIBSection::~cDIBSection() { ClearUp(); }

bool cDIBSection::CopyToClipboard(bool asDib) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CopyToClipboard"));
    bool copied = false;
    ep.Step(1, [&] {
        // Only a GUI application has a clipboard. Without one, or without pixels, nothing is
        // copied and the result stays false.
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app || bits_.empty())
            return;
        if (asDib) {
            const QString text = QStringLiteral("I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!");
            // The message box needs a widgets application; a GUI-only application returns without
            // showing anything.
            if (qobject_cast<QApplication*>(app))
                modHinweis::ShowMsg(text, QString(), QStringLiteral("OK"), QString(), 0);
            return;
        }
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setImage(ToImage());
        // The image is read back from the clipboard, so the result reports whether it actually
        // arrived there.
        copied = !clipboard->image().isNull();
    });
    return copied;
}

bool cDIBSection::CreateDIB(int32_t width, int32_t height) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CreateDIB"));
    bool made = false;
    ep.Step(1, [&] {
        // The width bound keeps width * 3 + 3 inside int32_t in BytesPerScanLine, and the byte
        // bound caps the store at 2 GiB. Example: width 5 and height 2 give 16-byte rows (15
        // rounded up to a multiple of 4), 32 bytes in all.
        if (width <= 0 || height <= 0 || width > 0x7FFFFFFF / 3 - 1)
            return;
        const int64_t bytes = int64_t(BytesPerScanLine(width)) * height;
        if (bytes > int64_t(1) << 31)
            return;
        try {
            bits_.assign(size_t(bytes), 0);
        } catch (const std::bad_alloc&) {
            bits_.clear();
            return;
        }
        width_ = width;
        height_ = height;
        made = true;
    });
    return made;
}

bool cDIBSection::Create(int32_t width, int32_t height) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Create"));
    bool made = false;
    // The old bytes are freed before the new store is made, so a failed Create leaves no bitmap at
    // all.
    if (!ep.Step(1, [&] { ClearUp(); }))
        return made;
    if (!ep.Step(2, [&] { made = CreateDIB(width, height); }) || !made)
        return false;
    ep.Step(3, [&] {
        // The QImage wraps bits_ without copying, with the same padded stride and blue-green-red
        // order, so drawing on it changes the pixel bytes; bits_ must not be reallocated while the
        // surface lives.
        surface_ = std::make_unique<QImage>(bits_.data(), width_, height_, BytesPerScanLine(), QImage::Format_BGR888);
    });
    return made;
}

void cDIBSection::CreateFromPicture(const QImage& picture) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CreateFromPicture"));
    bool made = false;
    // The whole picture is copied with SRCCOPY; when the bitmap cannot be made, nothing is copied.
    if (!ep.Step(1, [&] { made = Create(picture.width(), picture.height()); }) || !made)
        return;
    ep.Step(2, [&] { LoadPictureBlt(picture, 0, 0, -1, -1, SRCCOPY); });
}

int32_t cDIBSection::BytesPerScanLine() const {
    ErrPtnr::Proc ep(kModule, QStringLiteral("BytesPerScanLine [GET]"));
    int32_t n = 0;
    ep.Step(1, [&] { n = BytesPerScanLine(width_); });
    return n;
}

int32_t cDIBSection::LoadPictureBlt(const QImage& source, int32_t srcLeft, int32_t srcTop, int32_t width,
                                    int32_t height, uint32_t rop) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("LoadPictureBlt"));
    int32_t result = 0;
    ep.Step(1, [&] {
        if (bits_.empty() || !knownRop(rop))
            return;
        // A negative width or height means the full bitmap, and a larger one is cut down to it.
        // Source pixels outside the picture are skipped and leave the destination bytes as they
        // were.
        const int32_t w = std::min(width < 0 ? width_ : width, width_);
        const int32_t h = std::min(height < 0 ? height_ : height, height_);
        // Converting to RGB32 lets every source row be read as QRgb values, whatever the picture's
        // own format.
        const QImage src = source.convertToFormat(QImage::Format_RGB32);
        const int32_t bpl = BytesPerScanLine(width_);
        for (int32_t y = 0; y < h; ++y) {
            const int32_t sy = srcTop + y;
            if (sy < 0 || sy >= src.height())
                continue;
            const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
            // Source row y counts from the picture's top, so it goes to stored row height_ - 1 -
            // y: with height 4, the top row y = 0 lands in stored row 3.
            uint8_t* row = bits_.data() + size_t(height_ - 1 - y) * size_t(bpl);
            for (int32_t x = 0; x < w; ++x) {
                const int32_t sx = srcLeft + x;
                if (sx < 0 || sx >= src.width())
                    continue;
                const QRgb p = line[sx];
                // Stored bytes run blue, green, red, and each channel gets the operation
                // separately.
                applyRop(rop, row[3 * x], uint8_t(qBlue(p)));
                applyRop(rop, row[3 * x + 1], uint8_t(qGreen(p)));
                applyRop(rop, row[3 * x + 2], uint8_t(qRed(p)));
            }
        }
        result = 1;
    });
    return result;
}

int32_t cDIBSection::PaintPicture(QPainter& dest, int32_t destLeft, int32_t destTop, int32_t width, int32_t height,
                                  int32_t srcLeft, int32_t srcTop, uint32_t rop) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("PaintPicture"));
    int32_t result = 0;
    ep.Step(1, [&] {
        if (bits_.empty())
            return;
        const int32_t w = width < 0 ? width_ : width;
        const int32_t h = height < 0 ? height_ : height;
        // Only five operations have a painter mode; BLACKNESS, WHITENESS and unknown codes return
        // 0 without drawing.
        QPainter::CompositionMode mode;
        switch (rop) {
        case SRCCOPY: mode = QPainter::CompositionMode_Source; break;
        case SRCPAINT: mode = QPainter::RasterOp_SourceOrDestination; break;
        case SRCAND: mode = QPainter::RasterOp_SourceAndDestination; break;
        case SRCINVERT: mode = QPainter::RasterOp_SourceXorDestination; break;
        case NOTSRCCOPY: mode = QPainter::RasterOp_NotSource; break;
        default: return;
        }
        // ToImage makes the picture upright first, so srcLeft and srcTop count from its top-left
        // corner.
        const QImage part = ToImage().copy(srcLeft, srcTop, w, h);
        // save and restore give the caller's painter back its own composition mode after the draw.
        dest.save();
        dest.setCompositionMode(mode);
        dest.drawImage(QPoint(destLeft, destTop), part);
        dest.restore();
        result = 1;
    });
    return result;
}

QImage* cDIBSection::hdc() { return surface_.get(); }

std::unique_ptr<QPainter> cDIBSection::Painter() {
    if (!surface_)
        return nullptr;
    auto painter = std::make_unique<QPainter>(surface_.get());
    // Maps y to height_ - y on the surface, so drawing at the picture's top writes into the last
    // stored rows, where the upright top is kept.
    painter->translate(0, height_);
    painter->scale(1, -1);
    return painter;
}

// The address of the pixel bytes serves as the handle; it changes whenever the store is made anew.
uintptr_t cDIBSection::hDib() const { return bits_.empty() ? 0 : reinterpret_cast<uintptr_t>(bits_.data()); }

uint8_t* cDIBSection::DIBSectionBitsPtr() { return bits_.empty() ? nullptr : bits_.data(); }
const uint8_t* cDIBSection::DIBSectionBitsPtr() const { return bits_.empty() ? nullptr : bits_.data(); }

void cDIBSection::RandomiseBits(bool gray) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RandomiseBits"));
    ep.Step(1, [&] {
        if (bits_.empty())
            return;
        // Seeded with whole seconds since midnight, so calls within the same second produce the
        // same pixels.
        std::mt19937 gen(uint32_t(QTime::currentTime().msecsSinceStartOfDay() / 1000));
        std::uniform_real_distribution<float> rnd(0.0f, 1.0f);
        const int32_t bpl = BytesPerScanLine(width_);
        if (gray) {
            for (int32_t y = 0; y < height_; ++y) {
                for (int32_t x = 0; x < width_; ++x) {
                    uint8_t* p = bits_.data() + size_t(y) * bpl + 3 * x;
                    // A gray pixel gets one random value in all three bytes; padding bytes at the
                    // row ends are left as they are.
                    p[0] = p[1] = p[2] = toByte(rnd(gen) * 255.0f);
                }
            }
        } else {
            for (int32_t x = 0; x < width_; ++x) {
                for (int32_t y = 0; y < height_; ++y) {
                    uint8_t* p = bits_.data() + size_t(y) * bpl + 3 * x;
                    // The colour branch runs column by column, setting blue to 0 and drawing green
                    // and red independently.
                    p[0] = 0;
                    p[1] = toByte(rnd(gen) * 255.0f);
                    p[2] = toByte(rnd(gen) * 255.0f);
                }
            }
        }
    });
}

void cDIBSection::ClearUp() {
    // The surface is dropped before the bytes it wraps are released; shrink_to_fit gives the
    // memory back instead of keeping the capacity.
    surface_.reset();
    bits_.clear();
    bits_.shrink_to_fit();
    width_ = 0;
    height_ = 0;
}

std::unique_ptr<cDIBSection> cDIBSection::Resample(int32_t newHeight, int32_t newWidth) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Resample"));
    auto fresh = std::make_unique<cDIBSection>();
    bool made = false;
    // Returns nullptr when this bitmap is empty or the new size cannot be made; Create takes width
    // first, so the arguments are passed in that order.
    if (!ep.Step(1, [&] { made = !bits_.empty() && fresh->Create(newWidth, newHeight); }) || !made)
        return nullptr;
    if (!ep.Step(2, [&] {
            // An equal size is copied byte for byte; both stores then have the same length,
            // padding included.
            if (newWidth == width_ && newHeight == height_)
                std::memcpy(fresh->bits_.data(), bits_.data(), bits_.size());
            else
                ResampleDib(*fresh);
        }))
        return fresh;
    return fresh;
}

void cDIBSection::ResampleDib(cDIBSection& dest) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ResampleDib"));
    ep.Step(1, [&] {
        // Maps the destination's columns onto the source's 0..width_-1 range. Example: a 5-wide
        // source and a 10-wide destination give xScale 0.4, so x = 9 reads at 3.6, blending
        // columns 3 and 4 with weights 0.4 and 0.6.
        const float xScale = float(width_ - 1) / float(dest.width_);
        const float yScale = float(height_ - 1) / float(dest.height_);
        const int32_t sbpl = BytesPerScanLine(width_);
        const int32_t dbpl = BytesPerScanLine(dest.width_);
        // Neighbours are taken from inside the source: a source one pixel
        // wide or high, or a float that lands on the last column, reads its
        // edge again instead of running past the bitmap.
        auto at = [&](int32_t x, int32_t y) -> const uint8_t* {
            x = std::clamp(x, 0, width_ - 1);
            y = std::clamp(y, 0, height_ - 1);
            return bits_.data() + size_t(y) * sbpl + 3 * size_t(x);
        };
        for (int32_t y = 0; y < dest.height_; ++y) {
            const float fy = float(y) * yScale;
            const int32_t iy = int32_t(std::floor(fy));
            const float dy = fy - float(iy);
            uint8_t* out = dest.bits_.data() + size_t(y) * dbpl;
            for (int32_t x = 0; x < dest.width_; ++x) {
                const float fx = float(x) * xScale;
                const int32_t ix = int32_t(std::floor(fx));
                const float dx = fx - float(ix);
                const uint8_t* p00 = at(ix, iy);
                const uint8_t* p10 = at(ix + 1, iy);
                const uint8_t* p01 = at(ix, iy + 1);
                const uint8_t* p11 = at(ix + 1, iy + 1);
                for (int c = 0; c < 3; ++c) {
                    // Each pair of rows is blended vertically and rounded first; the two results
                    // are then blended horizontally, rounded and clamped by toByte.
                    const float left = std::nearbyint((1.0f - dy) * float(p00[c]) + dy * float(p01[c]));
                    const float right = std::nearbyint((1.0f - dy) * float(p10[c]) + dy * float(p11[c]));
                    out[3 * x + c] = toByte((1.0f - dx) * left + dx * right);
                }
            }
        }
    });
}

QImage cDIBSection::ToImage() const {
    if (bits_.empty())
        return {};
    // Builds an upright copy that does not share bits_: image row y comes from stored row height_
    // - 1 - y, and only width_ * 3 bytes per row are copied, leaving out the padding.
    QImage img(width_, height_, QImage::Format_BGR888);
    const int32_t bpl = BytesPerScanLine(width_);
    for (int32_t y = 0; y < height_; ++y)
        std::memcpy(img.scanLine(y), bits_.data() + size_t(height_ - 1 - y) * bpl, size_t(width_) * 3);
    return img;
}

namespace mIntelJPEGLibrary {

bool SaveJPG(const cDIBSection& dib, const QString& fileName, int32_t quality) {
    ErrPtnr::Proc ep(QStringLiteral("mIntelJPEGLibrary"), QStringLiteral("SaveJPG"));
    bool saved = false;
    if (!ep.Step(1, [&] {
            // Without a JPEG writer plugin, the save is reported under code 26001 before any file
            // is touched.
            if (!QImageWriter::supportedImageFormats().contains("jpeg"))
                ErrPtnr::Raise(26001, LNG_Main::GetText(1718) + QStringLiteral("-1"));
        }))
        return saved;
    const QString path = PathMatch::ResolveCase(PathMatch::NativeSeparators(fileName));
    struct stat before {};
    bool existed = false;
    // The times and mode of an existing file are taken before writing, because the replacing file
    // would carry new ones.
    if (!ep.Step(2, [&] { existed = ::stat(QFile::encodeName(path).constData(), &before) == 0; }))
        return saved;
    ep.Step(3, [&] {
        // The old file stays until the new one is complete.
        QBuffer encoded;
        // The whole JPEG is encoded into memory first, so an encoding failure never opens the
        // target.
        encoded.open(QIODevice::WriteOnly);
        QImageWriter writer(&encoded, "jpeg");
        writer.setQuality(quality);
        int code = 0;
        AtomicFile::Writer out(path);
        if (!writer.write(dib.ToImage()))
            code = 100 + int(writer.error());
        else if (!out.Open())
            code = int(QFileDevice::OpenError);
        else if (!out.Write(encoded.data()) || !out.Commit())
            code = int(QFileDevice::WriteError);
        if (code != 0 && !out.ErrorString().isEmpty())
            qWarning("SaveJPG: %s", qPrintable(out.ErrorString()));
        if (code != 0)
            ErrPtnr::Raise(26001, LNG_Main::GetText(1717) + QString::number(code));
        // The old file's access and modification times and its permission bits are put on the new
        // file.
        if (existed) {
            const QByteArray p = QFile::encodeName(path);
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            ::utimensat(AT_FDCWD, p.constData(), times, 0);
            ::chmod(p.constData(), before.st_mode & 07777);
        }
        saved = true;
    });
    return saved;
}

}  // namespace mIntelJPEGLibrary
