/*
 * Shows a station's controllers and zones in two tables and turns each checkbox click into a
 * control command. A 500 ms timer calls Refresh, which takes a snapshot from the source and
 * rewrites both tables through Build. Build raises filling_, so the item changes it causes reach
 * OnItemChanged but send nothing. A user's tick goes through OnItemChanged to the sink, and the
 * window then rebuilds at once.
 */
#include "SimWindow.h"

#include <QHeaderView>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The enumerator order is the column order, so it must match the header labels given in the
// constructor; D_Count and Z_Count are the column counts.
enum DeviceCol { D_Address, D_Type, D_Master, D_Zones, D_Protocol, D_Outputs, D_Status, D_Silent, D_Count };
enum ZoneCol {
    Z_Zone, Z_Address, Z_Channel, Z_Temp, Z_Actual, Z_Setpoint, Z_Mode, Z_Output, Z_Current, Z_Alarm, Z_Status,
    Z_SensorBreak, Z_Reversed, Z_Triac, Z_Weak, Z_Faults, Z_Count
};

// Four uppercase hex digits with leading zeros, e.g. 26 gives "001A"; a wider value keeps all its
// digits.
QString Hex(unsigned v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper(); }

void SetText(QTableWidget* t, int row, int col, const QString& text)
{
    // Cells are created on first use as read-only, selectable items and reused on every later
    // refresh; text is written only when it differs, so an unchanged cell is not touched every 500
    // ms.
    QTableWidgetItem* it = t->item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        t->setItem(row, col, it);
    }
    if (it->text() != text) it->setText(text);
}

void SetCheck(QTableWidget* t, int row, int col, bool on)
{
    // Check cells carry ItemIsUserCheckable, the flag OnItemChanged uses to tell a switch from a
    // text cell.
    QTableWidgetItem* it = t->item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        t->setItem(row, col, it);
    }
    Qt::CheckState s = on ? Qt::Checked : Qt::Unchecked;
    if (it->checkState() != s) it->setCheckState(s);
}

}  // namespace

SimWindow::SimWindow(SnapshotSource source, CommandSink sink, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), sink_(std::move(sink))
{
    setWindowTitle(QStringLiteral("Regler-Simulation"));
    setObjectName(QStringLiteral("Regler-Simulation"));
    resize(1000, 700);
    // Row counts are not fixed here; Build sets them from each snapshot.
    devices_ = new QTableWidget(0, D_Count, this);
    devices_->setHorizontalHeaderLabels(
        {"Adresse", "Typ", "Master", "Zonen", "Protokoll", "Ausgänge", "Status", "Stumm"});
    zones_ = new QTableWidget(0, Z_Count, this);
    zones_->setHorizontalHeaderLabels({"Zone", "Adresse", "Kanal", "Temp. °C", "Istwert", "Sollwert", "Betriebsart",
                                       "Stellgrad %", "Strom A", "Alarm", "Status", "Fühlerbruch", "Verpolt", "Triac",
                                       "Heizung schwach", "Fehler"});
    for (QTableWidget* t : {devices_, zones_}) {
        t->verticalHeader()->setVisible(false);
        t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Both tables feed the same slot, which finds its table again through the item.
        connect(t, &QTableWidget::itemChanged, this, &SimWindow::OnItemChanged);
    }
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(devices_);
    split->addWidget(zones_);
    // Only the zone table gets a stretch factor, so it takes the extra height when the window
    // grows.
    split->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);
    connect(&timer_, &QTimer::timeout, this, &SimWindow::Refresh);
    timer_.start(500);
    // A first fill right away, so the tables are not empty until the first timer tick.
    Refresh();
}

void SimWindow::Refresh() { Build(source_()); }

void SimWindow::Build(const kvzsim::Snapshot& snap)
{
    // Every set below emits itemChanged; with filling_ raised, OnItemChanged drops them, so
    // rebuilding never echoes commands back to the station.
    filling_ = true;
    static const char* modes[] = {"Aus", "Hand", "Regeln"};
    // Rows follow the snapshot by index; existing cells are reused, and surplus rows are dropped
    // when the snapshot shrinks.
    devices_->setRowCount(static_cast<int>(snap.controllers.size()));
    for (int r = 0; r < static_cast<int>(snap.controllers.size()); ++r) {
        const auto& c = snap.controllers[r];
        SetText(devices_, r, D_Address, QString::number(c.address));
        SetText(devices_, r, D_Type, QString::fromStdString(c.type));
        SetText(devices_, r, D_Master, QString::number(c.master));
        SetText(devices_, r, D_Zones, QString::number(c.zones));
        SetText(devices_, r, D_Protocol, QString::number(c.protocol));
        SetText(devices_, r, D_Outputs, c.outputsOn ? "Ein" : "Aus");
        SetText(devices_, r, D_Status, Hex(c.status));
        SetCheck(devices_, r, D_Silent, c.silent);
    }
    zones_->setRowCount(static_cast<int>(snap.zones.size()));
    for (int r = 0; r < static_cast<int>(snap.zones.size()); ++r) {
        const auto& z = snap.zones[r];
        SetText(zones_, r, Z_Zone, QString::number(z.number));
        SetText(zones_, r, Z_Address, QString::number(z.address));
        SetText(zones_, r, Z_Channel, QString::number(z.channel));
        SetText(zones_, r, Z_Temp, QString::number(z.tempC, 'f', 1));
        SetText(zones_, r, Z_Actual, QString::number(z.actual));
        SetText(zones_, r, Z_Setpoint, QString::number(z.setpoint));
        // A mode outside 0..2 is shown as index 0, e.g. mode 5 reads "Aus".
        SetText(zones_, r, Z_Mode, modes[z.mode >= 0 && z.mode <= 2 ? z.mode : 0]);
        SetText(zones_, r, Z_Output, QString::number(z.output));
        SetText(zones_, r, Z_Current, QString::number(z.currentA, 'f', 1));
        SetText(zones_, r, Z_Alarm, Hex(z.alarm));
        SetText(zones_, r, Z_Status, Hex(z.status));
        SetCheck(zones_, r, Z_SensorBreak, z.sensorBreak);
        SetCheck(zones_, r, Z_Reversed, z.reversed);
        SetCheck(zones_, r, Z_Triac, z.triac);
        SetCheck(zones_, r, Z_Weak, z.weak);
        SetText(zones_, r, Z_Faults, QString::fromStdString(z.faults));
    }
    filling_ = false;
}

void SimWindow::OnItemChanged(QTableWidgetItem* item)
{
    // Only user-checkable cells map to commands, and nothing arriving during Build is sent.
    if (filling_ || !(item->flags() & Qt::ItemIsUserCheckable)) return;
    bool on = item->checkState() == Qt::Checked;
    QTableWidget* t = item->tableWidget();
    int row = item->row();
    std::string cmd;
    if (t == devices_) {
        // The row's address column names the controller, e.g. "SILENT 7 1" when ticked.
        cmd = "SILENT " + t->item(row, D_Address)->text().toStdString() + (on ? " 1" : " 0");
    } else {
        // A zone is named by its address and channel columns as shown, e.g. "3 2".
        std::string zone = t->item(row, Z_Address)->text().toStdString() + " " + t->item(row, Z_Channel)->text().toStdString();
        switch (item->column()) {
        case Z_SensorBreak: cmd = "FAULT " + zone + " SENSORBREAK"; break;
        case Z_Reversed: cmd = "FAULT " + zone + " REVERSED"; break;
        case Z_Triac: cmd = "FAULT " + zone + " TRIAC"; break;
        // WEAK takes a percentage instead of 0|1: ticking sends 40, unticking sends 100, the sound
        // value.
        case Z_Weak: cmd = "FAULT " + zone + " WEAK " + (on ? "40" : "100"); break;
        // Other columns are not switches.
        default: return;
        }
        if (item->column() != Z_Weak) cmd += on ? " 1" : " 0";
    }
    // The reply text is not used; the immediate Refresh shows the state the command left instead
    // of waiting for the next tick.
    sink_(cmd);
    Refresh();
}
