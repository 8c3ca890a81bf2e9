#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <vector>

class QTableWidget;
class QWidget;

// The parameter grids as the pages use them: a grid of rows and columns
// with one fixed header row and one or two fixed columns, cell texts, back
// and text colours (0x00BBGGRR; the top bit names a system colour), widths
// and heights in twips, rows whose equal neighbouring cells merge, and a
// picture in the top right corner of a fixed cell.
//
// It keeps its own copy of every cell and writes a property into the
// QTableWidget only when it changes, so a refresh of an unchanged grid
// writes nothing (Writes() counts what it wrote). The fixed row and columns
// stay in place while the grid scrolls: the fixed row is the table's column
// header, the fixed columns its row header.
class GridAdapter : public QObject {
    Q_OBJECT
public:
    // Text colour of a cell that has none of its own: the grid's ForeColor.
    static constexpr uint32_t kGridFore = 0xFFFFFFFFu;
    static constexpr uint32_t kWhite = 0xFFFFFFu;
    static constexpr uint32_t kFixedBack = 0xBFEFDFu;  // RGB(223, 239, 191)
    static constexpr uint32_t kGridLines = 0xC0C0C0u;
    static constexpr uint32_t kInactiveCaption = 0x80000003u;
    static constexpr uint32_t kHighlight = 0x8000000Du;

    // Alignment codes of the grid: 1 left, 4 centre, 7 right (all centred
    // vertically).
    enum Align : int { AlignLeft = 1, AlignCenter = 4, AlignRight = 7 };

    struct Cell {
        QString text;
        uint32_t back = kWhite;
        uint32_t fore = kGridFore;
        int align = AlignLeft;
        bool picture = false;
    };

    explicit GridAdapter(QWidget* parent);
    ~GridAdapter() override;

    QTableWidget* table() const { return table_; }

    // New shape; cells that remain keep their contents, new ones are empty
    // (fixed cells with the fixed background).
    void SetShape(int rows, int cols, int fixedCols);
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    int FixedCols() const { return fixedCols_; }
    // Columns only (the rows stay).
    void SetCols(int cols) { SetShape(rows_, cols, fixedCols_); }

    // ---- cells (written only when they change) --------------------------------
    void SetText(int row, int col, const QString& text);
    void SetBack(int row, int col, uint32_t colour);
    void SetFore(int row, int col, uint32_t colour);
    void SetAlign(int row, int col, int align);
    void SetPicture(int row, int col, bool on);
    const Cell& At(int row, int col) const;
    QString TextMatrix(int row, int col) const { return At(row, col).text; }
    // Every cell of the column (or row) alike.
    void SetColAlign(int col, int align);

    // The grid's text colour for cells without their own.
    void SetForeColor(uint32_t colour);
    uint32_t ForeColor() const { return foreColor_; }
    void SetFont(const QFont& font);
    const QFont& Font() const { return font_; }
    // The picture of cells with SetPicture (drawn in their top right corner).
    void SetCellPicture(const QPixmap& picture);

    // ---- geometry (twips) ----------------------------------------------------
    void SetColWidth(int col, int twips);
    int ColWidth(int col) const;
    void SetRowHeight(int row, int twips);
    int RowHeight(int row) const;
    // The sum of all column widths.
    int TotalWidth() const;
    // Width of the text in the grid's font, in pixels (cached per text).
    int TextWidthPx(const QString& text) const;
    // The column is at least partly in the visible part of the grid.
    bool ColIsVisible(int col) const;

    // ---- merging of equal neighbours (along rows) -------------------------------
    void SetMergeRow(int row, bool on);
    bool MergeRow(int row) const;
    // Joins every run of equal texts in the data columns of the rows that
    // merge (call after their texts were written).
    void ApplyMerges();

    // ---- drawing and counting ------------------------------------------------
    void SetRedraw(bool on);
    // Property writes into the table since the last reset.
    int Writes() const { return writes_; }
    void ResetWrites() { writes_ = 0; }

    // The row of the current cell (0 when none).
    int CurrentRow() const;

    // The colour a code stands for.
    QColor ColorOf(uint32_t code) const;

signals:
    // A touch on a row (data cell or fixed cell); row from 1.
    void rowClicked(int row, int col);

private:
    class HeaderRow;
    class FixedColumns;
    friend class HeaderRow;
    friend class FixedColumns;

    Cell& cell(int row, int col);
    void writeCell(int row, int col);
    void updateFixedWidth();

    QTableWidget* table_ = nullptr;
    HeaderRow* headerRow_ = nullptr;
    FixedColumns* fixedColumns_ = nullptr;
    int rows_ = 0;
    int cols_ = 0;
    int fixedCols_ = 1;
    std::vector<Cell> cells_;  // row-major, rows_ x cols_
    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    std::vector<bool> mergeRows_;
    uint32_t foreColor_ = 0;
    QFont font_;
    QPixmap picture_;
    int writes_ = 0;
    mutable QHash<QString, int> widthCache_;
};
