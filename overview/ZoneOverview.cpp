/*
 * Draws the overview page: a vertical tab strip left of three panels that share one rectangle. The
 * total view holds one tile per zone, the detail view holds scrollable plates of four values each,
 * and an optional help page may be set; the current tab decides which panel is shown. OnZoneCount
 * rebuilds order_ and calls Build, which creates or deletes tiles, plates and caption rows for the
 * layout of the zone count, resets scrolling and selects the layout's first tab. tabOverview_Click
 * then reorders zones by group or by number, places tiles or renames plates, switches panels and
 * calls refreshAll_. RefreshValues fills the labels of the visible panel from Zones(), and the On
 * handlers repaint names and group colours. tiles_, plates_ and rows_ are used from index 1.
 */
#include "overview/ZoneOverview.h"

#include <algorithm>

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include "devices/Model.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/SplashWindow.h"
#include "overview/OverviewGeometry.h"
#include "overview/VerticalTabs.h"
#include "overview/ZoneAppearance.h"
#include "overview/ZoneLabel.h"
#include "touch/TouchUi.h"

namespace G = OverviewGeometry;
using namespace ZoneAppearance;

namespace {

const QString kModule = QStringLiteral("main_form");

constexpr uint32_t kWindowBackground = 0x80000005u;
constexpr uint32_t kButtonFace = 0x8000000Fu;
// The page as designed: the tab strip left of the 925-pixel panels. Placed
// in a narrower page area the strip gives up the width.
constexpr int kTabStripWidth = 99;
constexpr int kMinTabStripWidth = 24;

// Rectangles in OverviewGeometry are in twips; this converts them to pixels.
QRect px(const QRect& twips) { return touch::rectTw(twips.x(), twips.y(), twips.width(), twips.height()); }

QFont valueFont() { return touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 12, true); }

void splashAction(int textId) {
    // The splash text changes only while the splash window exists and is visible.
    if (frmSplash::IsLoaded() && frmSplash::Get().isVisible())
        frmSplash::Get().SetAction(LNG_Main::GetText(textId));
}

void fillBackground(QWidget* w, uint32_t colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, touch::vbColor(colour, pal));
    w->setPalette(pal);
    // Without automatic fill the palette's Window colour would not be painted behind the children.
    w->setAutoFillBackground(true);
}

}  // namespace

// ---- PlatePanel ---------------------------------------------------------------

PlatePanel::PlatePanel(QWidget* parent) : ZoneLabel(parent) {
    setTextFont(touch::screenFont(QStringLiteral("Arial"), 8.25, true));
}

// The plate is drawn as a raised button: light edges at top and left, dark at bottom and right.
// The caption is centred in the top strip of kPlateCaptionHeight only.
void PlatePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect r = rect();
    p.fillRect(r, pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setFont(textFont());
    p.setPen(pal.color(QPalette::ButtonText));
    p.drawText(QRect(1, 1, r.width() - 2, touch::px(G::kPlateCaptionHeight) - 1), Qt::AlignCenter | Qt::TextSingleLine,
               caption());
}

// ---- ZoneOverview ---------------------------------------------------------------

ZoneOverview::ZoneOverview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ZoneOverview"));
    const QRect panel = px(G::kPanel);
    resize(kTabStripWidth + panel.width(), panel.height());
    fillBackground(this, kButtonFace);

    tabOverview_ = new VerticalTabs(5, false, this);
    tabOverview_->setObjectName(QStringLiteral("tabOverview"));

    total_ = new QWidget(this);
    total_->setObjectName(QStringLiteral("sspTotalView"));
    fillBackground(total_, kButtonFace);
    detail_ = new QWidget(this);
    detail_->setObjectName(QStringLiteral("sspDetailView"));
    fillBackground(detail_, kButtonFace);
    detail_->hide();
    // placePanels needs the strip and both panels to exist. help_ is still null here and is
    // skipped.
    placePanels();

    for (int i = 0; i < 2; ++i) {
        selector_[size_t(i)] = new VerticalTabs(i == 0 ? 6 : 3, true, total_);
        selector_[size_t(i)]->setObjectName(QStringLiteral("SSTab1_%1").arg(i));
        selector_[size_t(i)]->setGeometry(px(G::kSelector));
        // Any selector change repaints all values through the refresh callback when one is set.
        connect(selector_[size_t(i)], &VerticalTabs::tabChanged, this, [this] {
            if (refreshAll_)
                refreshAll_();
        });
    }
    // Setpoints on the one-line tiles, differences on the two-line tiles.
    selector_[0]->setCurrent(4);
    selector_[1]->setCurrent(1);
    // The six-way selector stays hidden until Build's last step picks the selector for the layout.
    selector_[0]->hide();

    scroll_ = new QScrollBar(Qt::Vertical, detail_);
    scroll_->setObjectName(QStringLiteral("scrBereich"));
    scroll_->setGeometry(px(G::kScrollBar));
    // The bar counts pages of 15 plates: DoScrollDetailZone turns value v into offset v * 15.
    scroll_->setRange(0, 14);
    scroll_->setSingleStep(1);
    scroll_->setPageStep(5);
    // The bar never keeps the focus while the overview is shown.
    scroll_->setFocusPolicy(Qt::NoFocus);
    connect(scroll_, &QScrollBar::valueChanged, this, [this] { DoScrollDetailZone(); });

    // These are the default captions until OnTemperatureUnit replaces them with the unit's bracket
    // text.
    xCaption_ = QStringLiteral("X [°C]");
    wCaption_ = QStringLiteral("W [°C]");
    OnLanguage();
    // tabChanged hands over the previous tab, which tabOverview_Click uses to restore a refused
    // choice and to decide whether zones must be resorted.
    connect(tabOverview_, &VerticalTabs::tabChanged, this, [this](int previous) { tabOverview_Click(previous); });
    // Tab 2 at design; the first construction chooses the tab for its count.
    tabOverview_->setCurrent(G::TabTotalGroups);
}

void ZoneOverview::SetHelpPage(QWidget* pages) {
    help_ = pages;
    if (!help_)
        return;
    help_->setParent(this);
    placePanels();
    // The help page is reparented so placePanels gives it the panel rectangle, and it is shown
    // only while the help tab is current.
    help_->setVisible(tabOverview_->current() == G::TabHelp);
}

void ZoneOverview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePanels();
}

void ZoneOverview::placePanels() {
    const QRect panel = px(G::kPanel);
    // The strip takes the width left beside the panel, but never less than 24. With a 925-pixel
    // panel, a page 1000 wide gives a 75-pixel strip; a page 900 wide gives 24, and the panels
    // then reach past the right edge.
    const int strip = std::max(kMinTabStripWidth, width() - panel.width());
    tabOverview_->setGeometry(0, 0, strip, height());
    for (QWidget* w : {total_, detail_, help_})
        if (w)
            w->setGeometry(panel.translated(strip, 0));
}

void ZoneOverview::OnLanguage() {
    for (int t = 0; t < 5; ++t)
        tabOverview_->setCaption(t, LNG_Main::GetText(1505 + t));
    for (int t = 0; t < 6; ++t)
        selector_[0]->setCaption(t, LNG_Main::GetText(1560 + t));
    for (int t = 0; t < 3; ++t)
        selector_[1]->setCaption(t, LNG_Main::GetText(1462 + t));
    // Unit 0 keeps the default captions; any other unit rebuilds them with its bracket.
    if (TemperatureUnit() != 0)
        OnTemperatureUnit(TemperatureUnit());
}

void ZoneOverview::OnTemperatureUnit(int32_t unit) {
    const QString bracket = BracketText(unit);
    xCaption_ = QStringLiteral("X") + bracket;
    wCaption_ = QStringLiteral("W") + bracket;
    // Caption rows already built take the new X and W texts; rows built later read xCaption_ and
    // wCaption_ in createCaptionRow.
    captionsForUnit();
    selector_[1]->setCaption(1, LNG_Main::GetText(1938) + bracket);
    selector_[1]->setCaption(2, LNG_Main::GetText(1939) + bracket);
    selector_[0]->setCaption(3, LNG_Main::GetText(1940) + bracket);
    selector_[0]->setCaption(4, LNG_Main::GetText(1941) + bracket);
    selector_[0]->setCaption(5, LNG_Main::GetText(1942) + bracket);
}

void ZoneOverview::captionsForUnit() {
    // Row 0 is never created, so the loop starts at 1.
    for (size_t r = 1; r < rows_.size(); ++r) {
        rows_[r][0]->setCaption(xCaption_);
        rows_[r][1]->setCaption(wCaption_);
    }
}

// ---- construction ------------------------------------------------------------------

void ZoneOverview::createTile(int z) {
    Tile t;
    t.frame = new ZoneLabel(total_);
    // Every new tile starts at the place of position 1; SetPositionFramesTotalView moves it to the
    // place of its position.
    t.frame->setGeometry(px(G::TileRect(1, n_)));
    t.frame->setBackColor(kWindowBackground);
    t.name = new ZoneLabel(t.frame);
    t.name->setGeometry(px(G::kTileName));
    t.name->setBackColor(0xC0C0C0);
    t.name->setTextFont(touch::screenFont(QStringLiteral("Arial"), 8.25, true));
    t.name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t.name->setClipText(true);
    t.name->setCaption(Zones(z).ZoneName);
    t.x = new ZoneLabel(t.frame);
    t.x->setGeometry(px(G::kTileValue1));
    t.x->setBorder(true);
    t.x->setTextFont(valueFont());
    t.x->setCaption(QStringLiteral("+DEV"));
    // The name and value labels let mouse events through, so a touch anywhere on the tile reaches
    // the frame, which emits zoneClicked with its zone.
    for (ZoneLabel* l : {t.name, t.x})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(t.frame, &ZoneLabel::clicked, this, [this, z] { emit zoneClicked(z); });
    tiles_[size_t(z)] = t;
}

void ZoneOverview::removeTile(int z) {
    Tile& t = tiles_[size_t(z)];
    // Children are deleted before their parent. A deleted QObject leaves its parent's child list,
    // so deleting the frame last does not delete them twice, and deleting a null t.w does nothing.
    delete t.w;
    delete t.x;
    delete t.name;
    delete t.frame;
    // Resetting to an empty Tile makes Build see a null frame and create the tile again when the
    // count grows.
    t = Tile{};
}

void ZoneOverview::createPlate(int k) {
    Plate p;
    p.panel = new PlatePanel(detail_);
    for (int i = 0; i < 4; ++i) {
        ZoneLabel* v = new ZoneLabel(p.panel);
        v->setGeometry(px(G::kPlateValue[i]));
        v->setTextFont(valueFont());
        v->setForeColor(kWindowBackground);
        v->setAttribute(Qt::WA_TransparentForMouseEvents);
        p.value[size_t(i)] = v;
    }
    p.frame = new ZoneLabel(p.panel);
    p.frame->setGeometry(px(G::kPlateFrame));
    p.frame->setBorder(true);
    p.frame->setBackColor(0x00FF00);
    p.frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    p.bar = new ZoneLabel(p.panel);
    // The bar starts one pixel high at the frame's top-left corner; detailPass passes it to
    // dispWXDiff on each refresh.
    p.bar->setGeometry(touch::px(G::kPlateFrame.x()), touch::px(G::kPlateFrame.y()), touch::px(90), 1);
    p.bar->setBorder(true);
    p.bar->setBackColor(0x0000FF);
    p.bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    p.group = new ZoneLabel(p.panel);
    p.group->setGeometry(px(G::kPlateGroupStrip));
    p.group->setBackColor(0xFF0000);
    connect(p.panel, &ZoneLabel::clicked, this, [this, k] { plateClicked(k); });
    // The group strip takes its own presses, so a touch on it reports the group and does not also
    // click the plate.
    connect(p.group, &ZoneLabel::clicked, this, [this, k] { groupStripClicked(k); });
    p.panel->setGeometry(px(G::PlateRect(k)));
    p.panel->show();
    plates_[size_t(k)] = p;
}

void ZoneOverview::removePlate(int k) {
    Plate& p = plates_[size_t(k)];
    for (ZoneLabel* v : p.value)
        delete v;
    delete p.frame;
    delete p.bar;
    delete p.group;
    delete p.panel;
    p = Plate{};
}

void ZoneOverview::createCaptionRow(int r) {
    std::array<ZoneLabel*, 5> row{};
    const QString captions[5] = {xCaption_, wCaption_, QStringLiteral("Y [%]"), QStringLiteral("I [A]"), QStringLiteral("GRP")};
    for (int i = 0; i < 5; ++i) {
        ZoneLabel* l = new ZoneLabel(detail_);
        l->setBorder(true);
        l->setTransparent(true);
        l->setTextFont(touch::screenFont(QStringLiteral("Arial"), i == 4 ? 9.75 : 9));
        l->setForeColor(0x80000012u);
        l->setCaption(captions[i]);
        row[size_t(i)] = l;
    }
    rows_[size_t(r)] = row;
}

void ZoneOverview::removeCaptionRow(int r) {
    for (ZoneLabel* l : rows_[size_t(r)])
        delete l;
    rows_[size_t(r)] = {};
}

void ZoneOverview::Build(int n) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("loadfrmOverview"));
    if (!ep.Step(1, [] { splashAction(1390); }))
        return;
    const G::Layout layout = G::ForZoneCount(n);
    n_ = n;
    // The vector grows so that index n is valid; entry 0 stays unused.
    if (int(tiles_.size()) <= n)
        tiles_.resize(size_t(n) + 1);
    for (int z = 1; z <= n; ++z) {
        if (!ep.Step(2, [&] {
                if (!tiles_[size_t(z)].frame)
                    createTile(z);
                Tile& t = tiles_[size_t(z)];
                // Two-line layouts add the W label under the value; one-line layouts delete it, so
                // switching layout in either direction leaves the right labels.
                if (layout.twoLines) {
                    if (!t.w) {
                        t.w = new ZoneLabel(t.frame);
                        t.w->setGeometry(px(G::kTileValue2));
                        t.w->setTextFont(valueFont());
                        t.w->setForeColor(kYellow);
                        t.w->setCaption(QStringLiteral("123"));
                        t.w->setAttribute(Qt::WA_TransparentForMouseEvents);
                        t.w->show();
                    }
                } else if (t.w) {
                    delete t.w;
                    t.w = nullptr;
                }
                // Only the height follows the layout; the width stays as createTile set it.
                t.frame->resize(t.frame->width(), touch::px(layout.tileHeight));
                t.frame->show();
            }))
            return;
    }
    // Tiles above n are removed from the top down before the vector shrinks to n + 1 entries.
    for (int z = int(tiles_.size()) - 1; z > n; --z)
        if (!ep.Step(3, [&] { removeTile(z); }))
            return;
    if (!ep.Step(3, [&] { tiles_.resize(size_t(n) + 1); }))
        return;

    if (!ep.Step(4, [] { splashAction(1391); }))
        return;
    const int m = layout.plates;
    if (int(plates_.size()) <= m)
        plates_.resize(size_t(m) + 1);
    if (int(rows_.size()) <= layout.captionRows)
        rows_.resize(size_t(layout.captionRows) + 1);
    int k = 1;
    // Each row first gets its caption row, then up to kColumns plates. k runs across rows, so
    // plate numbers continue from row to row.
    for (int r = 1; r <= G::kMaxPlateRows && k <= m; ++r) {
        if (!ep.Step(6, [&] {
                if (!rows_[size_t(r)][4])
                    createCaptionRow(r);
                for (int i = 0; i < 5; ++i) {
                    rows_[size_t(r)][size_t(i)]->setGeometry(px(G::RowCaptionRect(r, i)));
                    rows_[size_t(r)][size_t(i)]->show();
                }
            }))
            return;
        for (int c = 1; c <= G::kColumns && k <= n; ++c, ++k)
            if (!ep.Step(6, [&] {
                    if (!plates_[size_t(k)].panel)
                        createPlate(k);
                }))
                return;
    }
    for (int p = int(plates_.size()) - 1; p > n; --p)
        if (!ep.Step(7, [&] { removePlate(p); }))
            return;
    if (!ep.Step(7, [&] { plates_.resize(size_t(m) + 1); }))
        return;
    // Caption rows beyond the layout's count are deleted, and the vector shrinks to captionRows +
    // 1 entries.
    for (int r = int(rows_.size()) - 1; r > layout.captionRows; --r)
        if (!ep.Step(8, [&] { removeCaptionRow(r); }))
            return;
    if (!ep.Step(8, [&] { rows_.resize(size_t(layout.captionRows) + 1); }))
        return;

    // The plates start at the first position, and so does the scroll bar:
    // a bar left standing at an old position would show plates its thumb
    // does not point at.
    if (!ep.Step(9, [&] { offset_ = 0; }))
        return;
    if (!ep.Step(10, [&] {
            // The blocker keeps setMaximum and setValue from emitting valueChanged. Without it,
            // DoScrollDetailZone would take the focus, recompute the offset and refresh during the
            // build.
            const QSignalBlocker quiet(scroll_);
            scroll_->setMaximum(layout.scrollMaximum);
            scroll_->setValue(0);
        }))
        return;
    if (!ep.Step(11, [&] {
            // When the tab already matches, setCurrent would change nothing, so the click handler
            // is called directly. TabHelp as the previous tab is never the partner tab in
            // SetZonesPosition, so zones are always reordered and placed.
            if (tabOverview_->current() != layout.firstTab)
                tabOverview_->setCurrent(layout.firstTab);
            else
                tabOverview_Click(G::TabHelp);
        }))
        return;
    ep.Step(12, [&] {
        // Many zones use the six-way selector of the one-line tiles; otherwise the three-way
        // selector of the two-line tiles is shown.
        selector_[0]->setVisible(layout.manyZonesSelector);
        selector_[1]->setVisible(!layout.manyZonesSelector);
    });
}

void ZoneOverview::OnZoneCount(int n) {
    const int tab = tabOverview_->current();
    // order_ is reset to n zeros, or emptied for a negative count, before it is refilled for the
    // current tab.
    order_.assign(size_t(std::max(0, n)), 0);
    n_ = n;
    if (tab == G::TabDetailGroups || tab == G::TabTotalGroups)
        SortZonesByGroups();
    else
        order_ = G::ZoneOrder(n);
    Build(n);
}

// ---- order, placement, scrolling ---------------------------------------------------

void ZoneOverview::SortZonesByGroups() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SortZonesByGroups"));
    // Zones are grouped by each zone's GRUPPE value.
    ep.Step(1, [&] { order_ = G::SortZonesByGroups(n_, [](int z) { return int(Zones(z).GRUPPE()); }); });
}

void ZoneOverview::SetZonesPosition(int previousTab) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetZonesPosition"));
    if (!ep.Step(1, [&] {
            // An unfilled order, where position 1 has zone 0, makes the previous tab count as 0
            // for the partner checks below.
            if (DisplayOrder(1) == 0)
                previousTab = 0;
        }))
        return;
    ep.Step(2, [&] {
        switch (tabOverview_->current()) {
        case G::TabDetailGroups:
            // The detail and total views of the same ordering share order_. Moving between such a
            // pair keeps the order, and any other move rebuilds it.
            if (previousTab != G::TabTotalGroups)
                SortZonesByGroups();
            RefreshZonenames_DetailView();
            break;
        case G::TabTotalGroups:
            if (previousTab != G::TabDetailGroups)
                SortZonesByGroups();
            SetPositionFramesTotalView();
            break;
        case G::TabDetailZones:
            if (previousTab != G::TabTotalZones)
                order_ = G::ZoneOrder(n_);
            RefreshZonenames_DetailView();
            break;
        case G::TabTotalZones:
            if (previousTab != G::TabDetailZones)
                order_ = G::ZoneOrder(n_);
            SetPositionFramesTotalView();
            break;
        default:
            break;
        }
    });
}

// Moves and repaints are gathered by the window system and painted once
// after the pass; no further lock is needed around these loops.
void ZoneOverview::SetPositionFramesTotalView() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetPositionFramesTotalView"));
    // Position p holds zone order_[p - 1]. The loop stops at n_ or at the end of order_, whichever
    // comes first.
    for (int p = 1; p <= n_ && p <= int(order_.size()); ++p) {
        if (!ep.Step(3, [&] {
                const int z = order_[size_t(p - 1)];
                // A zone outside the tile range, or one without a frame, is raised as a subscript
                // error inside the step.
                if (z < 1 || z >= int(tiles_.size()) || !tiles_[size_t(z)].frame)
                    ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Subscript out of range"));
                const QRect r = px(G::TileRect(p, n_));
                ZoneLabel* f = tiles_[size_t(z)].frame;
                // A tile moves only when its place changed, so an unchanged order moves nothing.
                if (f->pos() != r.topLeft())
                    f->move(r.topLeft());
            }))
            return;
    }
}

void ZoneOverview::RefreshZonenames_DetailView() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RefreshZonenames_DetailView"));
    // Plate u shows position offset_ + u, and plates past n_ are hidden. Example: offset 15, 20
    // zones and 15 plates give positions 16 to 20 on plates 1 to 5 and hide plates 6 to 15.
    for (int u = PlateCount(); u >= 1; --u) {
        if (!ep.Step(2, [&] {
                Plate& plate = plates_[size_t(u)];
                const int p = offset_ + u;
                if (p <= n_) {
                    const int z = DisplayOrder(p);
                    clsKVZ_Zone& zone = Zones(z);
                    // The tag keeps the plate's zone for plateClicked.
                    plate.panel->tag = int16_t(z);
                    plate.panel->setCaption(zone.ZoneName);
                    plate.group->setBackColor(uint32_t(GroupInfos(zone.GRUPPE()).Farbe));
                    plate.panel->show();
                } else {
                    plate.panel->hide();
                }
            }))
            return;
    }
}

void ZoneOverview::updScroll() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("updScroll"));
    for (int u = PlateCount(); u >= 1; --u) {
        if (!ep.Step(2, [&] {
                Plate& plate = plates_[size_t(u)];
                const int p = offset_ + u;
                if (p > n_) {
                    plate.panel->hide();
                    return;
                }
                const int z = DisplayOrder(p);
                // A position with no zone in the order leaves its plate as it was instead of
                // reading zone 0.
                if (z <= 0)
                    return;
                clsKVZ_Zone& zone = Zones(z);
                plate.group->setBackColor(uint32_t(GroupInfos(zone.GRUPPE()).Farbe));
                plate.panel->tag = int16_t(z);
                plate.panel->setCaption(zone.ZoneName);
                plate.panel->show();
            }))
            return;
    }
}

void ZoneOverview::DoScrollDetailZone() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DoScrollDetailZone"));
    if (!ep.Step(1, [&] {
            // The focus moves to the tab strip, when it is visible, so the bar does not keep it.
            if (tabOverview_->isVisible())
                tabOverview_->setFocus();
        }))
        return;
    // One bar step moves 15 plates: value 2 gives offset 30.
    if (!ep.Step(2, [&] { offset_ = int(int16_t(scroll_->value() * 15)); }))
        return;
    if (!ep.Step(3, [&] { updScroll(); }))
        return;
    ep.Step(4, [&] {
        if (refreshAll_)
            refreshAll_();
    });
}

void ZoneOverview::tabOverview_Click(int previousTab) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("tabOverview_Click"));
    // Coming from a tab captioned "-" ends the handler at once, without any step.
    if (tabOverview_->caption(previousTab) == QStringLiteral("-"))
        return;
    int t = 0;
    if (!ep.Step(1, [&] {
            // A tab captioned "-" is refused: the previous tab is selected again, and t = -1 stops
            // the remaining steps.
            if (tabOverview_->caption(tabOverview_->current()) == QStringLiteral("-")) {
                tabOverview_->setCurrent(previousTab);
                t = -1;
                return;
            }
            t = tabOverview_->current();
        }))
        return;
    if (t < 0)
        return;
    if (!ep.Step(4, [&] { SetZonesPosition(previousTab); }))
        return;
    if (!ep.Step(5, [&] {
            // Detail tabs show the detail panel, total tabs the total panel and the help tab the
            // help page; any other tab hides all three.
            detail_->setVisible(t == G::TabDetailGroups || t == G::TabDetailZones);
            total_->setVisible(t == G::TabTotalGroups || t == G::TabTotalZones);
            if (help_)
                help_->setVisible(t == G::TabHelp);
        }))
        return;
    ep.Step(6, [&] {
        if (refreshAll_)
            refreshAll_();
    });
}

// ---- values -------------------------------------------------------------------------

void ZoneOverview::RefreshValues() {
    const int t = tabOverview_->current();
    // The help tab and any other tab get no value pass.
    if (t == G::TabTotalGroups || t == G::TabTotalZones)
        totalPass();
    else if (t == G::TabDetailGroups || t == G::TabDetailZones)
        detailPass();
}

void ZoneOverview::totalPass() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RefreshValues"));
    const QString none;
    // Only zones that have a tile are refreshed.
    const int n = std::min(n_, TileCount());
    // Up to kTwoLineLimit zones use the two-line tiles and selector_[1]; larger counts use one
    // value per tile chosen by selector_[0].
    if (n_ <= G::kTwoLineLimit) {
        const int tab = selector_[1]->current();
        for (int z = 1; z <= n; ++z) {
            if (!ep.Step(3, [&] {
                    clsKVZ_Zone& zone = Zones(z);
                    const Tile& t = tiles_[size_t(z)];
                    switch (tab) {
                    case 0:
                        DispY(zone, t.x, none);
                        DispI(zone, t.w, none);
                        break;
                    case 1:
                        DispDiff_XW(zone, t.x, none);
                        // Devices with a protocol version above 371 show the quality in the second
                        // line; older ones show the setpoint in white.
                        if (Devices(zone.GerAdr).Protokollversion > 371)
                            DispQuality(zone, t.w, QStringLiteral(" %"));
                        else
                            DispW(zone, t.w, kWhite, none);
                        break;
                    case 2:
                        DispX(zone, t.x, none);
                        DispW(zone, t.w, kYellow, none);
                        break;
                    default:
                        break;
                    }
                }))
                return;
        }
        return;
    }
    const int tab = selector_[0]->current();
    for (int z = 1; z <= n; ++z) {
        if (!ep.Step(4, [&] {
                clsKVZ_Zone& zone = Zones(z);
                ZoneLabel* x = tiles_[size_t(z)].x;
                switch (tab) {
                case 0: DispQuality(zone, x, QStringLiteral(" %")); break;
                case 1: DispI(zone, x, none); break;
                case 2: DispY(zone, x, none); break;
                case 3: DispDiff_XW(zone, x, none); break;
                case 4: DispW(zone, x, kYellow, none); break;
                case 5: DispX(zone, x, none); break;
                default: break;
                }
            }))
            return;
    }
}

void ZoneOverview::detailPass() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RefreshValues"));
    const QString none;
    // Only plates that hold a zone at the current offset are filled, from the last one down.
    const int filled = G::FilledPlates(PlateCount(), offset_, n_);
    for (int k = filled; k >= 1; --k) {
        if (!ep.Step(5, [&] {
                // Plate k shows the zone at position offset_ + k of the current order.
                clsKVZ_Zone& zone = Zones(DisplayOrder(offset_ + k));
                const Plate& p = plates_[size_t(k)];
                DispX(zone, p.value[0], none);
                DispW(zone, p.value[1], kYellow, none);
                DispY(zone, p.value[2], none);
                DispI(zone, p.value[3], none);
                dispWXDiff(zone, p.bar);
            }))
            return;
    }
}

// ---- clicks ---------------------------------------------------------------------------

void ZoneOverview::plateClicked(int k) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("pnlFacePlate_Click"));
    int zone = 0;
    // The zone comes from the tag the last name refresh stored, and at() checks that k is in
    // range.
    if (!ep.Step(1, [&] { zone = plates_.at(size_t(k)).panel->tag; }))
        return;
    ep.Step(2, [&] { emit zoneClicked(zone); });
}

void ZoneOverview::groupStripClicked(int k) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("lblGrpColor_Click"));
    int group = 0;
    // The group is read from the zone now at the plate's position, not from the tag.
    if (!ep.Step(1, [&] { group = Zones(DisplayOrder(offset_ + k)).GRUPPE(); }))
        return;
    ep.Step(2, [&] { emit groupClicked(group); });
}

// ---- what the messages change ---------------------------------------------------------

void ZoneOverview::OnZoneColors() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    for (int z = 1; z <= n_ && z <= TileCount(); ++z) {
        if (!ep.Step(1, [&] {
                // Tile z belongs to zone z. Plate k shows position offset_ + k, so position z
                // falls on plate z - offset_, whose zone is DisplayOrder(z).
                tiles_[size_t(z)].frame->setBackColor(uint32_t(GroupInfos(Zones(z).GRUPPE()).Farbe));
                const int k = z - offset_;
                if (k >= 1 && k <= PlateCount())
                    plates_[size_t(k)].group->setBackColor(uint32_t(GroupInfos(Zones(DisplayOrder(z)).GRUPPE()).Farbe));
            }))
            return;
    }
    // Group changes can change the grouped order, so the current tab is reordered and placed again
    // with previous tab 0.
    ep.Step(2, [&] { SetZonesPosition(0); });
}

void ZoneOverview::OnGroupColors(int first, int /*last*/) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    for (int z = 1; z <= n_ && z <= TileCount(); ++z) {
        if (!ep.Step(2, [&] {
                const int g = Zones(z).GRUPPE();
                // first 0 repaints every tile; otherwise only tiles of group first change colour.
                if (first == 0 || g == first)
                    tiles_[size_t(z)].frame->setBackColor(uint32_t(GroupInfos(g).Farbe));
            }))
            return;
    }
    // Every plate that shows a zone is repainted, whatever its group.
    for (int k = PlateCount(); k >= 1; --k) {
        if (!ep.Step(4, [&] {
                const int p = offset_ + k;
                if (p <= n_)
                    plates_[size_t(k)].group->setBackColor(uint32_t(GroupInfos(Zones(DisplayOrder(p)).GRUPPE()).Farbe));
            }))
            return;
    }
}

void ZoneOverview::OnGroupUse() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    // Every tile takes the colour of the group it now reads: those whose
    // group went out of use that of group 0, and those whose group came back
    // its own at once.
    for (int z = 1; z <= n_ && z <= TileCount(); ++z)
        if (!ep.Step(4, [&] { tiles_[size_t(z)].frame->setBackColor(uint32_t(GroupInfos(Zones(z).GRUPPE()).Farbe)); }))
            return;
    // The current tab's order and placement are applied again, since group use changes what each
    // zone reads as its group.
    ep.Step(5, [&] { SetZonesPosition(0); });
}

void ZoneOverview::OnZoneNames() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ISubclass_WindowProc"));
    for (int z = 1; z <= n_ && z <= TileCount(); ++z) {
        if (!ep.Step(2, [&] {
                // Tiles are renamed by zone number, and plates through the same position-to-plate
                // mapping as in OnZoneColors.
                tiles_[size_t(z)].name->setCaption(Zones(z).ZoneName);
                const int k = z - offset_;
                if (k >= 1 && k <= PlateCount())
                    plates_[size_t(k)].panel->setCaption(Zones(DisplayOrder(z)).ZoneName);
            }))
            return;
    }
}
