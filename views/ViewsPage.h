/*
 * Declares the views page widget, which owns the ViewModel and the ViewEditor that works on it,
 * and holds pointers to the child widgets that Sync places from the model. Its ViewsApi overrides
 * mostly forward to the editor or read the model, and its DragHost overrides receive drag moves
 * and drops in global coordinates. The private Target records what lies under a point so a drop
 * can go to the matching editor handler.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

#include "mainwindow/ViewsApi.h"
#include "views/ViewCanvas.h"
#include "views/ViewEditor.h"
#include "views/ViewModel.h"

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class ContextPanelWidget;
class PageIconWidget;

// The views page (main tab 1, the frame fraZiroDidirov_sstabWorkaround):
// toolbar, canvas, overview, the editor's panels, the trash can and the
// context panel, all showing the model and forwarding input to the editor.
// It is the views page's side of ViewsApi.
class ViewsPage final : public QWidget, public ViewsApi, public DragHost {
public:
    static constexpr int kWidth = 975, kHeight = 715;  // 14625 x 10725 twips

    explicit ViewsPage(QWidget* parent = nullptr);
    ~ViewsPage() override;

    ViewEditor& Editor() { return editor_; }
    ViewModel& Model() { return model_; }
    ViewCanvas* Canvas() const { return canvas_; }
    OverviewPicture* OverviewWidget() const { return overview_; }
    ContextPanelWidget* Panel() const { return panel_; }
    // at() throws for an index outside 0 to 8.
    PageIconWidget* Icon(int i) const { return icons_.at(size_t(i)); }
    PageIconWidget* Trash() const { return trash_; }
    QLabel* Title() const { return lblAnsicht_; }
    QLabel* PosReadout() const { return lblPos_; }
    QLabel* SizeReadout() const { return lblSize_; }
    QCheckBox* TitlesBox() const { return chkZonenameVisible_; }

    // Brings every control in line with the model.
    void Sync();

    // ---- ViewsApi ---------------------------------------------------------------
    QWidget* Page() override { return this; }
    void Init() override;
    void Unload() override;
    void LoadBild(const QString& number) override { editor_.LoadBild(number); }
    bool SetConfig(bool onOff, bool force) override { return editor_.SetConfig(onOff, force); }
    bool ViewEditMode() const override { return model_.editMode; }
    int ViewValueCount() const override { return model_.ValueCount(); }
    ViewValueBinding Binding(int k) const override;
    QLabel* ValueLabel(int k) override { return editor_.DisplayLabel(k); }
    void RefreshValues() override { editor_.RefreshValues(); }
    void OnZoneColors() override { editor_.RefreshTitles(); }
    // The group arguments are ignored, and all titles are refreshed.
    void OnGroupColors(int16_t, int16_t) override { editor_.RefreshTitles(); }
    void OnZoneNames() override { editor_.RefreshTitles(); }
    void OnLanguage() override;
    QImage CurrentPicture() const override { return model_.picture; }
    bool Animate() override;

    // ---- DragHost -----------------------------------------------------------------
    void DragMove(const QPoint& globalPos) override;
    void DragDrop(const QPoint& globalPos) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    // A drag whose pointer events reach the page itself.
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    struct Target {
        // Nothing is the default and is what targetAt returns when no known widget lies under the
        // point.
        enum Kind { Nothing, Icon, Trash, Canvas, Element, Title, Overview, Thumbnail } kind = Nothing;
        // The icon index for Icon, the title number for Title, the thumbnail number for Thumbnail,
        // and 0 for Trash.
        int index = 0;
        ElementRef element;
        QPointF local;  // canvas pixels, or twips inside an element
    };
    Target targetAt(const QPoint& globalPos) const;
    void importPictures();
    void setCaptions();

    // The model must be declared before the editor, because the editor is constructed with a
    // reference to it and members are built in declaration order.
    ViewModel model_;
    ViewEditor editor_;
    ViewCanvas* canvas_ = nullptr;
    OverviewPicture* overview_ = nullptr;
    ContextPanelWidget* panel_ = nullptr;
    std::array<PageIconWidget*, 9> icons_{};
    PageIconWidget* trash_ = nullptr;
    QLabel* lblAnsicht_ = nullptr;
    QFrame* frame1_ = nullptr;
    QFrame* frame2_ = nullptr;
    std::array<QRadioButton*, 2> optKindOfAction_{};
    QLabel* lblPos_ = nullptr;
    QLabel* lblSize_ = nullptr;
    QCheckBox* chkZonenameVisible_ = nullptr;
    QLabel* lblTitles_ = nullptr;
    // Hidden except during a drag, when it is raised above every other child.
    QWidget* dragOutline_ = nullptr;
    // The pointer position at the first move of the current drag, in global coordinates.
    QPoint dragStart_;
    // The dragged item's global rectangle, captured at the first move of the drag.
    QRect dragSource_;
    // Set while the pointer is over the trash, so entering, staying and leaving each send their
    // own state to the editor.
    bool overTrash_ = false;
    bool syncing_ = false;
};
