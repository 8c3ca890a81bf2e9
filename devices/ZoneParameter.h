#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One zone parameter Pnn as the description files declare it, for all zones:
// which zones have it, their recipe values, and the way to the values read
// from the controllers (kept in the zone objects).
class clsKVZ_ZoneParameter {
public:
    QString paramname;
    uint8_t paramnr = 0;     // 0 is the setpoint; above 35 has no place in the record
    int16_t min = 0;
    int16_t Max = 0;
    bool writable = false;   // Max differs from min; without it no recipe values
    float DivFktr = 0;       // display divisor

    // Reads the parameter of all zones of one controller and keeps the
    // values in its zones; nothing is written to the controller.
    bool Receive4Device(int16_t address);
    int16_t SendRzpVal(int16_t zone);
    int16_t TrySendVal(int16_t zone, int16_t value);
    bool IsDirty(int32_t zone);
    void LoadRecipevalue(const QString& section, const QString& file, int32_t zone);
    void Save(const QString& section, const QString& file, int16_t value);
    int32_t GetCellcolor(int16_t zone);
    int16_t AnzZones() const { return anzZones_; }
    bool IsSupported(int32_t zone);
    void SetIsSupported(int32_t zone, bool supported);
    int16_t RzpVal(int32_t zone);
    QString RzpValStr(int32_t zone);
    void SetRzpVal(int32_t zone, int16_t value);
    int16_t AktVal(int32_t zone);
    QString AktValStr(int32_t zone);
    void SetAktVal(int32_t zone, int16_t value);

    // The recipe file of the last LoadRecipevalue.
    const QString& RecipeFile() const { return recipeFile_; }
    // The recipe file whose values a reader of the whole file put in (empty:
    // no recipe loaded; the cells then show no comparison).
    void SetRecipeFile(const QString& file) { recipeFile_ = file; }

    // A recipe value that counts: not NoValue and within the limits.
    bool IsRecipeValue(double value) const;
    // The numeric value of a recipe entry (0 without a number); NoValue when
    // it does not count.
    int16_t RecipeValueOf(const QString& text) const;

private:
    int16_t& recipe(int32_t zone);
    // Reads the older recipe forms; true with the value when found.
    bool readOldForms(const QString& section, const QString& file, int32_t zone, int16_t& value);

    int16_t anzZones_ = 0;
    std::vector<bool> supported_ = std::vector<bool>(1, false);
    std::vector<int16_t> recipe_ = std::vector<int16_t>(1, 0);
    QString recipeFile_;
};
