// The picture import from removable drives (temporary folders standing in
// for them) into the tool's picture folder.
#include "ViewsTestSupport.h"

#include "platform/Volumes.h"
#include "views/PictureImport.h"

#include <QDir>

namespace {

using namespace viewstest;

// Each test gets a stick folder listed as a removable drive and a cd folder not yet in the volume
// table. TearDown hands Volumes nullopt so the table set here does not outlive the test.
class PictureImportTest : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        stick = root + "stick/";
        cd = root + "cd/";
        QDir().mkpath(stick);
        QDir().mkpath(cd);
        Volumes::SetTable(QList<Volume>{{stick, "/dev/sdb1", "vfat", VolumeKind::Removable}});
    }
    void TearDown() override {
        Volumes::SetTable(std::nullopt);
        ViewsFixture::TearDown();
    }
    // A bitmap on a drive, each of its own colour.
    void Picture(const QString& folder, const QString& name, QColor colour = QColor(1, 2, 3)) {
        // Every picture is a 40 by 30 bitmap, and mkpath lets a name like sub/D.BMP create its
        // subfolder.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        QDir().mkpath(QFileInfo(folder + name).path());
        ASSERT_TRUE(image.save(folder + name, "BMP"));
    }
    void CheckAll(PictureImport& import) {
        for (auto& e : import.entries)
            e.checked = true;
    }
    QStringList descriptions() const {
        // Lists the view descriptions in the picture folder sorted by name, so checks can compare
        // them with the numbering order.
        return QDir(pics).entryList(QStringList{"*.INI"}, QDir::Files, QDir::Name);
    }

    QString stick, cd;
};

TEST_F(PictureImportTest, NewViewsTakeTheLowestFreeNumbersInTurn) {
    // Views 000, 001 and 003 exist, so the free numbers are 002, 004 and 005.
    for (const char* n : {"000", "001", "003"})
        WriteView(QLatin1String(n), QStringLiteral("[INFO]\nANSICHT=V%1\n").arg(QLatin1String(n)), QSize(40, 30));
    Picture(stick, "A.bmp", QColor(200, 0, 0));
    Picture(stick, "B.BMP", QColor(0, 200, 0));
    Picture(stick, "C.Bmp", QColor(0, 0, 200));
    // D.BMP lies in a subfolder and is not listed. The three entries are the root pictures,
    // whatever the case of their extension.
    Picture(stick, "sub/D.BMP");
    editor.CreateViewPreviews();
    PictureImport import(editor);
    ASSERT_TRUE(import.ShowDrives());
    EXPECT_EQ(import.drives, QStringList{stick});
    ASSERT_EQ(import.entries.size(), 3u);
    EXPECT_EQ(import.current, 0);
    CheckAll(import);
    // Import fills the free numbers in list order and clears each check once that picture is done.
    EXPECT_TRUE(import.Import());
    EXPECT_EQ(descriptions(), (QStringList{"BILD000.INI", "BILD001.INI", "BILD002.INI", "BILD003.INI", "BILD004.INI",
                                           "BILD005.INI"}));
    // In the order of the list, each the picture of its file.
    const char* numbers[] = {"002", "004", "005"};
    for (size_t i = 0; i < 3; ++i) {
        const QString name = PictureImport::ViewNameOf(import.entries[i].file);
        EXPECT_EQ(ViewFile::ReadName(file(QStringLiteral("BILD%1.INI").arg(QLatin1String(numbers[i])))), name);
        EXPECT_EQ(kvztest::ReadAll(file(QStringLiteral("BILD%1.BMP").arg(QLatin1String(numbers[i])))),
                  kvztest::ReadAll(stick + import.entries[i].file));
        EXPECT_FALSE(import.entries[i].checked);
    }
    // Three existing and three new views give six thumbnails, with no question and no report.
    EXPECT_EQ(m.thumbs.size(), 6u);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(PictureImportTest, TheFirstPictureOfAToolIsItsMainViewAndTheNameEndsAtTheFirstDot) {
    // The name ends at the first dot, so Anlage.v2.BMP gives the view Anlage, and with no views
    // yet it takes 000.
    Picture(stick, "Anlage.v2.BMP");
    PictureImport import(editor);
    ASSERT_TRUE(import.ShowDrives());
    CheckAll(import);
    import.Import();
    EXPECT_EQ(descriptions(), QStringList{"BILD000.INI"});
    EXPECT_EQ(ViewFile::ReadName(file("BILD000.INI")), "Anlage");
    EXPECT_TRUE(QFile::exists(file("BILD000.BMP")));
}

TEST_F(PictureImportTest, AnExistingNameIsOnlyOverwrittenWhenTheOperatorAgrees) {
    // The existing view Kessel carries a zone line, so the checks below can show that its
    // description survives an overwrite.
    WriteView("003", "[INFO]\nANSICHT=Kessel\n[VALUE_001]\nZONE=4\n");
    editor.CreateViewPreviews();
    const QByteArray description = kvztest::ReadAll(file("BILD003.INI"));
    const QByteArray picture = kvztest::ReadAll(file("BILD003.BMP"));
    Picture(stick, "Kessel.bmp", QColor(250, 250, 0));
    PictureImport import(editor);
    ASSERT_TRUE(import.ShowDrives());

    // Answer 3 refuses the overwrite: the old bitmap stays, the entry is unchecked and no new
    // number is used.
    answer = 3;
    CheckAll(import);
    import.Import();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "Es existiert bereits eine Ansicht mit dem Namen Kessel. Soll diese Ansicht überschrieben werden?");
    EXPECT_EQ(messages[0].kind, 2);
    EXPECT_EQ(kvztest::ReadAll(file("BILD003.BMP")), picture);
    EXPECT_FALSE(import.entries[0].checked);
    EXPECT_EQ(descriptions(), QStringList{"BILD003.INI"});

    // Answer 1 accepts. The bitmap is replaced by the stick's, the description is kept byte for
    // byte, and the thumbnail takes the new colour.
    answer = 1;
    CheckAll(import);
    import.Import();
    EXPECT_EQ(kvztest::ReadAll(file("BILD003.BMP")), kvztest::ReadAll(stick + "Kessel.bmp"));
    EXPECT_EQ(kvztest::ReadAll(file("BILD003.INI")), description);
    EXPECT_EQ(descriptions(), QStringList{"BILD003.INI"});
    EXPECT_EQ(m.thumbs[0].picture.pixelColor(3, 3), QColor(250, 250, 0));
}

TEST_F(PictureImportTest, NothingCheckedNoNameOrNoNumberLeftImportsNothing) {
    // ".BMP" has nothing before its first dot, so it yields an empty name.
    Picture(stick, ".BMP");
    Picture(stick, "Neu.BMP");
    PictureImport import(editor);
    ASSERT_TRUE(import.ShowDrives());
    // Nothing checked: the window closes without a change.
    EXPECT_TRUE(import.Import());
    EXPECT_TRUE(descriptions().isEmpty());
    // A picture without a name is skipped without a question.
    for (auto& e : import.entries)
        e.checked = e.file == ".BMP";
    import.Import();
    EXPECT_TRUE(descriptions().isEmpty());
    EXPECT_TRUE(messages.empty());

    // All numbers taken: the import stops with a message, nothing beyond 999.
    for (int n = 0; n <= 999; ++n)
        ASSERT_TRUE(kvztest::WriteAll(file(QStringLiteral("BILD%1.INI").arg(n, 3, 10, QLatin1Char('0'))), "[INFO]\r\n"));
    // With every number from 000 to 999 taken, the import stops with one message and writes no
    // four-digit file.
    CheckAll(import);
    import.Import();
    EXPECT_TRUE(import.numbersExhausted);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, 3);
    EXPECT_FALSE(QFile::exists(file("BILD1000.INI")));
    EXPECT_FALSE(QFile::exists(file("BILD1000.BMP")));
    // GetFreeINI searches from the running number passed by reference; from 997 it finds nothing
    // and leaves that number unchanged.
    int running = 997;
    QString next;
    EXPECT_FALSE(PictureImport::GetFreeINI(next, running, pics + "BILD"));
    EXPECT_EQ(running, 997);
}

TEST_F(PictureImportTest, OnlyRemovableDrivesAndCdsWithPicturesInTheirRootAreListed) {
    const QString fixed = root + "fixed/", net = root + "net/", deep = root + "deep/";
    for (const QString& f : {fixed, net, deep})
        QDir().mkpath(f);
    Picture(stick, "a.bmp");
    Picture(cd, "b.BMP");
    Picture(fixed, "c.BMP");
    Picture(net, "d.BMP");
    Picture(deep, "sub/e.BMP");
    // Only the CD and the removable stick, both with pictures in their root, are listed, in table
    // order. deep has pictures only in a subfolder, and fixed and network drives are left out.
    Volumes::SetTable(QList<Volume>{{cd, "/dev/sr0", "iso9660", VolumeKind::CdRom},
                                    {deep, "/dev/sdc1", "vfat", VolumeKind::Removable},
                                    {fixed, "/dev/sda1", "ext4", VolumeKind::Fixed},
                                    {net, "//srv/x", "cifs", VolumeKind::Network},
                                    {stick, "/dev/sdb1", "vfat", VolumeKind::Removable}});
    PictureImport import(editor);
    ASSERT_TRUE(import.ShowDrives());
    EXPECT_EQ(import.drives, (QStringList{cd, stick}));
    EXPECT_EQ(import.drive, 1);  // the last listed is chosen first
    EXPECT_EQ(import.CurrentFile(), stick + "a.bmp");
    import.MoveDrive(1);
    // MoveDrive(1) keeps the last drive. MoveDrive(0) steps back, then stays at the first.
    EXPECT_EQ(import.drive, 1);
    import.MoveDrive(0);
    EXPECT_EQ(import.drive, 0);
    EXPECT_EQ(import.CurrentFile(), cd + "b.BMP");
    import.MoveDrive(0);
    EXPECT_EQ(import.drive, 0);
    import.MoveRoot(0);
    import.MoveRoot(1);
    // With one picture on the cd, moving back or forward leaves the current entry at 0.
    EXPECT_EQ(import.current, 0);

    // A drive whose pictures went away: said so, the list stays empty.
    QFile::remove(cd + "b.BMP");
    import.Refresh_RootList();
    EXPECT_TRUE(import.entries.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Es wurden keine Bilder zum Importieren gefunden.");
    // With nothing listed, Import returns false.
    EXPECT_FALSE(import.Import());

    // A table with only a fixed drive leaves nothing to show, so ShowDrives returns false.
    Volumes::SetTable(QList<Volume>{{fixed, "/dev/sda1", "ext4", VolumeKind::Fixed}});
    EXPECT_FALSE(import.ShowDrives());
}

}  // namespace
