// The batch tool killed at random moments while it writes: every file it
// replaces is whole, old or new, and the next run finishes or clears what the
// killed one left, so that nothing of it stays behind.
#include "FloorSet.h"
#include "TestFiles.h"
#include "ToolTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>

using namespace Qt::StringLiterals;

namespace {

QByteArray NoisyFloors(unsigned Seed)
{
    std::mt19937 Random(Seed);
    QByteArray Bytes(FloorsFileBytes, Qt::Uninitialized);
    for (auto &Byte : Bytes)
        Byte = static_cast<char>(Random());
    return Bytes;
}

class KilledWriters : public ::testing::Test {
public:
    QTemporaryDir Dir;
    std::mt19937 Random{20261216};

    QString Path(const QString &Name) const { return Dir.filePath(Name); }
    TRun Run(const QStringList &Arguments) const { return RunTool(Dir.path(), Arguments); }

    // How long Arguments takes when nothing stops it, at least 20 ms.
    qint64 FullRunMs(const QStringList &Arguments)
    {
        QElapsedTimer Clock;
        Clock.start();
        const TRun Result = Run(Arguments);
        EXPECT_EQ(Result.Exit, 0) << Result.Err.toStdString();
        return std::max<qint64>(Clock.elapsed(), 20);
    }

    // Starts the tool with Arguments and kills it at a random moment of a run
    // that takes RunMs, in its later part from From (a fraction of the run) on;
    // true when the kill came before the tool ended.
    bool RunAndKill(const QStringList &Arguments, qint64 RunMs, double From = 0.0)
    {
        QProcess Process;
        Process.setWorkingDirectory(Dir.path());
        Process.start(QStringLiteral(VORREL_FLOORS_TOOL), Arguments);
        EXPECT_TRUE(Process.waitForStarted());
        const auto Skipped = static_cast<unsigned>(static_cast<double>(RunMs) * From);
        QThread::msleep(Skipped + static_cast<unsigned long>(Random() % static_cast<unsigned>(RunMs - Skipped)));
        Process.kill();
        Process.waitForFinished();
        return Process.exitStatus() == QProcess::CrashExit;
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(WriteBytes(Path(u"NEW"_s), NoisyFloors(7)));
        ASSERT_TRUE(WriteBytes(Path(u"OLD"_s), NoisyFloors(5)));
    }
};

QStringList HiddenEntries(const QString &Folder)
{
    QStringList Hidden;
    for (const QString &Name : FolderEntries(Folder))
        if (Name.startsWith(u'.'))
            Hidden.append(Name);
    return Hidden;
}

} // namespace

// Exports of two files into one folder, killed in turn: each picture is the
// old or the new one and none is missing, whenever the kill came. A run that
// is let finish leaves the folder whole, all of one export, with nothing
// hidden left over.
TEST_F(KilledWriters, ExportLeavesEachPictureOldOrNewAndTheNextRunMakesTheFolderWhole)
{
    const auto Export = [](const char *Floors) {
        return QStringList{u"export"_s, QString::fromUtf8(Floors), u"textures"_s};
    };
    const qint64 RunMs = FullRunMs(Export("NEW"));
    const auto New = SnapshotFolder(Path(u"textures"_s));
    ASSERT_EQ(Run(Export("OLD")).Exit, 0);
    const auto Old = SnapshotFolder(Path(u"textures"_s));
    ASSERT_EQ(Old.size(), SlotCount);
    ASSERT_EQ(New.keys(), Old.keys());

    constexpr int Rounds = 20;
    int Killed = 0;
    int Mixed = 0;
    int PastCommit = 0;
    for (int Round = 0; Round < Rounds; ++Round) {
        // The putting in place comes at the very end of a run, after the
        // start-up, the encoding and the flushing: most kills fall late.
        Killed += RunAndKill(Export(Round % 2 == 0 ? "NEW" : "OLD"), RunMs, Round % 3 == 0 ? 0.0 : 0.8) ? 1 : 0;
        PastCommit += QFileInfo::exists(Path(u"textures/.vorrel-floors.commit"_s)) ? 1 : 0;
        int FromNew = 0;
        const QStringList Pictures = QDir(Path(u"textures"_s)).entryList(QDir::Files);
        EXPECT_EQ(Pictures, QStringList(Old.keys())) << "round " << Round;
        for (const QString &Name : Pictures) {
            const QByteArray Bytes = ReadBytes(Path(u"textures/"_s + Name));
            EXPECT_TRUE(Bytes == Old.value(Name) || Bytes == New.value(Name))
                << "round " << Round << ": " << Name.toStdString();
            FromNew += Bytes == New.value(Name) && Bytes != Old.value(Name) ? 1 : 0;
        }
        Mixed += FromNew > 0 && FromNew < Pictures.size() ? 1 : 0;

        // Every fourth round the next run is let finish.
        if (Round % 4 == 3) {
            const bool WantNew = Round % 8 == 3;
            const TRun Next = Run(Export(WantNew ? "NEW" : "OLD"));
            ASSERT_EQ(Next.Exit, 0) << Next.Err.toStdString();
            EXPECT_EQ(SnapshotFolder(Path(u"textures"_s)), WantNew ? New : Old) << "round " << Round;
        }
    }
    EXPECT_GT(Killed, 0) << "every run ended before its kill; the rounds tried nothing";
    std::cout << Killed << " of " << Rounds << " exports killed, " << PastCommit << " past their commit point, "
              << Mixed << " left old and new pictures\n";

    const TRun Next = Run(Export("NEW"));
    EXPECT_EQ(Next.Exit, 0) << Next.Err.toStdString();
    EXPECT_EQ(SnapshotFolder(Path(u"textures"_s)), New);
}

// An export killed after its commit point leaves new files still to be put
// in; an unpack into that folder, which otherwise holds nothing, puts them in
// and refuses the folder as not empty. One killed before it leaves only
// what is taken away, and the unpack fills the folder.
TEST_F(KilledWriters, UnpackFinishesOrClearsAKilledExportFirst)
{
    const QStringList Unpack{u"unpack"_s, u"NEW"_s, u"out"_s};
    ASSERT_TRUE(QDir().mkpath(Path(u"out/.vorrel-floors.staging"_s)));
    ASSERT_TRUE(WriteBytes(Path(u"out/.vorrel-floors.staging/Tex0.png"_s), "half"));
    ASSERT_TRUE(WriteBytes(Path(u"out/.vorrel-floors.lock"_s), {}));
    TRun Result = Run(Unpack);
    EXPECT_EQ(Result.Exit, 0) << Result.Err.toStdString();
    EXPECT_EQ(FolderEntries(Path(u"out"_s)).size(), 2 * SlotCount + 2);
    EXPECT_EQ(HiddenEntries(Path(u"out"_s)), QStringList());

    // An export that a living process runs is left alone.
    ASSERT_TRUE(QDir().mkpath(Path(u"busy/.vorrel-floors.staging"_s)));
    QLockFile Lock(Path(u"busy/.vorrel-floors.lock"_s));
    ASSERT_TRUE(Lock.tryLock(0));
    auto Before = SnapshotFolder(Dir.path());
    Result = Run({u"unpack"_s, u"NEW"_s, u"busy"_s});
    EXPECT_EQ(Result.Exit, 1);
    EXPECT_EQ(Result.Err, u"vorrel-floors: busy: an export into this folder is running\n"_s);
    EXPECT_EQ(SnapshotFolder(Dir.path()), Before);
    Lock.unlock();

    ASSERT_TRUE(QDir().mkpath(Path(u"done/.vorrel-floors.commit/replaced"_s)));
    ASSERT_TRUE(WriteBytes(Path(u"done/.vorrel-floors.commit/Tex0.png"_s), "whole and new"));
    Result = Run({u"unpack"_s, u"NEW"_s, u"done"_s});
    EXPECT_EQ(Result.Exit, 1);
    EXPECT_EQ(Result.Err, u"vorrel-floors: done: is not empty; unpack makes a new folder or fills an empty one\n"_s);
    EXPECT_EQ(FolderEntries(Path(u"done"_s)), QStringList{u"Tex0.png"_s});
    EXPECT_EQ(ReadBytes(Path(u"done/Tex0.png"_s)), QByteArray("whole and new"));
}

// An edit in place, killed at random: the file is always one of the two
// versions the edits make, and a temporary that a kill left is gone after
// the next run.
TEST_F(KilledWriters, ReplacedFileIsWholeAndTheNextRunLeavesNoTemporary)
{
    const auto SetFlag = [](const char *Value) {
        return QStringList{u"flag"_s, u"NEW"_s, u"3"_s, QString::fromUtf8(Value)};
    };
    const qint64 RunMs = FullRunMs(SetFlag("9"));
    const QByteArray Nine = ReadBytes(Path(u"NEW"_s));
    ASSERT_EQ(Run(SetFlag("4")).Exit, 0);
    const QByteArray Four = ReadBytes(Path(u"NEW"_s));
    ASSERT_EQ(Four.size(), FloorsFileBytes);
    ASSERT_NE(Nine, Four);

    constexpr int Rounds = 32;
    int Killed = 0;
    int Temporaries = 0;
    for (int Round = 0; Round < Rounds; ++Round) {
        Killed += RunAndKill(SetFlag(Round % 2 == 0 ? "9" : "4"), RunMs) ? 1 : 0;
        const QByteArray Now = ReadBytes(Path(u"NEW"_s));
        EXPECT_TRUE(Now == Nine || Now == Four) << "round " << Round;
        Temporaries += static_cast<int>(HiddenEntries(Dir.path()).size());
    }
    EXPECT_GT(Killed, 0) << "every run ended before its kill; the rounds tried nothing";
    std::cout << Killed << " of " << Rounds << " edits killed, " << Temporaries << " temporaries seen\n";

    // As a kill between the write and the rename would leave one.
    ASSERT_TRUE(WriteBytes(Path(u".NEW.vorrel-k1LLed.tmp"_s), Nine));
    const TRun Next = Run(SetFlag("9"));
    EXPECT_EQ(Next.Exit, 0) << Next.Err.toStdString();
    EXPECT_EQ(FolderEntries(Dir.path()), (QStringList{u"NEW"_s, u"OLD"_s}));
    EXPECT_EQ(ReadBytes(Path(u"NEW"_s)), Nine);
}
