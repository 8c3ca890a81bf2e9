/*
 * Finds networked devices over UDP. Search opens a fresh socket on a port the system picks and
 * sends one request to the address and port read from the ini file. After that, readPending hands
 * each arriving datagram to WispList::AddWispConnection and reports the outcome through
 * replyArrived. The free functions in modWisp split a reply into its sixteen fields and check the
 * ones that get stored. The list is emptied by each Search, so it only holds answers to the latest
 * request.
 */
#include "mainwindow/WispSearch.h"

#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"

#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QUdpSocket>

#include <cmath>

namespace modWisp {

// Fields 0–4 and 6–13 end at a space, field 5 ends at a NUL byte, field 14 is exactly 13 bytes,
// and field 15 runs up to a NUL. Runs of spaces separate the fields.
std::optional<std::array<QByteArray, 16>> SplitWispParameter(const QByteArray& reply) {
    std::array<QByteArray, 16> fields;
    const qsizetype end = reply.size();
    qsizetype p = 0;
    for (int f = 0; f < 16; ++f) {
        const qsizetype from = p;
        if (f == 5 || f == 15) {
            const qsizetype nul = reply.indexOf('\0', p);
            if (nul < 0)
                return std::nullopt;
            fields[size_t(f)] = reply.mid(from, nul - from);
            // Field 5 steps past its NUL so the space skipping can go on. Field 15 stays on its
            // NUL because the loop ends right after it.
            p = f == 5 ? nul + 1 : nul;
        } else if (f == 14) {
            if (end - p < 13)
                return std::nullopt;
            // The 13 bytes are taken as they are, spaces included.
            fields[size_t(f)] = reply.mid(p, 13);
            p += 13;
        } else {
            while (p < end && reply[p] != ' ')
                ++p;
            // A field that runs into the end is cut short: the reply is incomplete.
            if (p >= end)
                return std::nullopt;
            fields[size_t(f)] = reply.mid(from, p - from);
        }
        if (f == 15)
            break;
        while (p < end && reply[p] == ' ')
            ++p;
        // A reply that ends right after a separator lacks later fields and counts as incomplete.
        if (p >= end)
            return std::nullopt;
    }
    return fields;
}

bool IsIPv4Address(const QString& text) {
    static const QRegularExpression quad(QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
    const QRegularExpressionMatch m = quad.match(text);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255)
            return false;
    return true;
}

bool IsMacAddress(const QString& text) {
    // The backreference makes all five separators the same: "aabbccddeeff" and "aa:bb:cc:dd:ee:ff"
    // pass, and "aa:bb-cc:dd:ee:ff" fails.
    static const QRegularExpression mac(QStringLiteral(
        "^[0-9A-Fa-f]{2}([:-]?)[0-9A-Fa-f]{2}(\\1[0-9A-Fa-f]{2}){4}$"));
    return mac.match(text).hasMatch();
}

bool IsDeviceName(const QString& text) {
    // An empty name passes, since it has no character to fail.
    if (text.size() > MaxNameLength)
        return false;
    for (const QChar c : text)
        if (!c.isPrint())
            return false;
    return true;
}

QString WholeNumberText(const QByteArray& field) {
    // The pattern is anchored only at the start, so text after the number is ignored: "7e2x" gives
    // "700", and "-2.5" floors to "-3".
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?"));
    const QRegularExpressionMatch m = number.match(QString::fromLatin1(field));
    if (!m.hasMatch())
        return QStringLiteral("0");
    const double v = std::floor(m.captured(0).toDouble());
    // Infinite values and those beyond 1e15 in size give "0", which keeps the cast to qint64 in
    // range.
    if (!std::isfinite(v) || std::abs(v) > 1e15)
        return QStringLiteral("0");
    return QString::number(static_cast<qint64>(v));
}

bool WispList::AddWispConnection(const QByteArray& reply) {
    const auto fields = SplitWispParameter(reply);
    if (!fields)
        return false;
    // Replies come from anywhere on the network: every field the station
    // keeps is checked before it is used.
    const QString ip = QString::fromLatin1((*fields)[2]);
    // Field 1 is DHCP, 2 the IP address, 3 the mask, 4 the gateway, 5 the name (decoded as
    // Windows-1252) and 11 the MAC.
    const QString mac = QString::fromLatin1((*fields)[11]);
    const QString name = Cp1252::decode((*fields)[5]);
    if (!IsIPv4Address(ip) || !IsMacAddress(mac) || !IsDeviceName(name))
        return false;
    // Kept for each device and read nowhere: stored only when they are addresses.
    auto address = [](const QByteArray& field) {
        const QString text = QString::fromLatin1(field);
        return IsIPv4Address(text) ? text : QString();
    };
    const QString mask = address((*fields)[3]);
    const QString gateway = address((*fields)[4]);
    for (cMoldWisp& d : devices_) {
        // The match ignores letter case; a known device keeps the MAC spelling of its first reply.
        if (d.MACAddress.compare(mac, Qt::CaseInsensitive) == 0) {
            d.DeviceName = name;
            d.DHCP = WholeNumberText((*fields)[1]);
            d.Gateway = gateway;
            d.IPAddress = ip;
            d.NetMask = mask;
            return true;
        }
    }
    // At 256 devices the one that answered first is dropped, so the list never grows beyond
    // MaxDevices.
    if (Count() >= MaxDevices) {
        devices_.erase(devices_.begin());
        capped_ = true;
    }
    cMoldWisp w;
    w.DeviceName = name;
    w.DHCP = WholeNumberText((*fields)[1]);
    w.Gateway = gateway;
    w.IPAddress = ip;
    w.MACAddress = mac;
    w.NetMask = mask;
    devices_.push_back(std::move(w));
    return true;
}

}  // namespace modWisp

WispSearch::WispSearch(QObject* parent) : QObject(parent) {}

WispSearch::~WispSearch() { Close(); }

QHostAddress WispSearch::SearchAddress() {
    const QString text = IniFile::GetIni(QStringLiteral("WISP"), QStringLiteral("ADDRESS"),
                                         QStringLiteral("255.255.255.255"), QString(), false);
    // An ini value that is not a dotted IPv4 address falls back to broadcast.
    if (!modWisp::IsIPv4Address(text))
        return QHostAddress(QStringLiteral("255.255.255.255"));
    return QHostAddress(text);
}

quint16 WispSearch::SearchPort() {
    bool ok = false;
    const int port = IniFile::GetIni(QStringLiteral("WISP"), QStringLiteral("PORT"), QStringLiteral("8001"),
                                     QString(), false).toInt(&ok);
    // Text that is not a number, or a port outside 1..65535, gives 8001.
    return ok && port >= 1 && port <= 65535 ? quint16(port) : quint16(8001);
}

void WispSearch::Close() {
    if (!socket_)
        return;
    socket_->close();
    // deleteLater leaves the object to the event loop, so Close may run from a replyArrived
    // handler while readPending is still on the stack.
    socket_->deleteLater();
    socket_ = nullptr;
}

bool WispSearch::IsOpen() const { return socket_ != nullptr; }

quint16 WispSearch::LocalPort() const { return socket_ ? socket_->localPort() : 0; }

void WispSearch::Search() {
    // Closing first means there is only ever one socket and replies to an earlier request stop
    // arriving.
    Close();
    socket_ = new QUdpSocket(this);
    // A local port the system chooses; the replies arrive on it.
    const QHostAddress target = SearchAddress();
    // A loopback target gets a loopback bind, so the replies come back on the same interface.
    const QHostAddress local = target.isLoopback() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::AnyIPv4);
    if (!socket_->bind(local, 0))
        ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, QStringLiteral("UDP: ") + socket_->errorString());
    connect(socket_, &QUdpSocket::readyRead, this, &WispSearch::readPending);
    // The list is emptied before the request leaves, so every stored device answered this request.
    list_.Clear();
    if (socket_->writeDatagram(QByteArray("0 1 A"), target, SearchPort()) < 0) {
        const QAbstractSocket::SocketError error = socket_->error();
        // No route to the network: nothing to search, and nothing to report.
        if (error == QAbstractSocket::NetworkError || error == QAbstractSocket::HostNotFoundError) {
            Close();
            return;
        }
        const QString why = socket_->errorString();
        Close();
        ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, QStringLiteral("UDP: ") + why);
    }
}

void WispSearch::readPending() {
    // socket_ is tested on every pass, so a replyArrived handler that calls Close ends the loop.
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        const bool stored = list_.AddWispConnection(datagram.data());
        emit replyArrived(stored);
    }
}
