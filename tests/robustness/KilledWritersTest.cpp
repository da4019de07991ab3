// The batch tool killed at random moments while it writes: every file it
// replaces is whole, old or new, and the next run finishes or clears what the
// killed one left, so that nothing of it stays behind.
#include "FloorSet.h"
#include "TestFiles.h"
#include "TestSystem.h"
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
#include <filesystem>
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

// ---- merge with a review picture: both or neither ---------------------------

namespace {

// The merge of these tests: OURS is OLD and THEIRS NEW over a BASE of OLD,
// so that the result is NEW; the review picture replaces an old one whose
// bits and group it must get back when the pair is undone.
class KilledMerge : public KilledWriters {
public:
    const QStringList Merge{u"merge"_s, u"--picture"_s, u"review.png"_s, u"OLD"_s, u"OURS"_s, u"NEW"_s};
    // A later write into the folder, of another file: it settles what a killed pair left there.
    const QStringList NextRun{u"flag"_s, u"OTHER"_s, u"3"_s, u"9"_s};
    const QByteArray OldPicture = "the old review picture";

    void PutOldPair() const
    {
        ASSERT_TRUE(WriteBytes(Path(u"OTHER"_s), ReadBytes(Path(u"OLD"_s))));
        ASSERT_TRUE(WriteBytes(Path(u"OURS"_s), ReadBytes(Path(u"OLD"_s))));
        QFile::remove(Path(u"review.png"_s));
        ASSERT_TRUE(WriteBytes(Path(u"review.png"_s), OldPicture));
        ASSERT_TRUE(TUnprivileged::GiveToNobody(Path(u"review.png"_s)) && SetMode(Path(u"review.png"_s), 0640));
    }

    // The picture is the old one, the very file: its bits and owner too.
    void ExpectOldPicture(const std::string &Where) const
    {
        EXPECT_EQ(ReadBytes(Path(u"review.png"_s)), OldPicture) << Where;
        const QFileInfo Info(Path(u"review.png"_s));
        const QFileDevice::Permissions Bits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_EQ(Info.permissions() & Bits, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup)
            << Where;
        if (RunningAsRoot()) {
            EXPECT_EQ(Info.groupId(), 65534u) << Where;
        }
    }
};

// A state a kill leaves, made by hand: which of the pair's files are there.
struct TKilledPair {
    const char *Name;
    bool OldPictureExisted; // else the picture is new
    bool Aside;             // the old picture kept by a second name
    bool PictureReplaced;   // the new picture in place
    bool ResultReplaced;    // the result renamed over OURS: the pair counts as written
};

class KilledMergeStates : public KilledMerge, public ::testing::WithParamInterface<TKilledPair> {};

} // namespace

// Each state between the journal and its removal, as the kill leaves it: the
// next write into the folder makes the picture and the result both old or
// both new, and leaves nothing hidden behind.
TEST_P(KilledMergeStates, TheNextRunMakesBothOldOrBothNew)
{
    const TKilledPair &State = GetParam();
    PutOldPair();
    ASSERT_EQ(Run(Merge).Exit, 0) << "a first merge, for the new pair";
    ASSERT_EQ(ReadBytes(Path(u"OURS"_s)), ReadBytes(Path(u"NEW"_s))) << "the merge of one side's change is that side";
    const QByteArray NewPicture = ReadBytes(Path(u"review.png"_s));
    ASSERT_FALSE(NewPicture.isEmpty());

    PutOldPair();
    if (!State.OldPictureExisted) {
        ASSERT_TRUE(QFile::remove(Path(u"review.png"_s)));
    }
    const QString Aside = Path(u".review.png.vorrel-k1LLed.old"_s);
    if (State.Aside)
        std::filesystem::create_hard_link(QFile::encodeName(Path(u"review.png"_s)).toStdString(),
                                          QFile::encodeName(Aside).toStdString());
    ASSERT_TRUE(WriteBytes(Path(u".review.png.vorrel-p1Ctur.tmp"_s), NewPicture));
    if (State.PictureReplaced) {
        ASSERT_TRUE(QFile::remove(Path(u"review.png"_s)) || !State.OldPictureExisted);
        ASSERT_TRUE(QFile::rename(Path(u".review.png.vorrel-p1Ctur.tmp"_s), Path(u"review.png"_s)));
    }
    ASSERT_TRUE(WriteBytes(Path(u".OURS.vorrel-k1LLed.tmp"_s), ReadBytes(Path(u"NEW"_s))));
    if (State.ResultReplaced) {
        ASSERT_TRUE(QFile::remove(Path(u"OURS"_s))
                    && QFile::rename(Path(u".OURS.vorrel-k1LLed.tmp"_s), Path(u"OURS"_s)));
    }
    QByteArray Journal = QFileInfo(Path(u"review.png"_s)).absoluteFilePath().toUtf8() + '\0';
    if (State.OldPictureExisted)
        Journal += QFileInfo(Aside).absoluteFilePath().toUtf8();
    ASSERT_TRUE(WriteBytes(Path(u".OURS.vorrel-k1LLed.undo"_s), Journal + '\0'));

    const TRun Next = Run(NextRun);
    ASSERT_EQ(Next.Exit, 0) << Next.Err.toStdString();
    if (State.ResultReplaced) {
        EXPECT_EQ(ReadBytes(Path(u"OURS"_s)), ReadBytes(Path(u"NEW"_s)));
        EXPECT_EQ(ReadBytes(Path(u"review.png"_s)), NewPicture);
    } else {
        EXPECT_EQ(ReadBytes(Path(u"OURS"_s)), ReadBytes(Path(u"OLD"_s)));
        if (State.OldPictureExisted) {
            ExpectOldPicture(State.Name);
        } else {
            EXPECT_FALSE(QFileInfo::exists(Path(u"review.png"_s)));
        }
    }
    EXPECT_EQ(HiddenEntries(Dir.path()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Killed, KilledMergeStates,
                         ::testing::Values(
                             // The journal is on disk, nothing of the user's has changed.
                             TKilledPair{"AfterTheJournal", true, false, false, false},
                             TKilledPair{"WithTheOldPictureAside", true, true, false, false},
                             TKilledPair{"BetweenThePictureAndTheResult", true, true, true, false},
                             TKilledPair{"BetweenThePictureAndTheResultWithNoOldPicture", false, false, true, false},
                             // The result is in: only the journal and the old picture's second name are left.
                             TKilledPair{"AfterTheResult", true, true, true, true}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// Merges killed at random, each followed by a write of another file into the
// folder: the review picture and the result are old or new together.
TEST_F(KilledMerge, KilledAtRandomTheNextRunLeavesBothOldOrBothNew)
{
    PutOldPair();
    const qint64 RunMs = [&] {
        QElapsedTimer Clock;
        Clock.start();
        EXPECT_EQ(Run(Merge).Exit, 0);
        return std::max<qint64>(Clock.elapsed(), 20);
    }();
    const QByteArray NewPicture = ReadBytes(Path(u"review.png"_s));

    constexpr int Rounds = 24;
    int Killed = 0;
    int New = 0;
    for (int Round = 0; Round < Rounds; ++Round) {
        PutOldPair();
        Killed += RunAndKill(Merge, RunMs, Round % 3 == 0 ? 0.0 : 0.7) ? 1 : 0;
        const TRun Next = Run(NextRun);
        ASSERT_EQ(Next.Exit, 0) << Next.Err.toStdString();
        const std::string Where = "round " + std::to_string(Round);
        if (ReadBytes(Path(u"OURS"_s)) == ReadBytes(Path(u"NEW"_s))) {
            ++New;
            EXPECT_EQ(ReadBytes(Path(u"review.png"_s)), NewPicture) << Where;
        } else {
            EXPECT_EQ(ReadBytes(Path(u"OURS"_s)), ReadBytes(Path(u"OLD"_s))) << Where;
            ExpectOldPicture(Where);
        }
        EXPECT_EQ(HiddenEntries(Dir.path()), QStringList()) << Where;
    }
    EXPECT_GT(Killed, 0) << "every run ended before its kill; the rounds tried nothing";
    std::cout << Killed << " of " << Rounds << " merges killed, " << New << " left both new\n";
}
