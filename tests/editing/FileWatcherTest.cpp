#include "FileWatcher.h"

#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Short, so the tests run quickly; the real delay is longer.
constexpr int TestDelay = 60;
// Long enough that a report that is coming has certainly come.
constexpr int Settle = TestDelay * 8;
// The longest a report that is due may take to arrive: on a busy machine, or where the
// watch has fallen back to polling once per second, far longer than the quiet time. A wait
// for it ends as soon as it comes.
constexpr int Arrival = 30000;

bool WriteInPlace(const QString &Path, const QByteArray &Bytes)
{
    QFile File(Path);
    return File.open(QIODevice::WriteOnly | QIODevice::Truncate) && File.write(Bytes) == Bytes.size();
}

bool Append(const QString &Path, const QByteArray &Bytes)
{
    QFile File(Path);
    return File.open(QIODevice::WriteOnly | QIODevice::Append) && File.write(Bytes) == Bytes.size();
}

// As many editors and version control tools save: a new file beside the old one, renamed over it.
bool ReplaceByRename(const QString &Path, const QByteArray &Bytes)
{
    const QString Temporary = Path + u".new"_s;
    if (!WriteInPlace(Temporary, Bytes))
        return false;
    std::error_code Error;
    std::filesystem::rename(Temporary.toStdString(), Path.toStdString(), Error);
    return !Error;
}

QByteArray Contents(const QString &Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

} // namespace

class FileWatcherTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir Folder;
    QString Path;

    // The watcher reports nothing more for a while.
    static bool StaysQuiet(QSignalSpy &Spy)
    {
        const qsizetype Before = Spy.size();
        QTest::qWait(Settle);
        return Spy.size() == Before;
    }

private slots:
    void init()
    {
        QVERIFY(Folder.isValid());
        Path = TFileWatcher::normalPath(Folder.filePath(u"FLOORS"_s));
        QVERIFY(WriteInPlace(Path, "first contents"));
    }

    void cleanup()
    {
        QFile::remove(Path);
        QFile::remove(Path + u".new"_s);
    }

    void eachWayOfChangingAFileIsReportedOnceAndWatchedOn_data()
    {
        QTest::addColumn<std::function<bool(const QString &)>>("Change");
        QTest::addColumn<QByteArray>("After");

        QTest::newRow("written in place")
            << std::function([](const QString &P) { return WriteInPlace(P, "second"); }) << QByteArray("second");
        QTest::newRow("replaced by rename")
            << std::function([](const QString &P) { return ReplaceByRename(P, "renamed over"); })
            << QByteArray("renamed over");
        QTest::newRow("replaced by a save file") << std::function([](const QString &P) {
            QSaveFile File(P);
            return File.open(QIODevice::WriteOnly) && File.write("saved safely") == 12 && File.commit();
        }) << QByteArray("saved safely");
        QTest::newRow("removed, then made again")
            << std::function([](const QString &P) { return QFile::remove(P) && WriteInPlace(P, "made again"); })
            << QByteArray("made again");
        QTest::newRow("two quick writes")
            << std::function([](const QString &P) { return WriteInPlace(P, "one") && WriteInPlace(P, "one and two"); })
            << QByteArray("one and two");
    }

    void eachWayOfChangingAFileIsReportedOnceAndWatchedOn()
    {
        QFETCH(std::function<bool(const QString &)>, Change);
        QFETCH(QByteArray, After);

        TFileWatcher Watcher;
        Watcher.setDelay(TestDelay);
        Watcher.addPath(Path);
        QByteArray Seen;
        QSignalSpy Spy(&Watcher, &TFileWatcher::changed);
        connect(&Watcher, &TFileWatcher::changed, this, [&](const QString &Reported) { Seen = Contents(Reported); });

        QVERIFY(Change(Path));
        QVERIFY(Spy.wait(Arrival));
        QVERIFY(StaysQuiet(Spy));
        QCOMPARE(Spy.size(), 1);
        QCOMPARE(Spy.first().first().toString(), Path);
        QCOMPARE(Seen, After);
        QVERIFY(Watcher.hasChangedOnDisk(Path));

        // Still watched, whatever became of the file that was there first.
        QVERIFY(WriteInPlace(Path, "later still"));
        QVERIFY(Spy.wait(Arrival));
        QCOMPARE(Spy.size(), 2);
        QCOMPARE(Seen, QByteArray("later still"));
    }

    void aFileWrittenInPiecesIsReportedOnceItIsQuiet()
    {
        // Pieces further apart in all than the quiet time, each closer than it
        // to the next: the report waits for the last one and never sees half a file.
        constexpr int Delay = 300;
        TFileWatcher Watcher;
        Watcher.setDelay(Delay);
        Watcher.addPath(Path);
        QList<QByteArray> Seen;
        connect(&Watcher, &TFileWatcher::changed, this, [&](const QString &Reported) { Seen << Contents(Reported); });

        QVERIFY(WriteInPlace(Path, "piece 1"));
        for (const char *Piece : {", piece 2", ", piece 3", ", piece 4"}) {
            QTest::qWait(Delay / 3);
            QVERIFY(Append(Path, Piece));
        }
        QTRY_COMPARE_WITH_TIMEOUT(Seen.size(), 1, Arrival);
        QTest::qWait(Delay * 2);
        QCOMPARE(Seen, QList<QByteArray>{"piece 1, piece 2, piece 3, piece 4"});
    }

    void theProgramsOwnChangesAreNotReported_data()
    {
        QTest::addColumn<bool>("ByRename");
        QTest::newRow("in place") << false;
        QTest::newRow("by rename") << true;
    }

    void theProgramsOwnChangesAreNotReported()
    {
        QFETCH(bool, ByRename);
        TFileWatcher Watcher;
        Watcher.setDelay(TestDelay);
        Watcher.addPath(Path);
        QSignalSpy Spy(&Watcher, &TFileWatcher::changed);

        // As a save does: write, then say so before the events come in.
        QVERIFY(ByRename ? ReplaceByRename(Path, "our save") : WriteInPlace(Path, "our save"));
        Watcher.ignoreChangesUntilNow(Path);
        QVERIFY(StaysQuiet(Spy));
        QVERIFY(!Watcher.hasChangedOnDisk(Path));

        // The watch survived the program's own save.
        QVERIFY(WriteInPlace(Path, "theirs"));
        QVERIFY(Spy.wait(Arrival));
        QCOMPARE(Spy.size(), 1);
    }

    void aChangeNotYetReportedIsStillOnDisk()
    {
        TFileWatcher Watcher;
        Watcher.setDelay(60 * 1000);
        Watcher.addPath(Path);
        QVERIFY(!Watcher.hasChangedOnDisk(Path));
        QVERIFY(WriteInPlace(Path, "changed"));
        // Asked at once, long before any report: a save needs to know now.
        QVERIFY(Watcher.hasChangedOnDisk(Path));
        QVERIFY(WriteInPlace(Path, "first contents"));
        QVERIFY(!Watcher.hasChangedOnDisk(Path));
    }

    void theSameBytesWrittenAgainAreNoChange()
    {
        TFileWatcher Watcher;
        Watcher.setDelay(TestDelay);
        Watcher.addPath(Path);
        QSignalSpy Spy(&Watcher, &TFileWatcher::changed);
        QVERIFY(ReplaceByRename(Path, Contents(Path)));
        QVERIFY(StaysQuiet(Spy));
        QVERIFY(!Watcher.hasChangedOnDisk(Path));
    }

    void aRemovedFileIsReportedAndWatchedForItsReturn()
    {
        TFileWatcher Watcher;
        Watcher.setDelay(TestDelay);
        Watcher.addPath(Path);
        QSignalSpy Spy(&Watcher, &TFileWatcher::changed);
        QVERIFY(QFile::remove(Path));
        QVERIFY(Spy.wait(Arrival));
        QVERIFY(!QFile::exists(Spy.first().first().toString()));
        QVERIFY(WriteInPlace(Path, "back"));
        QVERIFY(Spy.wait(Arrival));
        QCOMPARE(Spy.size(), 2);
    }

    void aPathAddedTwiceIsWatchedUntilRemovedTwice()
    {
        TFileWatcher Watcher;
        Watcher.setDelay(TestDelay);
        Watcher.addPath(Path);
        Watcher.addPath(Folder.filePath(u"./FLOORS"_s));
        QCOMPARE(Watcher.paths(), QStringList{Path});
        QSignalSpy Spy(&Watcher, &TFileWatcher::changed);

        Watcher.removePath(Path);
        QVERIFY(WriteInPlace(Path, "still watched"));
        QVERIFY(Spy.wait(Arrival));
        QCOMPARE(Spy.size(), 1);

        Watcher.removePath(Path);
        QVERIFY(Watcher.paths().isEmpty());
        QVERIFY(WriteInPlace(Path, "no longer watched"));
        QVERIFY(StaysQuiet(Spy));
    }

    void removedAndClearedPathsReportNothingPending()
    {
        const QString Other = TFileWatcher::normalPath(Folder.filePath(u"FLOORS.2"_s));
        QVERIFY(WriteInPlace(Other, "other"));
        TFileWatcher Watcher;
        Watcher.setDelay(TestDelay);
        Watcher.addPath(Path);
        Watcher.addPath(Other);
        QSignalSpy Spy(&Watcher, &TFileWatcher::changed);

        // Changed, then let go of before the quiet time is over.
        QVERIFY(WriteInPlace(Path, "changed"));
        QVERIFY(WriteInPlace(Other, "changed"));
        QTest::qWait(TestDelay / 4);
        Watcher.removePath(Path);
        QVERIFY(Spy.wait(Arrival));
        QVERIFY(StaysQuiet(Spy));
        QCOMPARE(Spy.size(), 1);
        QCOMPARE(Spy.first().first().toString(), Other);

        QVERIFY(WriteInPlace(Other, "changed again"));
        QTest::qWait(TestDelay / 4);
        Watcher.clear();
        QVERIFY(StaysQuiet(Spy));
        QVERIFY(Watcher.paths().isEmpty());
        QFile::remove(Other);
    }
};

QTEST_GUILESS_MAIN(FileWatcherTest)

#include "FileWatcherTest.moc"
