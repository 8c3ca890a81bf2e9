#pragma once

#include <QIdentityProxyModel>
#include <QWidget>

#include <array>

#include "alarms/AlarmList.h"
#include "alarms/TopTen.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableView;
class QToolButton;
class PagePrompts;

// The event rows as the grid shows them: a picture for the kind, dates in
// the general date format, the captions of the columns.
class AlarmGridModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Columns of LOG.
    enum Column { Typ = 0, Kommt = 1, Geht = 2, Quittiert = 3, Quelle = 4, Adr = 5, Meldung = 6 };
};

// The ten rows of the top ten: labels and bars in a picture box.
class TopTenView : public QWidget {
    Q_OBJECT
public:
    explicit TopTenView(TopTen& model, QWidget* parent = nullptr);
    int LabelHeight() const;

signals:
    void rowClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TopTen& model_;
};

// Main tab 3: the tab control with the top ten and the alarm list.
class AlarmPage : public QWidget {
    Q_OBJECT
public:
    AlarmPage(AlarmList& list, TopTen& topTen, PagePrompts& prompts, QWidget* parent = nullptr);

    void SetCaptions();
    // Shows what the models hold.
    void Sync();
    void MoveToLast();
    void RefreshTopTen();
    // cmdResetAlarm_Click.
    void ResetAlarmTimes();

    QTableView* Grid() const { return grid_; }
    TopTenView* TopTenBox() const { return topTenView_; }
    QWidget* ZoneChoiceBar() const { return zoneBar_; }

protected:
    // The list, its grid and the group boxes take the height the main
    // window's page area gives the page.
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeParts();

    AlarmList& list_;
    TopTen& topTen_;
    PagePrompts& prompts_;
    AlarmGridModel* gridModel_;
    QTabBar* tabs_;
    QStackedWidget* stack_;
    QTableView* grid_;
    std::array<QCheckBox*, 3> chkWhat_{};
    QCheckBox* chkNewOnly_;
    QCheckBox* chkAcknowledged_;
    QPushButton* cmdAcknowledge_;
    QToolButton* chkLock_;
    QLabel* label2_[2];
    QLabel* lblHitZoneTitle_;
    TopTenView* topTenView_;
    QPushButton* cmdResetAlarm_;
    QWidget* zoneBar_ = nullptr;
    bool syncing_ = false;
};
