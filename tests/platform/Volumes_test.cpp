/*
 * Checks how mount tables in the mountinfo and mtab formats become a sorted list of volumes, each
 * with a root and a kind. A fake /sys tree under the fixture's work folder tells removable disks
 * from fixed ones. Volumes can also read its table from a file set through SetSources, answer
 * which volume holds a path, and report byte counts for the nearest existing folder.
 */
#include "support/TestSupport.h"

#include "platform/Volumes.h"

namespace {

class VolumesTest : public kvztest::WorkDirFixture {
protected:
    // A /sys with two disks: sda fixed, sdb removable, and their partitions.
    QString fakeSys() {
        // root is joined without a separator, so it ends in a slash.
        const QString sys = root + "sys";
        // The flag keeps the trailing newline that sysfs files have, so the parser must accept
        // "0\n" and "1\n".
        kvztest::WriteAll(sys + "/block/sda/removable", "0\n");
        // A partition is a subfolder of its disk, so /dev/sdb1 is traced back to sdb and its
        // removable flag.
        QDir().mkpath(sys + "/block/sda/sda1");
        kvztest::WriteAll(sys + "/block/sdb/removable", "1\n");
        QDir().mkpath(sys + "/block/sdb/sdb1");
        // mmcblk0 has no partition folder because the table mounts the whole device.
        kvztest::WriteAll(sys + "/block/mmcblk0/removable", "0\n");
        return sys;
    }
};

TEST_F(VolumesTest, MountInfoGivesFixedRemovableAndNetworkVolumes) {
    // Mountinfo fields are id, parent, major:minor, root within the filesystem, mount point,
    // options, "-", type and source.
    const QByteArray table =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "29 28 8:17 / /media/USB\\040STICK rw - vfat /dev/sdb1 rw\n"
        "30 28 0:50 / /mnt/share rw - cifs //server/tools rw\n"
        "31 28 0:51 / /mnt/nfs rw - nfs4 server:/export rw\n"
        "32 28 8:1 /var/lib/x /etc/hosts rw - ext4 /dev/sda1 rw\n"
        "33 24 0:24 / /dev/shm rw - tmpfs tmpfs rw\n"
        "34 28 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
        "35 28 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
        "36 28 179:1 / /data rw - ext4 /dev/mmcblk0 rw\n";
    const QList<Volume> v = Volumes::Parse(table, fakeSys());
    QStringList roots;
    for (const Volume& x : v)
        roots << x.root;
    // The expected list is in byte order, so "USB" sorts before "cdrom". Each root ends in a slash
    // and \040 becomes a space. proc, tmpfs, the squashfs loop and the bind mount whose root field
    // is not "/" are left out.
    EXPECT_EQ(roots, (QStringList{"/", "/data/", "/media/USB STICK/", "/media/cdrom/", "/mnt/nfs/", "/mnt/share/"}));
    auto kind = [&](const QString& r) {
        for (const Volume& x : v)
            if (x.root == r)
                return x.kind;
        // An absent root gives Unknown, so a dropped volume fails its kind check instead of
        // matching by chance.
        return VolumeKind::Unknown;
    };
    EXPECT_EQ(kind("/"), VolumeKind::Fixed);
    EXPECT_EQ(kind("/data/"), VolumeKind::Fixed);
    EXPECT_EQ(kind("/media/USB STICK/"), VolumeKind::Removable);
    EXPECT_EQ(kind("/mnt/share/"), VolumeKind::Network);
    EXPECT_EQ(kind("/mnt/nfs/"), VolumeKind::Network);
    // iso9660 is judged by its type alone, since /dev/sr0 has no folder in the fake /sys.
    EXPECT_EQ(kind("/media/cdrom/"), VolumeKind::CdRom);
}

TEST_F(VolumesTest, MtabFormatAndAnOverlayRoot) {
    // Mtab lines hold source, mount point, type, options and two numbers. The overlay root is kept
    // as Fixed although its source is no /dev device.
    const QByteArray mtab =
        "overlay / overlay rw 0 0\n"
        "/dev/sdb1 /media/stick vfat rw 0 0\n"
        "proc /proc proc rw 0 0\n";
    const QList<Volume> v = Volumes::Parse(mtab, fakeSys());
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v[0].root, "/");
    EXPECT_EQ(v[0].kind, VolumeKind::Fixed);
    EXPECT_EQ(v[1].kind, VolumeKind::Removable);
}

TEST_F(VolumesTest, SourcesAndLookupByPath) {
    kvztest::WriteAll(root + "mountinfo",
                    "28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                    "29 28 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n");
    // Only the mountinfo table is read from the file; the removable flags come from the fake /sys.
    Volumes::SetSources(root + "mountinfo", fakeSys());
    EXPECT_EQ(Volumes::KindOf("/media/stick/export/a.jpg"), VolumeKind::Removable);
    // "/media/stick" is no parent folder of "/media/sticky", so the lookup falls back to "/",
    // whose kind is Fixed.
    EXPECT_EQ(Volumes::KindOf("/media/sticky"), VolumeKind::Fixed);  // a prefix is no parent folder
    EXPECT_EQ(Volumes::VolumeOf("/media/stick")->root, "/media/stick/");
    // Empty sources return Volumes to the machine's own table and /sys, so later tests do not see
    // the fake ones.
    Volumes::SetSources(QString(), QString());
    // The machine's own table always has a root.
    ASSERT_FALSE(Volumes::List().isEmpty());
    EXPECT_EQ(Volumes::List().first().root, "/");
}

TEST_F(VolumesTest, ByteCountsAreExactAndComeFromTheNearestFolder) {
    const int64_t total = Volumes::TotalBytes(root);
    EXPECT_GT(total, 0);
    // A path that does not exist yet is measured at its nearest existing parent, here root itself.
    EXPECT_EQ(Volumes::TotalBytes(root + "not/there/yet"), total);
    EXPECT_LE(Volumes::AvailableBytes(root), total);
    EXPECT_EQ(Volumes::TotalBytes(QString()), 0);
}

}  // namespace
