#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QUdpSocket;

// One networked mould device that answered the search (cMoldWisp).
struct cMoldWisp {
    QString DHCP;
    QString IPAddress;
    QString MACAddress;
    QString DeviceName;
    QString NetMask;
    QString Gateway;
    int16_t Port = 80;
};

namespace modWisp {

// The sixteen fields of a reply. Every field is read within the received
// bytes: a reply that ends before its sixteenth field is complete gives
// nullopt (no dialog: a short or garbled datagram is simply not a reply).
std::optional<std::array<QByteArray, 16>> SplitWispParameter(const QByteArray& reply);

// Checks of the fields the station uses.
bool IsIPv4Address(const QString& text);   // four decimal parts 0..255
bool IsMacAddress(const QString& text);    // six hexadecimal pairs, ":" "-" or nothing between
bool IsDeviceName(const QString& text);    // printable, at most MaxNameLength characters
constexpr int MaxNameLength = 64;

// The whole-number part of the number that a field begins with, taken
// toward minus infinity, as text ("0" when it begins with no number).
QString WholeNumberText(const QByteArray& field);

// The found devices in the order of their first replies, keyed by MAC
// address without regard to letter case (WispConnections). Replies come from
// anywhere on the network, so the list is bounded: a new device beyond
// MaxDevices drops the one that answered first.
class WispList {
public:
    static constexpr int MaxDevices = 256;

    // Stores one reply: a new device at the end, a known one updated in
    // place. False when the reply was ignored (incomplete, or a field that
    // fails its check).
    bool AddWispConnection(const QByteArray& reply);
    const std::vector<cMoldWisp>& Devices() const { return devices_; }
    int Count() const { return static_cast<int>(devices_.size()); }
    // True when devices were dropped since the list was last emptied.
    bool Capped() const { return capped_; }
    void Clear() {
        devices_.clear();
        capped_ = false;
    }

private:
    std::vector<cMoldWisp> devices_;
    bool capped_ = false;
};

}  // namespace modWisp

// The search socket (wsckUDPWispSearch): one request "0 1 A" to the search
// address, then every datagram arriving on its local port is a reply. The
// address and port come from kvz.ini [WISP] ADDRESS and PORT (default the
// broadcast 255.255.255.255, port 8001).
class WispSearch : public QObject {
    Q_OBJECT
public:
    explicit WispSearch(QObject* parent = nullptr);
    ~WispSearch() override;

    // UDPWispSearch: closes the socket, opens it anew, empties the list and
    // sends the request. An unreachable network closes the socket silently;
    // other send failures are raised to the caller.
    void Search();
    void Close();
    bool IsOpen() const;

    modWisp::WispList& List() { return list_; }

    // Where the request goes.
    static QHostAddress SearchAddress();
    static quint16 SearchPort();
    // The local port of the open socket (0 when closed).
    quint16 LocalPort() const;

signals:
    // One datagram arrived (already stored when valid).
    void replyArrived(bool stored);

private:
    void readPending();

    QUdpSocket* socket_ = nullptr;
    modWisp::WispList list_;
};
