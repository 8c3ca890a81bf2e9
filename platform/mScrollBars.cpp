#include "platform/mScrollBars.h"

#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "platform/OSVersion.h"

#include <QApplication>
#include <QEvent>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <cmath>
#include <functional>
#include <optional>

namespace {

const QString kModule = QStringLiteral("mScrollBars");
const QString kSection = QStringLiteral("WindowsSettings");

// The program's style with the scroll-bar sizes of the metrics record.
class ScrollBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int width = 0;
    int height = 0;

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ScrollBarExtent && width > 0 && height > 0) {
            Qt::Orientation o = Qt::Vertical;
            if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option))
                o = slider->orientation;
            else if (const auto* bar = qobject_cast<const QScrollBar*>(widget))
                o = bar->orientation();
            return o == Qt::Horizontal ? height : width;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

std::optional<mScrollBars::NonClientMetrics> g_metrics;
int32_t g_ncmSize = 0;

QApplication* widgetApp() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

// A stored size as a whole number; text that is no number fails.
int32_t toLong(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        ErrPtnr::Raise(ErrPtnr::ErrTypeMismatch, QStringLiteral("Type mismatch"));
    const double r = std::nearbyint(v);
    if (r < -2147483648.0 || r > 2147483647.0)
        ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
    return int32_t(r);
}

}  // namespace

namespace mScrollBars {

NonClientMetrics GetMetrics() {
    if (g_metrics)
        return *g_metrics;
    NonClientMetrics m;
    int extent = 17;  // the classic system size when there is no style to ask
    if (QApplication* app = widgetApp())
        extent = app->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m.iScrollWidth = extent;
    m.iScrollHeight = extent;
    return m;
}

void ApplyMetrics(const NonClientMetrics& m) {
    g_metrics = m;
    QApplication* app = widgetApp();
    if (!app)
        return;
    auto* style = dynamic_cast<ScrollBarStyle*>(app->style());
    if (!style) {
        style = new ScrollBarStyle(QStyleFactory::create(app->style()->name()));
        QApplication::setStyle(style);
    }
    style->width = m.iScrollWidth;
    style->height = m.iScrollHeight;
    // Every window is told, as the system told them of a metrics change.
    for (QWidget* w : QApplication::allWidgets()) {
        QEvent change(QEvent::StyleChange);
        QCoreApplication::sendEvent(w, &change);
        w->updateGeometry();
    }
}

int32_t Get_tNCM_Size() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Get_tNCM_Size"));
    if (g_ncmSize != 0)
        return g_ncmSize;
    ep.Step(1, [&] {
        g_ncmSize = 344;
        const OSVersion::VersionInfo v = OSVersion::QueryVersion();
        if (!v.shortQueryOk || v.major < 6)
            g_ncmSize -= 4;
    });
    return g_ncmSize;
}

namespace {

// The sizes kept in kvz.ini, a missing key written with the current size:
// kept only the first time, so a later start never takes our 28 for the
// system's own size.
QString keptSize(const QString& key, int32_t current) {
    return IniFile::GetIni(kSection, key, QString::number(current), QString(), true);
}

// Both procedures: read the record, learn the sizes to set, set them unless
// they are in force already.
void setSizes(ErrPtnr::Proc& ep, const std::function<void(const NonClientMetrics&, int32_t&, int32_t&)>& wanted) {
    NonClientMetrics m;
    if (!ep.Step(1, [&] {
            m = GetMetrics();
            m.cbSize = Get_tNCM_Size();
        }))
        return;
    int32_t w = m.iScrollWidth, h = m.iScrollHeight;
    if (!ep.Step(2, [&] { wanted(m, w, h); }))
        return;
    if (m.iScrollWidth == w && m.iScrollHeight == h)
        return;
    ep.Step(3, [&] {
        m.iScrollWidth = w;
        m.iScrollHeight = h;
        ApplyMetrics(m);
    });
}

}  // namespace

void SetScrollBarWidth(int32_t size) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetScrollBarWidth"));
    setSizes(ep, [size](const NonClientMetrics& m, int32_t& w, int32_t& h) {
        w = h = size;
        keptSize(QStringLiteral("ScrollWidth"), m.iScrollWidth);
        keptSize(QStringLiteral("ScrollHeight"), m.iScrollHeight);
    });
}

void ResetScrollBarWidth() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ResetScrollBarWidth"));
    setSizes(ep, [](const NonClientMetrics& m, int32_t& w, int32_t& h) {
        w = toLong(keptSize(QStringLiteral("ScrollWidth"), m.iScrollWidth));
        h = toLong(keptSize(QStringLiteral("ScrollHeight"), m.iScrollHeight));
    });
}

void Reset() {
    g_metrics.reset();
    g_ncmSize = 0;
}

}  // namespace mScrollBars
