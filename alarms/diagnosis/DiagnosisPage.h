/*
 * Declares the widget that draws the diagnosis page from a DiagnosisPageModel held by reference,
 * so the model must outlive the page. The constructor wires the tab bar, the stacked left side,
 * the protocol list with its two scroll buttons, the run list view and the preview frame with its
 * scroll bar and page labels. SetCaptions, Sync, ScrollPreview and ShowPreview refresh the view
 * from the model. The button, list and scroll-bar accessors let outside code reach the controls,
 * and OnLock reacts to the model's lock.
 */
#pragma once

#include <QWidget>

#include <vector>

class DiagnosisPageModel;
class QFrame;
class QLabel;
class QListView;
class QListWidget;
class QPushButton;
class QScrollBar;
class QStackedWidget;
class QTabBar;

// Main tab 6: a thin view of the diagnosis page's model.
class DiagnosisPage : public QWidget {
    Q_OBJECT
public:
    explicit DiagnosisPage(DiagnosisPageModel& model, QWidget* parent = nullptr);

    void SetCaptions();
    void Sync();
    // ScrollPreview: the pages placed by the scroll value.
    void ScrollPreview();
    void ShowPreview();

    QPushButton* StartButton() const { return cmdStartDiag_; }
    QPushButton* StopButton() const { return cmdStopDiag_; }
    QPushButton* SaveButton() const { return cmdSaveDiag_; }
    QListView* RunListView() const { return lstAblauf_; }
    QScrollBar* PreviewScroll() const { return vscroll_; }

private:
    void OnLock(bool locked);

    DiagnosisPageModel& model_;
    QTabBar* tabs_;
    QStackedWidget* left_;
    QWidget* zoneBar_ = nullptr;
    QLabel* lblProtTitle_;
    QListWidget* lstProtokolle_;
    QPushButton* cmdScroll_[2];
    QFrame* fraDiagList_;
    QLabel* lblDiagTitle_;
    QListView* lstAblauf_;
    QLabel* lblZonenName_;
    QFrame* fraPreview_;
    QScrollBar* vscroll_;
    // One label per preview page, placed in the preview frame by ScrollPreview.
    std::vector<QLabel*> pages_;
    QFrame* fraTittle_[3];
    QPushButton* cmdStartDiag_;
    QPushButton* cmdStopDiag_;
    QPushButton* cmdSaveDiag_;
    QPushButton* cmdPrint_;
    QPushButton* cmdEdit_;
    QPushButton* cmdDelProt_;
    bool syncing_ = false;
};
