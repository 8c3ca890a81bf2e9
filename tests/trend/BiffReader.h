/*
 * Parses a byte array into BIFF2 records. Each record is a little-endian 16-bit number and a
 * 16-bit length, followed by that many data bytes. Every record is kept in order. Integer, number
 * and label cells are collected by (row, col), along with format strings, font names, margins and
 * page-break rows. The result is marked ok only when the bytes end exactly on a record boundary,
 * the first record is 0x0009 and the last is 0x000A.
 */
#pragma once

// An independent reader of BIFF2 worksheets, written from the format's
// record layout for the tests: records, cells, fonts, margins, widths.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace biff {

struct Record {
    uint16_t number = 0;
    QByteArray data;
};

struct Cell {
    int type = 0;  // 2 integer, 3 number, 4 label
    // These are the three bytes that follow the row and column words of a cell record.
    uint8_t attr[3] = {};
    double number = 0;
    QString text;
};

struct Sheet {
    bool ok = false;
    std::vector<Record> records;
    std::map<std::pair<int, int>, Cell> cells;  // (row, col), 0-based
    std::vector<QString> formats;
    std::vector<QString> fonts;
    std::map<int, double> margins;  // record number -> inches
    std::vector<int> pageBreaks;
};

// Reads two bytes at the given position as a little-endian unsigned value, low byte first.
inline uint16_t U16(const QByteArray& d, int at) { return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8); }

inline Sheet Read(const QByteArray& bytes)
{
    Sheet s;
    int at = 0;
    while (at + 4 <= bytes.size()) {
        Record r;
        r.number = U16(bytes, at);
        const int len = U16(bytes, at + 2);
        // A record that runs past the end of the data stops the parse. The sheet is returned with
        // ok still false.
        if (at + 4 + len > bytes.size()) return s;
        r.data = bytes.mid(at + 4, len);
        at += 4 + len;
        s.records.push_back(r);
        const QByteArray& d = r.data;
        switch (r.number) {
        case 0x0002:
        case 0x0003:
        case 0x0004: {
            Cell c;
            c.type = r.number == 2 ? 2 : r.number == 3 ? 3 : 4;
            std::memcpy(c.attr, d.constData() + 4, 3);
            // The integer cell's value is the 16-bit word at offset 7, taken as signed.
            if (r.number == 2) c.number = int16_t(U16(d, 7));
            // The number cell's eight bytes at offset 7 are copied into the double as they are.
            if (r.number == 3) std::memcpy(&c.number, d.constData() + 7, 8);
            // The label's length is the byte at offset 7, and the Latin-1 text follows it.
            if (r.number == 4) c.text = QString::fromLatin1(d.mid(8, uint8_t(d[7])));
            // Row is the word at offset 0 and column the word at offset 2. A later cell at the
            // same place replaces the earlier one.
            s.cells[{U16(d, 0), U16(d, 2)}] = c;
            break;
        }
        case 0x001E: s.formats.push_back(QString::fromLatin1(d.mid(1, uint8_t(d[0])))); break;
        case 0x0031: s.fonts.push_back(QString::fromLatin1(d.mid(5, uint8_t(d[4])))); break;
        case 0x0026:
        case 0x0027:
        case 0x0028:
        case 0x0029: {
            double v;
            std::memcpy(&v, d.constData(), 8);
            s.margins[r.number] = v;
            break;
        }
        case 0x001B:
            // The word at offset 0 is the count, followed by that many 16-bit rows.
            for (int i = 0; i < U16(d, 0); ++i) s.pageBreaks.push_back(U16(d, 2 + 2 * i));
            break;
        default: break;
        }
    }
    // A parse that stopped early, or that has the wrong first or last record, leaves ok false
    // while the records read so far remain.
    s.ok = at == bytes.size() && !s.records.empty() && s.records.front().number == 0x0009 &&
           s.records.back().number == 0x000A;
    return s;
}

}  // namespace biff
