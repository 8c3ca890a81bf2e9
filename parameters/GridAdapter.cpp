/*
 * Mirrors a spreadsheet-style grid onto a QTableWidget. It keeps a row-major copy of every cell
 * and maps grid coordinates onto the table: grid row 0 becomes the horizontal header (HeaderRow),
 * the grid columns below fixedCols_ become the vertical header (FixedColumns), and data cell (r,
 * c) lives at table item (r - 1, c - fixedCols_). Each setter compares with the stored cell and
 * pushes only a changed property, either into the item or as a repaint of a header section, and
 * counts it in writes_. Widths and heights are stored in twips and turned into pixels at 15 twips
 * per pixel. SetShape has to run before cells are written, because setters outside the current
 * shape do nothing.
 */
#include "parameters/GridAdapter.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableWidget>

#include <cmath>

#include "touch/TouchUi.h"

namespace {

// Every geometry value of the grid is in twips; dividing by 15 gives pixels, so the default column
// width of 1000 twips becomes 67 px and the default row height of 240 twips becomes 16 px.
constexpr int kTwipsPerPixel = 15;

// Rounds to the nearest pixel, so 500 twips (33.3) gives 33 px and 1000 twips (66.7) gives 67 px.
int px(int twips) { return int(std::lround(double(twips) / kTwipsPerPixel)); }

// Only codes 4 and 7 are special; 1 and any unknown code draw left-aligned, and every case is
// centred vertically.
Qt::Alignment alignmentOf(int code) {
    switch (code) {
    case GridAdapter::AlignCenter: return Qt::AlignCenter;
    case GridAdapter::AlignRight: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

// ---- the fixed row: the table's column header ---------------------------------

class GridAdapter::HeaderRow : public QHeaderView {
public:
    // The sections have a fixed size and cannot be clicked, so column widths change only through
    // SetShape and SetColWidth, and a touch on the header row emits nothing.
    HeaderRow(GridAdapter* grid, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), grid_(grid) {
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
        setSectionsClickable(false);
        setMinimumSectionSize(1);
    }
    // The header height in pixels, set by SetRowHeight(0); sizeHint reports it so the table lays
    // the header out at the height of grid row 0.
    int height_ = 20;
    void UpdateSection(int logical) { updateSection(logical); }

    QSize sizeHint() const override { return QSize(QHeaderView::sizeHint().width(), height_); }

protected:
    // Paints header section logical as grid cell (0, logical + fixedCols_) and draws its own right
    // and bottom grid lines. A cell without its own text colour uses the palette's button text,
    // not the grid's foreColor_.
    void paintSection(QPainter* p, const QRect& rect, int logical) const override {
        const int col = logical + grid_->fixedCols_;
        // Sections past the stored columns, or a grid with no rows yet, are left unpainted.
        if (col >= grid_->cols_ || grid_->rows_ == 0) return;
        const Cell& c = grid_->At(0, col);
        p->save();
        p->fillRect(rect, grid_->ColorOf(c.back));
        p->setPen(grid_->ColorOf(kGridLines));
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        p->setPen(c.fore == kGridFore ? palette().color(QPalette::ButtonText) : grid_->ColorOf(c.fore));
        p->setFont(grid_->font_);
        p->drawText(rect.adjusted(2, 0, -2, 0), alignmentOf(c.align), c.text);
        p->restore();
    }

private:
    GridAdapter* grid_;
};

// ---- the fixed columns: the table's row header -----------------------------------

class GridAdapter::FixedColumns : public QHeaderView {
public:
    // Unlike the header row, sections here are clickable, so a touch on a fixed cell emits
    // sectionClicked, which the constructor turns into rowClicked.
    FixedColumns(GridAdapter* grid, QWidget* parent) : QHeaderView(Qt::Vertical, parent), grid_(grid) {
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
        setSectionsClickable(true);
        setMinimumSectionSize(1);
    }
    // The pixel sum of the fixed column widths, kept by updateFixedWidth and reported by sizeHint.
    int width_ = 20;
    void UpdateSection(int logical) { updateSection(logical); }

    QSize sizeHint() const override { return QSize(width_, QHeaderView::sizeHint().height()); }

protected:
    // One vertical header section holds every fixed column of grid row logical + 1. They are drawn
    // side by side from the left, each at its own width in pixels, so x advances the same way
    // updateFixedWidth sums the widths.
    void paintSection(QPainter* p, const QRect& rect, int logical) const override {
        const int row = logical + 1;
        if (row >= grid_->rows_) return;
        p->save();
        int x = rect.x();
        for (int col = 0; col < grid_->fixedCols_ && col < grid_->cols_; ++col) {
            const Cell& c = grid_->At(row, col);
            const QRect r(x, rect.y(), px(grid_->ColWidth(col)), rect.height());
            p->fillRect(r, grid_->ColorOf(c.back));
            p->setPen(grid_->ColorOf(kGridLines));
            p->drawLine(r.topRight(), r.bottomRight());
            p->drawLine(r.bottomLeft(), r.bottomRight());
            p->setPen(c.fore == kGridFore ? palette().color(QPalette::WindowText) : grid_->ColorOf(c.fore));
            p->setFont(grid_->font_);
            p->drawText(r.adjusted(3, 0, -3, 0), alignmentOf(c.align), c.text);
            // The picture goes over the text in the cell's top right corner, and only once a
            // pixmap has been set with SetCellPicture.
            if (c.picture && !grid_->picture_.isNull())
                p->drawPixmap(r.right() - grid_->picture_.width(), r.top(), grid_->picture_);
            x += r.width();
        }
        p->restore();
    }

private:
    GridAdapter* grid_;
};

// ---- the adapter -------------------------------------------------------------------

GridAdapter::GridAdapter(QWidget* parent) : QObject(parent) {
    // The table is a child of the given widget and the two headers are children of the table, so
    // Qt frees them with it; the adapter itself is a QObject child of the same parent.
    table_ = new QTableWidget(parent);
    headerRow_ = new HeaderRow(this, table_);
    fixedColumns_ = new FixedColumns(this, table_);
    table_->setHorizontalHeader(headerRow_);
    table_->setVerticalHeader(fixedColumns_);
    // No in-place editing, so values change only through the setters; one whole row is selected at
    // a time, which is what CurrentRow reads.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setCornerButtonEnabled(false);
    table_->setWordWrap(false);
    // The gridline colour matches kGridLines, and the corner button uses the fixed background
    // kFixedBack written as RGB.
    table_->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #C0C0C0; background: white; }"
                                         "QTableCornerButton::section { background: #DFEFBF; border: none; }"));
    // Table coordinates go back to grid coordinates: with one fixed column, a touch on table cell
    // (2, 0) emits rowClicked(3, 1).
    connect(table_, &QTableWidget::cellClicked, this,
            [this](int row, int col) { emit rowClicked(row + 1, col + fixedCols_); });
    // A touch on a fixed cell first selects its row so CurrentRow follows it, then reports column
    // 0 whichever fixed column was touched.
    connect(fixedColumns_, &QHeaderView::sectionClicked, this, [this](int logical) {
        table_->selectRow(logical);
        emit rowClicked(logical + 1, 0);
    });
}

GridAdapter::~GridAdapter() = default;

// The inactive-caption system colour is fixed to mid grey; every other code goes through
// touch::vbColor with the table's palette.
QColor GridAdapter::ColorOf(uint32_t code) const {
    if (code == kInactiveCaption) return QColor(128, 128, 128);
    return touch::vbColor(code, table_->palette());
}

// Writable access. Outside the grid it returns a static scratch cell that is reset to defaults on
// each call, so a stray write is thrown away instead of reaching cells_.
GridAdapter::Cell& GridAdapter::cell(int row, int col) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) {
        static Cell outside;
        outside = Cell();
        return outside;  // written nowhere: no cell past the grid
    }
    return cells_[size_t(row) * size_t(cols_) + size_t(col)];
}

// Out-of-range reads get one shared default cell: empty text, white back, grid text colour,
// left-aligned.
const GridAdapter::Cell& GridAdapter::At(int row, int col) const {
    static const Cell none;
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return none;
    return cells_[size_t(row) * size_t(cols_) + size_t(col)];
}

// Keeps at least one row, so the header row always exists, and at least fixedCols columns. An
// unchanged shape returns at once. Example: SetShape(0, 0, 1) gives 1 row and 1 column.
void GridAdapter::SetShape(int rows, int cols, int fixedCols) {
    rows = std::max(rows, 1);
    cols = std::max(cols, fixedCols);
    if (rows == rows_ && cols == cols_ && fixedCols == fixedCols_) return;
    // Builds the new vector and copies overlapping cells using the old row stride. Cells new to
    // the shape get kFixedBack when they lie in row 0 or in a fixed column; all others stay white.
    std::vector<Cell> next(size_t(rows) * size_t(cols));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            Cell& n = next[size_t(r) * size_t(cols) + size_t(c)];
            if (r < rows_ && c < cols_)
                n = cells_[size_t(r) * size_t(cols_) + size_t(c)];
            else if (r == 0 || c < fixedCols)
                n.back = kFixedBack;
        }
    // Read before fixedCols_ is overwritten. When the number of fixed columns changes, every table
    // item now belongs to a different grid column, so all items are cleared and rebuilt below.
    const bool fixedChanged = fixedCols != fixedCols_;
    cells_ = std::move(next);
    rows_ = rows;
    cols_ = cols;
    fixedCols_ = fixedCols;
    // New columns start at 1000 twips and new rows at 240 twips; existing sizes are kept, and
    // shrinking drops the trailing ones.
    colWidths_.resize(size_t(cols), 1000);
    rowHeights_.resize(size_t(rows), 240);
    mergeRows_.resize(size_t(rows), false);

    // Spans refer to table positions that may no longer exist, so they are dropped; ApplyMerges
    // must run again once the new texts are written.
    table_->clearSpans();
    if (fixedChanged) table_->clearContents();
    // The table holds only the data part: one row fewer than the grid (row 0 is the header) and
    // fixedCols fewer columns.
    table_->setRowCount(rows - 1);
    table_->setColumnCount(cols - fixedCols);
    for (int c = fixedCols; c < cols; ++c) headerRow_->resizeSection(c - fixedCols, px(colWidths_[size_t(c)]));
    for (int r = 1; r < rows; ++r) fixedColumns_->resizeSection(r - 1, px(rowHeights_[size_t(r)]));
    // Only data cells without an item get one, so surviving items are left alone; writeCell does
    // not add to writes_.
    for (int r = 1; r < rows; ++r)
        for (int c = fixedCols; c < cols; ++c)
            if (!table_->item(r - 1, c - fixedCols)) writeCell(r, c);
    updateFixedWidth();
    headerRow_->viewport()->update();
}

// Shows one stored cell where it belongs. Header and fixed cells are painted straight from cells_,
// so for them it only repaints their section. A data cell gets its item, created if missing, with
// every property set.
void GridAdapter::writeCell(int row, int col) {
    if (row == 0) {
        if (col >= fixedCols_) headerRow_->UpdateSection(col - fixedCols_);
        return;
    }
    if (col < fixedCols_) {
        fixedColumns_->UpdateSection(row - 1);
        return;
    }
    const Cell& c = At(row, col);
    QTableWidgetItem* it = table_->item(row - 1, col - fixedCols_);
    if (!it) {
        it = new QTableWidgetItem;
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table_->setItem(row - 1, col - fixedCols_, it);
    }
    it->setText(c.text);
    it->setBackground(ColorOf(c.back));
    // A cell without its own text colour takes foreColor_, which SetForeColor can later change for
    // all such cells at once.
    it->setForeground(ColorOf(c.fore == kGridFore ? foreColor_ : c.fore));
    it->setTextAlignment(alignmentOf(c.align));
}

namespace {

// Writes one property of a data cell's item.
template <class F>
void toItem(QTableWidget* table, int row, int col, int fixedCols, F&& f) {
    // Header and fixed cells have no item, and a data cell without an item is skipped; SetShape
    // creates the missing items.
    if (row < 1 || col < fixedCols) return;
    if (QTableWidgetItem* it = table->item(row - 1, col - fixedCols)) f(it);
}

}  // namespace

// Like the other setters: out-of-range coordinates and an unchanged value return without a write.
// Otherwise the value is stored and counted, and only that one property is pushed, into the item
// or as a section repaint, so refreshing an unchanged grid leaves writes_ at 0.
void GridAdapter::SetText(int row, int col, const QString& text) {
    if (row >= rows_ || col >= cols_ || row < 0 || col < 0) return;
    Cell& c = cell(row, col);
    if (c.text == text) return;
    c.text = text;
    ++writes_;
    if (row == 0 || col < fixedCols_)
        writeCell(row, col);
    else
        toItem(table_, row, col, fixedCols_, [&](QTableWidgetItem* it) { it->setText(text); });
}

void GridAdapter::SetBack(int row, int col, uint32_t colour) {
    if (row >= rows_ || col >= cols_ || row < 0 || col < 0) return;
    Cell& c = cell(row, col);
    if (c.back == colour) return;
    c.back = colour;
    ++writes_;
    if (row == 0 || col < fixedCols_)
        writeCell(row, col);
    else
        toItem(table_, row, col, fixedCols_, [&](QTableWidgetItem* it) { it->setBackground(ColorOf(colour)); });
}

void GridAdapter::SetFore(int row, int col, uint32_t colour) {
    if (row >= rows_ || col >= cols_ || row < 0 || col < 0) return;
    Cell& c = cell(row, col);
    if (c.fore == colour) return;
    c.fore = colour;
    ++writes_;
    if (row == 0 || col < fixedCols_)
        writeCell(row, col);
    else
        toItem(table_, row, col, fixedCols_, [&](QTableWidgetItem* it) {
            // A cell set back to kGridFore follows the grid's colour again.
            it->setForeground(ColorOf(colour == kGridFore ? foreColor_ : colour));
        });
}

void GridAdapter::SetAlign(int row, int col, int align) {
    if (row >= rows_ || col >= cols_ || row < 0 || col < 0) return;
    Cell& c = cell(row, col);
    if (c.align == align) return;
    c.align = align;
    ++writes_;
    if (row == 0 || col < fixedCols_)
        writeCell(row, col);
    else
        toItem(table_, row, col, fixedCols_, [&](QTableWidgetItem* it) { it->setTextAlignment(alignmentOf(align)); });
}

// Always goes through writeCell, because only the fixed-column painter draws pictures from cells_.
void GridAdapter::SetPicture(int row, int col, bool on) {
    if (row >= rows_ || col >= cols_ || row < 0 || col < 0) return;
    Cell& c = cell(row, col);
    if (c.picture == on) return;
    c.picture = on;
    ++writes_;
    writeCell(row, col);
}

void GridAdapter::SetColAlign(int col, int align) {
    for (int r = 0; r < rows_; ++r) SetAlign(r, col, align);
}

// Recolours only the data cells without their own colour. Header and fixed cells use palette text
// for kGridFore, so they need no repaint, and this change does not add to writes_.
void GridAdapter::SetForeColor(uint32_t colour) {
    if (colour == foreColor_) return;
    foreColor_ = colour;
    for (int r = 1; r < rows_; ++r)
        for (int c = fixedCols_; c < cols_; ++c)
            if (At(r, c).fore == kGridFore)
                toItem(table_, r, c, fixedCols_, [&](QTableWidgetItem* it) { it->setForeground(ColorOf(colour)); });
}

// The cached widths were measured in the old font, so they are dropped.
void GridAdapter::SetFont(const QFont& font) {
    font_ = font;
    widthCache_.clear();
    table_->setFont(font);
    headerRow_->setFont(font);
    fixedColumns_->setFont(font);
}

void GridAdapter::SetCellPicture(const QPixmap& picture) { picture_ = picture; }

// A fixed column's width feeds the row header's summed width; a data column's width resizes its
// header section, which also sets the table column's width.
void GridAdapter::SetColWidth(int col, int twips) {
    if (col < 0 || col >= cols_) return;
    if (colWidths_[size_t(col)] == twips) return;
    colWidths_[size_t(col)] = twips;
    if (col < fixedCols_)
        updateFixedWidth();
    else
        headerRow_->resizeSection(col - fixedCols_, px(twips));
}

int GridAdapter::ColWidth(int col) const {
    return col >= 0 && size_t(col) < colWidths_.size() ? colWidths_[size_t(col)] : 0;
}

// Row 0 pins the header's height with equal minimum and maximum; any other row resizes its
// vertical header section, which is the table row's height.
void GridAdapter::SetRowHeight(int row, int twips) {
    if (row < 0 || row >= rows_) return;
    rowHeights_[size_t(row)] = twips;
    if (row == 0) {
        headerRow_->height_ = px(twips);
        headerRow_->setMinimumHeight(px(twips));
        headerRow_->setMaximumHeight(px(twips));
    } else {
        fixedColumns_->resizeSection(row - 1, px(twips));
    }
}

int GridAdapter::RowHeight(int row) const {
    return row >= 0 && size_t(row) < rowHeights_.size() ? rowHeights_[size_t(row)] : 0;
}

// In twips, with the fixed columns included.
int GridAdapter::TotalWidth() const {
    int sum = 0;
    for (int w : colWidths_) sum += w;
    return sum;
}

// The cache is mutable so this const call can fill it; SetFont clears it.
int GridAdapter::TextWidthPx(const QString& text) const {
    auto it = widthCache_.constFind(text);
    if (it != widthCache_.constEnd()) return *it;
    const int w = QFontMetrics(font_).horizontalAdvance(text);
    widthCache_.insert(text, w);
    return w;
}

// Each fixed width is rounded on its own, the same way the painter steps, so fixed columns of 1000
// and 500 twips give 67 + 33 = 100 px.
void GridAdapter::updateFixedWidth() {
    int sum = 0;
    for (int c = 0; c < fixedCols_ && size_t(c) < colWidths_.size(); ++c) sum += px(colWidths_[size_t(c)]);
    fixedColumns_->width_ = sum;
    fixedColumns_->setMinimumWidth(sum);
    fixedColumns_->setMaximumWidth(sum);
    fixedColumns_->viewport()->update();
}

// Fixed columns never scroll, so they always count as visible.
bool GridAdapter::ColIsVisible(int col) const {
    if (col < fixedCols_) return true;
    // A grid that is not shown has nothing in view to tell apart.
    if (!table_->isVisible()) return true;
    const int width = table_->viewport()->width();
    if (width <= 0) return true;
    // A data column is visible when its section overlaps [0, viewport width): a section at -30 px
    // with size 40 ends at 10 and counts.
    const int pos = headerRow_->sectionViewportPosition(col - fixedCols_);
    const int size = headerRow_->sectionSize(col - fixedCols_);
    return pos + size > 0 && pos < width;
}

// Only records the flag; spans change when ApplyMerges runs.
void GridAdapter::SetMergeRow(int row, bool on) {
    if (row >= 0 && row < rows_) mergeRows_[size_t(row)] = on;
}

bool GridAdapter::MergeRow(int row) const {
    return row >= 0 && size_t(row) < mergeRows_.size() && mergeRows_[size_t(row)];
}

// Rebuilds every span from scratch. In each merging row it walks the data columns, groups
// consecutive cells with equal text, and spans each run longer than one: texts A A B B B give
// spans of 2 and 3. Equal empty texts form runs as well.
void GridAdapter::ApplyMerges() {
    table_->clearSpans();
    for (int r = 1; r < rows_; ++r) {
        if (!MergeRow(r)) continue;
        int start = fixedCols_;
        while (start < cols_) {
            int end = start + 1;
            while (end < cols_ && At(r, end).text == At(r, start).text) ++end;
            if (end - start > 1) table_->setSpan(r - 1, start - fixedCols_, 1, end - start);
            start = end;
        }
    }
}

// Suspends painting of the table around bulk changes; the caller turns it back on.
void GridAdapter::SetRedraw(bool on) { table_->setUpdatesEnabled(on); }

// Table row r is grid row r + 1, and "no current row" (-1) gives 0.
int GridAdapter::CurrentRow() const {
    const int r = table_->currentRow();
    return r < 0 ? 0 : r + 1;
}
