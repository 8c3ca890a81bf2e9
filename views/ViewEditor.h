#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <vector>

#include "views/ViewModel.h"

class QLabel;
class QTimer;

// The views page as a controller over its model: showing, saving and
// comparing views, run and edit mode, the toolbar, the overview of
// thumbnails with its commands, the context panel, and the editor's
// choosing, moving, resizing, aligning, creating and deleting. Widgets only
// forward pointer events to it (element handlers take the pointer inside
// the element in twips, canvas handlers take canvas pixels), so every rule
// can be exercised with synthetic coordinates and no window.
class ViewEditor : public QObject {
    Q_OBJECT
public:
    // What the controller asks of the world; each has a working default.
    struct Services {
        // CalcFontSize of a value label's font for a box and a caption.
        std::function<int16_t(const QFont& font, QSizeF box, const QString& text)> fitFont;
        // The size a zone title takes for its caption (its size follows it).
        std::function<QSizeF(const QString& caption)> titleSize;
        // The width of the view title above the picture, in pixels.
        std::function<double(const QString& caption)> headingWidth;
        // The on-screen keyboard (Functions.Keyb).
        std::function<bool(const QString& prompt, const QString& preset, QString& result)> keyboard;
        // The picture import window (modal).
        std::function<void()> importPictures;
        // The main tab shown (the values are refreshed on tab 1 only).
        std::function<int()> mainTab;
        // Starts the 45 ms animation timer of the main window.
        std::function<void()> startAnimation;
        // Whether queued input is waiting (long loops let it through).
        std::function<void()> letInputThrough;
    };

    explicit ViewEditor(ViewModel& model, QObject* parent = nullptr);
    ~ViewEditor() override;

    ViewModel& Model() { return m_; }
    const ViewModel& Model() const { return m_; }
    Services services;

    // Value labels and the title: the fonts they are drawn and fitted with.
    static QFont ValueFont(int pointSize, bool bold = true);
    static QFont TitleFont();
    static QFont TouchFont();
    static QFont HeadingFont();

    // ---- showing, jumping, saving ----------------------------------------------
    void LoadBild(const QString& number);
    void lblGoto_Click(int i);
    void SaveBild();
    bool NeedSaveChanges();
    // The view's part of the main window's value refresh (outside edit mode).
    void RefreshValues();
    // The label that the zone display writes into for value label k; the
    // canvas shows what RefreshValues reads back from it.
    QLabel* DisplayLabel(int k);

    // ---- thumbnails (previews) -------------------------------------------------
    void CreateViewPreviews();
    void ViewReload(const QString& name);
    bool IsViewExisting(const QString& name) const;
    void ArrangeViews();
    // Thumbnails and strip images are decoded at least this large.
    static constexpr QSize kStripSize{103, 77};

    // ---- mode and toolbar ------------------------------------------------------
    bool SetConfig(bool onOff, bool force);
    void showImageSetup();
    void imgCmd_Click(int index);
    void imgCmd_MouseDown(int index, int button, double xTwips, double yTwips);
    void imgCmd_DragDrop(int index, ElementRef source);
    void SelectKindOfAction(int option);          // imgKindOfAction, lblPos, lblSize
    void Frame1_MouseUp(int button, double yTwips);
    void picZiroDidirov_Click();
    void picZiroDidirov_DblClick();
    void lblZoneTitle_Click(int i);
    // The login fell below the editor's level while it is open.
    void OnUserLevel(int level);

    // ---- overview screen ---------------------------------------------------------
    void SwitchWorkingPic2(bool toCanvas);
    void imgView_MouseDown(int i, int button);
    void imgView_MouseMove(int i, int button);
    void picOverview_Click();
    void picOverview_DragDrop(ElementRef source);
    void cmdEditView_Click();
    void cmdSetMainView_Click();
    void cmdRenameView_Click();
    void chkZonenameVisible_Click(int value);

    // ---- choice and context panel -----------------------------------------------
    bool IsFocused(const ElementRef& e);
    bool SetFocus2(const ElementRef& e);
    void ShowContextMenu(const ElementRef& e, bool isNew);
    void ContextMenuMove(const ElementRef& e);
    void SetImgFocus2(int k);
    void imgPreview_Click(int k);
    void cmdScroll_Click(int i);
    void cmdScroll_MouseDown(int i);
    void cmdScroll_MouseUp();
    void RepeatTimer_Timer();
    void lstZonename_Click(int row);
    void ShowZoneNumbers(int n);

    // ---- elements on the canvas (x, y inside the element in twips) ------------------
    void Element_MouseDown(const ElementRef& e, int button, double xTwips, double yTwips);
    void Element_MouseMove(const ElementRef& e, int button, double xTwips, double yTwips);
    void Element_DragDrop(const ElementRef& target, ElementRef source, double xTwips, double yTwips);
    void Element_DragOver(const ElementRef& target, double xTwips, double yTwips);
    void Element_DblClick(const ElementRef& e);
    void lblMesswert_Click(int i);
    void MoveObject(const ElementRef& e, double x, double y);

    // ---- the canvas itself (canvas pixels) -------------------------------------------
    void picZiroDidirov_MouseDown(int button, double x, double y);
    void picZiroDidirov_MouseMove(int button, double x, double y);
    void picZiroDidirov_MouseUp(int button, double x, double y);
    void picZiroDidirov_DragOver(double x, double y);
    void picZiroDidirov_DragDrop(ElementRef source, double x, double y);
    bool LineClicked(double x, double y);
    // The snap of a proposed left (vertical line) or top (horizontal line).
    static long SnapToLine(long p, double extent, double linePos, int border = 3);

    // ---- creating and deleting ------------------------------------------------------
    void CreateNewTouch(double x, double y);
    void CreateNewValue(int what, double x, double y);
    void imgHlp_DragOver(int index, int state);
    void imgHlp_DragDrop(int index, ElementRef source);
    void DeleteZone(int i);
    void DeleteTouch(int i);
    void DeleteView(int i);

    // ---- slide animations (one tick of the 45 ms timer) ------------------------------
    bool AnimatePicture();
    bool AnimateMainMenu();
    bool AnimateToolMenu();

    // ---- what the main window's messages change ---------------------------------------
    void RefreshTitles();                    // names and colours from the zones
    void ResetForTool();                     // a new tool: no choice, no panel

    // The drag that a press or a move started ends (the widget's drop or a
    // release where nothing takes it).
    void EndDrag() { m_.dragging = {}; }

signals:
    // Something of the page changed: the widgets take it over.
    void changed();
    // Only these canvas pixels need painting again (live values).
    void canvasDirty(const QRectF& rect);

private:
    friend class ViewEditorNotify;
    void notify();
    void leaveEditor(bool ask);
    void placeTitle(ValueLabel& v, bool center = true);
    void fillTitleFromZone(ValueLabel& v);
    int16_t fitFont(const ValueLabel& v);
    void placeFocusFrame(const ElementRef& e);
    void resizeStep(const ElementRef& e, int dx, int dy);
    bool unfinishedLastValue() const;
    void setWhat(const ElementRef& e, int what);
    void setActionIfPanel(const ElementRef& e, const QString& text);
    QString iconTip(int index) const;
    QString targetName(const QString& target) const;
    void loadPicture(const QString& path);
    void applyShownFlags(bool run);
    bool swapMainView(const QString& number, QString& failure);
    void stepTimer();

    ViewModel& m_;
    std::vector<std::unique_ptr<QLabel>> display_;
    QHash<quint64, int16_t> fontCache_;
    QTimer* repeat_ = nullptr;
    int notifyDepth_ = 0;
    bool pending_ = false;
    bool loading_ = false;  // re-entry guard of the long loops
};
