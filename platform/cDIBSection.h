#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

// A 24-bit bitmap whose pixel bytes the program addresses directly: blue,
// green, red per pixel; rows padded to a multiple of 4 bytes; rows stored
// bottom-up (the first stored row is the bottom of the picture). Pixel (x, y)
// of the stored rows starts at byte y * BytesPerScanLine() + 3 * x.
class cDIBSection {
public:
    // Raster operations of the block copies.
    static constexpr uint32_t SRCCOPY = 0x00CC0020;
    static constexpr uint32_t SRCPAINT = 0x00EE0086;
    static constexpr uint32_t SRCAND = 0x008800C6;
    static constexpr uint32_t SRCINVERT = 0x00660046;
    static constexpr uint32_t NOTSRCCOPY = 0x00330008;
    static constexpr uint32_t BLACKNESS = 0x00000042;
    static constexpr uint32_t WHITENESS = 0x00FF0062;

    cDIBSection() = default;
    ~cDIBSection();  // Class_Terminate
    cDIBSection(const cDIBSection&) = delete;
    cDIBSection& operator=(const cDIBSection&) = delete;

    // True when a copy of the picture went onto the clipboard as a bitmap.
    // Asked for a device-independent bitmap it only says it cannot.
    bool CopyToClipboard(bool asDib = false);
    // Makes the pixel store for the size; false when it cannot be made.
    bool CreateDIB(int32_t width, int32_t height);
    // This bitmap becomes a copy of the picture, of the picture's size.
    void CreateFromPicture(const QImage& picture);
    // Any earlier bitmap is freed first.
    bool Create(int32_t width, int32_t height);

    int32_t BytesPerScanLine() const;
    static int32_t BytesPerScanLine(int32_t width) { return (width * 3 + 3) & ~3; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    // Copies from the source picture (upright, its own coordinates) into this
    // bitmap at 0, 0; a negative width or height stands for this bitmap's.
    // 1 when copied, 0 when not (no bitmap, unknown operation).
    int32_t LoadPictureBlt(const QImage& source, int32_t srcLeft, int32_t srcTop, int32_t width = -1,
                           int32_t height = -1, uint32_t rop = SRCCOPY);
    // Copies this bitmap into the destination painter's device.
    int32_t PaintPicture(QPainter& dest, int32_t destLeft, int32_t destTop, int32_t width = -1,
                         int32_t height = -1, int32_t srcLeft = 0, int32_t srcTop = 0, uint32_t rop = SRCCOPY);

    // The drawing surface over the pixel bytes. It sees the rows in storage
    // order, so draw through Painter(), which turns the picture upright.
    QImage* hdc();
    std::unique_ptr<QPainter> Painter();
    // A handle for the bitmap; 0 when there is none.
    uintptr_t hDib() const;
    // The first pixel byte; nullptr when there is no bitmap.
    uint8_t* DIBSectionBitsPtr();
    const uint8_t* DIBSectionBitsPtr() const;

    // Every pixel random: gray, or blue 0 with random green and red.
    void RandomiseBits(bool gray = false);
    void ClearUp();

    // A new bitmap of the new size holding this picture (bilinear); nullptr
    // when it cannot be made. Height first, as callers give it.
    std::unique_ptr<cDIBSection> Resample(int32_t newHeight, int32_t newWidth);

    // The picture upright, for writing and showing.
    QImage ToImage() const;

private:
    void ResampleDib(cDIBSection& dest);

    std::vector<uint8_t> bits_;
    std::unique_ptr<QImage> surface_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

namespace mIntelJPEGLibrary {

// Writes the bitmap as a JPEG file (upright, at the quality 1..100). The new
// file is written beside the old one and replaces it only when complete: a
// failed write keeps the old file. A replaced file's access and write times
// and its permissions pass to the new one. Failures go to the error dialog;
// the result is then false.
bool SaveJPG(const cDIBSection& dib, const QString& fileName, int32_t quality);

}  // namespace mIntelJPEGLibrary
