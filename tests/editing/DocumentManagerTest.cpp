// The document manager's answers at the end of a session (the session
// manager's question before a logout, and the window's close after it) and
// its comparison with another file as that file changes on disk, with the
// user's answers given from a script.

#include "DocumentManager.h"

#include "CompareMode.h"
#include "FloorDocument.h"
#include "FloorSet.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Answers every question from a queue and keeps what it was asked.
class TScriptedPrompts final : public TDocumentPrompts {
public:
    QList<TAnswer> Answers;
    // The path Save As answers with; empty cancels it.
    QString SavePath;
    QList<TQuestion> Asked;
    QStringList Errors;

    TAnswer ask(const TQuestion &Question) override
    {
        Asked.append(Question);
        return Answers.isEmpty() ? Question.Default : Answers.takeFirst();
    }
    void showError(const QString &Text, const QString &) override { Errors.append(Text); }
    bool chooseSavePath(QString &Path) override
    {
        Path = SavePath;
        return !SavePath.isEmpty();
    }
    bool chooseOpenPath(QString &) override { return false; }
    bool canAskNow() const override { return true; }
};

} // namespace

Q_DECLARE_METATYPE(TDocumentPrompts::TAnswer)

class DocumentManagerTest : public QObject {
    Q_OBJECT

private slots:
    void aLogoutAsksAboutUnsavedEdits_data()
    {
        QTest::addColumn<TDocumentPrompts::TAnswer>("Answer");
        QTest::addColumn<bool>("SaveFails");
        QTest::addColumn<bool>("Cancelled");
        QTest::addColumn<bool>("Written");
        using enum TDocumentPrompts::TAnswer;
        QTest::newRow("Save") << Save << false << false << true;
        QTest::newRow("Save that fails") << Save << true << true << false;
        QTest::newRow("Don't Save") << Discard << false << false << false;
        QTest::newRow("Cancel") << Cancel << false << true << false;
    }

    // The answer decides the logout; edits let go there are not asked about
    // again as the session closes the window.
    void aLogoutAsksAboutUnsavedEdits()
    {
        QFETCH(TDocumentPrompts::TAnswer, Answer);
        QFETCH(bool, SaveFails);
        QFETCH(bool, Cancelled);
        QFETCH(bool, Written);
        QTemporaryDir Scratch;
        QVERIFY(Scratch.isValid());
        TScriptedPrompts Prompts;
        TDocumentManager Manager(Prompts);
        QVERIFY(Manager.document()->setFlag(7));
        Prompts.SavePath = Scratch.filePath(SaveFails ? u"missing/FLOORS"_s : u"FLOORS"_s);

        Prompts.Answers = {Answer};
        QCOMPARE(Manager.answerLogout(true), Cancelled);
        QCOMPARE(Prompts.Asked.size(), 1);
        QCOMPARE(Prompts.Asked[0].Caption, u"Unsaved Changes"_s);
        QCOMPARE(QFileInfo::exists(Prompts.SavePath), Written);
        QCOMPARE(Prompts.Errors.size(), SaveFails ? 1 : 0);

        // A cancelled logout leaves the edits to be asked about at close;
        // otherwise the window closes without a word.
        Prompts.Answers = {TDocumentPrompts::TAnswer::Cancel};
        QCOMPARE(Manager.mayEnd(), !Cancelled);
        QCOMPARE(Prompts.Asked.size(), Cancelled ? 2 : 1);
    }

    // Edits let go at a logout that the session then did not end are asked
    // about again once another step is made, undone or redone.
    void editsLetGoAreAskedAboutAgainAfterANewStep()
    {
        TScriptedPrompts Prompts;
        TDocumentManager Manager(Prompts);
        TFloorDocument &Document = *Manager.document();
        QVERIFY(Document.setFlag(7));
        Prompts.Answers = {TDocumentPrompts::TAnswer::Discard};
        QVERIFY(!Manager.answerLogout(true));
        QVERIFY(Manager.mayEnd());
        QVERIFY(Manager.mayEnd());
        QCOMPARE(Prompts.Asked.size(), 1);

        const auto AskedAtClose = [&](const std::function<void()> &Step) {
            Prompts.Answers = {TDocumentPrompts::TAnswer::Discard};
            QVERIFY(!Manager.answerLogout(true));
            const qsizetype Before = Prompts.Asked.size();
            Step();
            Prompts.Answers = {TDocumentPrompts::TAnswer::Cancel};
            QVERIFY(!Manager.mayEnd());
            QCOMPARE(Prompts.Asked.size(), Before + 1);
        };
        // Typed into the same field, the flag joins the step before it.
        AskedAtClose([&] { QVERIFY(Document.setFlag(9)); });
        AskedAtClose([&] {
            Document.setCurrent(3);
            QVERIFY(Document.setFlag(1));
        });
        // Back to the flag's step: still unsaved.
        AskedAtClose([&] { Document.undo(); });
        AskedAtClose([&] { Document.redo(); });
        QCOMPARE(Document.undoStack()->index(), 2);
    }

    // Nothing to lose, or no leave to ask: the logout goes on without a word,
    // and without leave the close still asks.
    void aLogoutWithoutAQuestion()
    {
        TScriptedPrompts Prompts;
        TDocumentManager Manager(Prompts);
        QVERIFY(!Manager.answerLogout(true));
        QVERIFY(Manager.mayEnd());
        QVERIFY(Manager.document()->setFlag(7));
        QVERIFY(!Manager.answerLogout(false));
        QVERIFY(Prompts.Asked.isEmpty());
        Prompts.Answers = {TDocumentPrompts::TAnswer::Cancel};
        QVERIFY(!Manager.mayEnd());
        QCOMPARE(Prompts.Asked.size(), 1);
    }

    // Compare With Saved follows the file on disk: another program's change
    // is counted whatever the reload question gets, so the count is what
    // Save would overwrite; the slot compared with comes whole.
    void compareWithSavedFollowsTheFileOnDisk()
    {
        QTemporaryDir Scratch;
        QVERIFY(Scratch.isValid());
        const QString Path = Scratch.filePath(u"FLOORS"_s);
        TFloorSet Saved;
        QVERIFY(Saved.WriteFloors(Path));
        TScriptedPrompts Prompts;
        TDocumentManager Manager(Prompts);
        Manager.open(Path);
        Manager.compareWithSaved();
        const TCompareMode &Compare = *Manager.compareMode();
        QVERIFY(Compare.active());
        QCOMPARE(Compare.statusText(), u"0 floors differ from FLOORS"_s);

        TFloorSet Changed = Saved;
        Changed.Flags[7] = 9;
        Changed.Textures[7].Pixels[100] = 42;
        Changed.Textures[7].Trailer[3] = 0x55;
        QVERIFY(Changed.WriteFloors(Path));
        Prompts.Answers = {TDocumentPrompts::TAnswer::No};
        QTRY_COMPARE(Prompts.Asked.size(), 1);
        QCOMPARE(Prompts.Asked[0].Caption, u"File Changed"_s);
        QCOMPARE(Manager.document()->floorSet().Flags[7], 0);
        QCOMPARE(Compare.differing(), QList<int>{7});
        QCOMPARE(Compare.statusText(), u"1 floor differs from FLOORS"_s);
        const std::optional<TSlotRecord> Other = Compare.otherSlot(7);
        QVERIFY(Other);
        QCOMPARE(Other->Slot, 7);
        QCOMPARE(Other->Flag, 9);
        QVERIFY(Other->Pixels == Changed.Textures[7].Pixels);
        QVERIFY(Other->Trailer == Changed.Textures[7].Trailer);

        // Saved again from here: nothing differs.
        QVERIFY(Manager.document()->setFlag(1));
        Prompts.Answers = {TDocumentPrompts::TAnswer::Yes};
        QVERIFY(Manager.save());
        QCOMPARE(Compare.statusText(), u"0 floors differ from FLOORS"_s);
        QVERIFY(Prompts.Errors.isEmpty());
    }

    // Another file compared with is watched while it is compared with, and
    // only then; a file that cannot be read keeps the comparison as it was.
    void anotherFileIsWatchedWhileComparedWith()
    {
        QTemporaryDir Scratch;
        QVERIFY(Scratch.isValid());
        const QString Own = Scratch.filePath(u"FLOORS"_s);
        const QString OtherPath = Scratch.filePath(u"FLOORS.OLD"_s);
        TFloorSet Set;
        QVERIFY(Set.WriteFloors(Own));
        Set.Flags[2] = 5;
        QVERIFY(Set.WriteFloors(OtherPath));
        TScriptedPrompts Prompts;
        TDocumentManager Manager(Prompts);
        Manager.open(Own);
        Manager.compareWith(OtherPath);
        const TCompareMode &Compare = *Manager.compareMode();
        QCOMPARE(Compare.differing(), QList<int>{2});

        Manager.compareWith(Scratch.filePath(u"missing"_s));
        QCOMPARE(Prompts.Errors, QStringList{u"Error loading data from %1"_s.arg(Scratch.filePath(u"missing"_s))});
        QCOMPARE(Compare.fileName(), OtherPath);

        Set.Flags[40] = 1;
        QVERIFY(Set.WriteFloors(OtherPath));
        QTRY_COMPARE(Compare.differing(), (QList<int>{2, 40}));
        // The document's own file is not the one changed: nothing is asked.
        QVERIFY(Prompts.Asked.isEmpty());

        Manager.compareMode()->stop();
        Set.Flags[41] = 1;
        QVERIFY(Set.WriteFloors(OtherPath));
        QTest::qWait(3 * TFileWatcher::DefaultDelay);
        QVERIFY(!Compare.active());
        QVERIFY(Prompts.Asked.isEmpty());
    }
};

QTEST_GUILESS_MAIN(DocumentManagerTest)
#include "DocumentManagerTest.moc"
