/*
 * Builds the alarm page: a tab bar over a stacked widget holding an empty spacer page, the top ten
 * page and the list page, whose indices match AlarmList's Tab values. Clicks on the list page's
 * boxes and buttons go to AlarmList. AlarmList's changed signal calls Sync, which writes the
 * model's state back into the widgets. syncing_ keeps the tab bar's own signal from acting while
 * Sync sets it. The grid shows the event database's model through AlarmGridModel, and TopTenView
 * paints the TopTen rows and reports clicked rows. placeParts lays the parts out again on every
 * resize.
 */
#include "alarms/AlarmPage.h"

#include <algorithm>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>

#include "alarms/Prompts.h"
#include "devices/DataErrDB.h"
#include "devices/EventListModel.h"
#include "devices/Model.h"
#include "devices/kvzDatabase.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/modHinweis.h"
#include "mainwindow/OverviewApi.h"

namespace {

// The low byte is red and the third byte is blue: 0x0080FF gives red 255, green 128, blue 0.
QColor FromBgr(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The pictures of the three kinds: event, message, alarm.
QIcon KindIcon(int kind) {
    // Each kind's picture is drawn on first use and kept for every later call; a kind outside 0..2
    // gets a null icon.
    static QIcon icons[3];
    if (kind < 0 || kind > 2)
        return {};
    if (icons[kind].isNull()) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = kind == 0 ? QColor(60, 120, 220) : kind == 1 ? QColor(240, 190, 0) : QColor(220, 30, 30);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        // Alarms are drawn as a triangle; events and messages are drawn as circles.
        if (kind == 2) {
            QPolygonF tri;
            tri << QPointF(8, 1) << QPointF(15, 15) << QPointF(1, 15);
            p.drawPolygon(tri);
        } else {
            p.drawEllipse(QRectF(1, 1, 14, 14));
        }
        p.setPen(QPen(Qt::white, 2));
        // For events the dot sits above the white stroke; for the other kinds it sits below.
        if (kind == 0) {
            p.drawLine(QPointF(8, 7), QPointF(8, 12));
            p.drawPoint(QPointF(8, 4.5));
        } else {
            p.drawLine(QPointF(8, 5), QPointF(8, 10));
            p.drawPoint(QPointF(8, 13));
        }
        icons[kind] = QIcon(pm);
    }
    return icons[kind];
}

// imlLocks: 1 "locked", 2 "unlocked".
QIcon LockIcon(bool locked) {
    // Drawn anew on each call. The shackle arc sits over the body when locked and is shifted right
    // when unlocked.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 2.5));
    p.setBrush(Qt::NoBrush);
    if (locked)
        p.drawArc(QRectF(6, 2, 12, 14), 0, 180 * 16);
    else
        p.drawArc(QRectF(11, 0, 12, 14), 0, 180 * 16);
    p.drawLine(QPointF(6, 9), QPointF(6, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(locked ? QColor(200, 150, 0) : QColor(130, 130, 130));
    p.drawRoundedRect(QRectF(3, 10, 18, 12), 2, 2);
    return QIcon(pm);
}

QString GeneralDate(const QVariant& v) {
    // Null or invalid dates show as an empty cell rather than a converted zero.
    if (v.isNull() || !v.isValid())
        return {};
    return kvzDatabase::FromDayNumber(v.toDouble()).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

}  // namespace

// ---- grid ------------------------------------------------------------------------

QVariant AlarmGridModel::data(const QModelIndex& index, int role) const {
    // The source's display value is read for every role; the column then decides what to return.
    const QVariant v = QIdentityProxyModel::data(index, Qt::DisplayRole);
    switch (index.column()) {
    case Typ:
        // The kind column shows only its picture, with empty text.
        if (role == Qt::DecorationRole)
            return KindIcon(v.toInt());
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    case Kommt:
    case Geht:
    case Quittiert:
        // Every role other than display (and decoration for the kind) comes back empty, so the
        // source's other roles are not passed on.
        return role == Qt::DisplayRole ? QVariant(GeneralDate(v)) : QVariant();
    default:
        return role == Qt::DisplayRole ? v : QVariant();
    }
}

QVariant AlarmGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display captions come from the language texts; everything else is passed to
    // the source.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QIdentityProxyModel::headerData(section, orientation, role);
    switch (section) {
    case Typ: return QString();
    case Quelle: return LNG_Main::GetText(1392);
    case Meldung: return LNG_Main::GetText(1393);
    case Kommt: return LNG_Main::GetText(1394);
    case Geht: return LNG_Main::GetText(1395);
    case Quittiert: return LNG_Main::GetText(1396);
    default: return QString();
    }
}

// ---- top ten -------------------------------------------------------------------

TopTenView::TopTenView(TopTen& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("picZoneFailureTimes"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9);
    setFont(f);
    // Fixed at the size of the picture box the TopTen geometry is laid out for.
    setFixedSize(778, 252);
}

int TopTenView::LabelHeight() const { return fontMetrics().height(); }

void TopTenView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    for (int i = 0; i < TopTen::Rows; ++i) {
        const TopTen::Row& row = model_.RowAt(i);
        const int top = TopTen::LabelTop(i);
        // A row with zero width draws only its caption.
        if (row.width > 0)
            p.fillRect(QRect(TopTen::BarLeft, top, row.width, TopTen::BarHeight), FromBgr(row.colour));
        p.setPen(Qt::black);
        // The caption's baseline is its row top plus the font's ascent.
        p.drawText(QPoint(TopTen::LabelLeft, top + fontMetrics().ascent()), row.caption);
    }
}

void TopTenView::mouseReleaseEvent(QMouseEvent* event) {
    // RowAtY uses the label height to map a y position to a row; a negative result means no row,
    // and no signal is sent.
    const int row = TopTen::RowAtY(int(event->position().y()), LabelHeight());
    if (row >= 0)
        emit rowClicked(row);
}

// ---- the page ------------------------------------------------------------------------

AlarmPage::AlarmPage(AlarmList& list, TopTen& topTen, PagePrompts& prompts, QWidget* parent)
    : QWidget(parent), list_(list), topTen_(topTen), prompts_(prompts) {
    setObjectName(QStringLiteral("AlarmPage"));
    QFont base(QStringLiteral("Arial"));
    base.setPointSizeF(9.75);
    setFont(base);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("sstLeftAlarmTab"));
    tabs_->addTab(QStringLiteral("-"));
    tabs_->addTab(QString());
    tabs_->addTab(QString());
    tabs_->setGeometry(0, 0, 480, 32);
    // The tab bar and the stack are both set to the list tab, so the page opens on the list before
    // Sync runs.
    tabs_->setCurrentIndex(AlarmList::TabList);
    stack_ = new QStackedWidget(this);

    auto* topPage = new QWidget;
    lblHitZoneTitle_ = new QLabel(topPage);
    QFont tf(QStringLiteral("Arial"));
    tf.setPointSize(12);
    tf.setBold(true);
    tf.setItalic(true);
    lblHitZoneTitle_->setFont(tf);
    lblHitZoneTitle_->move(100, 8);
    topTenView_ = new TopTenView(topTen_, topPage);
    topTenView_->move(100, 46);
    cmdResetAlarm_ = new QPushButton(topPage);
    cmdResetAlarm_->setObjectName(QStringLiteral("cmdResetAlarm"));
    cmdResetAlarm_->setGeometry(782, 325, 96, 44);

    auto* listPage = new QWidget;
    label2_[0] = new QLabel(listPage);
    label2_[0]->setGeometry(8, 4, 150, 20);
    for (int i = 0; i < 3; ++i) {
        chkWhat_[size_t(i)] = new QCheckBox(listPage);
        chkWhat_[size_t(i)]->setObjectName(QStringLiteral("chkWhat%1").arg(i));
        chkWhat_[size_t(i)]->setGeometry(12, 26 + 26 * i, 150, 24);
        // i is captured by value, so each box reports its own kind.
        connect(chkWhat_[size_t(i)], &QCheckBox::clicked, this, [this, i](bool on) { list_.SetWhat(i, on); });
    }
    label2_[1] = new QLabel(listPage);
    label2_[1]->setGeometry(8, 110, 150, 20);
    chkNewOnly_ = new QCheckBox(listPage);
    chkNewOnly_->setObjectName(QStringLiteral("chkNewOnly"));
    chkNewOnly_->setGeometry(12, 132, 150, 24);
    connect(chkNewOnly_, &QCheckBox::clicked, this, [this](bool on) { list_.SetNewOnly(on); });
    chkAcknowledged_ = new QCheckBox(listPage);
    chkAcknowledged_->setObjectName(QStringLiteral("chkAcknowledged"));
    chkAcknowledged_->setGeometry(12, 158, 150, 24);
    connect(chkAcknowledged_, &QCheckBox::clicked, this, [this](bool on) { list_.SetAcknowledged(on); });
    cmdAcknowledge_ = new QPushButton(listPage);
    cmdAcknowledge_->setObjectName(QStringLiteral("cmdAcknowledge"));
    cmdAcknowledge_->setGeometry(8, 192, 96, 40);
    connect(cmdAcknowledge_, &QPushButton::clicked, this, [this] { list_.Acknowledge(); });
    chkLock_ = new QToolButton(listPage);
    chkLock_->setObjectName(QStringLiteral("chkLock"));
    chkLock_->setCheckable(true);
    chkLock_->setGeometry(112, 192, 44, 40);
    chkLock_->setIconSize(QSize(24, 24));
    connect(chkLock_, &QToolButton::clicked, this, [this](bool on) {
        // The tab bar takes the focus before the lock changes.
        tabs_->setFocus();
        list_.SetLocked(on);
    });
    // May be null; placeParts checks for that.
    zoneBar_ = Overview().CreateZoneChoiceBar(ChoiceAlarms, listPage);

    gridModel_ = new AlarmGridModel(this);
    // The grid reads the data control's model, so each new record source or requery shows up here.
    gridModel_->setSourceModel(kvzDatabase::Data_ErrDB().Model());
    grid_ = new QTableView(listPage);
    grid_->setObjectName(QStringLiteral("TDBGrid1"));
    grid_->setModel(gridModel_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setDefaultSectionSize(24);
    grid_->verticalHeader()->hide();
    grid_->setWordWrap(false);
    QHeaderView* header = grid_->horizontalHeader();
    // Shown in this order: kind, source, message, came, went, acknowledged.
    auto place = [header](int logical, int visual) { header->moveSection(header->visualIndex(logical), visual); };
    auto setup = [this, header, place] {
        // Until the source has all seven LOG columns (Meldung is index 6), there is nothing to
        // arrange.
        if (gridModel_->columnCount() < 7)
            return;
        place(AlarmGridModel::Typ, 0);
        place(AlarmGridModel::Quelle, 1);
        place(AlarmGridModel::Meldung, 2);
        place(AlarmGridModel::Kommt, 3);
        place(AlarmGridModel::Geht, 4);
        place(AlarmGridModel::Quittiert, 5);
        header->setSectionHidden(AlarmGridModel::Adr, true);
        grid_->setColumnWidth(AlarmGridModel::Typ, 28);
        grid_->setColumnWidth(AlarmGridModel::Quelle, 96);
        grid_->setColumnWidth(AlarmGridModel::Meldung, 256);
        grid_->setColumnWidth(AlarmGridModel::Kommt, 140);
        grid_->setColumnWidth(AlarmGridModel::Geht, 140);
        grid_->setColumnWidth(AlarmGridModel::Quittiert, 140);
        // The message takes what the others leave of the grid's width: no
        // sideways scrolling on the touch panel.
        header->setSectionResizeMode(AlarmGridModel::Meldung, QHeaderView::Stretch);
    };
    // A new record source resets the model, which can drop the column order, hidden column and
    // widths, so they are set again on each reset.
    connect(gridModel_, &QAbstractItemModel::modelReset, this, setup);
    setup();
    // Older rows come when the list reaches its top.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        EventListModel* rows = kvzDatabase::Data_ErrDB().Model();
        // Older rows are fetched only at the scroll bar's minimum and only while the model says
        // more exist.
        if (value != grid_->verticalScrollBar()->minimum() || !rows->CanFetchOlder())
            return;
        const int added = rows->FetchOlder();
        // With Qt's default per-item scrolling, moving the value down by the number of added rows
        // keeps the same rows in view. For example, 50 rows added at value 0 moves the value to
        // 50.
        if (added > 0)
            grid_->verticalScrollBar()->setValue(value + added);
    });

    // Pages are added in Tab order (spacer, top ten, list), so tab and stack indices stay equal.
    stack_->addWidget(new QWidget);
    stack_->addWidget(topPage);
    stack_->addWidget(listPage);
    stack_->setCurrentIndex(AlarmList::TabList);
    // The main window's page area.
    resize(971, 716);
    placeParts();

    connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
        // Sync sets the tab bar's index; without this guard, that would call SetTab again.
        if (syncing_)
            return;
        list_.SetTab(int16_t(tab));
        // Sync resets the tab bar to the model's tab, which undoes a spacer click.
        Sync();
        if (list_.CurrentTab() == AlarmList::TabTopTen)
            RefreshTopTen();
    });
    connect(topTenView_, &TopTenView::rowClicked, this, [this](int row) {
        ErrPtnr::Proc ep(QStringLiteral("main_form"), QStringLiteral("lblHitZone_Click"));
        ep.Step(1, [&] {
            const int16_t zone = topTen_.RowAt(row).tag;
            // A tag of 0 means the row has no zone to open.
            if (zone != 0)
                Overview().ShowSingleZone(zone);
        });
    });
    connect(cmdResetAlarm_, &QPushButton::clicked, this, [this] { ResetAlarmTimes(); });
    connect(&list_, &AlarmList::changed, this, [this] { Sync(); });
    connect(&list_, &AlarmList::moveToLast, this, [this] { MoveToLast(); });
    SetCaptions();
    Sync();
}

void AlarmPage::SetCaptions() {
    tabs_->setTabText(1, LNG_Main::GetText(1512));
    tabs_->setTabText(2, LNG_Main::GetText(1513));
    cmdResetAlarm_->setText(LNG_Main::GetText(1514));
    chkAcknowledged_->setText(LNG_Main::GetText(1515));
    for (int i = 0; i < 3; ++i)
        chkWhat_[size_t(i)]->setText(LNG_Main::GetText(1516 + i));
    chkNewOnly_->setText(LNG_Main::GetText(1519));
    cmdAcknowledge_->setText(LNG_Main::GetText(1521));
    lblHitZoneTitle_->setText(LNG_Main::GetText(1522));
    lblHitZoneTitle_->adjustSize();
    label2_[0]->setText(LNG_Main::GetText(1523));
    label2_[1]->setText(LNG_Main::GetText(1524));
    // headerData reads the language texts on each call, so this signal makes views fetch the
    // captions of columns 0..6 again.
    emit gridModel_->headerDataChanged(Qt::Horizontal, 0, 6);
}

void AlarmPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeParts();
}

void AlarmPage::placeParts() {
    // The stack starts below the 32-pixel tab bar, and the grid runs from x 170 to one pixel short
    // of the right edge.
    constexpr int kStackTop = 34, kGridLeft = 170, kBarTop = 244;
    stack_->setGeometry(0, kStackTop, width(), height() - kStackTop);
    const int h = stack_->height();
    grid_->setGeometry(kGridLeft, 0, width() - kGridLeft - 1, h);
    // The group boxes closer together when the page is lower than the bar.
    if (zoneBar_)
        zoneBar_->setGeometry(4, kBarTop, zoneBar_->width(), std::min(528, h - kBarTop - 2));
}

void AlarmPage::Sync() {
    // setChecked does not emit clicked, so only the tab bar needs the guard.
    syncing_ = true;
    for (int i = 0; i < 3; ++i)
        chkWhat_[size_t(i)]->setChecked(list_.What(i));
    chkNewOnly_->setChecked(list_.NewOnly());
    chkAcknowledged_->setChecked(list_.Acknowledged());
    chkLock_->setChecked(list_.Locked());
    chkLock_->setIcon(LockIcon(list_.Locked()));
    tabs_->setCurrentIndex(list_.CurrentTab());
    stack_->setCurrentIndex(list_.CurrentTab());
    syncing_ = false;
}

void AlarmPage::MoveToLast() {
    const int rows = gridModel_->rowCount();
    // An empty grid has no row to select.
    if (rows <= 0)
        return;
    grid_->selectRow(rows - 1);
    grid_->scrollToBottom();
}

void AlarmPage::RefreshTopTen() {
    topTen_.Refresh(ZoneCount);
    topTenView_->update();
}

void AlarmPage::ResetAlarmTimes() {
    ErrPtnr::Proc ep(QStringLiteral("main_form"), QStringLiteral("cmdResetAlarm_Click"));
    ep.Step(1, [&] {
        // Only answer 1 resets the times.
        if (prompts_.ShowMsgEx(2, LNG_Main::GetText(1326), {TextYes + QStringLiteral("2"), TextNo}) != 1)
            return;
        for (int z = 1; z <= ZoneCount; ++z)
            Zones(z).AlarmZeit = 0;
    });
}
