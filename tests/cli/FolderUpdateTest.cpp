// TFolderUpdate is what lets export promise that a failure leaves every file as
// it was. A rename that fails on cue reaches the steps that a real process
// cannot be made to fail at will: each single move of the final swap.

#include "FolderUpdate.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class FolderUpdate : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    int Renames = 0;

    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QDir(Dir.path()).mkdir(u"out"_s));
        ASSERT_TRUE(WriteBytes(Path("out/a"), "old a"));
        ASSERT_TRUE(WriteBytes(Path("out/b"), "old b"));
        ASSERT_TRUE(WriteBytes(Path("out/keep"), "not touched"));
    }

    QString Path(const char *Name) const { return Dir.filePath(QString::fromUtf8(Name)); }

    // Renames as the real update does, except that call number FailAt fails
    // (counting from 1; 0 for none), and with AndLater every call after it too.
    TFolderUpdate::TRename FailingRename(int FailAt, bool AndLater = false)
    {
        return [this, FailAt, AndLater](const QString &From, const QString &To) {
            ++Renames;
            const bool Fails = FailAt != 0 && (Renames == FailAt || (AndLater && Renames > FailAt));
            return !Fails && QFile::rename(From, To);
        };
    }

    // Stages new a, b and c into Folder: a and b replace old files, c is new.
    std::optional<QString> Update(const QString &Folder, int FailAt, bool AndLater = false)
    {
        TFolderUpdate Update(Folder, FailingRename(FailAt, AndLater));
        if (auto Error = Update.Begin())
            return Error;
        for (const char *Name : {"a", "b", "c"}) {
            if (!WriteBytes(Update.Stage(QString::fromUtf8(Name)), QByteArray("new ") + Name))
                return u"staging failed"_s;
        }
        return Update.Commit();
    }

    // Every entry under the scratch folder, hidden ones included, with the
    // bytes of each file.
    QMap<QString, QByteArray> Snapshot() const
    {
        QMap<QString, QByteArray> Entries;
        QDirIterator It(Dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (It.hasNext()) {
            const QString Entry = It.next();
            Entries.insert(QDir(Dir.path()).relativeFilePath(Entry),
                           QFileInfo(Entry).isFile() ? ReadBytes(Entry) : QByteArray("<folder>"));
        }
        return Entries;
    }
};

TEST_F(FolderUpdate, CommitPutsEveryNewFileInPlaceAndLeavesNothingElse)
{
    ASSERT_EQ(Update(Path("out"), 0), std::nullopt);
    QMap<QString, QByteArray> Expected{{u"out"_s, "<folder>"},
                                       {u"out/a"_s, "new a"},
                                       {u"out/b"_s, "new b"},
                                       {u"out/c"_s, "new c"},
                                       {u"out/keep"_s, "not touched"}};
    EXPECT_EQ(Snapshot(), Expected);
    // Two moves for each replaced file, one for the new one.
    EXPECT_EQ(Renames, 5);
}

TEST_F(FolderUpdate, AFailedMoveAtAnyStepPutsTheOldFilesBack)
{
    const auto Before = Snapshot();
    // Moves 1-5: a aside, a in place, b aside, b in place, c in place.
    for (int FailAt = 1; FailAt <= 5; ++FailAt) {
        SCOPED_TRACE(FailAt);
        Renames = 0;
        const auto Error = Update(Path("out"), FailAt);
        ASSERT_TRUE(Error.has_value());
        const QString Failed = FailAt <= 2 ? u"out/a"_s : FailAt <= 4 ? u"out/b"_s : u"out/c"_s;
        EXPECT_TRUE(Error->endsWith(Failed + u": could not be replaced"_s)) << Error->toStdString();
        EXPECT_EQ(Snapshot(), Before);
    }
}

TEST_F(FolderUpdate, AFolderMadeForTheUpdateGoesAgainOnFailure)
{
    const auto Before = Snapshot();
    const auto Error = Update(Path("new/deeper"), 1);
    ASSERT_TRUE(Error.has_value());
    EXPECT_TRUE(Error->contains(u"new/deeper/a: could not be replaced"_s)) << Error->toStdString();
    EXPECT_EQ(Snapshot(), Before);

    ASSERT_EQ(Update(Path("new/deeper"), 0), std::nullopt);
    EXPECT_EQ(ReadBytes(Path("new/deeper/c")), "new c");
}

TEST_F(FolderUpdate, AnUpdateThatIsNotCommittedChangesNothing)
{
    const auto Before = Snapshot();
    {
        TFolderUpdate Update(Path("made"), FailingRename(0));
        ASSERT_EQ(Update.Begin(), std::nullopt);
        ASSERT_TRUE(WriteBytes(Update.Stage(u"a"_s), "new a"));
        EXPECT_EQ(Update.TargetPath(u"a"_s), Path("made/a"));
    }
    EXPECT_EQ(Snapshot(), Before);
    EXPECT_EQ(Renames, 0);
}

// When an old file cannot be put back either, it must not vanish with the
// staging folder: the message says where it is.
TEST_F(FolderUpdate, AnOldFileThatCannotBePutBackIsKept)
{
    // Move 3 (b aside) fails, and so does every move back.
    const auto Error = Update(Path("out"), 3, true);
    ASSERT_TRUE(Error.has_value());
    EXPECT_TRUE(Error->contains(u"out/b: could not be replaced"_s)) << Error->toStdString();
    const qsizetype Where = Error->lastIndexOf(u"; they are in "_s);
    ASSERT_GE(Where, 0) << Error->toStdString();
    const QString Kept = Error->mid(Where + 14);
    EXPECT_EQ(ReadBytes(Kept + u"/a"_s), "old a");
    EXPECT_EQ(ReadBytes(Path("out/a")), "new a");
    EXPECT_EQ(ReadBytes(Path("out/b")), "old b");
    EXPECT_EQ(ReadBytes(Path("out/keep")), "not touched");
}

} // namespace
