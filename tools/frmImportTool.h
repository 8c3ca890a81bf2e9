#pragma once

#include "tools/OldToolImport.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// The import window of tools from a data source ("Werkzeugimport"): a fixed
// tool window without control box, centred on its owner, unloaded when it
// closes.
class frmImportTool : public QDialog {
    Q_OBJECT
public:
    explicit frmImportTool(QWidget* owner = nullptr);

    OldToolImport& Model() { return model_; }
    QListWidget* List1() const { return List1_; }
    QListWidget* List2() const { return List2_; }
    QPushButton* cmdImport() const { return cmdImport_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    OldToolImport model_;
    QLabel* Label1_ = nullptr;
    QListWidget* List1_ = nullptr;
    QListWidget* List2_ = nullptr;
    QPushButton* cmdImport_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    bool loaded_ = false;
    bool refreshing_ = false;
};
