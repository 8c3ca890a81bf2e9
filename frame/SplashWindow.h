#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

// The splash window: program version, bus library version and the current
// action of the start, a restart or a tool load. Also shown by the settings
// dialog as an information window with an OK button.
class frmSplash : public QDialog {
    Q_OBJECT
public:
    // The one splash window, loaded (Form_Load) on first use.
    static frmSplash& Get();
    static bool IsLoaded();
    // Fades the window out and unloads it; nothing when it is not loaded.
    static void Unload();
    // Length of the fade of Unload (ms); 0 unloads at once.
    static void SetFadeDuration(int ms);
    // The bus library's file version as "[*].[*].[*].[*]" for the second
    // version line; the start installs the platform's reader.
    static void SetLibraryVersionSource(std::function<QString()> source);

    // lblAction: shown at once, also while the writer goes on working
    // without returning to the event loop.
    void SetAction(const QString& text);
    QString Action() const;

    // The settings dialog's information window: OK visible, "Info" as the
    // action, modal over the owner; only raised when already visible.
    void ShowInfo(QWidget* owner);

    QLabel* lblVersion(int index) const;
    QLabel* lblAction() const { return lblAction_; }
    QPushButton* cmdOk() const { return cmdOk_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;  // Form_KeyPress: any key unloads
    bool eventFilter(QObject* watched, QEvent* event) override;  // keys reach the window first
    void paintEvent(QPaintEvent* event) override;
    void reject() override;  // no control box: Escape unloads like any key

private:
    frmSplash();
    void Form_Load();
    void cmdOK_Click();

    QLabel* lblVersion_[2] = {nullptr, nullptr};
    QLabel* lblAction_ = nullptr;
    QPushButton* cmdOk_ = nullptr;
};
