/*
 * Tests the driver chooser. DriverChooserModel lists the Driver folder's files with a language
 * filter, and the modal frmSelectAZDriver is reached through UserSelect. The tests check its
 * buttons, title, empty or missing folders and control placement. The fixture sets language 1, a
 * temporary app path and a recorder for error reports. Select starts a zero timer before the
 * blocking UserSelect call, so the lambda runs inside the window's event loop, drives the window
 * and must close it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "devices/DriverChooser.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "support/TestSupport.h"
#include "frame/Paths.h"

namespace {

using kvztest::App;

class DriverChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        LNG_Main::SetLngId(1);
        Functions::SetAppPath(app.path());
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.push_back(r);
            return int16_t(ErrPtnr::Leave);
        });
    }
    void TearDown() override {
        Functions::SetAppPath(QString());
        ErrPtnr::SetAnswerProvider({});
    }
    void Files(const QStringList& names) {
        // Creates the Driver folder and one empty file per name.
        QDir(app.path()).mkdir("Driver");
        for (const QString& n : names) {
            QFile f(app.path() + "/Driver/" + n);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // Runs UserSelect and acts on the window while it is shown.
    QString Select(int16_t az, std::function<void(frmSelectAZDriver&)> act) {
        // The lambda captures act and the fixture by reference; UserSelect does not return until
        // the window is closed, which keeps both alive while it runs.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<frmSelectAZDriver*>(QApplication::activeModalWidget());
            // If the window is not the active modal widget, any visible top-level
            // frmSelectAZDriver is taken instead.
            if (!w) {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* f = qobject_cast<frmSelectAZDriver*>(top); f && f->isVisible()) w = f;
            }
            ASSERT_NE(w, nullptr);
            title = w->windowTitle();
            act(*w);
        });
        return frmSelectAZDriver::UserSelect(az);
    }

    QTemporaryDir app;
    std::vector<ErrPtnr::Report> reports;
    QString title;
};

TEST_F(DriverChooserTest, FiltersByLanguage) {
    Files({"AZ101_d.DRV", "AZ101_e.drv", "AZ101_i.DRV", "AZ040.DRV", "notes.txt"});
    DriverChooserModel m;
    // The folder is given as "DRIVER/" but resolves to the existing "Driver" folder, without the
    // trailing slash; notes.txt is left out, and ".drv" counts in any case.
    m.SetFolder(app.path() + "/DRIVER/");
    EXPECT_EQ(m.Folder(), app.path() + "/Driver");
    EXPECT_EQ(m.Files(), (QStringList{"AZ040.DRV", "AZ101_d.DRV", "AZ101_e.drv", "AZ101_i.DRV"}));
    // Filter 1 keeps only the _e file and filter 0 only the _d file; the names of indices 0 to 3
    // are checked at the end.
    m.SetFilter(1);
    EXPECT_EQ(m.Files(), (QStringList{"AZ101_e.drv"}));
    m.SetFilter(0);
    EXPECT_EQ(m.Files(), (QStringList{"AZ101_d.DRV"}));
    // Highlighting a row enables Apply and makes Result the full path of that file.
    m.Highlight(0);
    EXPECT_TRUE(m.ApplyEnabled());
    EXPECT_EQ(m.Result(), app.path() + "/Driver/AZ101_d.DRV");
    m.SetFilter(2);  // a new list: nothing highlighted
    EXPECT_FALSE(m.ApplyEnabled());
    EXPECT_EQ(m.Result(), "");
    EXPECT_EQ(DriverChooserModel::FilterTexts(), (QStringList{"Deutsch", "English", "Italienisch", "Alle"}));
}

TEST_F(DriverChooserTest, EitherButtonReturnsTheHighlightedFile) {
    Files({"AZ101_d.DRV", "AZ101_e.DRV"});
    const QString viaCancel = Select(12, [](frmSelectAZDriver& w) {
        // The window opens with filter index 3 ("Alle"), showing every file, and nothing is
        // highlighted, so Apply is off.
        EXPECT_EQ(w.cbxLanguageFilter()->currentIndex(), 3);
        EXPECT_FALSE(w.cmdApply()->isEnabled());
        w.flbTreiber()->setCurrentRow(1);
        EXPECT_TRUE(w.cmdApply()->isEnabled());
        w.cmdCancel()->click();
    });
    EXPECT_EQ(viaCancel, app.path() + "/Driver/AZ101_e.DRV");
    // The title carries the AZ number passed to UserSelect.
    EXPECT_EQ(title, QString::fromUtf8("Treiberauswahl für AZ12"));

    // A second call starts again: all files, nothing highlighted.
    const QString nothing = Select(12, [](frmSelectAZDriver& w) {
        EXPECT_EQ(w.flbTreiber()->count(), 2);
        EXPECT_TRUE(w.flbTreiber()->selectedItems().isEmpty());
        w.cmdCancel()->click();
    });
    EXPECT_EQ(nothing, "");

    const QString filtered = Select(7, [](frmSelectAZDriver& w) {
        w.flbTreiber()->setCurrentRow(1);
        // Changing the filter rebuilds the list and drops the highlight, so Apply turns off until
        // a row is picked again.
        w.cbxLanguageFilter()->setCurrentIndex(0);
        EXPECT_EQ(w.flbTreiber()->count(), 1);
        EXPECT_FALSE(w.cmdApply()->isEnabled());
        w.flbTreiber()->setCurrentRow(0);
        w.cmdApply()->click();
    });
    EXPECT_EQ(filtered, app.path() + "/Driver/AZ101_d.DRV");
    EXPECT_TRUE(reports.empty());
}

TEST_F(DriverChooserTest, EmptyOrMissingFolder) {
    Files({});
    const QString empty = Select(5, [](frmSelectAZDriver& w) {
        EXPECT_EQ(w.flbTreiber()->count(), 0);
        EXPECT_FALSE(w.cmdApply()->isEnabled());
        w.cmdCancel()->click();
    });
    EXPECT_EQ(empty, "");
    EXPECT_TRUE(reports.empty());

    // With the folder gone, the window still opens and returns "", but Form_Load files exactly one
    // error report.
    QDir(app.path() + "/Driver").removeRecursively();
    const QString missing = Select(5, [](frmSelectAZDriver& w) { w.cmdCancel()->click(); });
    EXPECT_EQ(missing, "");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].module, "frmSelectAZDriver");
    EXPECT_EQ(reports[0].procedure, "Form_Load");
}

TEST_F(DriverChooserTest, ControlsStandAtTheirPlacesInsideTheWindow) {
    Files({"AZ005_d.DRV"});
    frmSelectAZDriver w;
    // Expected geometry of each list and button in window coordinates; the combo box is checked
    // only by its top-left corner.
    const struct {
        const char* name;
        QWidget* control;
        QRect place;
    } cases[] = {
        {"flbTreiber", w.flbTreiber(), QRect(9, 16, 208, 329)},
        {"cmdApply", w.cmdApply(), QRect(248, 248, 97, 38)},
        {"cmdCancel", w.cmdCancel(), QRect(248, 304, 97, 38)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->geometry(), c.place);
        EXPECT_TRUE(w.rect().contains(c.control->geometry()));  // nothing cut off
    }
    EXPECT_EQ(w.cbxLanguageFilter()->geometry().topLeft(), QPoint(240, 56));
}

}  // namespace
