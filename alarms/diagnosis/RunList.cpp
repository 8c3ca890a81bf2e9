/*
 * Holds the run list's lines as a flat Qt list model: the text for DisplayRole, the state for
 * StateRole, and a selectLine signal after each new line.
 */
#include "alarms/diagnosis/RunList.h"

#include <QTime>

RunList::RunList(QObject* parent)
    : QAbstractListModel(parent),
      clock_([] { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }) {}

// The time of day is part of the text, so a rewrite in a later second always changes the line.
// With 5 lines, index 1 rewrites row 3; with index 5 or more, the line goes to the top and the
// last row is selected. A line whose text and state are unchanged sends no dataChanged.
void RunList::AddMsg(const QString& message, int16_t index, int16_t state) {
    const QString text = clock_() + QLatin1Char('\t') + message;
    const int count = int(lines_.size());
    if (index >= 0) {
        if (count > index) {
            const int row = count - 1 - index;
            Line& line = lines_[size_t(row)];
            if (line.text != text || line.state != state) {
                line = {text, state};
                emit dataChanged(this->index(row), this->index(row));
            }
            return;
        }
        beginInsertRows({}, 0, 0);
        lines_.insert(lines_.begin(), Line{text, state});
        endInsertRows();
        emit selectLine(int(lines_.size()) - 1);
        return;
    }
    beginInsertRows({}, count, count);
    lines_.push_back({text, state});
    endInsertRows();
    emit selectLine(count);
}

void RunList::Clear() {
    // An empty list sends no reset to the view.
    if (lines_.empty())
        return;
    beginResetModel();
    lines_.clear();
    endResetModel();
}

void RunList::SetLines(std::vector<Line> lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

int RunList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(lines_.size()); }

QVariant RunList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(lines_.size()))
        return {};
    const Line& line = lines_[size_t(index.row())];
    if (role == Qt::DisplayRole)
        return line.text;
    if (role == StateRole)
        return line.state;
    return {};
}
