#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace AtomicFile {
class Writer;
}

// One worksheet in the BIFF2 format, written record by record in the order
// of the calls. The records go through a buffer into a temporary file that
// replaces the target only when CloseFile succeeds, so a failed export never
// leaves half a file behind. Every operation returns 0 or the number of the
// failure that stopped it; a refused record writes nothing.
class ExcelFile {
public:
    enum ValueType : int16_t { ValueInteger = 0, ValueNumber = 1, ValueLabel = 2 };
    enum Margin : int16_t { LeftMargin = 38, RightMargin = 39, TopMargin = 40, BottomMargin = 41 };

    ExcelFile();
    ~ExcelFile();
    ExcelFile(const ExcelFile&) = delete;
    ExcelFile& operator=(const ExcelFile&) = delete;

    int32_t CreateExelFile(const QString& fileName);
    int32_t CloseFile();
    int32_t InsertHorizPageBreak(int32_t lrow);
    int32_t WriteValue(int32_t valueType, int32_t cellFontUsed, int32_t alignment, int32_t hiddenLocked, int32_t lrow,
                       int32_t lcol, const QVariant& value, int32_t cellFormat = 0);
    int32_t SetMargin(int32_t margin, double inches);
    int32_t SetColumnWidth(int32_t firstColumn, int32_t lastColumn, int32_t widthValue);
    int32_t SetFont(const QString& fontName, int32_t fontHeight, int32_t fontFormat);
    int32_t SetHeader(const QString& text);
    int32_t SetFooter(const QString& text);
    int32_t SetFilePassword(const QString& text);
    void PrintGridLines(bool on);
    void ProtectSpreadsheet(bool on);
    int32_t SetDefaultRowHeight(int32_t points);
    int32_t SetRowHeight(int32_t lrow, int32_t points);
    // The 16-bit value as two bytes, little-endian.
    static QByteArray MKI(int16_t x);

    bool IsOpen() const { return open_; }
    // A write or the final replacement failed; the reason.
    bool Failed() const { return failed_; }
    QString ErrorString() const { return error_; }

private:
    int32_t WriteDefaultFormats();
    // Appends one record; the buffer goes to the file when it is full.
    void Record(uint16_t number, const QByteArray& data);
    void Flush();

    std::unique_ptr<AtomicFile::Writer> writer_;
    bool open_ = false;
    bool failed_ = false;
    QString error_;
    QByteArray buffer_;
    std::vector<int16_t> pageBreaks_{0};  // index 0 holds 0, not written
};
