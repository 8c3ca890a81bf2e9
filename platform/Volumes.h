#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The station's drives are the mounted volumes of the machine: the root file
// system and local disks (fixed), USB sticks and cards (removable), shares
// (network). The kinds keep the numbers of the drive types the tool
// management compares with.
enum class VolumeKind : int {
    Unknown = 0,
    NoRoot = 1,
    Removable = 2,
    Fixed = 3,
    Network = 4,
    CdRom = 5,
};

struct Volume {
    QString root;    // mount point, ending in "/"
    QString device;  // the mount table's source
    QString fsType;
    VolumeKind kind = VolumeKind::Unknown;
};

// One small service over the mount table and /sys/block. Tests either point
// it at their own mount table and sysfs folder, or hand it a fixed list of
// temporary folders.
namespace Volumes {

// Where the table comes from: a /proc/self/mountinfo or /etc/mtab style file
// and the folder that stands for /sys. Empty texts restore the system's.
void SetSources(const QString& mountTable, const QString& sysRoot);

// Replaces the whole table (the volumes' kinds as given); std::nullopt
// returns to the mount table.
void SetTable(std::optional<QList<Volume>> volumes);

// The volumes in the order of their mount points.
QList<Volume> List();

// Parses a mount table text (mountinfo when it has the " - " separator,
// otherwise mtab) into volumes, asking sysRoot whether a disk is removable.
QList<Volume> Parse(const QByteArray& table, const QString& sysRoot);

// The volume that holds the path (the longest mount point in front of it).
std::optional<Volume> VolumeOf(const QString& path);

// The kind of the volume that holds the path; NoRoot when none does.
VolumeKind KindOf(const QString& path);

// Exact byte counts of the file system that holds the path (its nearest
// existing folder); 0 when it cannot be asked.
int64_t TotalBytes(const QString& path);
int64_t AvailableBytes(const QString& path);

}  // namespace Volumes
