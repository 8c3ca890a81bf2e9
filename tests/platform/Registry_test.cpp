/*
 * Exercises the key store and the cRegistry wrapper against a file under each test's work folder.
 * It checks the bytes and text the store writes, how typed values read back, and which failures
 * are reported or pass silently. It also checks that the file survives refused writes, unreadable
 * content and two writers at once. Tests use both the low-level Read, Write and CreateKey
 * functions and a cRegistry whose class, section, value key and type are set before value or
 * setValue is called. The fixture's reports list collects what cRegistry reports, and its counts
 * accumulate across calls within a test.
 */
#include "support/TestSupport.h"
#include "support/WriteLimit.h"

#include "frame/SharedProcedures.h"
#include "platform/KeyStore.h"
#include "platform/cRegistry.h"

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace KeyStore;

namespace {

// Points KeyStore at a file named keystore.reg under the fixture's root for each test and clears
// the path afterwards, so every test starts from a store of its own.
class RegistryTest : public kvztest::WorkDirFixture {
protected:
    // The base SetUp has to run first because root, which the store path is built from, comes from
    // it.
    void SetUp() override {
        kvztest::WorkDirFixture::SetUp();
        store = root + "keystore.reg";
        KeyStore::SetFilePath(store);
    }
    // The store path is cleared while the base fixture still stands, and only then does the base
    // TearDown run.
    void TearDown() override {
        KeyStore::SetFilePath(QString());
        kvztest::WorkDirFixture::TearDown();
    }
    QString store;
};

// 57600 is 0xE100, so the DWORD is stored little-endian as the bytes 00 E1 00 00 and appears in
// the text as dword:0000e100. The qint16 19200 is the default argument; the value actually written
// is the qint32.
TEST_F(RegistryTest, TheBaudRateWriteCreatesTheKeyAndAFourByteDword) {
    cRegistry reg;
    reg.SetValueEx(CardDriverKey::Root, CardDriverKey::Section(), CardDriverKey::BaudRate(), REG_DWORD,
                   QVariant::fromValue(qint16(19200)), QVariant::fromValue(qint32(57600)));
    EXPECT_TRUE(reports.empty());
    // The path and name are given in lower case here but are written in the file with the case of
    // the CardDriverKey names, so the lookup has to ignore case.
    const auto v = Read(HKEY_LOCAL_MACHINE, "system\\currentcontrolset\\services\\bus485k\\parameters", "BAUD RATE");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, REG_DWORD);
    EXPECT_EQ(v->data, QByteArray("\x00\xe1\x00\x00", 4));
    // The text a technician (and the card-driver port) reads.
    const QByteArray text = kvztest::ReadAll(store);
    EXPECT_TRUE(text.contains("[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\BUS485K\\Parameters]\n"
                              "\"Baud Rate\"=dword:0000e100\n"))
        << text.toStdString();
    EXPECT_EQ(reg.ValueEx(CardDriverKey::Root, CardDriverKey::Section(), CardDriverKey::BaudRate(), REG_DWORD,
                          QVariant::fromValue(qint16(19200))),
              QVariant::fromValue(qint32(57600)));
    // RegRead takes one path with the HKLM abbreviation and the value name as its last part, and
    // returns the DWORD as decimal text. A missing value or an unparsable path gives an empty
    // string.
    EXPECT_EQ(Functions::RegRead("HKLM\\SYSTEM\\CurrentControlSet\\Services\\BUS485K\\Parameters\\Baud Rate"),
              "57600");
    EXPECT_EQ(Functions::RegRead("HKLM\\SYSTEM\\CurrentControlSet\\Services\\BUS485K\\Parameters\\Missing"),
              QString());
    EXPECT_EQ(Functions::RegRead("nonsense"), QString());
}

// A REG_SZ write becomes REG_EXPAND_SZ only when the text holds two percent signs with at least
// one character between them. "50%" has one sign, while "%%" and "x%%y" have nothing between their
// signs, so all three stay REG_SZ.
TEST_F(RegistryTest, TextValuesTurnExpandableByTheirPercentSigns) {
    cRegistry reg;
    reg.SetClassKey(HKEY_CURRENT_USER);
    reg.SetSectionKey("Software\\KVZ");
    reg.SetValueType(REG_SZ);
    const struct {
        const char* text;
        uint32_t type;
    } rows[] = {{"50%", REG_SZ}, {"%a%", REG_EXPAND_SZ}, {"%ab%", REG_EXPAND_SZ}, {"%%", REG_SZ}, {"x%%y", REG_SZ}};
    for (const auto& r : rows) {
        reg.SetValueKey("v");
        reg.setValue(QString(r.text));
        EXPECT_EQ(Read(HKEY_CURRENT_USER, "Software\\KVZ", "v")->type, r.type) << r.text;
    }
    // The variable is set so that expansion has a known value. The unset variable shows that
    // unknown names are left in the text as written.
    qputenv("KVZ_TEST_HOME", "/home/station");
    reg.setValue(QString("%KVZ_TEST_HOME%/data %UNSET_KVZ_VAR%"));
    EXPECT_EQ(reg.value().toString(), "/home/station/data %UNSET_KVZ_VAR%");
    EXPECT_EQ(reg.ValueType(), REG_EXPAND_SZ);

    // An empty text through ValueEx writes the default.
    reg.SetValueEx(HKEY_CURRENT_USER, "Software\\KVZ", "e", REG_SZ, QString("fallback"), QString());
    // Reading with an empty QVariant default still returns "fallback", so the stored value is what
    // comes back.
    EXPECT_EQ(reg.ValueEx(HKEY_CURRENT_USER, "Software\\KVZ", "e", REG_SZ, QVariant()).toString(), "fallback");
}

// Values written raw through Write are read back through cRegistry by their stored type. The
// big-endian bytes 00 00 01 00 give 256, and binary stays bytes. The multi-string "a\0b\0\0" reads
// as "a\0b\0", which drops the final terminator.
TEST_F(RegistryTest, ReadingByTypeAndMissingValues) {
    ASSERT_TRUE(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\T"));
    ASSERT_TRUE(Write(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "be", {REG_DWORD_BIG_ENDIAN, QByteArray("\x00\x00\x01\x00", 4)}));
    ASSERT_TRUE(Write(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "bin", {REG_BINARY, QByteArray("\x00\x01\xfe", 3)}));
    ASSERT_TRUE(Write(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "multi", {REG_MULTI_SZ, QByteArray("a\0b\0\0", 5)}));
    // REG_SZ data carry their terminating NUL, 8 bytes here, and reading returns "default" without
    // it. An empty value name addresses the key's unnamed value.
    ASSERT_TRUE(Write(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "", {REG_SZ, QByteArray("default\0", 8)}));

    cRegistry reg;
    reg.SetClassKey(HKEY_LOCAL_MACHINE);
    reg.SetSectionKey("SOFTWARE\\T");
    reg.SetValueKey("be");
    EXPECT_EQ(reg.value(), QVariant::fromValue(qint32(256)));
    EXPECT_EQ(reg.ValueType(), REG_DWORD_BIG_ENDIAN);
    reg.SetValueKey("bin");
    EXPECT_EQ(reg.value().toByteArray(), QByteArray("\x00\x01\xfe", 3));
    reg.SetValueKey("multi");
    EXPECT_EQ(reg.value().toString(), QString::fromUtf8("a\0b\0", 4));
    reg.SetValueKey("");
    EXPECT_EQ(reg.value().toString(), "default");

    // For a missing value the default from SetDefault is returned, and ValueType keeps the
    // REG_BINARY set just before.
    reg.SetValueType(REG_BINARY);
    reg.SetDefault(QString("dflt"));
    reg.SetValueKey("missing");
    EXPECT_EQ(reg.value().toString(), "dflt");
    EXPECT_EQ(reg.ValueType(), REG_BINARY);  // unchanged

    QStringList names;
    // count starts at -1 so the check of 4 proves EnumerateValues overwrote it. Names come in the
    // order they were written, and the empty name is included.
    int32_t count = -1;
    EXPECT_TRUE(reg.EnumerateValues(names, count));
    EXPECT_EQ(names, (QStringList{"be", "bin", "multi", ""}));
    EXPECT_EQ(count, 4);
    reg.SetSectionKey("SOFTWARE");
    EXPECT_TRUE(reg.EnumerateSections(names, count));
    EXPECT_EQ(names, QStringList{"T"});
    // A section that does not exist still enumerates successfully, with a count of 0.
    reg.SetSectionKey("SOFTWARE\\None");
    EXPECT_TRUE(reg.EnumerateValues(names, count));
    EXPECT_EQ(count, 0);

    // Everything survives a round trip through the file's text.
    const QByteArray before = kvztest::ReadAll(store);
    // Writing and then deleting a value must restore the file byte for byte, so rewriting the file
    // may not reorder or reformat anything already in it.
    ASSERT_TRUE(Write(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "tmp", {REG_DWORD, QByteArray(4, '\1')}));
    ASSERT_TRUE(DeleteValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "tmp"));
    EXPECT_EQ(kvztest::ReadAll(store), before);
}

// Only some failed writes are reported. A REG_MULTI_SZ from the plain text "a" gives -2147194455
// with module and procedure names, and binary from text gives 26001. A DWORD from text neither
// writes nor reports, and deleting an absent value reports. The descriptions are matched exactly
// as produced.
TEST_F(RegistryTest, WritesThatMustFailAreReported) {
    cRegistry reg;
    reg.SetClassKey(HKEY_LOCAL_MACHINE);
    reg.SetSectionKey("SOFTWARE\\T");
    reg.SetValueKey("m");
    reg.SetValueType(REG_MULTI_SZ);
    reg.setValue(QString("a"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].number, -2147194455);
    EXPECT_EQ(reports[0].module, "cRegistry");
    EXPECT_EQ(reports[0].procedure, "value [LET]");
    EXPECT_EQ(reports[0].description,
              "Failed to set registry value Key: '-2147483646',Section: 'SOFTWARE\\T',Key: 'm' to value: 'a'");
    EXPECT_FALSE(Read(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "m"));

    reg.SetValueType(REG_BINARY);
    reg.setValue(QString("not bytes"));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].number, 26001);

    reg.SetValueType(REG_DWORD);
    reg.setValue(QString("12"));  // not an integer: nothing written, nothing said
    EXPECT_EQ(reports.size(), 2u);
    // The key "m" still holds nothing after all three attempts.
    EXPECT_FALSE(Read(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "m"));

    reg.SetValueKey("absent");
    reg.DeleteValue();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2].description,
              "Failed to delete registry Key: '-2147483646',Section: 'SOFTWARE\\T',Key: 'absent");
}

// The file starts with the store's header line but holds a line that cannot be parsed. The entry
// before it can still be read, but any write is refused so that the unknown content is kept byte
// for byte.
TEST_F(RegistryTest, AFileWithALineItCannotReadIsNeverRewritten) {
    const QByteArray foreign = "KVZ key store 1\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:00000001\nthis line is garbage\n";
    ASSERT_TRUE(kvztest::WriteAll(store, foreign));
    EXPECT_TRUE(Read(HKEY_LOCAL_MACHINE, "A", "x"));  // what can be read is read
    EXPECT_FALSE(Write(HKEY_LOCAL_MACHINE, "A", "y", {REG_DWORD, QByteArray(4, '\0')}));
    EXPECT_EQ(kvztest::ReadAll(store), foreign);
}

TEST_F(RegistryTest, AStoreThatIsThereButCannotBeOpenedIsNeverReplaced) {
    // A socket cannot be opened, not even by root: it stands for any store
    // that exists and cannot be read (rights, a broken medium).
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(store);
    // sun_path needs room for a terminating zero. Because addr is zero-initialised, copying only
    // path.size() bytes leaves the name terminated.
    ASSERT_LT(size_t(path.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    EXPECT_FALSE(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\KVZ"));
    struct stat st {};
    ASSERT_EQ(::lstat(path.constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));  // still the entry that was there
    ::close(fd);
}

// Section headers are single "[...]" lines in the text file, so a line break in a section name
// would split one. The write is reported with 26001 and no key is made. A following write to a
// clean section succeeds without another report.
TEST_F(RegistryTest, AKeyWithALineBreakIsRefusedAndTheStoreStaysWritable) {
    cRegistry reg;
    reg.SetClassKey(HKEY_CURRENT_USER);
    reg.SetSectionKey("Software\\KVZ\nInjected");
    reg.SetValueType(REG_DWORD);
    reg.SetValueKey("x");
    reg.setValue(QVariant::fromValue(qint32(1)));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].number, 26001);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\KVZ\nInjected"));
    reg.SetSectionKey("Software\\KVZ");
    reg.setValue(QVariant::fromValue(qint32(2)));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(reg.value(), QVariant::fromValue(qint32(2)));
}

// A two-letter machine name is dropped to empty, and other names get a leading "\\" unless they
// already have one. With a machine set, ValueEx returns its default and KeyExists is false, so no
// remote key is read.
TEST_F(RegistryTest, MachineNamesAndNoRemoteRegistry) {
    cRegistry reg;
    reg.SetMachine("ab");
    EXPECT_EQ(reg.Machine(), QString());
    reg.SetMachine("server");
    EXPECT_EQ(reg.Machine(), "\\\\server");
    reg.SetMachine("\\\\other");
    EXPECT_EQ(reg.Machine(), "\\\\other");
    EXPECT_EQ(reg.ValueEx(HKEY_LOCAL_MACHINE, "A", "x", REG_DWORD, QString("d")).toString(), "d");
    EXPECT_FALSE(reg.KeyExists());
}

TEST_F(RegistryTest, FileAssociationsUnderBothClassRoots) {
    cRegistry reg;
    // The executable path is trimmed of surrounding spaces but keeps its quotes. The extension key
    // names the program id under both HKEY_CLASSES_ROOT and SOFTWARE\Classes under
    // HKEY_LOCAL_MACHINE. These arguments give open and print verbs and no DefaultIcon or new.
    reg.CreateEXEAssociation("  \"/opt/kvz/KVZ3\" ", "KVZ.Recipe", "KVZ recipe", "rzp", QString(), true);
    EXPECT_TRUE(reports.empty());
    auto text = [](uint32_t root, const QString& key) {
        const auto v = Read(root, key, "");
        return v ? QString::fromUtf8(v->data.left(v->data.size() - 1)) : QString("<none>");
    };
    EXPECT_EQ(text(HKEY_CLASSES_ROOT, ".rzp"), "KVZ.Recipe");
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.rzp"), "KVZ.Recipe");
    EXPECT_EQ(text(HKEY_CLASSES_ROOT, "KVZ.Recipe\\shell\\open"), "&Open");
    EXPECT_EQ(text(HKEY_CLASSES_ROOT, "KVZ.Recipe\\shell\\open\\command"), "\"/opt/kvz/KVZ3\" \"%1\"");
    EXPECT_EQ(text(HKEY_CLASSES_ROOT, "KVZ.Recipe\\shell\\print\\command"), "\"/opt/kvz/KVZ3\" /p \"%1\"");
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "KVZ.Recipe\\DefaultIcon"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "KVZ.Recipe\\shell\\new"));

    // These arguments add the add and new verbs and a DefaultIcon with index 0, and leave out
    // print. The table checks each command's "%1" format.
    reg.CreateEXEAssociation("/opt/kvz/KVZ3", "KVZ.Tool", "KVZ tool", "kvz", QString(), false, QString(), true,
                             QString(), true, QString(), 0);
    EXPECT_TRUE(reports.empty());
    const struct {
        const char* key;
        const char* value;
    } rows[] = {
        {"KVZ.Tool\\shell\\add", "&Install kvz"},
        {"KVZ.Tool\\shell\\add\\command", "\"/opt/kvz/KVZ3\" /a \"%1\""},
        {"KVZ.Tool\\shell\\new", "&New"},
        {"KVZ.Tool\\shell\\new\\command", "\"/opt/kvz/KVZ3\" /n \"%1\""},
        {"KVZ.Tool\\DefaultIcon", "\"/opt/kvz/KVZ3\",0"},
        {"SOFTWARE\\Classes\\KVZ.Tool\\shell\\new", "<none>"},  // that one lies under the other root
    };
    for (const auto& r : rows)
        EXPECT_EQ(text(HKEY_CLASSES_ROOT, r.key), r.value) << r.key;
    // The new verb is found under SOFTWARE\Classes below HKEY_LOCAL_MACHINE, not under
    // HKEY_CLASSES_ROOT.
    EXPECT_EQ(text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\KVZ.Tool\\shell\\new"), "&New");
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "KVZ.Tool\\shell\\print"));

    // This first call has a four-item list and no class key set, and it creates nothing. The
    // second call has three items (verb, caption, command) with HKEY_CLASSES_ROOT set, and it
    // writes the command.
    reg.CreateAdditionalEXEAssociations("KVZ.Recipe", {"send", "&Send", "send %1", "broken"});
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "KVZ.Recipe\\shell\\send"));
    reg.SetClassKey(HKEY_CLASSES_ROOT);
    reg.CreateAdditionalEXEAssociations("KVZ.Recipe", {"send", "&Send", "send %1"});
    EXPECT_EQ(text(HKEY_CLASSES_ROOT, "KVZ.Recipe\\shell\\send\\command"), "send %1");
}

// Builds REG_SZ data as UTF-8 plus a terminating NUL, so "/data" becomes 6 bytes.
Value text(const QString& s) { return {REG_SZ, s.toUtf8() + QByteArray(1, '\0')}; }

// Each case runs the writes under the file limit given: 0, or the store's present size, which
// leaves no room for a 10000-character value. The expected answer is 23 bytes: "refused " (8),
// "not made " (9) and "/data\0" (6). Afterwards the folder holds only the store and its lock file.
TEST_F(RegistryTest, ARefusedWriteAnswersFalseAndLeavesTheStoreAsItWas) {
    const QString key = "SOFTWARE\\KVZ";
    ASSERT_TRUE(CreateKey(HKEY_LOCAL_MACHINE, key));
    ASSERT_TRUE(Write(HKEY_LOCAL_MACHINE, key, "Path", text("/data")));
    const QByteArray before = kvztest::ReadAll(store);
    const struct {
        const char* what;
        rlim_t limit;
    } cases[] = {{"full disk", 0}, {"no room to grow", rlim_t(before.size())}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray answer = filelimit::InChild(c.limit, [&] {
            const bool written = Write(HKEY_LOCAL_MACHINE, key, "Path", text(QString(10000, 'x')));
            const bool made = CreateKey(HKEY_LOCAL_MACHINE, key + "\\New");
            const auto v = Read(HKEY_LOCAL_MACHINE, key, "Path");
            return QByteArray(written ? "written " : "refused ") + (made ? "made " : "not made ") +
                   (v ? v->data : QByteArray("missing"));
        });
        EXPECT_EQ(answer, QByteArray("refused not made /data\0", 23));
        EXPECT_EQ(kvztest::ReadAll(store), before);
        EXPECT_EQ(QDir(root).entryList({"keystore*", ".keystore*"}, QDir::Files | QDir::Hidden),
                  (QStringList{"keystore.reg", "keystore.reg.lock"}));
    }
}

// Two forked children wait on a pipe and then each write 40 values. Writer A writes A1..A40 and
// writer B writes B1..B40, with data 100*w+i, so B7 holds "107". Each child's exit status is its
// count of refused writes, and the parent then checks that all 80 values are present.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    const QString key = "SOFTWARE\\KVZ\\Shared";
    ASSERT_TRUE(CreateKey(HKEY_LOCAL_MACHINE, key));
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            ::close(go[1]);
            char c;
            [[maybe_unused]] const ssize_t n = ::read(go[0], &c, 1);  // both start at once
            int refused = 0;
            for (int i = 1; i <= 40; ++i)
                refused += !Write(HKEY_LOCAL_MACHINE, key, QStringLiteral("%1%2").arg(QChar('A' + w)).arg(i),
                                  text(QString::number(100 * w + i)));
            ::_exit(refused);
        }
    }
    ::close(go[0]);
    ::close(go[1]);  // the end of the pipe releases both
    // Both children are reaped. A non-zero exit status means that many of that child's writes
    // answered false.
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "writes answered false";
    }
    QStringList missing;
    for (int w = 0; w < 2; ++w) {
        for (int i = 1; i <= 40; ++i) {
            const QString name = QStringLiteral("%1%2").arg(QChar('A' + w)).arg(i);
            const auto v = Read(HKEY_LOCAL_MACHINE, key, name);
            if (!v || v->data != text(QString::number(100 * w + i)).data)
                missing << name;
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(' ').toStdString();
}

}  // namespace
