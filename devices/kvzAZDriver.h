#pragma once

#include <QList>
#include <QString>
#include <cstdint>

// The device description files (DRIVER/AZnnn[_d|_e|_i].DRV), the choice of
// the file per controller type, and the reception of the parameters they
// describe. Everything runs on the user-interface thread.
namespace kvzAZDriver {

// ---- description files -------------------------------------------------------

// Reads one description file for all controllers of the AZ number into the
// model's collections. False when the file does not exist (nothing changes)
// or when the operator left the reading after an error.
bool LoadDriverFile(const QString& path, int16_t az);

// The bus addresses of the controllers of the AZ number and the zone numbers
// of their zones (counted over all controllers in address order).
void GetSupportedZones(QList<int32_t>& devices, QList<int32_t>& zones, int16_t az);

// Applies one tag line ("@P", "@Z", "@E", "@I", "@X", upper case); the data
// line of "@P" and "@E" carries its number in front.
void ParseAZDriver(const QList<int32_t>& devices, const QList<int32_t>& zones, const QString& tag,
                   const QString& dataLine);

// cmd.ini in the work directory: the user level of each global command.
QString CmdIniFile();

// ---- choice of the files --------------------------------------------------------

// Builds the parameter model after an identification: new collections, one
// description file per AZ number of the masters, limits, parameter page and
// zone page controls.
void CheckDriver();

// The candidates for an AZ number, in the order they are tried.
QStringList DriverFileCandidates(int16_t az, int language);

// True when a description file defines the device function.
bool IsFunctionDefined(const QString& command);

// ---- parameter reception ---------------------------------------------------------

void ReceiveParameter(bool globals, bool zones);
void ReceiveGlobalParameter(int16_t total, int16_t& progress, int16_t& errors);
void ReceiveZonenParameter(int16_t parameter, int16_t total, int16_t& progress, int16_t& errors);
int32_t GetMastersCount();
// True for a controller that is its own master. Index 0 (the empty table)
// never is: bus addresses run from 1. The global parameter grid has one
// column per such controller, as GetMastersCount counts them.
bool IsMaster(int index);
int16_t GetKVZ_DeviceCount();

// True while a reception runs (its guard).
bool ReceptionRunning();

}  // namespace kvzAZDriver
