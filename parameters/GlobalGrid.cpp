/*
 * Fills and edits the grid of global controller parameters through a GridAdapter: column 0 holds
 * names and each further column is one master, while the rows are the global parameters followed
 * by grey, merged rows of read-only information. Init_gridParaGlob builds the shape, sizes and
 * names. Receive_KVZ_INfoParam rebuilds the grid when the master count changed and, when online,
 * asks each master for the information rows. Aktualisize_gridParaGlob reads every global parameter
 * from every master and colours rows whose values differ; gridParaGlob_Click writes one value to
 * all masters; LevelCheck_gridParaGlob sets the lock pictures. Sizes are in twips, at 15 per pixel
 * of text width.
 */
#include "parameters/GlobalGrid.h"

#include <QFontMetrics>
#include <QTableWidget>

#include <cmath>

#include "devices/AskPath.h"
#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/ModelNumbers.h"
#include "devices/kvzAZDriver.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/SharedProcedures.h"
#include "frame/StringFunctions.h"
#include "mainwindow/MainState.h"
#include "parameters/FlagGuard.h"
#include "parameters/Masters.h"
#include "parameters/Pictures.h"
#include "parameters/Ports.h"
#include "parameters/RecipeTransfer.h"
#include "touch/TouchUi.h"

using ModelNumbers::NoValue;

namespace {

const QString kModule = QStringLiteral("main_form");
const QString kDriver = QStringLiteral("kvzAZDriver");
// Extra width of column 0 in twips, room for the lock picture that LevelCheck_gridParaGlob puts
// there.
constexpr int kLockTwips = 210;

// The numeric value at the start of an answer, rounded; 0 when it does not
// start with a number ("?" from a master that did not answer).
int leading(const QString& answer) {
    bool found = false;
    const double v = ModelNumbers::Val(answer, &found);
    if (!found) return 0;
    // Values halfway between two integers go to the even one (2.5 gives 2, 3.5 gives 4), and the
    // result is clamped to the int16 range because callers narrow it to int16_t.
    const double r = ModelNumbers::RoundHalfEven(v);
    return int(std::clamp(r, -32768.0, 32767.0));
}

int infoRowCount() { return InfoParameters().Count(); }

}  // namespace

GlobalGrid::GlobalGrid(GridAdapter* grid, Hooks hooks) : grid_(grid), hooks_(std::move(hooks)) {}

QString GlobalGrid::VersionForm(int value) {
    // Two decimal places from hundredths: 380 gives '3.80', 5 gives '0.05'.
    return QString::number(value / 100) + QLatin1Char('.') +
           QString::number(std::abs(value % 100)).rightJustified(2, QLatin1Char('0'));
}

QString GlobalGrid::InfoCellText(const QString& cmd, int address, const std::function<QString(const QString&)>& ask) {
    clsKVZ_Device& dev = Devices(address);
    auto query = [&](const QString& command) {
        return ask(StringFunctions::Sprintf(QStringLiteral("G[00][*]="), address, command));
    };
    // Answered from the device list without asking the master; an AZ of 0 shows '?'.
    if (cmd == QStringLiteral("?AZ#")) return dev.AZ == 0 ? QStringLiteral("?") : QString::number(dev.AZ);
    if (cmd == QStringLiteral("?CHN")) {
        if (dev.Protokollversion >= 380)
            return QString::number(leading(ask(StringFunctions::Sprintf(QStringLiteral("G[00]&CHN="), address))));
        // Older controllers: the master's zones and those of the slaves that follow it.
        int sum = dev.anz_kk;
        const DeviceTable& table = DevicesTable();
        // Counting walks up from the next bus address while the devices name this master, and the
        // first that does not ends it. Example: master at 3 with 4 zones, devices 4 and 5 under it
        // with 2 each, device 6 under another master: 8.
        for (int a = address + 1; table.InBounds(a) && Devices(a).Master == address; ++a) sum += Devices(a).anz_kk;
        return QString::number(sum);
    }
    // Controllers with protocol version 380 and up have it in the device list; older ones are
    // asked.
    if (cmd == QStringLiteral("?PRV"))
        return VersionForm(dev.Protokollversion >= 380 ? dev.Protokollversion : leading(query(cmd)));
    // Only the low five bits go to Val2Bin, five digits wide: an answer of 37 gives 5.
    if (cmd == QStringLiteral("?DS1")) return Functions::Val2Bin(int16_t(leading(query(cmd)) & 0x1F), 5);
    if (cmd == QStringLiteral("?VER")) return VersionForm(leading(query(cmd)));
    // Any other info command shows the master's answer as it came.
    return query(cmd);
}

void GlobalGrid::LoadGlobalParameter() {
    // The build comes first because the info answers go into cells it creates.
    Init_gridParaGlob();
    Receive_KVZ_INfoParam();
}

void GlobalGrid::Init_gridParaGlob() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Init_gridParaGlob"));
    GridAdapter& g = *grid_;
    int n = 0, globals = 0, infos = 0;
    if (!ep.Step(1, [&] {
            g.SetRedraw(false);
            if (hooks_.placeGrid) hooks_.placeGrid();
            n = kvzAZDriver::GetMastersCount();
            globals = GlobParameters().Count();
            infos = infoRowCount();
        }))
        return;
    if (!ep.Step(2, [&] {
            // Rows are the header, the global parameters and the info rows; columns are the names
            // plus one per master.
            g.SetShape(globals + infos + 1, n + 1, 1);
            g.SetFont(touch::screenFont(QStringLiteral("MS Sans Serif"), 10));
            g.SetCellPicture(Pictures::LittleLock());
            // A new build starts from empty cells.
            for (int r = 1; r < g.Rows(); ++r) {
                g.SetMergeRow(r, false);
                for (int c = 1; c < g.Cols(); ++c) {
                    g.SetText(r, c, QString());
                    g.SetBack(r, c, GridAdapter::kWhite);
                    g.SetFore(r, c, GridAdapter::kGridFore);
                    g.SetAlign(r, c, GridAdapter::AlignCenter);
                }
            }
        }))
        return;
    // Row height in twips is one and a half text lines at 15 twips per pixel: a 13-pixel line
    // gives lround(292.5) = 293.
    const int h = int(std::lround(1.5 * QFontMetrics(g.Font()).height() * 15));
    int w0 = 0;
    if (!ep.Step(3, [&] {
            g.SetRowHeight(0, h);
            for (int c = 1; c <= n; ++c) {
                const QString head = LNG_Main::GetText(1322) + QString::number(c);
                g.SetText(0, c, head);
                g.SetAlign(0, c, GridAdapter::AlignCenter);
                // Each master column starts as wide as its heading plus 120 twips;
                // Receive_KVZ_INfoParam widens it for longer answers.
                g.SetColWidth(c, g.TextWidthPx(head) * 15 + 120);
            }
            // Column 0 is at least as wide as '100' and grows to the longest row name.
            w0 = g.TextWidthPx(QStringLiteral("100"));
        }))
        return;
    if (!ep.Step(4, [&] {
            int r = 1;
            for (const auto& p : GlobParameters()) {
                g.SetRowHeight(r, h);
                // Read-only parameters are greyed across all master columns; info rows are always
                // grey.
                if (!p->writable)
                    for (int c = 1; c <= n; ++c) g.SetBack(r, c, kGrey);
                g.SetText(r, 0, p->paramname);
                w0 = std::max(w0, g.TextWidthPx(p->paramname));
                ++r;
            }
            for (const auto& info : InfoParameters()) {
                g.SetRowHeight(r, h);
                for (int c = 1; c <= n; ++c) g.SetBack(r, c, kGrey);
                g.SetMergeRow(r, true);
                g.SetText(r, 0, info->paramname);
                // The name also stands in the first master cell until Receive_KVZ_INfoParam writes
                // the answers.
                if (n >= 1) g.SetText(r, 1, info->paramname);
                w0 = std::max(w0, g.TextWidthPx(info->paramname));
                ++r;
            }
        }))
        return;
    ep.Step(5, [&] {
        g.SetColWidth(0, w0 * 15 + 120 + kLockTwips);
        g.ApplyMerges();
        g.SetRedraw(true);
    });
}

void GlobalGrid::Receive_KVZ_INfoParam() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Receive_KVZ_INfoParam"));
    GridAdapter& g = *grid_;
    bool rebuild = false;
    // The grid is rebuilt when the number of masters differs from the built columns, since columns
    // map to masters by position.
    if (!ep.Step(1, [&] { rebuild = g.Cols() != kvzAZDriver::GetMastersCount() + 1; })) return;
    if (rebuild) Init_gridParaGlob();
    // Offline, only the empty layout is shown.
    if (!IsOnline) return;
    const int first = GlobParameters().Count() + 1;
    QList<int> masters;
    if (!ep.Step(2, [&] { masters = Masters::Addresses(); })) return;
    int col = 0;
    ModelHooks::Display& display = ModelHooks::display();
    for (int a : masters) {
        ++col;
        if (col >= g.Cols()) break;  // no cell past the grid's columns
        int width = g.ColWidth(col);
        int r = first;
        for (const auto& info : InfoParameters()) {
            if (!ep.Step(3, [&] {
                    // Each cell asked adds a dot to the splash text while the splash is up.
                    if (display.SplashVisible()) display.SetSplashAction(display.SplashAction() + QStringLiteral(" ."));
                    const QString text = InfoCellText(info->Cmd, a, Functions::Old_Ask);
                    g.SetText(r, col, text);
                    // Only the ?CHN row is taken out of merging; the other info rows keep the
                    // merge set at the build.
                    if (info->Cmd == QStringLiteral("?CHN")) g.SetMergeRow(r, false);
                    const int t = g.TextWidthPx(text) * 15;
                    // A column widens to the widest answer plus 90 twips; narrower answers leave
                    // it as built.
                    if (t > width) width = t + 90;
                }))
                return;
            ++r;
        }
        g.SetColWidth(col, width);
    }
    ep.Step(4, [&] { g.ApplyMerges(); });
}

void GlobalGrid::gridParaGlob_Click(int row, int col) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("gridParaGlob_Click"));
    // A click that arrives while one is being handled is ignored; FlagGuard clears the flag on
    // every way out.
    if (clickBusy_) return;
    FlagGuard busy(clickBusy_);
    if (!KvzModel::Get().DriverLoaded) return;
    GridAdapter& g = *grid_;
    std::shared_ptr<clsKVZ_GlobParameter> p;
    if (!ep.Step(1, [&] {
            // Only global-parameter rows can be edited; the header row, the info rows and
            // read-only parameters end the click.
            if (row >= 1 && row <= GlobParameters().Count()) p = GlobParameters().Item(row);
        }))
        return;
    if (!p || !p->writable) return;
    int16_t v = 0;
    int16_t how = 0;
    if (!ep.Step(2, [&] {
            // The keypad opens on the touched cell's value (0 for 'N/A' or an empty cell) within
            // the parameter's range, and a zero return means cancelled; the level is checked only
            // after the entry.
            v = int16_t(leading(g.TextMatrix(row, col)));
            how = ParamPorts::ports().keypad(p->min, p->Max, v, LNG_Main::GetText(1238) + p->paramname, false, 1.0f);
        }))
        return;
    if (how == 0) return;
    bool allowed = false;
    if (!ep.Step(3, [&] { allowed = ParamPorts::ports().checkLevel(p->NeedLvl); }) || !allowed) return;
    const QString tail = RecipeTransfer::GlobalCommandTail(p->Cmd, v);
    // The grid is disabled during the writes. It is enabled again afterwards even when a step in
    // the loop fails, since that only breaks the loop.
    g.table()->setEnabled(false);
    QList<int> masters;
    if (ep.Step(4, [&] { masters = Masters::Addresses(); })) {
        int c = 0;
        for (int m : masters) {
            ++c;
            // Every master that has the parameter gets the value, whichever
            // column was touched; there is no cell past the grid's columns.
            if (!ep.Step(5, [&] {
                    const bool cell = c < g.Cols();
                    if (!p->IsSupported(m)) {
                        if (!cell) return;
                        g.SetBack(row, c, GridAdapter::kWhite);
                        g.SetFore(row, c, GridAdapter::kInactiveCaption);
                        g.SetText(row, c, QStringLiteral("N/A"));
                        return;
                    }
                    const QString answer =
                        Functions::Old_Ask(StringFunctions::Sprintf(QStringLiteral("G[00]"), m) + tail);
                    // Only a reply that is exactly the one character with code 6 counts as
                    // accepted, and the value is then stored for that master; any other reply
                    // stores NoValue and turns the cell red.
                    if (answer == QString(QChar(6))) {
                        p->SetAktVal(m, v);
                        if (cell) {
                            g.SetBack(row, c, kGreen);
                            g.SetText(row, c, QString::number(v));
                        }
                    } else {
                        p->SetAktVal(m, NoValue);
                        if (cell) g.SetBack(row, c, kRed);
                    }
                    if (cell) g.SetFore(row, c, 0);
                }))
                break;
        }
        // Green and red stay visible for 0.6 seconds, then go back to white; other colours in the
        // row are kept.
        ep.Step(6, [&] { ParamPorts::ports().wait(0.6); });
        ep.Step(7, [&] {
            for (int c2 = 1; c2 < g.Cols(); ++c2) {
                const uint32_t back = g.At(row, c2).back;
                if (back == kGreen || back == kRed) g.SetBack(row, c2, GridAdapter::kWhite);
            }
        });
    }
    g.table()->setEnabled(true);
    ep.Step(8, [&] {
        // Recipes are compared after each edit, also when writes failed.
        if (hooks_.compareRecipes) hooks_.compareRecipes();
    });
}

void GlobalGrid::Aktualisize_gridParaGlob() {
    ErrPtnr::Proc ep(kDriver, QStringLiteral("Aktualisize_gridParaGlob"));
    // The loop lets input through, so a second call can arrive while a refresh runs; it is
    // skipped.
    if (refreshing_) return;
    FlagGuard guard(refreshing_);
    GridAdapter& g = *grid_;
    QList<int> masters;
    if (!ep.Step(1, [&] {
            g.SetRedraw(false);
            masters = Masters::Addresses();
        }))
        return;
    int r = 0;
    for (const auto& p : GlobParameters()) {
        ++r;
        if (!ep.Step(2, [&] {
                // The row being read shows in the highlight colour.
                for (int c = 1; c < g.Cols(); ++c) g.SetBack(r, c, GridAdapter::kHighlight);
                // Redraw is switched on for one repaint so that the highlight shows while the grid
                // is otherwise held without redraw.
                g.SetRedraw(true);
                g.table()->repaint();
                g.SetRedraw(false);
            }))
            break;
        int c = 0;
        for (int m : masters) {
            ++c;
            if (c >= g.Cols()) break;  // a master without a column has no cell to write
            if (!ep.Step(3, [&] {
                    const QString text = p->AskCmd(int16_t(m));
                    g.SetText(r, c, text);
                    g.SetAlign(r, c, GridAdapter::AlignCenter);
                    // 'N/A' answers are drawn in the inactive caption colour, all others in colour
                    // 0.
                    g.SetFore(r, c, text == QStringLiteral("N/A") ? GridAdapter::kInactiveCaption : 0);
                }))
                break;
        }
        if (!ep.Step(4, [&] {
                // A row with differing values turns yellow except in cells showing 'N/A'; a row
                // with equal values goes back to white, or to grey for a read-only parameter.
                const bool different = p->IsDifferent();
                for (int col = 1; col < g.Cols(); ++col) {
                    uint32_t back = GridAdapter::kWhite;
                    if (different)
                        back = g.TextMatrix(r, col) == QStringLiteral("N/A") ? GridAdapter::kWhite : kYellow;
                    else
                        back = p->writable ? GridAdapter::kWhite : kGrey;
                    g.SetBack(r, col, back);
                }
            }))
            break;
        bool stop = false;
        if (!ep.Step(5, [&] {
                ModelHooks::display().LetInputThrough();
                const int left = hooks_.leftTab ? hooks_.leftTab() : 1;
                const int main = hooks_.mainTab ? hooks_.mainTab() : int(TabParameters);
                // The refresh stops once the operator has left the parameter page or its first
                // left tab; without hooks it goes on, reading left 1 and main TabParameters.
                stop = left != 1 || main != TabParameters;
            }))
            break;
        if (stop) break;
    }
    ep.Step(6, [&] { g.SetRedraw(true); });
}

void GlobalGrid::LevelCheck_gridParaGlob() {
    ErrPtnr::Proc ep(kDriver, QStringLiteral("LevelCheck_gridParaGlob"));
    GridAdapter& g = *grid_;
    if (!ep.Step(1, [&] { g.SetRedraw(false); })) return;
    int r = 0;
    for (const auto& p : GlobParameters()) {
        ++r;
        // Column 0 of each global row gets the lock picture for that parameter's level; info rows
        // are not touched.
        if (!ep.Step(2, [&] { g.SetPicture(r, 0, ParamPorts::ports().isLocked(p->NeedLvl)); })) break;
    }
    ep.Step(3, [&] { g.SetRedraw(true); });
}
