#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// What the driver chooser shows and how it answers, without the window: the
// description files of the program's DRIVER folder, narrowed by language.
class DriverChooserModel {
public:
    // The four filter entries and their patterns, in this order.
    static QStringList FilterTexts();
    static QString FilterPattern(int index);

    // Sets the folder (program directory + "/DRIVER"); a missing folder is
    // a failure (path not found).
    void SetFolder(const QString& folder);
    QString Folder() const { return folder_; }

    // Selects a filter entry and lists its files, none highlighted.
    void SetFilter(int index);
    int Filter() const { return filter_; }
    const QStringList& Files() const { return files_; }

    // -1 removes the highlight.
    void Highlight(int row);
    int Highlighted() const { return highlighted_; }
    bool ApplyEnabled() const { return highlighted_ >= 0; }

    // The folder, "/" and the highlighted name; empty without a highlight.
    QString Result() const;

private:
    QString folder_;
    int filter_ = 3;
    QStringList files_;
    int highlighted_ = -1;
};

// The modal driver chooser (design caption "Treiberauswahl").
class frmSelectAZDriver : public QDialog {
    Q_OBJECT
public:
    // Shows the chooser for the AZ number; the full path of the chosen file,
    // or the empty text when none is highlighted at the end.
    static QString UserSelect(int16_t AZ);

    frmSelectAZDriver();

    DriverChooserModel& model() { return model_; }
    QListWidget* flbTreiber() const { return flbTreiber_; }
    QComboBox* cbxLanguageFilter() const { return cbxLanguageFilter_; }
    QPushButton* cmdApply() const { return cmdApply_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

private:
    void Form_Load();
    void cbxLanguageFilter_Click();
    void flbTreiber_Click();
    void cmdApply_Click();
    void cmdCancel_Click();
    void showFiles();

    DriverChooserModel model_;
    QListWidget* flbTreiber_ = nullptr;
    QLabel* Label1_ = nullptr;
    QComboBox* cbxLanguageFilter_ = nullptr;
    QPushButton* cmdApply_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    bool filling_ = false;
};
