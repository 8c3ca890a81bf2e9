#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QPushButton;
class QTextBrowser;
class VerticalTabStrip;

namespace modWisp {
class WispList;
}

// The help tab of the overview: the strip SSTab2 with its three tabs
// (0 mould devices with the search button, 1 the tool's service manual,
// 2 the service page of the installation) and the browser. Local pages show
// in a text browser, which runs no script; a device's own web page opens in
// the system's browser. The page addresses are HtmlPages(1..3).
class HelpPages : public QWidget {
    Q_OBJECT
public:
    explicit HelpPages(QWidget* parent = nullptr);

    // Writes wisps.htm in the work directory from the found devices and
    // returns its path; empty when it could not be written.
    static QString BuildWispOverviewPage(const modWisp::WispList& devices);
    // The page as the file holds it (one line, without its CR LF).
    static QString WispOverviewHtml(const modWisp::WispList& devices);
    // The line the page shows when the list of devices reached its bound.
    static QString CappedNote();

    // Shows page 1..3. An empty page shows a blank browser and, when
    // announce is set, the short message that names the tab shown.
    void Show_HTML_Page(int page, bool announce = true);
    // Hands an address to the browser: "about:blank", a local file, or a
    // device's web page at a checked IPv4 address.
    void BrowserNavigate(const QString& address);

    VerticalTabStrip* SSTab2() const { return tabs_; }
    QTextBrowser* Browser() const { return browser_; }
    QPushButton* cmdSearchWisp() const { return search_; }
    // The local file or device address last navigated to (empty: blank).
    QUrl CurrentAddress() const { return current_; }

    // Captions in the current language.
    void SetCaptions();

    // Where a device's own web page opens (tests record instead of starting
    // a browser); empty: the system's browser.
    static void SetExternalBrowser(std::function<void(const QUrl&)> open);

signals:
    // cmdSearchWisp_Click.
    void searchClicked();

private:
    void SSTab2_Click(int previousTab);
    void followLink(const QUrl& link);

    VerticalTabStrip* tabs_ = nullptr;
    QTextBrowser* browser_ = nullptr;
    QPushButton* search_ = nullptr;
    QUrl current_;
};
