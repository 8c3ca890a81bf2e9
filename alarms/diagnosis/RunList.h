#pragma once

#include <QAbstractListModel>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The run list (lstAblauf): one line per step of a diagnosis run, each the
// time of day, a tab and the message, with its line state. The preview and
// the printout load a stored protocol into it as well.
class RunList : public QAbstractListModel {
    Q_OBJECT
public:
    struct Line {
        QString text;
        int16_t state = 0;
        bool operator==(const Line&) const = default;
    };

    // Role of the line state (the list box's ItemData).
    static constexpr int StateRole = Qt::UserRole + 1;

    explicit RunList(QObject* parent = nullptr);

    // kvzDiagnose.AddMsg: index -1 appends; 0 rewrites the last line; n the
    // line n places before the last. A list of n lines or fewer gets the line
    // at its top instead.
    void AddMsg(const QString& text, int16_t index, int16_t state);

    void Clear();
    // The lines of a stored protocol, as they are (their times included).
    void SetLines(std::vector<Line> lines);
    const std::vector<Line>& Lines() const { return lines_; }
    int Count() const { return int(lines_.size()); }

    // The time of day in front of each line ("HH:mm:ss"); tests set it.
    void SetTimeOfDay(std::function<QString()> clock) { clock_ = std::move(clock); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    // The line the list box selects (and scrolls to).
    void selectLine(int row);

private:
    std::vector<Line> lines_;
    std::function<QString()> clock_;
};
