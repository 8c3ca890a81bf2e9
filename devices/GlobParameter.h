#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// Which masters have a value and what each answered; shared by the global
// and the info parameters. Masters are numbered by their bus address.
class MasterValues {
public:
    int16_t AnzMasters() const { return anzMasters_; }
    // Grows the tables up to the master and sets its flag.
    void Mark(int32_t master, bool supported);
    // The flag; masters above AnzMasters have none (false).
    bool Flag(int32_t master) const;
    // The read value of a master 1..AnzMasters; another number is a
    // subscript failure.
    int16_t& Value(int32_t master);

private:
    int16_t anzMasters_ = 0;
    std::vector<bool> flags_ = std::vector<bool>(1, false);  // 0..AnzMasters
    std::vector<int16_t> values_;                            // 1..AnzMasters
};

// A controller-wide parameter: one read value per master, a recipe value,
// its limits and the user level needed to change it.
class clsKVZ_GlobParameter {
public:
    QString paramname;
    int16_t min = 0;
    int16_t Max = 0;
    QString Cmd;          // device command; key in GlobParameters and the recipe
    uint8_t NeedLvl = 0;  // user level needed to change it
    bool writable = false;
    // NoValue while no recipe gave one: a new parameter must not make every
    // controller look changed, nor send 0 to them.
    int16_t RzpVal = -10024;

    bool IsDirty();
    int16_t CountChanged();
    void Save(const QString& file);
    void LoadRecipevalue(const QString& file);
    int32_t GetCellcolor(int16_t master);
    bool IsDifferent();
    // Reads the value of one master: its decimal text, "?" when nothing
    // usable came back (then NoValue is kept), "N/A" when it has none.
    QString AskCmd(int16_t master);
    int16_t AnzMasters() const { return masters_.AnzMasters(); }
    bool IsSupported(int32_t master);
    void SetIsSupported(int32_t master, bool supported);
    int16_t AktVal(int32_t master);
    void SetAktVal(int32_t master, int16_t value);

    // A recipe value that counts: not NoValue and within the limits.
    bool IsRecipeValue(double value) const;
    // The numeric value of a recipe entry (0 without a number); NoValue when
    // it does not count.
    int16_t RecipeValueOf(const QString& text) const;

private:
    MasterValues masters_;
};

// A read-only value of the masters (type, version), shown with the globals.
class clsKVZ_InfoParameter {
public:
    QString paramname;
    QString Cmd;

    int16_t AnzMasters() const { return masters_.AnzMasters(); }
    bool IsSupported(int32_t master);
    void SetIsSupported(int32_t master, bool supported);
    int16_t AktVal(int32_t master);
    void SetAktVal(int32_t master, int16_t value);

private:
    MasterValues masters_;
};
