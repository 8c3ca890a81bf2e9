/*
 * Shows each zone as a button coloured by its group and sunk when marked, and writes the
 * operator's group, mark and name changes back to the zones and the settings file. The edits are
 * kept in model_ and not in the zones: Synchronize(1) loads the model from the live zones, and
 * Synchronize(0) compares the two and asks whether to keep the changes. Pointer events go into the
 * model. Moves schedule a redraw through a single-shot timer, and release applies the drag and
 * redraws. Drawing goes into the pixmap picture_, and paintEvent only copies the damaged part of
 * it to the screen. File writes are collected in one IniFile::WriteBatch and committed once at the
 * end, after which a message tells the other pages what changed.
 */
#include "overview/uZoneSelect.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <optional>

#include "devices/Model.h"
#include "frame/AccessGate.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/MessageDispatcher.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "touch/Entry.h"
#include "touch/TouchUi.h"

namespace {

// Module name that every ErrPtnr::Proc here reports errors under.
const QString kModule = QStringLiteral("\u00B5ZoneSelect");
// Colour of the dark two-pixel border around a marked button.
constexpr uint32_t kFrameColour = 0x101010;

// Pads to three digits, e.g. 7 gives "007", for section names like ZONE_007.
QString three(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

// One button as a bit: left 1, right 2, middle 4, any other 0.
int buttonOf(Qt::MouseButton b) {
    return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 0;
}

// The same bits OR'd over the held buttons, e.g. left plus middle gives 5.
int buttonsOf(Qt::MouseButtons bs) {
    return (bs & Qt::LeftButton ? 1 : 0) | (bs & Qt::RightButton ? 2 : 0) | (bs & Qt::MiddleButton ? 4 : 0);
}

// Readers passed to the model's Load and Compare so it sees the live zone state.
uint8_t groupOf(int z) { return Zones(z).GRUPPE(); }
bool markedOf(int z) { return Zones(z).IsMarked; }

// A batch whose file write was refused has stored nothing: the operator
// learns it from the error dialog instead of believing the change kept.
void CommitOrRaise(std::optional<IniFile::WriteBatch>& batch) {
    // An empty batch means there is no settings path and nothing to commit; a refused commit
    // raises ErrPathAccess.
    if (batch && !batch->Commit())
        ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Path/File access error: ") + ToolSettingsIni);
}

}  // namespace

uZoneSelect::uZoneSelect(QWidget* parent)
    : QWidget(parent), measure_(touch::screenFont(QStringLiteral("Arial"), 8.25)) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("UserControl_Initialize"));
    setObjectName(QStringLiteral("uZoneSelect1"));
    resize(850, 714);
    setAttribute(Qt::WA_OpaquePaintEvent);
    ep.Step(2, [&] {
        font_ = touch::screenFont(QStringLiteral("Arial"), 8.25);
        font_.setPixelSize(11);  // a cell of 13 pixels
    });
    // A single-shot 100 ms timer, so a drag preview is redrawn at most once per interval.
    timerRedraw_ = new QTimer(this);
    timerRedraw_->setInterval(100);
    timerRedraw_->setSingleShot(true);
    connect(timerRedraw_, &QTimer::timeout, this, [this] { drawsspZones(); });
    // The first paint, before any drawsspZones, shows the plain button colour.
    picture_ = QPixmap(size());
    picture_.fill(palette().color(QPalette::Button));
}

void uZoneSelect::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.drawPixmap(event->rect(), picture_, event->rect());
}

// 1 throws away pending edits by reloading the model, 0 asks whether to keep them, and any other
// value does nothing.
void uZoneSelect::Synchronize(int32_t sd) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Synchronize"));
    if (sd == 1)
        ep.Step(1, [&] { model_.Load(ZoneCount, groupOf, markedOf); });
    else if (sd == 0)
        ep.Step(2, [&] { CheckZoneConfig(); });
}

void uZoneSelect::CheckZoneConfig() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CheckZoneConfig"));
    ZoneConfig::PanelModel::Changes changes;
    // Step returns false when its step failed, and the method stops there.
    if (!ep.Step(1, [&] { changes = model_.Compare(ZoneCount, groupOf, markedOf); }))
        return;
    if (!changes.groups && !changes.marks)
        return;
    int16_t answer = 0;
    if (!ep.Step(3, [&] {
            // A change of groups is configuration: its yes needs level 3.
            const QString yes = TextYes + (changes.groups ? QStringLiteral("3") : QString());
            // Answer 1 is the first button, the yes.
            answer = modHinweis::ShowMsgEx(2, LNG_Main::GetText(67), QStringList{yes, TextNo});
        }))
        return;
    // Any other answer reloads the model from the zones and redraws, which discards the edits.
    if (answer != 1) {
        if (!ep.Step(5, [&] { model_.Load(ZoneCount, groupOf, markedOf); }))
            return;
        ep.Step(5, [&] { drawsspZones(); });
        return;
    }
    std::optional<IniFile::WriteBatch> batch;
    // With no settings path there is no batch, and the zones change in memory only.
    if (!ToolSettingsIni.isEmpty() && !ep.Step(4, [&] { batch.emplace(ToolSettingsIni); }))
        return;
    // The model holds at most kMaxZones zones, so a larger ZoneCount is cut off.
    for (int z = 1; z <= std::min<int>(ZoneCount, ZoneConfig::kMaxZones); ++z) {
        if (!ep.Step(4, [&] {
                clsKVZ_Zone& zone = Zones(z);
                const uint8_t g = model_.Group(z);
                // Only changed groups are written to the file; marks are set in memory only and
                // never written.
                if (g != zone.GRUPPE()) {
                    zone.SetGRUPPE(g);
                    if (batch)
                        IniFile::SetIni(QStringLiteral("ZONE_") + three(z), QStringLiteral("GROUP"), QString::number(g),
                                        ToolSettingsIni);
                }
                if (model_.Mark(z) != zone.IsMarked)
                    zone.IsMarked = model_.Mark(z);
            }))
            return;
    }
    // All group writes go out in one commit after the loop; a failed step inside the loop returns
    // before it.
    if (!ep.Step(4, [&] { CommitOrRaise(batch); }))
        return;
    // Posts MsgZoneColors so the other pages recolour the zones by their new groups.
    ep.Step(4, [] { Messages().Post(MsgZoneColors, 0, 0); });
}

void uZoneSelect::RenameMarkedZones() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RenameMarkedZones"));
    const int n = std::min<int>(ZoneCount, ZoneConfig::kMaxZones);
    int first = 0;
    // Finds the first marked zone; the loop ends as soon as one is found.
    for (int z = 1; z <= n && !first; ++z)
        if (model_.Mark(z))
            first = z;
    // With nothing marked, message 66 is shown and the access level is never checked.
    if (!first) {
        ep.Step(1, [] { modHinweis::ShowMsg(LNG_Main::GetText(66), QString(), QStringLiteral("OK"), QString(), 4); });
        return;
    }
    bool allowed = false;
    // Renaming needs level 3; a failed check or a refusal ends here.
    if (!ep.Step(2, [&] { allowed = UserAccount::CheckLevel(3); }) || !allowed)
        return;
    int count = 0;
    // Counts from the first marked zone on, which gives the number of all marked zones.
    for (int z = first; z <= n; ++z)
        count += model_.Mark(z) ? 1 : 0;
    QString entered;
    bool confirmed = false;
    // The keyboard starts with the first marked zone's current name.
    if (!ep.Step(4, [&] { confirmed = Functions::Keyb(LNG_Main::GetText(65), Zones(first).ZoneName, entered, false); }))
        return;
    // An empty name is no name: the settings file could not keep it, and
    // zones without a name cannot be told apart on any page.
    if (!confirmed || entered.trimmed().isEmpty())
        return;
    QStringList names;
    // RenameNames returns count names, given out in zone order: marks on zones 3, 5 and 9 take
    // names[0], names[1] and names[2].
    if (!ep.Step(5, [&] { names = ZoneConfig::RenameNames(entered, count); }))
        return;
    std::optional<IniFile::WriteBatch> batch;
    if (!ToolSettingsIni.isEmpty() && !ep.Step(6, [&] { batch.emplace(ToolSettingsIni); }))
        return;
    int i = 0;
    for (int z = first; z <= n; ++z) {
        if (!model_.Mark(z))
            continue;
        if (!ep.Step(7, [&] {
                clsKVZ_Zone& zone = Zones(z);
                const QString& name = names[i];
                // Unchanged names are neither set nor written.
                if (zone.ZoneName != name) {
                    zone.ZoneName = name;
                    if (batch)
                        IniFile::SetIni(QStringLiteral("ZONE_") + three(z), QStringLiteral("NAME"), name, ToolSettingsIni);
                }
            }))
            return;
        ++i;
    }
    if (!ep.Step(7, [&] { CommitOrRaise(batch); }))
        return;
    ep.Step(8, [] { Messages().Post(MsgZoneNames, 0, 0); });
}

void uZoneSelect::drawsspZones() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("drawsspZones"));
    const int n = std::min<int>(ZoneCount, ZoneConfig::kMaxZones);
    if (!ep.Step(1, [&] { model_.PrepareRedraw(n); }))
        return;
    // The pixmap is recreated only when the widget has been resized; the fill below then covers
    // all of it.
    if (picture_.size() != size())
        picture_ = QPixmap(size());
    QPainter p(&picture_);
    if (!ep.Step(2, [&] { p.fillRect(picture_.rect(), palette().color(QPalette::Button)); }))
        return;
    for (int z = 1; z <= n; ++z) {
        if (!ep.Step(3, [&] {
                // Draws the group and mark held by the model, not the live zone's, so pending
                // edits show.
                const ZoneConfig::PanelModel::Shown s = model_.ShownAt(z);
                DrawZoneSSPbutton(p, ZoneConfig::ButtonRect(z), Zones(z).ZoneName, s.group, s.mark);
            }))
            return;
    }
    if (!ep.Step(5, [&] {
            // Draws the selection rectangle only while a drag is in progress.
            if (!model_.Dragging())
                return;
            const ZoneConfig::Rect r = ZoneConfig::Normalize(model_.DragRect());
            p.setBrush(Qt::NoBrush);
            // XOR with a dotted white pen keeps the rectangle visible on any group colour.
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            QPen pen(Qt::white, 1, Qt::DotLine);
            p.setPen(pen);
            // Normalize orders the corners; right - 1 and bottom - 1 are needed because a QRect
            // built from two points includes both of them.
            p.drawRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
        }))
        return;
    p.end();
    ep.Step(6, [&] { update(); });
}

void uZoneSelect::DrawZoneSSPbutton(QPainter& p, const ZoneConfig::Rect& b, const QString& text, uint8_t group,
                                     bool marked) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DrawZoneSSPbutton"));
    ep.Step(1, [&] {
        const clsGroupInfo& g = GroupInfos(group);
        const QColor fill = touch::vbColor(uint32_t(g.Farbe));
        ZoneConfig::Rect r = b;
        p.setRenderHint(QPainter::Antialiasing, false);
        // An unmarked button looks raised: a grey shadow on the bottom and right and a white edge
        // just outside the top and left.
        if (!marked) {
            p.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), fill);
            p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
            const QPoint grey[] = {{r.right - 1, r.top}, {r.right, r.top + 1}, {r.right, r.bottom - 2},
                                   {r.right - 2, r.bottom}, {r.left + 1, r.bottom}, {r.left, r.bottom - 2}};
            p.drawPolyline(grey, 6);
            p.setPen(QPen(Qt::white, 1));
            const QPoint white[] = {{r.left - 1, r.bottom - 2}, {r.left - 1, r.top + 1}, {r.left + 1, r.top - 1},
                                    {r.right - 1, r.top - 1}};
            p.drawPolyline(white, 4);
        } else {
            // A marked button gets the dark frame, an inner fill 2 pixels smaller on each side,
            // and an inverted bevel, so it looks sunk.
            p.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), touch::vbColor(kFrameColour));
            r = {b.left + 2, b.top + 2, b.right - 2, b.bottom - 2};
            p.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), fill);
            p.setPen(QPen(Qt::white, 2));
            p.drawLine(r.right, r.top - 1, r.right, r.bottom - 1);
            p.drawLine(r.right - 1, r.bottom, r.left - 1, r.bottom);
            p.setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
            const QPoint grey[] = {{r.left - 1, r.bottom - 1}, {r.left - 1, r.top + 2}, {r.left + 3, r.top - 2},
                                   {r.right - 1, r.top - 1}};
            p.drawPolyline(grey, 4);
        }
        // The caption is placed in the inner rectangle of a marked button; the helper takes the
        // text width measured with measure_.
        const ZoneConfig::Caption c = ZoneConfig::ButtonCaption(r, text, QFontMetrics(measure_).horizontalAdvance(text));
        p.setFont(font_);
        p.setPen(touch::vbColor(uint32_t(g.Textfarbe)));
        // A 400 by 20 box with top-left alignment, so only c.x and c.y place the text.
        p.drawText(QRect(c.x, c.y, 400, 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, c.text);
    });
}

// ---- the pointer --------------------------------------------------------------------

void uZoneSelect::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A press only tells the model; nothing is redrawn until a move or release.
    model_.Press(buttonOf(event->button()), at.x(), at.y());
    event->accept();
}

void uZoneSelect::mouseMoveEvent(QMouseEvent* event) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("UserControl_MouseMove"));
    event->accept();
    ep.Step(1, [&] {
        const QPoint at = event->position().toPoint();
        switch (model_.Move(buttonsOf(event->buttons()), at.x(), at.y())) {
        // The model can end the drag during a move, which is handled like a button release.
        case ZoneConfig::MoveResult::Release:
            release();
            break;
        case ZoneConfig::MoveResult::StartTimer:
            // Previewed at most once per tick, never on every move.
            if (!timerRedraw_->isActive())
                timerRedraw_->start();
            break;
        case ZoneConfig::MoveResult::Nothing:
            break;
        }
    });
}

void uZoneSelect::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Shares release with the move path, so both ends of a drag apply and redraw the same way.
    release();
}

void uZoneSelect::release() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("UserControl_MouseUp"));
    // The model applies the finished drag to at most kMaxZones zones.
    if (!ep.Step(1, [&] { model_.Release(std::min<int>(ZoneCount, ZoneConfig::kMaxZones)); }))
        return;
    if (!ep.Step(5, [&] { drawsspZones(); }))
        return;
    // The drag is cleared only after the redraw above has run.
    ep.Step(6, [&] { model_.ClearDrag(); });
}
