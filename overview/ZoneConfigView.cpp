/*
 * Builds the zone configuration page: a uZoneSelect panel at x 128, a raised frame on its left
 * holding ten option boxes, and below that a group box with two auto-exclusive name-view buttons
 * and a rename button. A box click goes to optSelGrp_Click, which clears the box of the old
 * marker, sets the pressed one and moves the panel's current marker. A name-view button that turns
 * on runs optZoneNameView_Click, which reloads the zone names, posts MsgZoneNames and stores the
 * choice under ALLGROUPS/USERZONENAMES in the tool's settings file. OnLanguage needs every widget
 * to exist, so the constructor calls it last.
 */
#include "overview/ZoneConfigView.h"

#include <QGroupBox>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

#include "devices/ModelNumbers.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/MessageDispatcher.h"
#include "frame/ToolPaths.h"
#include "overview/GraphicalButton.h"
#include "overview/ZoneAppearance.h"
#include "overview/uZoneSelect.h"
#include "touch/TouchUi.h"
#include "touch/uOptionBox.h"

namespace {
const QString kModule = QStringLiteral("main_form");
}

ZoneConfigView::ZoneConfigView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ZoneConfigView"));
    panel_ = new uZoneSelect(this);
    panel_->move(128, 3);
    // The page starts just large enough for the panel at its offset: 128 plus the panel width by 3
    // plus the panel height.
    resize(128 + panel_->width(), 3 + panel_->height());

    auto* sspanel3 = new QFrame(this);
    sspanel3->setObjectName(QStringLiteral("SSPanel3"));
    sspanel3->setGeometry(8, 2, 113, 472);
    sspanel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
    for (int i = 0; i < 10; ++i) {
        auto* o = new uOptionBox(sspanel3);
        o->setObjectName(QStringLiteral("optSelGrp%1").arg(i));
        // The boxes sit 46.5 pixels apart, truncated to int: box 3 lands at y = int(2 + 139.5) =
        // 141. Capturing i lets each box pass its own index to optSelGrp_Click.
        o->setGeometry(2, int(2 + i * 46.5), 109, 40);
        connect(o, &uOptionBox::Click, this, [this, i] { optSelGrp_Click(i); });
        options_[size_t(i)] = o;
    }

    frame3_ = new QGroupBox(this);
    frame3_->setObjectName(QStringLiteral("Frame3"));
    frame3_->setGeometry(8, 581, 110, 133);
    frame3_->setFont(touch::screenFont(QStringLiteral("Arial"), 8.25, true));
    for (int i = 0; i < 2; ++i) {
        QPushButton* b = GraphicalButton(frame3_, QRect(6, i == 0 ? 23 : 54, 97, 31), frame3_->font());
        b->setObjectName(QStringLiteral("optZoneNameView%1").arg(i));
        // Auto-exclusive buttons under the same parent act as a radio pair, so checking one
        // unchecks the other.
        b->setAutoExclusive(true);
        nameView_[size_t(i)] = b;
    }
    // Selected at design: the tool's own names.
    nameView_[1]->setChecked(true);
    // These connections are made after the design-time setChecked above, so that selection does
    // not run optZoneNameView_Click during construction.
    for (int i = 0; i < 2; ++i)
        connect(nameView_[size_t(i)], &QPushButton::toggled, this, [this, i](bool on) {
            // The button being switched off also emits toggled(false). Only the one that turns on
            // reacts, so one choice runs the handler once.
            if (on)
                optZoneNameView_Click(i);
        });
    rename_ = new QPushButton(frame3_);
    rename_->setObjectName(QStringLiteral("cmdRenameZones"));
    rename_->setGeometry(6, 94, 97, 31);
    rename_->setFocusPolicy(Qt::NoFocus);
    connect(rename_, &QPushButton::clicked, this, [this] { panel_->RenameMarkedZones(); });
    OnLanguage();
}

void ZoneConfigView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The panel keeps its place and only shrinks. For a page 900 wide, the width is min(850, 900 -
    // 128) = 772.
    panel_->resize(std::min(850, width() - panel_->x()), std::min(714, height() - panel_->y()));
}

void ZoneConfigView::OnLanguage() {
    // Only boxes 0 and 9 take a caption from the language texts; this method sets none for boxes 1
    // to 8.
    options_[0]->setCaption(LNG_Main::GetText(1418));
    options_[9]->setCaption(LNG_Main::GetText(1419));
    frame3_->setTitle(LNG_Main::GetText(1465));
    nameView_[0]->setText(LNG_Main::GetText(1467));
    nameView_[1]->setText(LNG_Main::GetText(1466));
    rename_->setText(LNG_Main::GetText(1468));
}

void ZoneConfigView::optSelGrp_Click(int index) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("\u00B5optSelGrp_Click"));
    // Pressing the box of the current marker does nothing, and no step runs.
    if (panel_->AktMarker() == index)
        return;
    if (!ep.Step(2, [&] {
            const int now = panel_->AktMarker();
            // The old marker's box is cleared only when the marker is 0 to 9, the range of
            // options_. Any other marker skips the clear, and only the new box is set.
            if (now >= 0 && now <= 9)
                options_[size_t(now)]->setValue(false);
            options_[size_t(index)]->setValue(true);
        }))
        return;
    // The panel's marker moves only when step 2 succeeded.
    ep.Step(3, [&] { panel_->SetAktMarker(index); });
}

void ZoneConfigView::optZoneNameView_Click(int index) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("optZoneNameView_Click"));
    // Without a settings file path, the stored choice counts as 1. Choosing 0 then reloads the
    // names but writes nothing.
    int stored = 1;
    if (!ep.Step(1, [&] {
            if (!ToolSettingsIni.isEmpty())
                stored = ModelNumbers::CIntStrict(IniFile::GetIni(QStringLiteral("ALLGROUPS"), QStringLiteral("USERZONENAMES"),
                                                                  QStringLiteral("1"), ToolSettingsIni, true));
        }))
        return;
    // Example: stored 1, index 0 loads the names of kind 0, posts the message, writes "0" and
    // hides the rename button. Index equal to stored skips straight to step 3.
    if (stored != index) {
        if (!ep.Step(2, [&] { ZoneAppearance::LoadZonenames(int16_t(index)); }))
            return;
        if (!ep.Step(2, [] { Messages().Post(MsgZoneNames, 0, 0); }))
            return;
        if (!ep.Step(2, [&] {
                if (!ToolSettingsIni.isEmpty())
                    IniFile::SetIni(QStringLiteral("ALLGROUPS"), QStringLiteral("USERZONENAMES"), QString::number(index),
                                    ToolSettingsIni);
            }))
            return;
    }
    // This runs whether or not the names changed, so the rename button always follows the chosen
    // index: it is visible only for index 1.
    ep.Step(3, [&] { rename_->setVisible(index > 0); });
}

void ZoneConfigView::SelectZoneNameView(int index) {
    if (index >= 0 && index < 2)
        nameView_[size_t(index)]->setChecked(true);
}
