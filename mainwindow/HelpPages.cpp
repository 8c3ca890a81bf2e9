/*
 * Runs the help tab. A vertical strip of three tabs picks which HtmlPages address is shown, and
 * BrowserNavigate sends each address one of three ways: a blank view, a local file shown in the
 * text browser, or a device page handed to an external browser. Clicked links return through
 * followLink, which resolves them against the page shown and sends them back through
 * BrowserNavigate. The device overview is built as HTML from a WispList, written atomically to
 * wisps.htm in the work directory, and its path is returned. Each method runs its work in ErrPtnr
 * steps, and a step that reports failure ends the method.
 */
#include "mainwindow/HelpPages.h"

#include "frame/AtomicFile.h"
#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainIcons.h"
#include "mainwindow/VerticalTabStrip.h"
#include "mainwindow/WispSearch.h"
#include "touch/TouchUi.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QPushButton>
#include <QTextBrowser>

namespace {

// Module name each ErrPtnr::Proc of this file reports, together with its method's name.
const QString kModule = QStringLiteral("main_form");
// Set by SetExternalBrowser; while it is empty, a device page goes to QDesktopServices instead.
std::function<void(const QUrl&)> g_externalBrowser;

QString text(int id) { return LNG_Main::GetText(id); }

// A device's web page: only an address that passed its check.
// Local pages are written in the system's code page (Windows-1252) unless
// they name their character set.
class LocalPageBrowser final : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

protected:
    // Only local HTML is read here; images, style sheets and every other source use the base
    // loader. A file that cannot be opened gives an empty variant.
    QVariant loadResource(int type, const QUrl& name) override {
        if (type != QTextDocument::HtmlResource || !name.isLocalFile())
            return QTextBrowser::loadResource(type, name);
        QFile file(name.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        // Returning the raw bytes lets the document decode them itself: a charset declaration in
        // the first 1024 bytes or a UTF-8 byte order mark names the encoding.
        if (bytes.left(1024).toLower().contains("charset") || bytes.startsWith("\xEF\xBB\xBF"))
            return bytes;
        // UTF-8 is tried first, so ASCII and valid UTF-8 pages stay as they are; only bytes that
        // are not valid UTF-8, such as a lone accented letter stored in one byte, fall back to
        // Windows-1252.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(bytes);
        return utf8.hasError() ? Cp1252::decode(bytes) : text;
    }
};

QUrl devicePage(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("http") || !modWisp::IsIPv4Address(url.host()) ||
        !url.userInfo().isEmpty() || url.port() != -1 || (url.path() != QStringLiteral("/") && !url.path().isEmpty()) ||
        url.hasQuery() || url.hasFragment())
        return {};
    // Built from the host alone, so nothing of the given text except the host reaches the browser.
    return QUrl(QStringLiteral("http://%1/").arg(url.host()));
}

}  // namespace

HelpPages::HelpPages(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HelpPages"));
    // Places on the help tab as the window was laid out (twips).
    tabs_ = new VerticalTabStrip(3, VerticalTabStrip::Side::PageRight, this);
    tabs_->setObjectName(QStringLiteral("SSTab2"));
    tabs_->setGeometry(touch::rectTw(795, 30, 615, 10720));
    // The search button sits below the tabs.
    tabs_->SetTabLength(touch::px(9720) / 3);
    tabs_->SetTab(2);  // the tab selected when the window is created
    // The signal carries the tab that was left, which SSTab2_Click needs to step back from a "-"
    // tab.
    connect(tabs_, &VerticalTabStrip::tabClicked, this, [this](int previous) { SSTab2_Click(previous); });

    search_ = new QPushButton(tabs_);
    search_->setObjectName(QStringLiteral("cmdSearchWisp"));
    search_->setGeometry(touch::rectTw(120, 9720, 375, 495));
    search_->setIcon(QIcon(MainIcons::Search(22)));
    search_->setIconSize(QSize(22, 22));
    // Shown only while tab 0 is selected; SSTab2_Click keeps this up to date on every click.
    search_->setVisible(tabs_->Tab() == 0);
    connect(search_, &QPushButton::clicked, this, &HelpPages::searchClicked);

    browser_ = new LocalPageBrowser(this);
    browser_->setObjectName(QStringLiteral("WebBrowser1"));
    browser_->setGeometry(touch::rectTw(1320, 30, 13245, 10720));
    // The browser follows no links itself; anchorClicked sends every link through followLink and
    // so through BrowserNavigate's checks.
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { followLink(link); });
    SetCaptions();
}

void HelpPages::SetCaptions() {
    // Tab 0's caption is fixed; the other two come from the language texts and change when this is
    // called again after a language change.
    tabs_->SetCaption(0, QStringLiteral("Mould Wisp"));
    tabs_->SetCaption(1, text(1510));
    tabs_->SetCaption(2, text(1511));
}

void HelpPages::SetExternalBrowser(std::function<void(const QUrl&)> open) { g_externalBrowser = std::move(open); }

// English when the language id is 2 and German otherwise; both %1 markers take the same bound.
QString HelpPages::CappedNote() {
    const QString max = QString::number(modWisp::WispList::MaxDevices);
    if (LNG_Main::LngId() == 2)
        return QStringLiteral("More than %1 devices answered: only the %1 that answered last are listed.").arg(max);
    return QStringLiteral("Mehr als %1 Geräte haben geantwortet: nur die %1 zuletzt gefundenen sind aufgeführt.").arg(max);
}

// Builds the page as one string without line breaks: the header, the heading texts, then either
// the hint blocks for an empty list or one linked row per device. The style sheet and images are
// named relatively, so they resolve beside wisps.htm.
QString HelpPages::WispOverviewHtml(const modWisp::WispList& devices) {
    QString page;
    page += QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                           "\"http://www.w3.org/TR/html4/loose.dtd\">");
    page += QStringLiteral("<html><head>"
                           "<link rel=\"stylesheet\" type=\"text/css\" href=\"WispPageTemplate.css\">"
                           "<meta http-equiv=\"Content-Type\" content=\"text/html\">");
    page += text(1312);
    page += QStringLiteral("</head><body><table width=730 cellpadding=0 cellspacing=0 border=0><tr>"
                           "<td width=60 align=\"left\" valign=\"top\" rowspan=2>"
                           "<img src=\"info_48.png\" alt=\"Infosymbol\"></td>"
                           "<td valign=\"middle\" align=\"left\" width=\"*\">");
    page += text(1313);
    page += QStringLiteral("</td></tr><tr><td align=\"right\">&nbsp; <div class=\"divider\"></div> </td> </tr>");
    if (devices.Count() == 0) {
        page += QStringLiteral("<tr><td>&nbsp;</td><td valign=\"top\" align=\"left\">") + text(1314) +
                QStringLiteral("<ul>") + text(1315) + text(1316) + QStringLiteral("</ul></td></tr>");
        page += QStringLiteral("<tr><td>&nbsp;</td><td valign=\"top\" align=\"left\">") + text(1317) +
                QStringLiteral("<ul>") + text(1318) + text(1319) + QStringLiteral("</ul></td></tr>");
    } else {
        page += QStringLiteral("<tr><td>&nbsp;</td><td valign=\"top\" align=\"left\">") + text(1320) +
                QStringLiteral("</td></tr>");
        // The bold note is added only when devices.Capped() reports that devices were left out.
        if (devices.Capped())
            page += QStringLiteral("<tr><td>&nbsp;</td><td valign=\"top\" align=\"left\"><b>") + CappedNote() +
                    QStringLiteral("</b></td></tr>");
        for (const cMoldWisp& d : devices.Devices()) {
            // Names and addresses come from the network: a row only for a
            // checked address, and both escaped.
            if (!modWisp::IsIPv4Address(d.IPAddress))
                continue;
            page += QStringLiteral("<tr><td >&nbsp;</td><td align=\"left\" valign=\"middle\"><h4><table><tr>"
                                   "<td valign=\"top\"><img src=\"bullet.png\" border=0 alt=\"\" class=\"actionIcon\"></td>"
                                   "<td valign=\"top\"><ID> <a href=\"http://");
            page += d.IPAddress.toHtmlEscaped();
            page += QStringLiteral("\">");
            page += d.DeviceName.toHtmlEscaped();
            page += QStringLiteral("</a></ID></td></tr></table></h4></td></tr>");
        }
    }
    page += QStringLiteral("</table></body></html>");
    return page;
}

// Runs three steps in order: the path, the content with a trailing CR LF, and an atomic write. Any
// step that fails returns an empty string. A failed write raises ErrPathAccess with the writer's
// error text inside step 3, which makes that step fail.
QString HelpPages::BuildWispOverviewPage(const modWisp::WispList& devices) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("BuildWispOverviewPage"));
    QString path;
    QString content;
    if (!ep.Step(1, [&] { path = Functions::WorkDir() + QStringLiteral("/wisps.htm"); }))
        return {};
    if (!ep.Step(2, [&] { content = WispOverviewHtml(devices) + QStringLiteral("\r\n"); }))
        return {};
    if (!ep.Step(3, [&] {
            QString error;
            // Encoded as Windows-1252, the code page LocalPageBrowser falls back to when a page
            // without a charset is not valid UTF-8.
            if (!AtomicFile::Write(path, Cp1252::encode(content), &error))
                ErrPtnr::Raise(ErrPtnr::ErrPathAccess, error);
        }))
        return {};
    return path;
}

// A page number outside 1..3 raises ErrSubscript in step 1 and ends the method. A non-empty
// address is navigated to and nothing else happens. An empty address blanks the browser and, with
// announce set, shows a type 4 message that closes itself.
void HelpPages::Show_HTML_Page(int page, bool announce) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Show_HTML_Page"));
    QString address;
    if (!ep.Step(1, [&] {
            if (page < 1 || page > 3)
                ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Subscript out of range"));
            address = HtmlPages(page);
        }))
        return;
    if (!address.isEmpty()) {
        ep.Step(2, [&] { BrowserNavigate(address); });
        return;
    }
    if (!ep.Step(3, [&] { BrowserNavigate(QStringLiteral("about:blank")); }))
        return;
    if (announce)
        ep.Step(4, [&] {
            // Text 1389 is a format filled with the caption of the selected tab; only the middle
            // button has a label, and the answer is not used.
            modHinweis::ShowMsg(StringFunctions::Sprintf(text(1389), tabs_->Caption(tabs_->Tab())), QString(),
                                QStringLiteral("OK"), QString(), 4);
        });
}

// Chooses one of three routes by the form of the address. Only the blank route and a local file
// change the text browser's contents; a device page leaves them as they are.
void HelpPages::BrowserNavigate(const QString& address) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("BrowserNavigate"));
    ep.Step(1, [&] {
        // Blank clears both the source and the contents and leaves CurrentAddress empty.
        if (address == QStringLiteral("about:blank")) {
            current_ = QUrl();
            browser_->setSource(QUrl());
            browser_->clear();
            return;
        }
        if (address.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)) {
            const QUrl url = devicePage(address);
            // A refused address changes nothing: the page shown and CurrentAddress stay as they
            // were.
            if (url.isEmpty())
                return;
            current_ = url;
            if (g_externalBrowser)
                g_externalBrowser(url);
            else
                QDesktopServices::openUrl(url);
            return;
        }
        // Anything else is a file of this computer, however it was written.
        QString local = address;
        // Backslashes become slashes and cleanPath folds "." and ".." segments and doubled
        // separators, so "C:\Help\..\x.htm" opens as "C:/x.htm".
        local.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(local));
        current_ = url;
        browser_->clear();
        browser_->setSource(url);
    });
}

void HelpPages::followLink(const QUrl& link) {
    // Relative links resolve against the page shown. Only http links and local files go on; any
    // other scheme, such as https or mailto, is dropped.
    const QUrl resolved = browser_->source().resolved(link);
    if (resolved.scheme() == QStringLiteral("http")) {
        BrowserNavigate(resolved.toString());
        return;
    }
    if (resolved.isLocalFile())
        BrowserNavigate(resolved.toLocalFile());
}

// A click on a "-" tab is undone by selecting the previous tab again, and leaving a "-" tab does
// nothing more. Otherwise tab t shows page Tabs()-t: with three tabs, tab 0 shows page 3, tab 1
// page 2 and tab 2 page 1.
void HelpPages::SSTab2_Click(int previousTab) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SSTab2_Click"));
    // Set before the early returns, so the button matches the selected tab even when no page is
    // loaded.
    search_->setVisible(tabs_->Tab() == 0);
    if (tabs_->Caption(previousTab) == QStringLiteral("-"))
        return;
    if (tabs_->Caption(tabs_->Tab()) == QStringLiteral("-")) {
        ep.Step(1, [&] { tabs_->SetTab(previousTab); });
        return;
    }
    ep.Step(2, [&] { Show_HTML_Page(tabs_->Tabs() - tabs_->Tab()); });
}
