/*
 * Writes one BIFF2 worksheet through a 64 KiB buffer into an AtomicFile writer. CreateExelFile
 * must come first: it opens the writer, writes a first record with the worksheet type, and writes
 * the format table. Each later operation builds its whole record first and runs inside Guarded. A
 * range check, an overlong text, a closed file or an allocation failure therefore returns a number
 * before anything is appended. CloseFile writes the collected page breaks and the record 0x000A,
 * then commits the writer, or cancels it once any write has failed.
 */
#include "trend/ExcelFile.h"

#include "frame/AtomicFile.h"
#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kBufferSize = 64 * 1024;

// A failure of one operation: its number; nothing of its record is written.
struct Refused {
    int32_t number;
};

void Put16(QByteArray& b, int32_t v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

int32_t Check(int64_t v, int64_t lo, int64_t hi)
{
    // A value outside lo..hi refuses the whole operation; rows and columns come 1-based and are
    // checked minus one.
    if (v < lo || v > hi) throw Refused{ErrPtnr::ErrOverflow};
    return int32_t(v);
}

// Text with a count byte: at most 255 characters.
QByteArray CountedText(const QString& text)
{
    // The limit is on encoded bytes, because the count must fit one byte.
    const QByteArray bytes = Cp1252::encode(text);
    if (bytes.size() > 255) throw Refused{ErrPtnr::ErrOverflow};
    QByteArray b;
    b.append(char(bytes.size()));
    b.append(bytes);
    return b;
}

template <class F>
int32_t Guarded(bool open, F&& body)
{
    try {
        // Refused carries the number returned; a failed allocation maps to ErrOutOfMemory and any
        // other exception passes through.
        if (!open) throw Refused{ErrPtnr::ErrInvalidCall};
        body();
        return 0;
    } catch (const Refused& r) {
        return r.number;
    } catch (const std::bad_alloc&) {
        return ErrPtnr::ErrOutOfMemory;
    }
}

}  // namespace

ExcelFile::ExcelFile() = default;
ExcelFile::~ExcelFile() = default;  // an unclosed file leaves the target as it was

QByteArray ExcelFile::MKI(int16_t x)
{
    QByteArray b;
    Put16(b, x);
    return b;
}

void ExcelFile::Record(uint16_t number, const QByteArray& data)
{
    // Each record is its number and its data length, both as two little-endian bytes, then the
    // data.
    Put16(buffer_, number);
    Put16(buffer_, int32_t(data.size()));
    buffer_.append(data);
    if (buffer_.size() >= kBufferSize) Flush();
}

void ExcelFile::Flush()
{
    if (buffer_.isEmpty() || !writer_) return;
    // After the first failed write, later buffers are dropped so ErrorString keeps the first
    // reason; CloseFile then cancels.
    if (!failed_ && !writer_->Write(buffer_)) {
        failed_ = true;
        error_ = writer_->ErrorString();
    }
    buffer_.clear();
}

int32_t ExcelFile::CreateExelFile(const QString& fileName)
{
    writer_ = std::make_unique<AtomicFile::Writer>(fileName);
    // Resets all state, so one object can write one file after another; pageBreaks_ below likewise
    // restarts with only its 0.
    buffer_.clear();
    failed_ = false;
    error_.clear();
    if (!writer_->Open()) {
        failed_ = true;
        error_ = writer_->ErrorString();
        writer_.reset();
        open_ = false;
        return ErrPtnr::ErrPathAccess;
    }
    open_ = true;
    QByteArray bof;
    Put16(bof, 2);
    Put16(bof, 0x0010);  // a worksheet: readers refuse any other document type
    Record(0x0009, bof);
    pageBreaks_.assign(1, 0);
    return WriteDefaultFormats();
}

int32_t ExcelFile::WriteDefaultFormats()
{
    static const char* const formats[24] = {
        "General", "0", "0.00", "#,##0", "#,##0.00",
        "#,##0\\ \"$\";\\-#,##0\\ \"$\"",
        "#,##0\\ \"$\";[Red]\\-#,##0\\ \"$\"",
        "#,##0.00\\ \"$\";\\-#,##0.00\\ \"$\"",
        "#,##0.00\\ \"$\";[Red]\\-#,##0.00\\ \"$\"",
        "0%", "0.00%", "0.00E+00", "dd/mm/yy", "dd/\\ mmm\\ yy", "dd/\\ mmm", "mmm\\ yy",
        "h:mm\\ AM/PM", "h:mm:ss\\ AM/PM", "hh:mm", "hh:mm:ss", "dd/mm/yy\\ hh:mm", "##0.0E+0",
        "mm:ss", "@"};
    return Guarded(open_, [&] {
        // The count record precedes the format strings, each written as counted text.
        Record(0x001F, MKI(23));
        for (const char* f : formats) Record(0x001E, CountedText(QString::fromLatin1(f)));
    });
}

int32_t ExcelFile::CloseFile()
{
    // Closing a file that is not open returns 0 and writes nothing.
    if (!open_) return 0;
    if (pageBreaks_.size() > 1) {
        // Sorting keeps the 0 at index 0 because every stored break is 0 or more; the breaks from
        // index 1 follow their count, duplicates included.
        std::sort(pageBreaks_.begin(), pageBreaks_.end());
        QByteArray data = MKI(int16_t(pageBreaks_.size() - 1));
        for (size_t i = 1; i < pageBreaks_.size(); ++i) data.append(MKI(pageBreaks_[i]));
        Record(0x001B, data);
    }
    Record(0x000A, QByteArray());
    Flush();
    open_ = false;
    // open_ is already false here, so later operations are refused and a second CloseFile returns
    // 0.
    if (failed_) {
        writer_->Cancel();
        writer_.reset();
        return ErrPtnr::ErrDeviceIO;
    }
    if (!writer_->Commit()) {
        failed_ = true;
        error_ = writer_->ErrorString();
        writer_.reset();
        return ErrPtnr::ErrDeviceIO;
    }
    writer_.reset();
    return 0;
}

int32_t ExcelFile::InsertHorizPageBreak(int32_t lrow)
{
    return Guarded(open_, [&] { pageBreaks_.push_back(int16_t(Check(int64_t(lrow) - 1, 0, 32766))); });
}

int32_t ExcelFile::WriteValue(int32_t valueType, int32_t cellFontUsed, int32_t alignment, int32_t hiddenLocked,
                              int32_t lrow, int32_t lcol, const QVariant& value, int32_t cellFormat)
{
    // A value type outside 0..2 returns 0 without writing, even when no file is open.
    if (valueType < 0 || valueType > 2) return 0;
    return Guarded(open_, [&] {
        QByteArray d;
        Put16(d, Check(int64_t(lrow) - 1, 0, 32766));
        Put16(d, Check(int64_t(lcol) - 1, 0, 32766));
        d.append(char(Check(hiddenLocked, 0, 255)));
        // Format and font share one byte as their sum.
        d.append(char(Check(int64_t(cellFormat) + cellFontUsed, 0, 255)));
        d.append(char(Check(alignment, 0, 255)));
        bool ok = true;
        switch (valueType) {
        case ValueInteger: {
            const double v = value.toDouble(&ok);
            if (!ok) throw Refused{ErrPtnr::ErrTypeMismatch};
            // nearbyint rounds in the current mode, halves to even by default: 2.5 stores 2, 3.5
            // stores 4.
            Put16(d, Check(int64_t(std::nearbyint(v)), -32768, 32767));
            Record(0x0002, d);
            break;
        }
        case ValueNumber: {
            const double v = value.toDouble(&ok);
            if (!ok) throw Refused{ErrPtnr::ErrTypeMismatch};
            char bytes[8];
            std::memcpy(bytes, &v, 8);  // little-endian IEEE 754 on every target we build for
            d.append(bytes, 8);
            Record(0x0003, d);
            break;
        }
        default:
            d.append(CountedText(value.toString()));
            Record(0x0004, d);
            break;
        }
    });
}

int32_t ExcelFile::SetMargin(int32_t margin, double inches)
{
    return Guarded(open_, [&] {
        // The margin number becomes the record number itself, so the Margin values 38..41 select
        // the record.
        const int32_t number = Check(margin, 0, 65535);
        char bytes[8];
        std::memcpy(bytes, &inches, 8);
        Record(uint16_t(number), QByteArray(bytes, 8));
    });
}

int32_t ExcelFile::SetColumnWidth(int32_t firstColumn, int32_t lastColumn, int32_t widthValue)
{
    return Guarded(open_, [&] {
        QByteArray d;
        d.append(char(Check(int64_t(firstColumn) - 1, 0, 254)));
        d.append(char(Check(int64_t(lastColumn) - 1, 0, 254)));
        // The width is scaled by 256 and must fit 0..32,767, so widthValue runs from 0 to 127.
        Put16(d, Check(int64_t(widthValue) * 256, 0, 32767));
        Record(0x0024, d);
    });
}

int32_t ExcelFile::SetFont(const QString& fontName, int32_t fontHeight, int32_t fontFormat)
{
    return Guarded(open_, [&] {
        QByteArray d;
        // The height is stored as 20 times the value given, so 1,638 is the largest accepted.
        Put16(d, Check(int64_t(fontHeight) * 20, -32768, 32767));
        d.append(char(Check(fontFormat, 0, 255)));
        d.append(char(0));
        d.append(CountedText(fontName));
        Record(0x0031, d);
    });
}

int32_t ExcelFile::SetHeader(const QString& text)
{
    return Guarded(open_, [&] { Record(0x0014, CountedText(text)); });
}

int32_t ExcelFile::SetFooter(const QString& text)
{
    return Guarded(open_, [&] { Record(0x0015, CountedText(text)); });
}

int32_t ExcelFile::SetFilePassword(const QString& text)
{
    return Guarded(open_, [&] {
        const QByteArray bytes = Cp1252::encode(text);
        Check(bytes.size(), 0, 65535);
        Record(0x002F, bytes);
    });
}

void ExcelFile::PrintGridLines(bool on)
{
    // The error number is dropped: an unopened file or a failed allocation just writes nothing.
    Guarded(open_, [&] { Record(0x002B, MKI(on ? 1 : 0)); });
}

void ExcelFile::ProtectSpreadsheet(bool on)
{
    Guarded(open_, [&] { Record(0x0012, MKI(on ? 1 : 0)); });
}

int32_t ExcelFile::SetDefaultRowHeight(int32_t points)
{
    return Guarded(open_, [&] { Record(0x0025, MKI(int16_t(Check(int64_t(points) * 20, -32768, 32767)))); });
}

int32_t ExcelFile::SetRowHeight(int32_t lrow, int32_t points)
{
    return Guarded(open_, [&] {
        QByteArray d;
        // Only the row and its height vary; every other field of the record is the fixed value
        // written here.
        Put16(d, Check(int64_t(lrow) - 1, 0, 32766));
        Put16(d, 0);
        Put16(d, 256);
        Put16(d, Check(int64_t(points) * 20, -32768, 32767));
        Put16(d, 0);
        d.append(char(0));
        Put16(d, 0);
        d.append(char(0));
        d.append(char(0));
        d.append(char(0));
        Record(0x0008, d);
    });
}
