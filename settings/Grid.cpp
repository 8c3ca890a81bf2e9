/*
 * Grid keeps its cells row by row in one vector, with per-column widths and per-row heights in
 * twips. Every change calls touch, which folds all changes made in one turn of the event loop into
 * a single queued changed signal. SetRedraw(false) calls nest as a counter; while it is above zero
 * only a dirty flag is kept, and the call that brings it back to zero queues the signal. GridView
 * answers changed by redrawing the whole table from the Grid, and passes a touched cell back as
 * the Grid's current cell.
 */
#include "settings/Grid.h"

#include "frame/ErrPtnr.h"
#include "touch/TouchUi.h"

#include <QHeaderView>

#include <utility>

void Grid::SetSize(int rows, int cols) {
    // Only the overlap of old and new sizes survives, each cell moved to its new place: going from
    // 3x4 to 2x5 keeps rows 0 and 1, columns 0..3, old cell (1,2) landing at index 1*5+2 = 7.
    std::vector<GridCell> cells(size_t(std::max(0, rows) * std::max(0, cols)));
    for (int r = 0; r < std::min(rows, rows_); ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c)
            cells[size_t(r * cols + c)] = cells_[size_t(r * cols_ + c)];
    cells_ = std::move(cells);
    rows_ = std::max(0, rows);
    cols_ = std::max(0, cols);
    // resize keeps the sizes already set; added columns start at 1000 twips and added rows at 240.
    widths_.resize(size_t(cols_), 1000);
    heights_.resize(size_t(rows_), 240);
    // The current cell is pulled back inside the table; an empty table leaves it at 0,0.
    row_ = std::min(row_, std::max(0, rows_ - 1));
    col_ = std::min(col_, std::max(0, cols_ - 1));
    touch();
}

size_t Grid::index(int row, int col) const {
    if (row < 0 || row >= rows_)
        ErrPtnr::Raise(30009, QStringLiteral("Invalid Row value"));
    if (col < 0 || col >= cols_)
        ErrPtnr::Raise(30010, QStringLiteral("Invalid Col value"));
    return size_t(row * cols_ + col);
}

GridCell& Grid::Cell(int row, int col) {
    const size_t at = index(row, col);
    // touch comes before the caller changes the cell through the returned reference; the signal is
    // queued, so that change is already made when the table is drawn.
    touch();
    return cells_[at];
}

const GridCell& Grid::Cell(int row, int col) const { return cells_[index(row, col)]; }

void Grid::SetText(int row, int col, const QString& text) { Cell(row, col).text = text; }

void Grid::ClearTexts() {
    for (GridCell& c : cells_)
        c.text.clear();
    touch();
}

// Out of range gives 0 here instead of the failure the setters raise.
int Grid::ColWidth(int col) const { return col >= 0 && col < cols_ ? widths_[size_t(col)] : 0; }

void Grid::SetColWidth(int col, int twips) {
    // The call only checks the column, using row 0, so the table needs at least one row for this
    // to pass.
    index(0, col);
    widths_[size_t(col)] = twips;
    touch();
}

int Grid::Width() const {
    int sum = 0;
    for (int w : widths_)
        sum += w;
    return sum;
}

int Grid::RowHeight(int row) const { return row >= 0 && row < rows_ ? heights_[size_t(row)] : 0; }

void Grid::SetRowHeight(int row, int twips) {
    index(row, 0);
    heights_[size_t(row)] = twips;
    touch();
}

void Grid::SetCurrent(int row, int col) {
    row_ = row;
    col_ = col;
    touch();
}

void Grid::SetRedraw(bool on) {
    if (!on) {
        // Each false adds one level; only the true that brings the count back to zero can queue a
        // redraw, and a true at zero does nothing.
        ++redraw_;
        return;
    }
    if (redraw_ > 0 && --redraw_ == 0 && dirty_ && !queued_) {
        queued_ = true;
        QMetaObject::invokeMethod(this, [this] {
            queued_ = false;
            // If drawing was turned off again before this queued call runs, nothing is emitted and
            // dirty_ stays set for the next SetRedraw(true).
            if (redraw_ == 0 && std::exchange(dirty_, false))
                emit changed();
        }, Qt::QueuedConnection);
    }
}

void Grid::touch() {
    // A cell is changed through the reference Cell() hands out, after this
    // call: the table is shown once the changes of this turn are done.
    dirty_ = true;
    // While drawing is off, or a redraw is already queued, marking dirty is enough.
    if (redraw_ > 0 || queued_)
        return;
    queued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        queued_ = false;
        if (redraw_ == 0 && std::exchange(dirty_, false))
            emit changed();
    }, Qt::QueuedConnection);
}

// The view shows no headers and takes no editing, selection or focus; a click sets the Grid's
// current cell, which touches it and so redraws.
GridView::GridView(Grid& grid, QWidget* parent) : QTableWidget(parent), grid_(grid) {
    setObjectName(grid.Name());
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(false);
    connect(&grid_, &Grid::changed, this, [this] { Render(); });
    connect(this, &QTableWidget::cellClicked, this, [this](int r, int c) {
        grid_.SetCurrent(r, c);
        emit cellTouched(r, c);
    });
    Render();
}

// Rebuilds rows, columns, sizes and every item from the Grid on each call, reusing items already
// there; twips become pixels through touch::px, and rows are kept at least one pixel high.
void GridView::Render() {
    setRowCount(grid_.Rows());
    setColumnCount(grid_.Cols());
    setVerticalScrollBarPolicy(grid_.VerticalScrollBar() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QFont f = font();
    f.setPointSizeF(grid_.FontSize());
    for (int c = 0; c < grid_.Cols(); ++c)
        setColumnWidth(c, touch::px(grid_.ColWidth(c)));
    for (int r = 0; r < grid_.Rows(); ++r) {
        setRowHeight(r, std::max(1, touch::px(grid_.RowHeight(r))));
        for (int c = 0; c < grid_.Cols(); ++c) {
            // The const Cell is used on purpose: the other overload calls touch and would queue
            // yet another changed from inside the redraw, without end.
            const GridCell& cell = std::as_const(grid_).Cell(r, c);
            QTableWidgetItem* it = item(r, c);
            if (!it) {
                it = new QTableWidgetItem;
                setItem(r, c, it);
            }
            it->setText(cell.text);
            it->setTextAlignment(cell.align);
            QFont cf = f;
            cf.setStrikeOut(cell.strike);
            it->setFont(cf);
            const QColor fixed = palette().color(QPalette::Button);
            // Row 0 is drawn in the button colour as the caption row unless the cell has a colour
            // of its own.
            if (cell.back)
                it->setBackground(touch::vbColor(*cell.back));
            else
                it->setBackground(r == 0 ? fixed : palette().color(QPalette::Base));
            it->setForeground(cell.fore ? touch::vbColor(*cell.fore) : palette().color(QPalette::Text));
        }
    }
}
