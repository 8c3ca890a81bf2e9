#pragma once

#include <QObject>
#include <QString>
#include <QTableWidget>

#include <cstdint>
#include <optional>
#include <vector>

// A table of the settings dialog without its window (the bus statistics and
// the four group tables): cells with text, alignment, background and text
// colour (0x00BBGGRR), strike-through; column widths in twips; a fixed
// caption row; a current cell; drawing that can be suspended so that many
// cell changes are shown at once.
struct GridCell {
    QString text;
    std::optional<uint32_t> back;
    std::optional<uint32_t> fore;
    bool strike = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

class Grid : public QObject {
    Q_OBJECT
public:
    explicit Grid(QString name, QObject* parent = nullptr) : QObject(parent), name_(std::move(name)) {}

    const QString& Name() const { return name_; }
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    // Cells are kept; new ones start empty.
    void SetSize(int rows, int cols);

    // A row or column outside the table is a failure (number 30009/30010).
    GridCell& Cell(int row, int col);
    const GridCell& Cell(int row, int col) const;
    void SetText(int row, int col, const QString& text);
    QString Text(int row, int col) const { return Cell(row, col).text; }
    void ClearTexts();

    int ColWidth(int col) const;  // twips
    void SetColWidth(int col, int twips);
    int Width() const;            // sum of the columns
    int RowHeight(int row) const;
    void SetRowHeight(int row, int twips);
    int Height() const { return height_; }  // twips, the control's height
    void SetHeight(int twips) { height_ = twips; touch(); }
    bool VerticalScrollBar() const { return scroll_; }
    void SetVerticalScrollBar(bool on) { scroll_ = on; touch(); }
    // The font's size in points.
    double FontSize() const { return fontSize_; }
    void SetFontSize(double points) { fontSize_ = points; touch(); }

    int CurrentRow() const { return row_; }
    int CurrentCol() const { return col_; }
    void SetCurrent(int row, int col);

    void SetRedraw(bool on);
    bool Redraw() const { return redraw_ == 0; }

signals:
    void changed();

private:
    void touch();
    // The cell's place; a row or column outside the table is a failure.
    size_t index(int row, int col) const;

    QString name_;
    int rows_ = 0;
    int cols_ = 0;
    std::vector<GridCell> cells_;
    std::vector<int> widths_;
    std::vector<int> heights_;
    int height_ = 0;
    bool scroll_ = false;
    double fontSize_ = 10;
    int row_ = 0;
    int col_ = 0;
    int redraw_ = 0;
    bool dirty_ = false;
    bool queued_ = false;
};

// Shows a Grid; a touch on a cell makes it the current cell and is told.
class GridView : public QTableWidget {
    Q_OBJECT
public:
    GridView(Grid& grid, QWidget* parent = nullptr);
    Grid& Model() { return grid_; }
    void Render();

signals:
    void cellTouched(int row, int col);

private:
    Grid& grid_;
};

// Suspends a grid's drawing for a scope.
class GridRedrawOff {
public:
    explicit GridRedrawOff(Grid& grid) : grid_(grid) { grid_.SetRedraw(false); }
    ~GridRedrawOff() { grid_.SetRedraw(true); }
    GridRedrawOff(const GridRedrawOff&) = delete;
    GridRedrawOff& operator=(const GridRedrawOff&) = delete;

private:
    Grid& grid_;
};
