/*
 * Runs the views page's controller on a shared ViewModel. The constructor installs a working
 * default for each service, the repeat timer and the designed toolbar layout. LoadBild then fills
 * the model from a view's description and bitmap, section by section, while SaveBild and
 * NeedSaveChanges write or compare a description rebuilt from the model. Most methods run their
 * work in numbered ErrPtnr steps, and a step that returns false ends the method where it stands.
 * RefreshValues pulls live values through hidden labels that the zone display writes into, and
 * signals only the canvas rectangles that changed.
 */
#include "views/ViewEditor.h"

#include "devices/Model.h"
#include "devices/ModelNumbers.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "mainwindow/MainWindowApi.h"
#include "mainwindow/OverviewApi.h"
#include "platform/Dateisystem.h"
#include "touch/Entry.h"
#include "touch/FontSizeControl.h"
#include "views/ViewFile.h"
#include "views/ViewFiles.h"
#include "views/ViewGeometry.h"
#include "views/ViewEditorNotify.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLabel>
#include <QTimer>

#include <cmath>

using namespace ViewGeometry;

namespace {

// Module name handed to each ErrPtnr::Proc of this file.
const QString kModule = QStringLiteral("main_form");

// The low byte is red, the next green and the third blue; the top byte is dropped. 0x0000FF gives
// (255, 0, 0) and 0xFF0000 gives (0, 0, 255).
QColor fromBgr(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

ViewEditor::ViewEditor(ViewModel& model, QObject* parent) : QObject(parent), m_(model) {
    // One static size control serves every editor, and the box is saturated to whole pixels before
    // fitting.
    services.fitFont = [](const QFont& font, QSizeF box, const QString& text) {
        static uFontsizeControl control;
        return control.CalcFontSize(font, SaturatedPixel(box.width()), SaturatedPixel(box.height()), text);
    };
    services.titleSize = [](const QString& caption) {
        const QFontMetricsF fm(TitleFont());
        // Rounded up to whole pixels so the title box is never narrower or lower than its text.
        return QSizeF(std::ceil(fm.horizontalAdvance(caption)), std::ceil(fm.height()));
    };
    services.headingWidth = [](const QString& caption) {
        return std::ceil(QFontMetricsF(HeadingFont()).horizontalAdvance(caption));
    };
    services.keyboard = [](const QString& prompt, const QString& preset, QString& result) {
        return Functions::Keyb(prompt, preset, result, false);
    };
    services.importPictures = [] {};
    services.mainTab = [] { return int(Host().MainTab()); };
    services.startAnimation = [] { Host().StartAnimation(); };
    // Runs pending events other than user input.
    services.letInputThrough = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };

    repeat_ = new QTimer(this);
    repeat_->setSingleShot(false);
    // Fires every 400 ms until stopped, each time calling RepeatTimer_Timer; the timer is owned by
    // this editor.
    repeat_->setInterval(400);
    connect(repeat_, &QTimer::timeout, this, [this] { RepeatTimer_Timer(); });

    // The toolbar as designed: icons 0 and 1 shown, the others out.
    for (int i = 0; i < int(m_.icons.size()); ++i) {
        PageIcon& icon = m_.icons[size_t(i)];
        // Only icons 0 and 1 come up shown, enabled and visible, and every icon starts at top 100
        // with its left at mainWidth. The lines below index icons 0 and 1 directly, so the model
        // must hold at least two.
        icon.shown = icon.enabled = icon.visible = i <= 1;
        icon.top = 100;
        icon.left = m_.mainWidth;
    }
    // Icons 1 and 0 are placed right to left from the frame's right edge: with frameWidth 12000,
    // icon 1 gets left 10985 and icon 0 gets 10225.
    m_.icons[1].left = m_.frameWidth - 255 - 160 - 600;
    m_.icons[0].left = m_.icons[1].left - 160 - 600;
    m_.trash.top = m_.mainHeight;
    m_.trash.left = 300;
}

ViewEditor::~ViewEditor() = default;

void ViewEditor::notify() { emit changed(); }

QFont ViewEditor::ValueFont(int pointSize, bool bold) {
    QFont f(QStringLiteral("Arial"));
    // A size of 0 or below becomes 1 point, so a zero or negative fit still yields a valid font.
    f.setPointSize(pointSize > 0 ? pointSize : 1);
    f.setBold(bold);
    return f;
}

QFont ViewEditor::TitleFont() {
    QFont f(QStringLiteral("Microsoft Sans Serif"));
    f.setPointSizeF(9.75);
    return f;
}

QFont ViewEditor::TouchFont() {
    QFont f(QStringLiteral("Microsoft Sans Serif"));
    f.setPointSize(12);
    f.setBold(true);
    return f;
}

QFont ViewEditor::HeadingFont() {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(14.25);
    return f;
}

int16_t ViewEditor::fitFont(const ValueLabel& v) {
    const int w = SaturatedPixel(v.rect.width()), h = SaturatedPixel(v.rect.height());
    // Labels of a view mostly share their size: fit each size once.
    const quint64 key = (quint64(uint32_t(w)) << 32) | uint32_t(h);
    // The fit depends on the caption, so the cache is read and filled only for empty captions.
    // Labels built by LoadBild have no caption yet, so a view fits each size once.
    if (v.caption.isEmpty()) {
        if (auto it = fontCache_.constFind(key); it != fontCache_.constEnd())
            return *it;
    }
    const int16_t size = services.fitFont(ValueFont(14), QSizeF(w, h), v.caption);
    if (v.caption.isEmpty())
        fontCache_.insert(key, size);
    return size;
}

void ViewEditor::placeTitle(ValueLabel& v, bool center) {
    const QSizeF s = services.titleSize(v.title.caption);
    double left = v.title.rect.left(), top = v.title.rect.top();
    if (center) {
        // Centred over the label with its bottom edge on the label's top. Without centring, the
        // title keeps its top-left corner and only takes the new size.
        left = v.rect.left() + HalfTowardZero(RoundHalfEven(v.rect.width() - s.width()));
        top = v.rect.top() - s.height();
    }
    v.title.rect = QRectF(left, top, s.width(), s.height());
}

void ViewEditor::fillTitleFromZone(ValueLabel& v) {
    const int z = v.binding.zone;
    // A zone in 1..MaxZones gives its group's colours and the zone's name; any other zone gets
    // group 0's colours and no caption.
    if (z >= 1 && z <= KvzModel::MaxZones) {
        const clsGroupInfo& g = GroupInfos(Zones(z).GRUPPE());
        v.title.back = fromBgr(g.Farbe);
        v.title.fore = fromBgr(g.Textfarbe);
        v.title.caption = Zones(z).ZoneName;
    } else {
        v.title.back = fromBgr(GroupInfos(0).Farbe);
        v.title.fore = fromBgr(GroupInfos(0).Textfarbe);
        v.title.caption.clear();
    }
}

void ViewEditor::loadPicture(const QString& path) {
    QImageReader reader(path);
    // The reader's error text goes into the raised message. canvasSize follows the image so that
    // Render covers exactly the picture.
    QImage image = reader.read();
    if (image.isNull())
        ErrPtnr::Raise(481, QStringLiteral("Invalid picture: %1 (%2)").arg(path, reader.errorString()));
    m_.picture = image;
    m_.canvasSize = image.size();
}

// ---- showing a view --------------------------------------------------------------

void ViewEditor::LoadBild(const QString& number) {
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("LoadBild"));
    QString bitmap, ini;
    bool present = false;
    if (!ep.Step(1, [&] {
            // Steps 1 and 2 clear the old view first, so a later failure leaves an empty or partly
            // filled model rather than a mix of two views.
            m_.values.clear();
            m_.touches.clear();
            // The old elements are gone: so is a choice among them.
            if (m_.focus.kind == ElementKind::Value || m_.focus.kind == ElementKind::Touch) {
                m_.focus = {};
                m_.focusVisible = false;
                m_.panel.visible = false;
            }
        }))
        return;
    if (!ep.Step(2, [&] {
            m_.title.clear();
            m_.name.clear();
        }))
        return;
    if (!ep.Step(3, [&] {
            // An exchange of the main view that was cut off is undone before
            // the main view is shown.
            QString failure;
            // For view 000, a failed recovery shows a message and the load still continues.
            if (number == QStringLiteral("000") && !ViewFiles::RecoverSwap(PicsDir, failure))
                modHinweis::ShowMsg(ViewFiles::RecoverFailedText(failure), QStringLiteral("OK"), QString(), QString(), 3);
            // Only a view number may become part of a path.
            if (ViewFile::IsViewNumber(number)) {
                bitmap = ViewFile::BitmapPath(number);
                ini = ViewFile::DescriptionPath(number);
                // Both the bitmap and the description must exist; otherwise present stays false,
                // and the model is left with no picture and no tag.
                present = Dateisystem::FileExists(bitmap) && Dateisystem::FileExists(ini);
            }
        }))
        return;
    if (!present) {
        if (!ep.Step(4, [&] {
                m_.tag.clear();
                m_.picture = QImage();
            }))
            return;
    } else {
        // The defaults a read writes back go into the file in one replacement.
        IniFile::WriteBatch batch(ini);
        // The batch lives to the end of this branch, so it spans every read through step 12.
        if (!ep.Step(5, [&] {
                m_.name = ViewFile::ReadName(ini);
                // In edit mode the shown title gets a text appended to the name.
                m_.title = m_.editMode ? m_.name + LNG_Main::GetText(1368) : m_.name;
            }))
            return;
        if (!ep.Step(6, [&] { m_.showTitle = ViewFile::ReadShowTitle(ini); }))
            return;
        m_.values.reserve(16);
        bool end = false;
        // Sections are read from 1 upward until End. A Skipped section adds nothing, so value
        // labels are numbered without gaps: if section 2 is skipped, sections 1 and 3 become
        // labels 1 and 2.
        for (int s = 1; !end; ++s) {
            if (!ep.Step(7, [&] {
                    ViewFile::ValueEntry e;
                    const ViewFile::Section got = ViewFile::ReadValue(ini, s, e);
                    if (got == ViewFile::Section::End) {
                        end = true;
                        return;
                    }
                    if (got == ViewFile::Section::Skipped)
                        return;
                    ValueLabel v;
                    v.binding = {e.zone, e.what};
                    v.rect = QRectF(e.x, e.y, e.w, e.h);
                    // The caption is still empty here, so the fit comes from the cache when the
                    // size has been met before.
                    v.fontSize = fitFont(v);
                    fillTitleFromZone(v);
                    placeTitle(v);
                    // Titles are shown only when showTitle is exactly 1.
                    v.title.visible = m_.showTitle == 1;
                    m_.values.push_back(std::move(v));
                }))
                return;
        }
        end = false;
        for (int s = 1; !end; ++s) {
            if (!ep.Step(9, [&] {
                    ViewFile::TouchEntry e;
                    // Any result other than End adds a touch area.
                    if (ViewFile::ReadTouch(ini, s, e) == ViewFile::Section::End) {
                        end = true;
                        return;
                    }
                    TouchArea t;
                    t.target = e.target;
                    t.rect = QRectF(e.x, e.y, e.w, e.h);
                    t.shape = ShapeOf(t.rect);
                    m_.touches.push_back(std::move(t));
                }))
                return;
        }
        if (!ep.Step(11, [&] {
                // The bitmap is decoded again only when its path differs from the last one, so
                // reloading the same view keeps the image.
                if (bitmap != m_.tag) {
                    m_.tag = bitmap;
                    loadPicture(bitmap);
                }
            }))
            return;
        if (!ep.Step(12, [&] {
                // Centres the canvas in the frame in twips, 15 per pixel, with the top offset by
                // 800. frameWidth 12000 and a 600-pixel canvas give left (12000 - 9000) / 2 =
                // 1500; frameHeight 9000 and 400 pixels give top (9000 - 800 - 6000) / 2 + 800 =
                // 1900, raised to 900 when lower.
                m_.canvasLeft = IntDiv(m_.frameWidth - m_.canvasSize.width() * 15, 2);
                m_.canvasTop = IntDiv(m_.frameHeight - 800 - m_.canvasSize.height() * 15, 2) + 800;
                if (m_.canvasTop < 900)
                    m_.canvasTop = 900;
            }))
            return;
    }
    // Runs for a missing view too; values refresh only on main tab 1.
    ep.Step(14, [&] {
        if (services.mainTab() == 1)
            RefreshValues();
    });
}

void ViewEditor::lblGoto_Click(int i) {
    // Touch areas jump only outside edit mode.
    if (m_.editMode)
        return;
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("lblGoto_Click"));
    QString target;
    if (!ep.Step(1, [&] {
            TouchArea& t = m_.Touch(i);
            target = t.target;
            if (!ViewFile::IsNumeric(target)) {
                // A target given by a view's name: found among the views of
                // the folder, letter case aside.
                for (const QString& file : Dateisystem::AllFiles(PicsDir + QStringLiteral("*.INI"))) {
                    if (!ViewFile::IsViewDescriptionName(file, Qt::CaseInsensitive))
                        continue;
                    const QString name = IniFile::GetIni(QStringLiteral("INFO"), QStringLiteral("ANSICHT"), QString(),
                                                         PicsDir + file, false);
                    // The names are compared in upper case. The view number is taken as three
                    // characters from the last eleven of the file name, starting at the fifth;
                    // every match is taken, so the last file found wins.
                    if (name.toUpper() == target.toUpper())
                        target = file.right(11).mid(4, 3);
                }
                // The resolved target is stored back, so later clicks skip the scan; an unmatched
                // name is kept as it was.
                t.target = target;
            }
        }))
        return;
    ep.Step(2, [&] { LoadBild(target); });
}

// ---- saving and comparing ------------------------------------------------------------

namespace {

// Copies the model's elements in order, with geometry as floats, so one description serves both
// writing and comparing.
ViewFile::Description describe(const ViewModel& m) {
    ViewFile::Description d;
    d.name = m.name;
    d.showTitle = m.showTitle;
    for (const ValueLabel& v : m.values)
        d.values.push_back({v.binding.zone, v.binding.what, float(v.rect.x()), float(v.rect.y()), float(v.rect.width()),
                            float(v.rect.height())});
    for (const TouchArea& t : m.touches)
        d.touches.push_back(
            {t.target, float(t.rect.x()), float(t.rect.y()), float(t.rect.width()), float(t.rect.height())});
    return d;
}

}  // namespace

void ViewEditor::SaveBild() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SaveBild"));
    // A tag shorter than 11 characters, such as the empty tag of a missing view, means nothing is
    // written.
    if (m_.tag.size() < 11)
        return;
    ep.Step(1, [&] {
        const QString ini = ViewFile::DescriptionOfTag(m_.tag);
        if (!ViewFile::Write(ini, describe(m_)))
            ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("%1: not written, the view stays as it was").arg(ini));
    });
}

bool ViewEditor::NeedSaveChanges() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("NeedSaveChanges"));
    bool result = false;
    // Same guard as SaveBild: with no loaded view there is nothing to save.
    if (m_.tag.size() < 11)
        return result;
    // True when the file's description differs from one rebuilt from the model.
    ep.Step(1, [&] { result = ViewFile::Differs(ViewFile::DescriptionOfTag(m_.tag), describe(m_)); });
    return result;
}

// ---- live values -----------------------------------------------------------------------

QLabel* ViewEditor::DisplayLabel(int k) {
    // A k outside 1..ValueCount gives null. Labels are made lazily up to k and owned by the
    // editor: asking for 3 when one exists creates labels 2 and 3.
    if (k < 1 || k > m_.ValueCount())
        return nullptr;
    while (int(display_.size()) < k) {
        auto label = std::make_unique<QLabel>();
        label->setObjectName(QStringLiteral("lblMesswert%1").arg(display_.size() + 1));
        label->setAlignment(Qt::AlignCenter);
        display_.push_back(std::move(label));
    }
    // What the label holds is what the canvas shows.
    const ValueLabel& v = m_.Value(k);
    QLabel* l = display_[size_t(k - 1)].get();
    // Each property is set only when it differs from the model, so an unchanged label sees no
    // setter calls.
    if (l->text() != v.caption)
        l->setText(v.caption);
    const QPalette p = l->palette();
    if (p.color(QPalette::Window) != v.back || p.color(QPalette::WindowText) != v.fore) {
        QPalette q = p;
        q.setColor(QPalette::Window, v.back);
        q.setColor(QPalette::WindowText, v.fore);
        l->setPalette(q);
    }
    const QFont f = l->font();
    if (f.bold() != v.bold || f.pointSize() != v.fontSize)
        l->setFont(ValueFont(v.fontSize, v.bold));
    return l;
}

void ViewEditor::RefreshValues() {
    // Edit mode shows no live values.
    if (m_.editMode)
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("RefreshValues"));
    for (int i = 1; i <= m_.ValueCount(); ++i) {
        if (!ep.Step(1, [&] {
                ValueLabel& v = m_.Value(i);
                const ValueLabel before = v;
                const int zone = v.binding.zone;
                if (zone >= 1 && zone <= ZoneCount) {
                    // A zone is valid in 1..ZoneCount. Within it, a what outside 0..3 leaves this
                    // label as it is.
                    if (v.binding.what < 0 || v.binding.what > 3)
                        return;
                    // DisplayLabel first copies the model into the label; then the zone display
                    // overwrites it, and the result is read back.
                    QLabel* l = DisplayLabel(i);
                    Overview().DisplayZoneValue(int16_t(zone), v.binding.what, l);
                    v.caption = l->text();
                    v.back = l->palette().color(QPalette::Window);
                    v.fore = l->palette().color(QPalette::WindowText);
                    v.bold = l->font().bold();
                } else {
                    // An invalid zone gets the fixed N/A text and colours.
                    v.caption = QStringLiteral("N/A");
                    v.back = ViewColors::kNaBack;
                    v.fore = ViewColors::kNaText;
                    v.bold = false;
                }
                // Only a visible change sends a signal, with the rect grown by 2, the margin the
                // canvas draws beyond each label.
                if (v.caption != before.caption || v.back != before.back || v.fore != before.fore || v.bold != before.bold)
                    emit canvasDirty(v.rect.adjusted(-2, -2, 2, 2));
            }))
            return;
    }
}

void ViewEditor::RefreshTitles() {
    // With centring off, each title keeps its corner while its text, colours and size follow the
    // zone.
    ViewEditorNotify n(this);
    for (ValueLabel& v : m_.values) {
        fillTitleFromZone(v);
        placeTitle(v, false);
    }
}

void ViewEditor::ResetForTool() {
    // Drops the choice and hides the frame and the panel.
    ViewEditorNotify n(this);
    m_.focus = {};
    m_.focusVisible = false;
    m_.panel.visible = false;
}
