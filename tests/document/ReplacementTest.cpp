// A file replaced whole through a recognisable temporary: what a killed
// writer leaves is taken away by the next write into the folder, what a
// living one holds and what the user named stays, links and permission bits
// are kept.
#include "Replacement.h"
#include "FloorSet.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

class Replacement : public ::testing::Test {
public:
    QTemporaryDir Dir;
    QString Path(const QString &Name) const { return Dir.filePath(Name); }

    // A FLOORS file whose first flag is Flag, written as the program saves.
    bool Save(const QString &Name, std::uint8_t Flag) const
    {
        TFloorSet Set;
        Set.Flags[0] = Flag;
        return Set.WriteFloors(Path(Name));
    }
    int FirstFlagOf(const QString &Name) const
    {
        const QByteArray Bytes = ReadBytes(Path(Name));
        return Bytes.size() == FloorsFileBytes ? static_cast<std::uint8_t>(Bytes[0]) : -1;
    }

protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
};

} // namespace

TEST(ReplacementTemporary, NameIsKnownByItsFormAndAUsersFilesAreNot)
{
    const struct {
        const char *Name;
        bool Ours;
    } Cases[] = {
        {".FLOORS.vorrel-a1B2c3.tmp", true},
        {".Tex12.png.vorrel-ZZZZZZ.tmp", true},
        {"FLOORS.backup", false},            // a user's own
        {"FLOORS.a1B2c3", false},            //
        {".FLOORS.vorrel-a1B2c.tmp", false}, // five random characters
        {".FLOORS.vorrel-a1B2c3.tmp~", false},
        {"FLOORS.vorrel-a1B2c3.tmp", false}, // not hidden
        {"..vorrel-a1B2c3.tmp", false},      // names no target
        {".FLOORS.vorrel-a1-2c3.tmp", false},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(IsReplacementTemporary(QString::fromUtf8(Case.Name)), Case.Ours) << Case.Name;
}

// While it is written, the new file is a recognisable temporary beside the
// target, and the target is untouched; afterwards only the target is there.
TEST_F(Replacement, WritesThroughARecognisableTemporaryAndLeavesNothing)
{
    ASSERT_TRUE(Save(u"FLOORS"_s, 1));
    {
        TReplacementFile File(Path(u"FLOORS"_s));
        ASSERT_TRUE(OpenReplacement(File));
        ASSERT_EQ(File.write("new"), 3);
        ASSERT_TRUE(File.flush());
        const QStringList During = FolderEntries(Dir.path());
        ASSERT_EQ(During.size(), 2) << During.join(u' ').toStdString();
        EXPECT_EQ(During[1], u"FLOORS"_s);
        EXPECT_TRUE(IsReplacementTemporary(During[0])) << During[0].toStdString();
        EXPECT_TRUE(During[0].startsWith(u".FLOORS."_s));
        EXPECT_EQ(FirstFlagOf(u"FLOORS"_s), 1);
        ASSERT_TRUE(CommitReplacement(File));
    }
    EXPECT_EQ(ReadBytes(Path(u"FLOORS"_s)), QByteArray("new"));
    EXPECT_EQ(FolderEntries(Dir.path()), QStringList{u"FLOORS"_s});

    // Given up half way, or never committed, nothing is left either.
    {
        TReplacementFile File(Path(u"FLOORS"_s));
        ASSERT_TRUE(OpenReplacement(File));
        File.write("half");
        File.cancelWriting();
    }
    {
        TReplacementFile File(Path(u"FLOORS"_s));
        ASSERT_TRUE(OpenReplacement(File));
        File.write("dropped");
    }
    EXPECT_EQ(ReadBytes(Path(u"FLOORS"_s)), QByteArray("new"));
    EXPECT_EQ(FolderEntries(Dir.path()), QStringList{u"FLOORS"_s});
}

// A writer killed between its write and its rename leaves a temporary that
// nobody holds: the next write into the folder, for whatever file, takes it
// away. One that a living writer holds stays, and so does every file that
// only looks like one.
TEST_F(Replacement, NextWriteTakesAwayAbandonedTemporariesOnly)
{
    ASSERT_TRUE(Save(u"FLOORS"_s, 1));
    const QStringList Abandoned{u".FLOORS.vorrel-Kill3d.tmp"_s, u".atlas.png.vorrel-000000.tmp"_s};
    for (const QString &Name : Abandoned)
        ASSERT_TRUE(WriteBytes(Path(Name), "left by a killed writer"));
    const QStringList Users{u"FLOORS.backup"_s, u"FLOORS.a1B2c3"_s, u".FLOORS.vorrel-notes.txt"_s,
                            u".FLOORS.vorrel-Kill3.tmp"_s};
    for (const QString &Name : Users)
        ASSERT_TRUE(WriteBytes(Path(Name), "the user's"));
    // A link and a folder named like a temporary are not one of ours.
    ASSERT_TRUE(QFile::link(u"FLOORS.backup"_s, Path(u".FLOORS.vorrel-Linked.tmp"_s)));
    ASSERT_TRUE(QDir().mkdir(Path(u".FLOORS.vorrel-Folder.tmp"_s)));

    TReplacementFile Living(Path(u"other"_s));
    ASSERT_TRUE(OpenReplacement(Living));
    ASSERT_EQ(Living.write("still writing"), 13);
    const QStringList WithLiving = FolderEntries(Dir.path());

    ASSERT_TRUE(Save(u"FLOORS"_s, 2));
    EXPECT_EQ(FirstFlagOf(u"FLOORS"_s), 2);
    QStringList Expected = WithLiving;
    for (const QString &Name : Abandoned)
        Expected.removeAll(Name);
    EXPECT_EQ(FolderEntries(Dir.path()), Expected);
    for (const QString &Name : Users)
        EXPECT_EQ(ReadBytes(Path(Name)), QByteArray("the user's")) << Name.toStdString();

    // The living writer finishes undisturbed.
    ASSERT_TRUE(CommitReplacement(Living));
    EXPECT_EQ(ReadBytes(Path(u"other"_s)), QByteArray("still writing"));
    for (const QString &Name : FolderEntries(Dir.path()))
        EXPECT_FALSE(IsReplacementTemporary(Name) && QFileInfo(Path(Name)).isFile()
                     && !QFileInfo(Path(Name)).isSymLink())
            << Name.toStdString();
}

// A link is followed: the file it points to is replaced, or made where it
// leads nowhere yet, and the link stays a link. A loop is refused.
TEST_F(Replacement, ReplacesWhatALinkPointsToAndRefusesALoop)
{
    ASSERT_TRUE(QDir().mkdir(Path(u"real"_s)));
    ASSERT_TRUE(Save(u"real/FLOORS"_s, 1));
    ASSERT_TRUE(QFile::link(u"real/FLOORS"_s, Path(u"FLOORS"_s)));
    ASSERT_TRUE(Save(u"FLOORS"_s, 2));
    EXPECT_TRUE(QFileInfo(Path(u"FLOORS"_s)).isSymLink());
    EXPECT_EQ(FirstFlagOf(u"real/FLOORS"_s), 2);
    EXPECT_EQ(FolderEntries(Path(u"real"_s)), QStringList{u"FLOORS"_s});

    ASSERT_TRUE(QFile::link(u"real/NEW"_s, Path(u"dangling"_s)));
    ASSERT_TRUE(Save(u"dangling"_s, 3));
    EXPECT_TRUE(QFileInfo(Path(u"dangling"_s)).isSymLink());
    EXPECT_EQ(FirstFlagOf(u"real/NEW"_s), 3);

    ASSERT_TRUE(QFile::link(u"loop"_s, Path(u"loop"_s)));
    TFloorSet Set;
    QString Reason;
    EXPECT_FALSE(Set.WriteFloors(Path(u"loop"_s), &Reason));
    EXPECT_EQ(Reason, qt_error_string(ELOOP));
    EXPECT_TRUE(QFileInfo(Path(u"loop"_s)).isSymLink());
}

TEST_F(Replacement, KeepsThePermissionBits)
{
    for (const QFile::Permissions Bits :
         {QFile::ReadOwner | QFile::WriteOwner,
          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ReadOther}) {
        ASSERT_TRUE(Save(u"FLOORS"_s, 1));
        ASSERT_TRUE(QFile::setPermissions(Path(u"FLOORS"_s), Bits));
        const QFile::Permissions Before = QFileInfo(Path(u"FLOORS"_s)).permissions();
        ASSERT_TRUE(Save(u"FLOORS"_s, 2));
        EXPECT_EQ(QFileInfo(Path(u"FLOORS"_s)).permissions(), Before);
        EXPECT_EQ(FirstFlagOf(u"FLOORS"_s), 2);
    }
}
