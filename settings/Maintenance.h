#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

class QWidget;

// The maintenance functions of the system page (5), the database page (6)
// and the service page (9): error log, language, update, information, file
// manager, end and shut-down, database size and compaction, touch
// calibration and the delivery state.
class Maintenance : public QObject {
    Q_OBJECT
public:
    explicit Maintenance(QWidget* owner = nullptr) : owner_(owner) {}

    // ---- error log ---------------------------------------------------------------
    QString txtError;
    QString txtErrorTag = QStringLiteral("-1");
    void ReadErrorFile();
    void cmdDeleteErrLog_Click();

    // ---- language, update, information, file manager, end ----------------------------
    // The option of the language in force (0 German, 1 English, 2 the third).
    int LanguageOption() const { return languageOption_; }
    void SyncLanguageOption();
    void optLanguage_MouseDown(int index);
    void Command4_Click();
    void Command2_Click();
    void cmdExplorer_Click();
    void cmdAus_Click();

    // ---- database --------------------------------------------------------------------
    QString lblSizeofDB;
    QString lblLastDate;
    void Get_DBFileSizeInfo();
    void cmdDBCompact_Click();

    // ---- touch calibration --------------------------------------------------------------
    static QString GetDefaultFilePath_CalibrateTouchSreen();
    void doCalibrateTouchSreen();
    bool CalibrationPressed = false;  // the picture looks pressed

    // ---- delivery state ---------------------------------------------------------------
    // optRestoreDistributeStateAll(1) chosen, chkRestore(0..5) ticked.
    bool AllTools = false;
    std::array<bool, 6> Restore{false, false, false, false, true, false};
    QString CurrentToolCaption;  // optRestoreDistributeStateAll(0)
    void SetCurrentToolCaption();
    void cmdAuslieferungsstand_Click();

signals:
    void changed();

private:
    QWidget* owner_;
    int languageOption_ = 0;
};
