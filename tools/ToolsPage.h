#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class TileListView;
class ToolsModel;

// Page 3 of the settings dialog: the overview frame (drives, their tools,
// the preview and the tool buttons) and the contents frame (all tools by
// drive, one tool's contents and its buttons), one shown at a time.
class ToolsPage : public QWidget {
    Q_OBJECT
public:
    explicit ToolsPage(ToolsModel& model, QWidget* parent = nullptr);

    ToolsModel& Model() { return model_; }
    TileListView* lvwDrives() const { return lvwDrives_; }
    TileListView* lvwTools() const { return lvwTools_; }
    TileListView* lvwDetailDrives() const { return lvwDetailDrives_; }
    TileListView* lvwToolData() const { return lvwToolData_; }
    QFrame* fraToolOverview() const { return fraToolOverview_; }
    QFrame* fraToolDetail() const { return fraToolDetail_; }
    QPushButton* Button(const QString& name) const;

    // The captions in the current language.
    void SetCaptions();

private:
    void refresh();

    ToolsModel& model_;
    QFrame* fraToolOverview_ = nullptr;
    QFrame* fraToolDetail_ = nullptr;
    TileListView* lvwDrives_ = nullptr;
    TileListView* lvwTools_ = nullptr;
    TileListView* lvwDetailDrives_ = nullptr;
    TileListView* lvwToolData_ = nullptr;
    QLabel* picActualMould_ = nullptr;
    QLabel* lblPreview_ = nullptr;
    QLabel* Label9_ = nullptr;
    QLabel* Label10_ = nullptr;
    QLabel* Label6_ = nullptr;
    QLabel* lblToolName_ = nullptr;
};
