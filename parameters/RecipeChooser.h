#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QListWidget;
class QPushButton;

// The recipe chooser frmParameterFile: lists the recipes of the tool's recipe
// folder, marks those written for other controllers, and returns the name
// chosen (in capitals) or typed for a new recipe; empty when aborted.
namespace RecipeChooser {

// The first zone of every master with the recipe version of the controller
// that holds it.
struct FirstZone {
    int zone = 0;
    int version = 0;
};
QList<FirstZone> MasterFirstZones();

// The file fits the controllers when the Version of the first zone section
// of every master equals that controller's recipe version (a missing entry
// counts as 0).
bool Fits(const QString& file, const QList<FirstZone>& firstZones);

struct Entry {
    QString name;  // the file name without ".rzp", in capitals
    bool fits = false;
};
// Every "*.rzp" of the folder (any case), in the order the folder lists them.
QList<Entry> List(const QString& folder, const QList<FirstZone>& firstZones);

}  // namespace RecipeChooser

class frmParameterFile : public QDialog {
    Q_OBJECT
public:
    // The one dialog, created on first use and then only shown and hidden.
    static frmParameterFile& Get();

    // The name chosen to view; empty when aborted.
    QString LoadRezept();
    // The name chosen or typed to store under; empty when aborted.
    QString SaveRezept();

    QListWidget* list() const { return list_; }
    QPushButton* cmdNew() const { return cmdNew_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    QPushButton* cmdAbort() const { return cmdAbort_; }

    void cmdNew_Click();
    void cmdOK_Click();
    void cmdAbort_Click();

protected:
    void reject() override { cmdAbort_Click(); }

private:
    frmParameterFile();
    QString run(bool save);
    void lstParamRzp_Refresh();

    QListWidget* list_ = nullptr;
    QPushButton* cmdNew_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdAbort_ = nullptr;
    QString mChosenRecipe;
};
