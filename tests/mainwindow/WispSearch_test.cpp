// The search for networked mould devices: the reply parser as a table, the
// checks of the fields, the overview page, and the socket on the loopback
// interface with a device answering from this test.

#include "RecordingPages.h"
#include "support/TestSupport.h"

#include "frame/Cp1252.h"
#include "mainwindow/HelpPages.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/VerticalTabStrip.h"
#include "mainwindow/WispSearch.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QTextBrowser>
#include <QUdpSocket>

using namespace kvztest;
using modWisp::SplitWispParameter;

namespace {

// A reply as a device sends it: fields 0..4, the name ended by NUL, fields
// 6..13, 13 characters of field 14, field 15 ended by NUL.
QByteArray Reply(const QByteArray& ip, const QByteArray& name, const QByteArray& mac, const QByteArray& sep = " ",
                 const QByteArray& dhcp = "1") {
    // Fields 0 to 5 are each joined by the separator, so field 5 is the name, which the NUL byte
    // then ends.
    QByteArray r = "W" + sep + dhcp + sep + ip + sep + "255.255.255.0" + sep + "192.168.1.1" + sep + name;
    r += '\0';
    // After the NUL come fields 6 to 13, with the MAC address sixth among them as field 11, and a
    // separator after field 13.
    r += sep + "a" + sep + "b" + sep + "c" + sep + "d" + sep + "e" + sep + mac + sep + "x" + sep + "y" + sep;
    // This text is exactly 13 bytes long, the fixed length that field 14 is read with.
    r += QByteArray("13 chars here");
    r += sep + "end";
    r += '\0';
    return r;
}

TEST(WispParser, SplitsTheSixteenFields) {
    const auto f = SplitWispParameter(Reply("10.0.0.7", "Press 4 left", "00:11:22:33:44:55"));
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ((*f)[0], "W");
    EXPECT_EQ((*f)[1], "1");
    EXPECT_EQ((*f)[2], "10.0.0.7");
    EXPECT_EQ((*f)[5], "Press 4 left");
    EXPECT_EQ((*f)[11], "00:11:22:33:44:55");
    EXPECT_EQ((*f)[14], "13 chars here");
    EXPECT_EQ((*f)[15], "end");
    // Runs of blanks separate like one blank.
    const auto g = SplitWispParameter(Reply("10.0.0.7", "Press 4 left", "00:11:22:33:44:55", "   "));
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(*f, *g);
}

TEST(WispParser, IncompleteRepliesAreNoReplies) {
    const QByteArray whole = Reply("10.0.0.7", "P", "001122334455");
    const qsizetype nameEnd = whole.indexOf('\0');
    const qsizetype field14 = whole.indexOf("13 chars here");
    struct Case {
        const char* name;
        QByteArray reply;
    };
    // Each case cuts or breaks the reply at a different point of the parse; none of them may
    // return fields.
    const Case cases[] = {
        {"empty", ""},
        {"blanks only", "     "},
        {"after field 13", whole.left(field14)},
        {"inside field 14", whole.left(field14 + 5)},
        {"right after the name's NUL", whole.left(nameEnd + 1)},
        {"no NUL after field 15", whole.left(whole.size() - 1)},
        {"no NUL after the name", QByteArray(whole).replace(nameEnd, 1, " ").left(nameEnd + 30)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(SplitWispParameter(c.reply).has_value()) << c.name;
    // What follows the last NUL is never read.
    EXPECT_TRUE(SplitWispParameter(whole + "garbage").has_value());
    // Field 14 takes 13 characters whatever they are.
    QByteArray odd = whole;
    // Thirteen bytes with a NUL, a quote and runs of blanks in them, which would end or split any
    // other field.
    const QByteArray thirteen("a \0 \"x   y  z", 13);
    odd.replace(field14, 13, thirteen);
    const auto f = SplitWispParameter(odd);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ((*f)[14], thirteen);
    EXPECT_EQ((*f)[15], "end");
}

TEST(WispList, KeepsOnlyRepliesWhoseFieldsPassTheirChecks) {
    struct Case {
        const char* name;
        QByteArray reply;
        bool stored;
    };
    // One character over the allowed name length.
    const QByteArray longName(modWisp::MaxNameLength + 1, 'n');
    const Case cases[] = {
        {"good", Reply("192.168.1.20", "Press 1", "00-11-22-33-44-55"), true},
        {"mac without separators", Reply("192.168.1.20", "Press 1", "AABBCCDDEEFF"), true},
        {"quote in the name", Reply("192.168.1.20", "Press \"1\"", "AABBCCDDEEFF"), true},
        {"address with a path", Reply("192.168.1.20/x", "P", "AABBCCDDEEFF"), false},
        {"address too large", Reply("192.168.1.256", "P", "AABBCCDDEEFF"), false},
        {"host name", Reply("evil.example", "P", "AABBCCDDEEFF"), false},
        {"script in the address", Reply("\"><script>", "P", "AABBCCDDEEFF"), false},
        {"mac too short", Reply("192.168.1.20", "P", "AABBCCDDEE"), false},
        {"mac mixed separators", Reply("192.168.1.20", "P", "AA:BB-CC:DD:EE:FF"), false},
        {"name too long", Reply("192.168.1.20", longName, "AABBCCDDEEFF"), false},
        {"control character in the name", Reply("192.168.1.20", "P\x07", "AABBCCDDEEFF"), false},
        {"garbled", "\xff\xfe\x00 0 1 A", false},
    };
    // A fresh list per case, so every row is judged alone; a rejected reply must leave the list
    // empty.
    for (const Case& c : cases) {
        modWisp::WispList list;
        EXPECT_EQ(list.AddWispConnection(c.reply), c.stored) << c.name;
        EXPECT_EQ(list.Count(), c.stored ? 1 : 0) << c.name;
    }
}

TEST(WispList, OneEntryPerMacAddressInTheOrderOfFirstReplies) {
    modWisp::WispList list;
    // The third reply has the first one's MAC address in capitals, so it updates the first entry
    // in place: the new name and address, but the first spelling of the MAC and the first
    // position.
    ASSERT_TRUE(list.AddWispConnection(Reply("10.0.0.1", "A", "aa:bb:cc:dd:ee:01")));
    ASSERT_TRUE(list.AddWispConnection(Reply("10.0.0.2", "B", "aa:bb:cc:dd:ee:02", " ", "2.7")));
    ASSERT_TRUE(list.AddWispConnection(Reply("10.0.0.9", "A2", "AA:BB:CC:DD:EE:01", " ", "-1.5")));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Devices()[0].DeviceName, "A2");
    EXPECT_EQ(list.Devices()[0].IPAddress, "10.0.0.9");
    EXPECT_EQ(list.Devices()[0].MACAddress, "aa:bb:cc:dd:ee:01");
    // The DHCP field is stored as whole-number text: "-1.5" is stored as "-2" and "2.7" as "2",
    // while text that is not a number, such as "A1", gives "0".
    EXPECT_EQ(list.Devices()[0].DHCP, "-2");
    EXPECT_EQ(list.Devices()[1].DHCP, "2");
    EXPECT_EQ(list.Devices()[1].Port, 80);
    EXPECT_EQ(modWisp::WholeNumberText("A1"), "0");
}

// Forged replies with ever new addresses cannot grow the list without end:
// beyond the bound the device that answered first goes, and the list says
// that it was capped until the next search empties it.
TEST(WispList, HoldsAtMostItsBoundAndDropsTheOldest) {
    // Turns a device number into the last two bytes of a MAC address in hex, so 300 gives
    // "02:00:00:00:01:2c".
    auto mac = [](int i) { return QByteArray("02:00:00:00:") + QByteArray::number(i / 256, 16).rightJustified(2, '0') + ":" +
                                  QByteArray::number(i % 256, 16).rightJustified(2, '0'); };
    const int max = modWisp::WispList::MaxDevices;
    modWisp::WispList list;
    for (int i = 0; i < max; ++i)
        ASSERT_TRUE(list.AddWispConnection(Reply("10.0.0.1", "D" + QByteArray::number(i), mac(i))));
    EXPECT_EQ(list.Count(), max);
    EXPECT_FALSE(list.Capped());
    // A known device updates in place, however full the list is.
    ASSERT_TRUE(list.AddWispConnection(Reply("10.0.0.2", "again", mac(0))));
    EXPECT_FALSE(list.Capped());
    EXPECT_EQ(list.Devices().front().DeviceName, "again");
    // 44 replies beyond the bound push out the 44 oldest entries, devices 0 to 43 in the order of
    // their first replies, including device 0 updated above, so D44 is first.
    for (int i = max; i < max + 44; ++i)
        ASSERT_TRUE(list.AddWispConnection(Reply("10.0.0.1", "D" + QByteArray::number(i), mac(i))));
    EXPECT_EQ(list.Count(), max);
    EXPECT_TRUE(list.Capped());
    EXPECT_EQ(list.Devices().front().DeviceName, "D44");
    EXPECT_EQ(list.Devices().back().DeviceName, "D" + QString::number(max + 43));
    list.Clear();
    EXPECT_FALSE(list.Capped());
}

class WispPageTest : public WorkDirFixture {};

TEST_F(WispPageTest, TheOverviewPageEscapesNamesAndListsOneRowPerDevice) {
    modWisp::WispList none;
    // With no devices the page shows texts 1315 and 1319 but not 1320, which appears only once
    // devices are listed.
    QString page = HelpPages::WispOverviewHtml(none);
    EXPECT_TRUE(page.contains(LNG_Main::GetText(1315)));
    EXPECT_TRUE(page.contains(LNG_Main::GetText(1319)));
    EXPECT_FALSE(page.contains(LNG_Main::GetText(1320)));

    modWisp::WispList two;
    ASSERT_TRUE(two.AddWispConnection(Reply("10.0.0.1", "Press <1> & co", "aa:bb:cc:dd:ee:01")));
    ASSERT_TRUE(two.AddWispConnection(Reply("10.0.0.2", "Zwei", "aa:bb:cc:dd:ee:02")));
    page = HelpPages::WispOverviewHtml(two);
    EXPECT_TRUE(page.contains(LNG_Main::GetText(1320)));
    // The name is HTML-escaped inside a link to its device's address, and each device adds one
    // "<ID>" row, in the order of the list.
    EXPECT_TRUE(page.contains("<a href=\"http://10.0.0.1\">Press &lt;1&gt; &amp; co</a>"));
    EXPECT_TRUE(page.indexOf("10.0.0.1") < page.indexOf("10.0.0.2"));
    EXPECT_EQ(page.count("<ID>"), 2);
    EXPECT_FALSE(page.contains("<1>"));
    EXPECT_FALSE(page.contains(HelpPages::CappedNote()));

    // A capped list says so on the page.
    modWisp::WispList many;
    // One device more than the bound caps the list; the page then carries the capped note and
    // exactly the bound's number of rows.
    for (int i = 0; i <= modWisp::WispList::MaxDevices; ++i)
        ASSERT_TRUE(many.AddWispConnection(
            Reply("10.0.0.3", "M", "02:00:00:00:0" + QByteArray::number(i / 256) + ":" +
                                      QByteArray::number(i % 256, 16).rightJustified(2, '0'))));
    ASSERT_TRUE(many.Capped());
    const QString capped = HelpPages::WispOverviewHtml(many);
    EXPECT_TRUE(capped.contains(HelpPages::CappedNote()));
    EXPECT_TRUE(HelpPages::CappedNote().contains("256"));
    EXPECT_EQ(capped.count("<ID>"), modWisp::WispList::MaxDevices);

    // The page is written to wisps.htm in the work directory as one line ending in CR LF, and its
    // bytes decode from Cp1252 back to the same HTML.
    const QString path = HelpPages::BuildWispOverviewPage(two);
    EXPECT_EQ(path, root + "wisps.htm");
    const QByteArray file = ReadAll(path);
    EXPECT_TRUE(file.endsWith("</html>\r\n"));
    EXPECT_EQ(file.count('\n'), 1);
    EXPECT_EQ(Cp1252::decode(file.chopped(2)), page);
}

// A device on the loopback interface that answers every request with its
// replies, and a window searching there.
class WispSocketTest : public WorkDirFixture {
protected:
    void SetUp() override {
        WorkDirFixture::SetUp();
        // Port 0 lets the system pick a free loopback port, which is then written into the WISP
        // section of kvz.ini.
        ASSERT_TRUE(device.bind(QHostAddress::LocalHost, 0));
        ASSERT_TRUE(WriteAll(root + "kvz.ini", QStringLiteral("[WISP]\r\nADDRESS=127.0.0.1\r\nPORT=%1\r\n")
                                                   .arg(device.localPort())
                                                   .toLatin1()));
        // The INI cache is cleared so that the search reads the file just written.
        IniFile::ClearCache();
        // Opened URLs are recorded instead of handed to a browser.
        HelpPages::SetExternalBrowser([this](const QUrl& url) { opened << url; });
        // Every request is recorded, and each stored answer goes back as a separate datagram to
        // the port the request came from.
        QObject::connect(&device, &QUdpSocket::readyRead, [this] {
            while (device.hasPendingDatagrams()) {
                const QNetworkDatagram d = device.receiveDatagram();
                requests << d.data();
                for (const QByteArray& r : answers)
                    device.writeDatagram(r, d.senderAddress(), quint16(d.senderPort()));
            }
        });
    }
    void TearDown() override {
        HelpPages::SetExternalBrowser({});
        WorkDirFixture::TearDown();
    }

    QUdpSocket device;
    QList<QByteArray> requests;
    QList<QByteArray> answers;
    QList<QUrl> opened;
};

TEST_F(WispSocketTest, TheRequestGoesToTheConfiguredAddressAndRepliesAreStored) {
    WispSearch search;
    // Three datagrams answer: a valid reply, junk and an empty one; each raises replyArrived, but
    // only the first is stored.
    answers = {Reply("10.1.1.5", "Press 7", "aa:bb:cc:dd:ee:07"), "junk", ""};
    int replies = 0, stored = 0;
    QObject::connect(&search, &WispSearch::replyArrived, [&](bool s) {
        ++replies;
        stored += s;
    });
    search.Search();
    EXPECT_EQ(search.LocalPort() != 0, true);
    ASSERT_TRUE(WaitFor([&] { return replies == 3; }, 5000));
    // The search sends one request, whose payload is "0 1 A".
    EXPECT_EQ(requests, QList<QByteArray>{"0 1 A"});
    EXPECT_EQ(stored, 1);
    ASSERT_EQ(search.List().Count(), 1);
    EXPECT_EQ(search.List().Devices()[0].IPAddress, "10.1.1.5");
    // A new search starts with an empty list.
    answers.clear();
    search.Search();
    // The list is already empty right after Search is called, before any reply can arrive.
    EXPECT_EQ(search.List().Count(), 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(WispSocketTest, TheWindowShowsOneDeviceByItsPageAndRebuildsTheOverviewAtMostTwiceASecond) {
    RecordingPages pages;
    MainWindow form;
    HelpPages* help = form.helpPages();
    form.show();
    help->show();  // as the overview's help tab shows it
    help->SSTab2()->SetTab(0);
    opened.clear();
    messages.clear();

    // One device: its own page at its checked address, opened once.
    answers = {Reply("10.1.1.5", "Press 7", "aa:bb:cc:dd:ee:07"), Reply("10.1.1.5", "Press 7", "aa:bb:cc:dd:ee:07")};
    form.UDPWispSearch();
    ASSERT_TRUE(WaitFor([&] { return HtmlPages(3) == "http://10.1.1.5/"; }, 5000));
    // The extra wait leaves time for a second opening to show up if there were one.
    QTest::qWait(600);
    EXPECT_EQ(opened, QList<QUrl>{QUrl("http://10.1.1.5/")});
    EXPECT_FALSE(QFile::exists(root + "wisps.htm"));

    // Thirty devices in a burst: the overview file is written at most once
    // in 500 ms, with every device in the end, and no device's page opens.
    answers.clear();
    for (int i = 1; i <= 30; ++i)
        answers << Reply(QStringLiteral("10.1.2.%1").arg(i).toLatin1(), "Dev " + QByteArray::number(i),
                         QStringLiteral("aa:bb:cc:dd:ee:%1").arg(i, 2, 16, QLatin1Char('0')).toLatin1());
    int writes = 0;
    QDateTime lastWrite;
    QTimer watch;
    // Polls the overview file's modification time every millisecond and counts each new value as a
    // write.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QDateTime m = QFileInfo(root + "wisps.htm").lastModified();
        if (m.isValid() && m != lastWrite) {
            lastWrite = m;
            ++writes;
        }
    });
    watch.start(1);
    form.UDPWispSearch();
    ASSERT_TRUE(WaitFor([&] { return form.wispSearch()->List().Count() == 30; }, 5000));
    // Waiting longer than 500 ms after the last device is stored lets a delayed rebuild finish
    // before the writes are counted.
    QTest::qWait(700);
    EXPECT_LE(writes, 2);
    EXPECT_EQ(HtmlPages(3), root + "wisps.htm");
    EXPECT_EQ(ReadAll(root + "wisps.htm").count("<ID>"), 30);
    // With many devices the help browser shows the local overview file, and the single earlier
    // device page stays the only URL opened.
    EXPECT_EQ(help->CurrentAddress(), QUrl::fromLocalFile(root + "wisps.htm"));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
