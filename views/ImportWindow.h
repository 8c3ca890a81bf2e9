#pragma once

#include <QDialog>

#include "views/PictureImport.h"

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class QTimer;
class ViewEditor;

// The picture import window (frmProcess_ImportBild): modal over the main
// window, a fresh one for each opening. The drive scan and the preview run
// on the next tick of its timer, after the click that asked for them.
class ImportWindow : public QDialog {
    Q_OBJECT
public:
    ImportWindow(ViewEditor& editor, QWidget* parent = nullptr);

    // Shows the window modally until it hides itself.
    void Run();

    PictureImport& Import() { return import_; }
    QListWidget* Drives() const { return lstDrive_; }
    QListWidget* Roots() const { return lstRoot_; }
    QToolButton* PreviewButton() const { return chkPreview_; }
    QPushButton* ImportButton() const { return cmdImport_; }
    QPushButton* CancelButton() const { return cmdCancel_; }

private:
    void timerTick();
    void showDrives();
    void fillRoots();
    void syncChecks();
    void preview();

    PictureImport import_;
    QListWidget* lstDrive_;
    QListWidget* lstRoot_;
    QToolButton* chkPreview_;
    QPushButton* cmdImport_;
    QPushButton* cmdCancel_;
    QLabel* label1_;
    QTimer* timer1_;
    int pending_ = 0;  // 2 the drive scan, 1 a preview
    bool filling_ = false;
};
