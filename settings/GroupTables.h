#pragma once

#include "settings/Grid.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

// The groups page (page 2): the nine zone groups in four tables
// ("Allgemein", "Diagnose", "Boost", "Standby"), filled from GroupInfos, kept
// current by the group messages, edited by a touch on a cell, and reset by
// "Standard". Lengths are in twips.
class GroupTables : public QObject {
    Q_OBJECT
public:
    enum Table : int { General = 0, Diagnosis = 1, Boost = 2, Standby = 3 };
    static constexpr int TablesTop = 1755;
    static constexpr int FirstLeft = 360;
    // The width of a page's contents: the tables end within it.
    static constexpr int PageWidth = 14325;
    static constexpr int ButtonWidth = 1410;
    static constexpr int ButtonHeight = 540;

    GroupTables();

    Grid& Table(int index) { return *tables_[size_t(index)]; }
    int TableLeft(int index) const { return left_[size_t(index)]; }
    int CaptionLeft(int index) const { return index == General ? FirstLeft : left_[size_t(index)]; }
    int ButtonLeft() const { return buttonLeft_; }
    int ButtonTop() const { return buttonTop_; }
    bool DefaultEnabled() const { return defaultEnabled_; }

    void CreateGrpTables();
    void RefreshGrpSettingsTable();
    void RefreshGrpColors(int first, int last);
    void RefreshGrpNames(int first, int last);
    void RefreshGrpUse(int first, int last);
    void RefreshGrpUnit();
    void cmdDefaultGrpSettings_Click();

    // A touch on a cell of a table.
    void MSFlexGrid1_Click(int index, int row, int col);
    void changeGroupName(int16_t group);
    void ChangeColor(int16_t group);
    void ChangeGroupUse(int16_t group);
    void ChangeGroupProtect_W(int16_t group);

    // Widths and heights of texts in the tables' font at a measuring size.
    static int TextWidth(const QString& text, double points);
    static int TextHeight(const QString& text, double points);

signals:
    void changed();

private:
    void numericEdit(int index, int group, int col);
    void layoutTables();
    static void writeKey(const QString& section, const QString& key, const QString& value);

    std::array<Grid*, 4> tables_{};
    std::array<int, 4> left_{FirstLeft, FirstLeft, FirstLeft, FirstLeft};
    int buttonLeft_ = 0;
    int buttonTop_ = 0;
    bool defaultEnabled_ = true;
};
