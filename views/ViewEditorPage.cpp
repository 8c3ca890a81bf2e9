// Run and edit mode, the toolbar, the overview screen with its thumbnails
// and commands, and the slide steps of the page.
#include "views/ViewEditor.h"

#include "frame/AccessGate.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/StringFunctions.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "mainwindow/OverviewApi.h"
#include "platform/Dateisystem.h"
#include "platform/PathMatch.h"
#include "views/SlideSteps.h"
#include "views/ViewEditorNotify.h"
#include "views/ViewFile.h"
#include "views/ViewFiles.h"
#include "views/ViewGeometry.h"

#include <QApplication>
#include <QImageReader>

#include <algorithm>
#include <cmath>

using namespace ViewGeometry;

namespace {

const QString kModule = QStringLiteral("main_form");

// The strip images inside fraOverview, in twips.
constexpr int kStripLeft = 120, kStripTop = 75, kStripWidth = 1545, kStripHeight = 1155, kStripGap = 75;

}  // namespace

// ---- mode ---------------------------------------------------------------------------

bool ViewEditor::SetConfig(bool onOff, bool force) {
    if (onOff == m_.editMode && !force)
        return true;
    ViewEditorNotify n(this);
    // Switching off goes through leaveEditor with the save question asked; every path of this
    // method returns true.
    if (!onOff) {
        leaveEditor(true);
        return true;
    }
    // Each step runs under the error partner with its step number, and a false result from Step
    // ends the method early, so the later steps are skipped.
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetConfig"));
    if (!ep.Step(1, [&] { m_.editMode = true; }))
        return true;
    if (!ep.Step(2, [&] { m_.titleLeft = m_.overviewLeft; }))
        return true;
    // The previews are built before the next step because that step reads m_.thumbs: with at least
    // one view listed the canvas is shown, and with none the overview screen is shown.
    if (!ep.Step(3, [&] { CreateViewPreviews(); }))
        return true;
    if (!ep.Step(4, [&] { SwitchWorkingPic2(!m_.thumbs.empty()); }))
        return true;
    if (!ep.Step(5, [&] { showImageSetup(); }))
        return true;
    // The title gets text 1374 appended only for a named view; an unnamed one keeps its previous
    // title.
    if (!ep.Step(6, [&] {
            if (!m_.name.isEmpty())
                m_.title = m_.name + LNG_Main::GetText(1374);
        }))
        return true;
    // The last step's result is not checked because nothing follows it.
    ep.Step(8, [&] {
        m_.frame1Visible = true;
        m_.frame2Visible = true;
    });
    return true;
}

void ViewEditor::leaveEditor(bool ask) {
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetConfig"));
    if (!ep.Step(11, [&] { m_.editMode = false; }))
        return;
    // This only acts when NeedSaveChanges reports edits. Answer 1 saves; any other answer reloads
    // the view from its file and drops the edits. A tag such as ".../BILD005.BMP" is longer than 6
    // characters, so mid(size-7,3) yields "005". A shorter tag is passed as it is.
    if (!ep.Step(12, [&] {
            if (!NeedSaveChanges())
                return;
            // Without the question (the login stepped down) it is the "no":
            // nothing is saved without the level.
            const int16_t answer =
                ask ? modHinweis::ShowMsg(LNG_Main::GetText(1375), TextYes, QString(), TextNo, 2) : int16_t(3);
            if (answer == 1) {
                SaveBild();
            } else {
                const QString tag = m_.tag;
                LoadBild(tag.size() > 6 ? tag.mid(tag.size() - 7, 3) : tag);
            }
        }))
        return;
    if (!ep.Step(13, [&] {
            // The heading width is multiplied by 15 to turn pixels into twips, and the title is
            // centred. For example, mainWidth 9000 and a 200-pixel heading give width 3000 and
            // titleLeft (9000-3000)/2 = 3000.
            const double width = services.headingWidth(m_.title) * 15;
            m_.titleLeft = int(IntDiv(m_.mainWidth - width, 2));
        }))
        return;
    if (!ep.Step(14, [&] {
            // A wait cursor is restored only if one is set, so no restore is done without a
            // matching override.
            if (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
        }))
        return;
    if (!ep.Step(15, [&] { m_.panel.visible = false; }))
        return;
    if (!ep.Step(16, [&] { m_.title = m_.name; }))
        return;
    if (!ep.Step(17, [&] {
            m_.canvasVisible = true;
            m_.overviewVisible = false;
            m_.focusOnOverview = false;
        }))
        return;
    if (!ep.Step(18, [&] {
            // Only toolbar icons 0 and 1 stay shown outside edit mode.
            for (size_t i = 0; i < m_.icons.size(); ++i)
                m_.icons[i].shown = i <= 1;
        }))
        return;
    if (!ep.Step(19, [&] {
            m_.trash.enabled = false;
            m_.frame1Visible = false;
            m_.frame2Visible = false;
        }))
        return;
    // The animation moves the icons and the trash towards the shown and enabled states set in the
    // steps above.
    if (!ep.Step(20, [&] { services.startAnimation(); }))
        return;
    // Outside edit mode showImageSetup clears the touch captions and shapes and refreshes the
    // values.
    ep.Step(21, [&] { showImageSetup(); });
}

void ViewEditor::OnUserLevel(int level) {
    // This is the same level 3 that imgCmd_Click checks before entering edit mode. A lower level
    // leaves without the question, so unsaved edits are reloaded, not saved.
    if (m_.editMode && level < 3)
        leaveEditor(false);
}

QString ViewEditor::targetName(const QString& target) const {
    // A target that is no view number names no file: a file never steers a path.
    if (!ViewFile::IsViewNumber(target))
        return {};
    return IniFile::GetIni(QStringLiteral("INFO"), QStringLiteral("ANSICHT"), QString(), ViewFile::DescriptionPath(target),
                           true);
}

void ViewEditor::showImageSetup() {
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("showImageSetup"));
    if (m_.editMode) {
        // Touch areas are counted from 1. A failed step returns at once and leaves the later areas
        // as they were.
        for (int i = 1; i <= m_.TouchCount(); ++i) {
            if (!ep.Step(1, [&] {
                    TouchArea& t = m_.Touch(i);
                    t.shapeVisible = true;
                    const QString name = targetName(t.target);
                    // The caption is the target view's name after one blank. A target without a
                    // name, or one that is no view number, gets an empty caption.
                    t.caption = name.isEmpty() ? QString() : QStringLiteral(" ") + name;
                }))
                return;
        }
        ep.Step(2, [&] { ShowZoneNumbers(0); });
        return;
    }
    // Outside edit mode the focus is cleared, the align aid is hidden, and every touch area loses
    // its caption and shape.
    if (!ep.Step(3, [&] { SetFocus2({}); }))
        return;
    if (!ep.Step(4, [&] { m_.align.shown = false; }))
        return;
    for (int i = 1; i <= m_.TouchCount(); ++i) {
        if (!ep.Step(5, [&] {
                m_.Touch(i).caption.clear();
                m_.Touch(i).shapeVisible = false;
            }))
            return;
    }
    ep.Step(6, [&] { RefreshValues(); });
}

// ---- toolbar ------------------------------------------------------------------------

void ViewEditor::imgCmd_Click(int index) {
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("imgCmd_Click"));
    ep.Step(1, [&] {
        // Toolbar indices work as follows. 0 leaves the editor and loads view 000. 1 enters edit
        // mode at level 3; in the overview it opens the focused thumbnail, and on the canvas it
        // leaves. 2 offers a save and returns to the overview. 4 to 7 set the focused value's kind
        // to 0 to 3. 8 imports pictures. Any other index does nothing.
        switch (index) {
        case 0:
            if (m_.editMode)
                SetConfig(false, false);
            LoadBild(QStringLiteral("000"));
            break;
        case 1:
            if (!m_.editMode) {
                if (UserAccount::CheckLevel(3))
                    SetConfig(true, false);
            } else if (m_.overviewVisible) {
                if (m_.focus.kind == ElementKind::Thumbnail && m_.Exists(m_.focus)) {
                    m_.icons[2].shown = true;
                    LoadBild(m_.Thumb(m_.focus.index).number);
                    // SwitchWorkingPic2(true) also sets icons 2 to 7 shown, so the assignment to
                    // icons[2] above is repeated there.
                    SwitchWorkingPic2(true);
                    showImageSetup();
                }
            } else {
                SetConfig(false, false);
            }
            break;
        case 2:
            if (NeedSaveChanges() &&
                modHinweis::ShowMsg(LNG_Main::GetText(1376), TextYes, QString(), TextNo, 2) == 1)
                SaveBild();
            SwitchWorkingPic2(false);
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            if (m_.focus.kind == ElementKind::Value && m_.Exists(m_.focus))
                setWhat(m_.focus, index - 4);
            break;
        case 8:
            SetFocus2({});
            services.importPictures();
            break;
        default: break;
        }
    });
}

void ViewEditor::imgCmd_MouseDown(int index, int /*button*/, double xTwips, double yTwips) {
    // Indices outside the nine toolbar icons (0 to 8) are ignored.
    if (index < 0 || index > 8)
        return;
    ViewEditorNotify n(this);
    // The grab point is kept in pixels for every icon except the import icon 8. For example,
    // xTwips 450 gives grabX 30.
    if (index != 8) {
        m_.grabX = double(IntDiv(xTwips, 15));
        m_.grabY = double(IntDiv(yTwips, 15));
    }
    m_.dragging = {ElementKind::Icon, index};
}

void ViewEditor::imgCmd_DragDrop(int index, ElementRef source) {
    // An icon dropped back onto itself counts as a click on it.
    if (source.kind == ElementKind::Icon && source.index == index)
        imgCmd_Click(index);
}

void ViewEditor::SelectKindOfAction(int option) {
    ViewEditorNotify n(this);
    // Any option other than 1 selects kind 0.
    m_.kindOfAction = option == 1 ? 1 : 0;
}

void ViewEditor::Frame1_MouseUp(int button, double yTwips) {
    // Only button 1 counts. A release lower than 900 twips selects kind 1, and anything above
    // selects kind 0.
    if (button == 1)
        SelectKindOfAction(yTwips > 900 ? 1 : 0);
}

void ViewEditor::picZiroDidirov_Click() {
    if (m_.editMode)
        SetFocus2({});
}

void ViewEditor::picZiroDidirov_DblClick() {
    if (m_.editMode)
        SetFocus2({});
}

void ViewEditor::lblZoneTitle_Click(int i) {
    // This works only outside edit mode and for a value index from 1 to ValueCount.
    if (m_.editMode || i < 1 || i > m_.ValueCount())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("lblZoneTitle_Click"));
    ep.Step(1, [&] { Overview().ShowSingleZone(m_.Value(i).binding.zone); });
}

// ---- the overview screen --------------------------------------------------------------

void ViewEditor::SwitchWorkingPic2(bool toCanvas) {
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("SwitchWorkingPic2"));
    ep.Step(1, [&] {
        // Canvas and overview are exclusive. The canvas shows icons 2 to 7 and both frames; the
        // overview shows icons 0 and 8 and the view buttons. Icon 1 is left as it is.
        m_.canvasVisible = toCanvas;
        m_.overviewVisible = !toCanvas;
        m_.icons[0].shown = !toCanvas;
        for (int i = 2; i <= 7; ++i)
            m_.icons[size_t(i)].shown = toCanvas;
        m_.icons[8].shown = !toCanvas;
        m_.trash.enabled = true;
        m_.frame1Visible = m_.frame2Visible = toCanvas;
        services.startAnimation();
        m_.panel.visible = false;
        m_.panel.fraOverviewVisible = toCanvas;
        m_.panel.viewButtons = !toCanvas;
        if (toCanvas) {
            m_.focusOnOverview = false;
            // The panel height here is 300 + 4440 + 225 = 4965 twips.
            m_.panel.height = 300 + 4440 + 225;  // lblAction + fraOverview + 225
        } else {
            m_.panel.height = ContextPanel::kOverviewHeight;
            m_.focusVisible = false;
            m_.focusOnOverview = true;
        }
        // Both directions end with no element focused.
        SetFocus2({});
    });
}

void ViewEditor::imgView_MouseDown(int i, int /*button*/) {
    const ElementRef e{ElementKind::Thumbnail, i};
    if (!m_.Exists(e))
        return;
    ViewEditorNotify n(this);
    // A press on the thumbnail that already has the focus opens its context menu; the first press
    // only focuses it.
    if (IsFocused(e))
        ShowContextMenu(e, false);
    else
        SetFocus2(e);
}

void ViewEditor::imgView_MouseMove(int i, int button) {
    const ElementRef e{ElementKind::Thumbnail, i};
    // Moving with button 1 held down starts dragging the thumbnail.
    if (button == 1 && m_.Exists(e)) {
        ViewEditorNotify n(this);
        m_.dragging = e;
    }
}

void ViewEditor::picOverview_Click() {
    if (m_.editMode)
        SetFocus2({});
}

void ViewEditor::picOverview_DragDrop(ElementRef source) {
    // Dropping the import icon (index 8) onto the overview imports pictures, like clicking it.
    if (source.kind == ElementKind::Icon && source.index == 8)
        services.importPictures();
}

void ViewEditor::cmdEditView_Click() {
    if (m_.focus.kind != ElementKind::Thumbnail || !m_.Exists(m_.focus))
        return;
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdEditView_Click"));
    const QString number = m_.Thumb(m_.focus.index).number;
    // The editor loads the view, switches to the canvas, and then shows its touch areas.
    if (!ep.Step(1, [&] { LoadBild(number); }))
        return;
    if (!ep.Step(2, [&] { SwitchWorkingPic2(true); }))
        return;
    ep.Step(3, [&] { showImageSetup(); });
}

void ViewEditor::cmdRenameView_Click() {
    if (m_.focus.kind != ElementKind::Thumbnail || !m_.Exists(m_.focus))
        return;
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdRenameView_Click"));
    const int i = m_.focus.index;
    const QString number = m_.Thumb(i).number;
    const QString ini = ViewFile::DescriptionPath(number);
    // Renaming needs a real three-digit view number with an existing description file; otherwise
    // nothing happens.
    if (!ViewFile::IsViewNumber(number) || !Dateisystem::FileExists(ini))
        return;
    QString name;
    for (;;) {
        bool confirmed = false;
        // The keyboard starts with the current name. A cancel ends the rename without writing
        // anything.
        if (!ep.Step(3, [&] { confirmed = services.keyboard(LNG_Main::GetText(1366), m_.Thumb(i).name, name); }))
            return;
        if (!confirmed)
            return;
        // IsViewExisting checks every thumbnail, including the one being renamed, so entering its
        // own name or an empty name counts as taken. Answer 1 on the question asks for the name
        // again; any other answer stops.
        if (!IsViewExisting(name))
            break;
        int16_t answer = 0;
        if (!ep.Step(4, [&] { answer = modHinweis::ShowMsg(LNG_Main::GetText(1367), TextRepeat, QString(), TextCancel, 3); }))
            return;
        if (answer != 1)
            return;
    }
    // Only the ANSICHT key of the view's INFO section changes on disk.
    if (!ep.Step(5, [&] { IniFile::SetIni(QStringLiteral("INFO"), QStringLiteral("ANSICHT"), name, ini); }))
        return;
    ep.Step(6, [&] {
        m_.Thumb(i).name = name;
        m_.title = name;
        // The canvas of the same view keeps the new name, so that a save of
        // its elements does not bring the old one back.
        if (ViewFile::NumberOfTag(m_.tag) == number)
            m_.name = name.trimmed();
    });
}

void ViewEditor::cmdSetMainView_Click() {
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdSetMainView_Click"));
    // The button stays disabled while the swap runs. The inner lambda lets every early return fall
    // through to the re-enable below.
    m_.panel.setMainEnabled = false;
    [&] {
        if (m_.focus.kind != ElementKind::Thumbnail || !m_.Exists(m_.focus))
            return;
        const int chosen = m_.focus.index;
        const QString number = m_.Thumb(chosen).number;
        // The main view 000 cannot be swapped with itself.
        if (number == QStringLiteral("000"))
            return;
        QString failure;
        bool swapped = false;
        if (!ep.Step(3, [&] { swapped = ViewFiles::SwapMainView(PicsDir, number, failure); }))
            return;
        if (!swapped) {
            ep.Step(4, [&] {
                modHinweis::ShowMsg(ViewFiles::SwapFailedText(failure), QStringLiteral("OK"), QString(), QString(), 3);
            });
            return;
        }
        if (!ep.Step(5, [&] {
                // The canvas follows its file, so that leaving the editor
                // cannot write one view's elements over the other.
                const QString shown = ViewFile::NumberOfTag(m_.tag);
                if (shown == QStringLiteral("000"))
                    m_.tag = ViewFile::BitmapPath(number);
                else if (shown == number)
                    m_.tag = ViewFile::BitmapPath(QStringLiteral("000"));
            }))
            return;
        if (!ep.Step(6, [&] {
                // Only name and picture move between the 000 thumbnail and the chosen one; their
                // numbers and places stay.
                for (Thumbnail& t : m_.thumbs) {
                    if (t.number != QStringLiteral("000"))
                        continue;
                    Thumbnail& c = m_.Thumb(chosen);
                    std::swap(t.name, c.name);
                    std::swap(t.picture, c.picture);
                    break;
                }
            }))
            return;
        // The focus stays on the same place, which now holds the other view.
        ep.Step(7, [&] { SetFocus2({ElementKind::Thumbnail, chosen}); });
    }();
    m_.panel.setMainEnabled = true;
}

void ViewEditor::chkZonenameVisible_Click(int value) {
    ViewEditorNotify n(this);
    // showTitle keeps the raw value, but only a value of 1 makes the zone titles visible.
    m_.showTitle = int16_t(value);
    for (ValueLabel& v : m_.values)
        v.title.visible = value == 1;
}

// ---- previews ---------------------------------------------------------------------------

void ViewEditor::CreateViewPreviews() {
    // While the loop lets input through, a nested call returns at once because loading_ is set.
    if (loading_)
        return;
    loading_ = true;
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("CreateViewPreviews"));
    QStringList files;
    if (ep.Step(2, [&] { files = ViewFiles::ListViews(PicsDir); })) {
        // Decoded once at the size they are shown, never at full size kept.
        const QSize cell = ViewFiles::ThumbnailSize(int(files.size()), m_.overviewSize);
        const QSize decode(std::max(cell.width(), kStripSize.width()), std::max(cell.height(), kStripSize.height()));
        m_.thumbs.resize(size_t(files.size()));
        m_.strip.resize(size_t(files.size()));
        int top = kStripTop;
        bool decoding = true;
        for (qsizetype k = 0; k < files.size(); ++k) {
            const QString& f = files[k];
            Thumbnail& t = m_.thumbs[size_t(k)];
            Thumbnail& s = m_.strip[size_t(k)];
            // The number comes from the file name, so ".../BILD005.INI" gives "005".
            t.number = f.mid(f.size() - 7, 3);
            t.name = IniFile::GetIni(QStringLiteral("INFO"), QStringLiteral("ANSICHT"), QString(), f, false);
            t.visible = true;
            s.number = t.number;
            s.name = t.name;
            s.rect = QRectF(kStripLeft, top, kStripWidth, kStripHeight);
            s.visible = false;
            // Strip images stack downwards 1155 + 75 = 1230 twips apart, at tops 75, 1305, 2535
            // and so on.
            top = kStripHeight + top + kStripGap;
            // After a "leave" the remaining thumbnails keep their pictures.
            if (decoding && !ep.Step(3, [&] {
                    // The bitmap path drops ".INI" and appends ".BMP". A picture that cannot be
                    // decoded raises error 481, which fails this step and stops decoding for the
                    // rest.
                    const QString bitmap = f.left(f.size() - 4) + QStringLiteral(".BMP");
                    const QImage picture = ViewFiles::DecodeScaled(bitmap, decode);
                    if (picture.isNull())
                        ErrPtnr::Raise(481, QStringLiteral("Invalid picture: %1").arg(bitmap));
                    // The picture is scaled again only when the decode does not already match the
                    // cell.
                    t.picture = picture.size() == cell ? picture
                                                       : picture.scaled(cell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    s.picture = picture.scaled(kStripSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                }))
                decoding = false;
            services.letInputThrough();
        }
    }
    // The thumbnails are arranged even when listing the files failed.
    ep.Step(5, [&] { ArrangeViews(); });
    loading_ = false;
}

void ViewEditor::ViewReload(const QString& name) {
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("ViewReload"));
    ep.Step(1, [&] {
        for (size_t i = 0; i < m_.thumbs.size(); ++i) {
            Thumbnail& t = m_.thumbs[i];
            if (t.name != name)
                continue;
            // Only the first thumbnail with this name is decoded again. Its size is at least 1×1,
            // and it is decoded at least at the strip size.
            const QSize size = t.rect.size().toSize().expandedTo(QSize(1, 1));
            const QImage picture = ViewFiles::DecodeScaled(ViewFile::BitmapPath(t.number), size.expandedTo(kStripSize));
            t.picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // The strip entry with the same index is refreshed only if it exists.
            if (i < m_.strip.size())
                m_.strip[i].picture = picture.scaled(kStripSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            return;
        }
    });
}

bool ViewEditor::IsViewExisting(const QString& name) const {
    // The empty name is the template's: always taken.
    if (name.isEmpty())
        return true;
    // The comparison is exact and case-sensitive against every listed thumbnail.
    return std::any_of(m_.thumbs.begin(), m_.thumbs.end(), [&](const Thumbnail& t) { return t.name == name; });
}

void ViewEditor::ArrangeViews() {
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("ArrangeViews"));
    ep.Step(1, [&] {
        const std::vector<QRect> cells = ViewFiles::Arrange(int(m_.thumbs.size()), m_.overviewSize);
        // The cells are assigned to the thumbnails in order, by index.
        for (size_t k = 0; k < cells.size(); ++k)
            m_.thumbs[k].rect = cells[k];
    });
}

void ViewEditor::DeleteView(int i) {
    const ElementRef e{ElementKind::Thumbnail, i};
    // i counts from 1, as the erase of i - 1 below shows.
    if (!m_.Exists(e))
        return;
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("DeleteView"));
    int16_t answer = 0;
    if (!ep.Step(1, [&] { answer = modHinweis::ShowMsg(LNG_Main::GetText(1364), TextYes, QString(), TextNo, 2); }))
        return;
    if (answer != 1)
        return;
    if (!ep.Step(2, [&] {
            QString failure;
            if (!ViewFiles::DeleteView(PicsDir, m_.Thumb(i).number, failure))
                ErrPtnr::Raise(ErrPtnr::ErrFileNotFound, failure);
        }))
        return;
    if (!ep.Step(3, [&] {
            // The later thumbnails move up one place; the strip's images keep
            // their places and take the content of the next one.
            m_.thumbs.erase(m_.thumbs.begin() + (i - 1));
            if (size_t(i) <= m_.strip.size()) {
                // For example, with four strip images and i = 2, image 2 takes image 3's content,
                // image 3 takes image 4's, and the last image is dropped. The rectangles and
                // visibility stay where they were.
                for (size_t k = size_t(i - 1); k + 1 < m_.strip.size(); ++k) {
                    Thumbnail& s = m_.strip[k];
                    const Thumbnail& next = m_.strip[k + 1];
                    s.number = next.number;
                    s.name = next.name;
                    s.picture = next.picture;
                }
                m_.strip.pop_back();
            }
        }))
        return;
    ep.Step(5, [&] { ArrangeViews(); });
}

// ---- slide steps ------------------------------------------------------------------------

bool ViewEditor::AnimatePicture() {
    ViewEditorNotify n(this);
    // The canvas width is turned from pixels into twips (×15). Returning false means this slide
    // needs no further step.
    m_.canvasLeft = SlideSteps::PictureLeft(m_.frameWidth, m_.canvasSize.width() * 15, m_.editMode);
    return false;
}

bool ViewEditor::AnimateMainMenu() {
    ViewEditorNotify n(this);
    std::vector<SlideSteps::Slider> s;
    for (const PageIcon& i : m_.icons)
        s.push_back({i.shown, i.visible, i.enabled, i.left, i.width});
    const bool moving = SlideSteps::MainMenu(s, m_.frameWidth, m_.mainWidth);
    // Only visible, enabled and position are written back; shown and width stay as they were.
    for (size_t k = 0; k < s.size(); ++k) {
        m_.icons[k].visible = s[k].visible;
        m_.icons[k].enabled = s[k].enabled;
        m_.icons[k].left = s[k].pos;
    }
    return moving;
}

bool ViewEditor::AnimateToolMenu() {
    ViewEditorNotify n(this);
    // The trash's enabled flag serves as its target state. Only visible and top are written back.
    std::vector<SlideSteps::Slider> s{{m_.trash.enabled, m_.trash.visible, m_.trash.enabled, m_.trash.top, m_.trash.height}};
    const bool moving = SlideSteps::ToolMenu(s, m_.canvasTop, m_.canvasSize.height() * 15, m_.mainHeight);
    m_.trash.visible = s[0].visible;
    m_.trash.top = s[0].pos;
    return moving;
}
