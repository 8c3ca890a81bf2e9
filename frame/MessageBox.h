#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;

// Geometry of the message window in twips (15 per pixel), as plain
// functions so that the layout rules can be checked without a window.
namespace HintLayout {

constexpr int kFormWidth = 8505;
constexpr int kPanelLeft = 930;
constexpr int kPanelTop = 165;
constexpr int kPanelWidth = 7275;
constexpr int kTextInset = 45;
constexpr int kTextWidth = 7185;
constexpr int kScrollHeight = 6000;
constexpr int kIconSize = 480;
constexpr int kIconLeft = 225;
constexpr int kButtonWidth = 1965;
constexpr int kButtonHeight = 540;
constexpr int kButtonGap = 60;
constexpr int kMaxLines = 8;

struct Geometry {
    bool scroll = false;
    int textTop = 0;      // inside the panel
    int textHeight = 0;
    int panelHeight = 0;
    int iconTop = 0;
    int rowTop = 0;       // top of the button row
    int formHeight = 0;
};

// lineHeight: the height of one line of text in twips. ex: the ShowMsgEx
// form of the text height ((lines + 0.5) lines instead of lines + 1).
Geometry Compute(int lines, int lineHeight, bool ex);

// Left edges of the buttons in a row of the given inner width; -1 for a
// button without caption, which is hidden. widths in twips.
std::vector<int> ButtonRow(int innerWidth, const std::vector<int>& widths,
                           const std::vector<bool>& captioned, int gap);

// True when the text is a login button (its last character is a digit).
bool IsLoginButton(const QString& text);
// The highest digit 1..4 that ends one of the texts; 0 when none does.
int MessageLevel(const QStringList& buttons);
// Display lines of a text wrapped at the width (pixels) in the font.
int CountLines(const QString& text, const QFont& font, int widthPx);
// Height in pixels of one line of text as a text box lays it out.
int LineHeight(const QFont& font);

}  // namespace HintLayout

// The program's own message window. One per message: created, shown
// modally, released after the answer.
class frmHint : public QDialog {
    Q_OBJECT
public:
    explicit frmHint(QWidget* parent = nullptr);

    int16_t MsgShowEx(int32_t msgtype, const QString& messagetext, const QStringList& buttontxt);
    int16_t MsgShow(const QString& Hinweistext, const QString& txtButton1,
                    const QString& txtButton2, const QString& txtButton3, int32_t msgtype);

    // Seen by tests while the window waits.
    QTimer* Timer1() const { return Timer1_; }
    QColor RimColor() const;
    QPushButton* Button(int index) const;
    int ButtonCount() const { return int(cmdButton_.size()); }
    QTextEdit* TextBox() const;  // the visible one of the two
    bool IsScrolling() const { return scrolling_; }
    QFrame* Border() const { return fraBorder_; }

    static QColor ButtonFace();

protected:
    void reject() override;  // no control box: only the buttons close it

private:
    int16_t Show(const QString& text, const QStringList& buttons, int32_t msgtype, bool ex);
    void cmdButton_Click(int index);
    void RepositButtons(int top, int& gap);
    void Timer1_Timer();
    void SetRim(const QColor& colour);
    QPushButton* EnsureButton(int index);

    QFrame* fraBorder_;
    QTextEdit* txtWithoutScroll_;
    QTextEdit* txtScroll_;
    QLabel* imgIcon_;
    std::vector<QPushButton*> cmdButton_;
    QTimer* Timer1_;
    QString timerTag_;
    int answer_ = 0;
    bool closedItself_ = false;
    bool scrolling_ = false;
};
