#pragma once

#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

// A button whose caption wraps onto further lines when it is wider than the
// button, as the station's buttons always did ("Nein, Programm Ende").
class WrapButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        opt.text.clear();
        p.drawControl(QStyle::CE_PushButton, opt);
        const QRect r = rect().adjusted(4, 2, -4, -2);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, text());
    }
};
