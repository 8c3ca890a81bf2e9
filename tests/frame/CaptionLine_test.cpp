// A titled dialog shows its title in a line inside itself, above its own
// controls, whatever draws (or does not draw) its frame.

#include "support/TestSupport.h"

#include "frame/CaptionLine.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kvztest;

namespace {

constexpr Qt::WindowFlags kTitled = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// Every visible control of the window lies below its line.
bool NothingUnderTheLine(QWidget* window)
{
    QWidget* line = CaptionLine::Of(window);
    const QRect band(QPoint(0, 0), QSize(window->width(), CaptionLine::Height));
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w == line || !w->isVisible() || w->objectName() == QLatin1String("captionClient"))
            continue;
        if (QRect(w->mapTo(window, QPoint(0, 0)), w->size()).intersects(band))
            return false;
    }
    return true;
}

class CaptionLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        CaptionLine::Install();
    }
};

TEST_F(CaptionLineTest, AFixedDialogShowsItsTitleAboveItsControls)
{
    QDialog dialog(nullptr, kTitled);
    dialog.setFixedSize(300, 100);
    auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
    button->setGeometry(10, 5, 100, 30);
    dialog.setWindowTitle(QStringLiteral(" Warnung"));
    dialog.show();

    QWidget* line = CaptionLine::Of(&dialog);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->geometry(), QRect(0, 0, 300, CaptionLine::Height));
    EXPECT_EQ(CaptionLine::ShownText(&dialog), QStringLiteral(" Warnung"));
    // The dialog keeps its own coordinates and grows by the line.
    EXPECT_EQ(dialog.size(), QSize(300, 100 + CaptionLine::Height));
    EXPECT_EQ(button->mapTo(&dialog, QPoint(0, 0)), QPoint(10, 5 + CaptionLine::Height));
    EXPECT_EQ(button->geometry(), QRect(10, 5, 100, 30));
    EXPECT_TRUE(NothingUnderTheLine(&dialog));

    // The line follows the title.
    dialog.setWindowTitle(QStringLiteral("Sollwert für ZONE 001"));
    EXPECT_EQ(CaptionLine::ShownText(&dialog), QStringLiteral("Sollwert für ZONE 001"));
}

// A dialog stays centred over its owner, also one polished while it is
// built (before Qt places it).
TEST_F(CaptionLineTest, ADialogStaysCentredOverItsOwner)
{
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    for (bool early : {false, true}) {
        QDialog dialog(&owner, kTitled);
        dialog.setFixedSize(200, 100);
        if (early)
            dialog.ensurePolished();
        dialog.setWindowTitle(QStringLiteral("Datum & Uhrzeit"));
        dialog.show();
        const QPoint centre = dialog.frameGeometry().center();
        EXPECT_LE(std::abs(centre.x() - owner.frameGeometry().center().x()), 2) << early;
        EXPECT_LE(std::abs(centre.y() - owner.frameGeometry().center().y()), 2) << early;
    }
}

TEST_F(CaptionLineTest, ALongTitleIsCutWithAnEllipsisWithinTheLine)
{
    QDialog dialog(nullptr, kTitled);
    dialog.setFixedSize(200, 80);
    const QString title = QStringLiteral("Passworteingabe für Benutzerebene: KONFIGURATION oder höher.");
    dialog.setWindowTitle(title);
    dialog.show();
    const QString shown = CaptionLine::ShownText(&dialog);
    QWidget* line = CaptionLine::Of(&dialog);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(title.startsWith(shown.chopped(1)));
    EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(shown), line->width());
}

TEST_F(CaptionLineTest, ADialogThatResizesItselfOrAddsControlsKeepsThemBelowTheLine)
{
    QDialog dialog(nullptr, kTitled);
    dialog.setFixedSize(300, 100);
    auto* field = new QLabel(QStringLiteral("field"), &dialog);
    field->setGeometry(0, 0, 300, 20);
    dialog.setWindowTitle(QStringLiteral("Eingabe"));
    dialog.show();

    // A keyboard grows by a line of text while it is open.
    dialog.setFixedHeight(150);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.height(), 150 + CaptionLine::Height);
    EXPECT_EQ(field->mapTo(&dialog, QPoint(0, 0)).y(), CaptionLine::Height);

    // A message box makes its second button when a message needs it.
    auto* later = new QPushButton(QStringLiteral("Nein"), &dialog);
    later->setGeometry(150, 0, 100, 30);
    later->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(later->mapTo(&dialog, QPoint(0, 0)), QPoint(150, CaptionLine::Height));
    EXPECT_TRUE(NothingUnderTheLine(&dialog));

    // Hidden, laid out anew and shown again (the keypad, the error dialog).
    dialog.hide();
    dialog.setFixedHeight(80);
    dialog.show();
    EXPECT_EQ(dialog.height(), 80 + CaptionLine::Height);
    EXPECT_EQ(CaptionLine::Of(&dialog)->geometry(), QRect(0, 0, 300, CaptionLine::Height));
}

TEST_F(CaptionLineTest, ADialogWithALayoutGetsATopMargin)
{
    QDialog dialog(nullptr, kTitled);
    dialog.setFixedSize(245, 120);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new QLabel(QStringLiteral("Deutsch"), &dialog);
    layout->addWidget(list);
    dialog.setWindowTitle(QStringLiteral("Select Language"));
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.height(), 120 + CaptionLine::Height);
    EXPECT_EQ(list->geometry(), QRect(0, CaptionLine::Height, 245, 120));
    EXPECT_EQ(CaptionLine::ShownText(&dialog), QStringLiteral("Select Language"));
}

TEST_F(CaptionLineTest, UntitledWindowsAndPagesGetNone)
{
    QDialog frameless(nullptr, Qt::Tool | Qt::FramelessWindowHint);  // please-wait, splash
    frameless.setFixedSize(100, 50);
    QDialog noTitle(nullptr, Qt::Dialog | Qt::CustomizeWindowHint);
    noTitle.setFixedSize(100, 50);
    QWidget page;  // a page before it is embedded
    page.resize(100, 50);
    for (QWidget* w : {static_cast<QWidget*>(&frameless), static_cast<QWidget*>(&noTitle), &page}) {
        w->setWindowTitle(QStringLiteral("x"));
        w->show();
        EXPECT_EQ(CaptionLine::Of(w), nullptr);
        EXPECT_EQ(w->height(), 50);
    }
}

TEST_F(CaptionLineTest, AWindowCanPlaceItsLineItself)
{
    // The main window: its title below the status bar, its size unchanged.
    QWidget window(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window.setFixedSize(1024, 768);
    CaptionLine::Embed(&window, QRect(0, 744, 1024, 24));
    window.setWindowTitle(QStringLiteral("Werkzeug: STANDARD    Rezept: ABS  ( nicht mehr aktuell )"));
    window.show();
    EXPECT_EQ(window.size(), QSize(1024, 768));
    ASSERT_NE(CaptionLine::Of(&window), nullptr);
    EXPECT_EQ(CaptionLine::Of(&window)->geometry(), QRect(0, 744, 1024, 24));
    EXPECT_EQ(CaptionLine::ShownText(&window), window.windowTitle());
}

}  // namespace
