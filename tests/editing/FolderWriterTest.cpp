// TFolderWriter in the form export uses is what lets it promise that a failure
// leaves every file as it was. A rename that fails on cue reaches the steps
// that a real process cannot be made to fail at will: each single move of the
// final swap. What a killed writer leaves is laid out by hand.

#include "FolderWriter.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class FolderWriter : public ::testing::Test {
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
    TFolderWriter::TRename FailingRename(int FailAt, bool AndLater = false)
    {
        return [this, FailAt, AndLater](const QString &From, const QString &To) {
            ++Renames;
            const bool Fails = FailAt != 0 && (Renames == FailAt || (AndLater && Renames > FailAt));
            return !Fails && RenameOver(From, To);
        };
    }

    // Stages new a, b and c into Folder: a and b replace old files, c is new.
    std::optional<QString> Update(const QString &Folder, int FailAt, bool AndLater = false,
                                  std::initializer_list<const char *> Names = {"a", "b", "c"})
    {
        TFolderWriter Writer(Folder, TFolderWriter::TKind::IntoFolder, {}, FailingRename(FailAt, AndLater));
        QString Reason;
        if (!Writer.Begin(&Reason))
            return Reason;
        for (const char *Name : Names) {
            if (!WriteBytes(Writer.Staging().filePath(QString::fromUtf8(Name)), QByteArray("new ") + Name))
                return u"staging failed"_s;
        }
        if (!Writer.Commit(&Reason))
            return Reason;
        return std::nullopt;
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

TEST_F(FolderWriter, CommitPutsEveryNewFileInPlaceAndLeavesNothingElse)
{
    ASSERT_EQ(Update(Path("out"), 0), std::nullopt);
    QMap<QString, QByteArray> Expected{{u"out"_s, "<folder>"},
                                       {u"out/a"_s, "new a"},
                                       {u"out/b"_s, "new b"},
                                       {u"out/c"_s, "new c"},
                                       {u"out/keep"_s, "not touched"}};
    EXPECT_EQ(Snapshot(), Expected);
}

TEST_F(FolderWriter, AFailedMoveAtAnyStepPutsTheOldFilesBack)
{
    const auto Before = Snapshot();
    // Moves 1-3: a, b and c in place; the old files are kept aside by a
    // second name, which is no move.
    for (int FailAt = 1; FailAt <= 3; ++FailAt) {
        SCOPED_TRACE(FailAt);
        Renames = 0;
        const auto Error = Update(Path("out"), FailAt);
        ASSERT_TRUE(Error.has_value());
        const QString Failed = FailAt == 1 ? u"out/a"_s : FailAt == 2 ? u"out/b"_s : u"out/c"_s;
        EXPECT_TRUE(Error->endsWith(Failed + u": could not be replaced"_s)) << Error->toStdString();
        EXPECT_EQ(Snapshot(), Before);
    }
}

TEST_F(FolderWriter, AFolderMadeForTheUpdateGoesAgainOnFailure)
{
    const auto Before = Snapshot();
    const auto Error = Update(Path("new/deeper"), 1);
    ASSERT_TRUE(Error.has_value());
    EXPECT_TRUE(Error->contains(u"new/deeper/a: could not be replaced"_s)) << Error->toStdString();
    EXPECT_EQ(Snapshot(), Before);

    ASSERT_EQ(Update(Path("new/deeper"), 0), std::nullopt);
    EXPECT_EQ(ReadBytes(Path("new/deeper/c")), "new c");
}

TEST_F(FolderWriter, AnUpdateThatIsNotCommittedChangesNothing)
{
    const auto Before = Snapshot();
    {
        TFolderWriter Writer(Path("made"), TFolderWriter::TKind::IntoFolder, {}, FailingRename(0));
        QString Reason;
        ASSERT_TRUE(Writer.Begin(&Reason)) << Reason.toStdString();
        ASSERT_TRUE(WriteBytes(Writer.Staging().filePath(u"a"_s), "new a"));
        EXPECT_EQ(Writer.TargetPath(u"a"_s), Path("made/a"));
    }
    EXPECT_EQ(Snapshot(), Before);
    EXPECT_EQ(Renames, 0);
}

// When an old file cannot be put back either, it must not vanish with the
// staging folder: the message says where it is, and a later writer into the
// folder leaves it there.
TEST_F(FolderWriter, AnOldFileThatCannotBePutBackIsKept)
{
    // Move 2 (b in place) fails, and so does every move back.
    const auto Error = Update(Path("out"), 2, true);
    ASSERT_TRUE(Error.has_value());
    EXPECT_TRUE(Error->contains(u"out/b: could not be replaced"_s)) << Error->toStdString();
    const qsizetype Where = Error->lastIndexOf(u"; they are in "_s);
    ASSERT_GE(Where, 0) << Error->toStdString();
    const QString Kept = Error->mid(Where + 14);
    EXPECT_EQ(ReadBytes(Kept + u"/a"_s), "old a");
    EXPECT_EQ(ReadBytes(Path("out/a")), "new a");
    EXPECT_EQ(ReadBytes(Path("out/b")), "old b");
    EXPECT_EQ(ReadBytes(Path("out/keep")), "not touched");

    ASSERT_EQ(Update(Path("out"), 0, false, {"c"}), std::nullopt);
    EXPECT_EQ(ReadBytes(Kept + u"/a"_s), "old a");
}

// A writer killed once every new file was on disk (its staging folder renamed
// to the commit folder) is finished by the next writer into the folder; one
// killed before that is cleared. Either way nothing hidden stays.
TEST_F(FolderWriter, WhatAKilledWriterLeftIsFinishedOrCleared)
{
    struct TCase {
        const char *Name;
        const char *Left; // the folder the killed writer left inside out/
        QByteArray ExpectedA;
    };
    for (const TCase &Case : {TCase{"AfterItsCommitPoint", ".vorrel-floors.commit", "killed a"},
                              TCase{"BeforeItsCommitPoint", ".vorrel-floors.staging", "old a"}}) {
        SCOPED_TRACE(Case.Name);
        ASSERT_TRUE(WriteBytes(Path("out/a"), "old a"));
        const QString Left = Path("out/") + QString::fromUtf8(Case.Left);
        ASSERT_TRUE(QDir().mkpath(Left + u"/replaced"_s));
        ASSERT_TRUE(WriteBytes(Left + u"/a"_s, "killed a"));
        ASSERT_TRUE(WriteBytes(Left + u"/replaced/b"_s, "old b"));
        // The killed writer's lock, naming no one.
        ASSERT_TRUE(WriteBytes(Path("out/.vorrel-floors.lock"), QByteArray()));

        ASSERT_EQ(Update(Path("out"), 0, false, {"c"}), std::nullopt);
        EXPECT_EQ(ReadBytes(Path("out/a")), Case.ExpectedA);
        EXPECT_EQ(ReadBytes(Path("out/c")), "new c");
        EXPECT_EQ(QDir(Path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({u"a"_s, u"b"_s, u"c"_s, u"keep"_s}));
    }
}

// Two writers into one folder: the second is refused while the first holds
// its lock, and touches nothing of the first's work.
TEST_F(FolderWriter, ASecondWriterIntoTheFolderIsRefusedWhileTheFirstRuns)
{
    TFolderWriter First(Path("out"), TFolderWriter::TKind::IntoFolder);
    QString Reason;
    ASSERT_TRUE(First.Begin(&Reason)) << Reason.toStdString();
    ASSERT_TRUE(WriteBytes(First.Staging().filePath(u"a"_s), "first a"));
    const auto During = Snapshot();

    const auto Error = Update(Path("out"), 0);
    ASSERT_TRUE(Error.has_value());
    EXPECT_TRUE(Error->endsWith(u"out: another export into this folder is running"_s)) << Error->toStdString();
    EXPECT_EQ(Snapshot(), During);

    ASSERT_TRUE(First.Commit(&Reason)) << Reason.toStdString();
    EXPECT_EQ(ReadBytes(Path("out/a")), "first a");
}

} // namespace
