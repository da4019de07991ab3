// Never losing work, through the real window: the caption marks unsaved
// edits; quitting, closing, opening and dropping a FLOORS file ask before they
// are lost; a change of the open file by another program is offered for
// reloading, and a save over it asks first; failures give their reason.

#include "WindowFixture.h"

#include <QSaveFile>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace {

// The five commands that can close or replace the document. The tests treat the first three as
// closing the window and the last two, Open and Drop, as loading another file in its place.
enum class TGuarded { CtrlQ, MenuQuit, CloseButton, Open, Drop };

// A file written by another program: in place, or as a new file renamed over it.
bool WriteAsAnotherProgram(const QString &Path, const QByteArray &Bytes, bool ByRename)
{
    // Writing in place keeps the same file and only changes its bytes. With ByRename, QSaveFile
    // writes to a temporary file and commit renames it over Path, so the path then names a new
    // file. This lets the tests cover both ways another program can change the open file.
    if (!ByRename)
        return WriteBytes(Path, Bytes);
    QSaveFile File(Path);
    // The && chain stops at the first step that fails. If a write is short, commit is never called
    // and QSaveFile discards the temporary file, so Path keeps its old bytes and the result is
    // false.
    return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size() && File.commit();
}

} // namespace

class UnsavedChangesTest : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves the whole test case and is checked once in initTestCase. Files
    // such as FLOORS.NEW are rewritten at the start of each row, so no row depends on what an
    // earlier row left behind.
    QTemporaryDir Folder;
    // Joins the name to the folder without creating anything. A name that includes a folder that
    // doesn't exist, as used by aFailedSaveCancelsTheClose, gives a path that cannot be written.
    QString PathOf(const QString &Name) const { return Folder.filePath(Name); }

    // Opens FLOORS.1 (seed 4) and mirrors slot 3: a document with one unsaved edit.
    static bool OpenAndEdit(TEditor &Editor)
    {
        // Returns false as soon as opening or showing fails, so the caller's QVERIFY reports a
        // broken setup instead of a confusing mismatch later on.
        if (!Editor.OpenFloorsBytes(MakeFloorsBytes(4)) || !Editor.ShowActive())
            return false;
        Editor.ClickSlot(3);
        Editor.btMirror->click();
        // Exactly one undo step shows the mirror became a single edit. The cancel cases later
        // expect this count to still be 1.
        return Editor.Main.undoStack().count() == 1;
    }

    // Runs one of the commands that would close or replace the document.
    void Run(TEditor &Editor, TGuarded Path, const QString &Other)
    {
        // Each case only issues the command. Any answer to a question or file dialog must already
        // be queued in Script before Run is called.
        switch (Path) {
        case TGuarded::CtrlQ:
            // The key goes to the window handle, so Ctrl+Q passes through the shortcut handling as
            // a real key press would.
            QTest::keyClick(Editor.Main.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
            break;
        case TGuarded::MenuQuit:
            Editor.mFileQuit->trigger();
            break;
        case TGuarded::CloseButton:
            // As the title bar's button asks the window to close.
            Editor.Main.windowHandle()->close();
            break;
        case TGuarded::Open:
            // The file answer is queued before the trigger, so the Open dialog returns Other.
            Editor.Script->FileAnswers << Other;
            Editor.mFileOpen->trigger();
            break;
        case TGuarded::Drop:
            // Drops Other, as the only file, on the centre of atlas tile 5.
            Editor.DropFiles(Editor.pbAtlas, TEditor::TileCentre(5), {Other});
            break;
        }
    }

    // Checks every property of the unsaved-changes box. A failing QCOMPARE returns only from this
    // helper, so callers must test QTest::currentTestFailed afterwards.
    static void VerifyQuestion(const TScriptedDialogs::TMessage &Box, const QString &Text)
    {
        QCOMPARE(Box.Caption, u"Unsaved Changes"_s);
        QCOMPARE(Box.Text, Text);
        QCOMPARE(Box.Icon, QMessageBox::Question);
        QCOMPARE(Box.Buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(Box.DefaultButton, QMessageBox::Save);
    }

private slots:
    void initTestCase() { QVERIFY(Folder.isValid()); }

    // Crosses 5 commands with 4 answers into 20 rows, each named like "Ctrl+Q, Save".
    void guardedCommandsAskFirst_data()
    {
        QTest::addColumn<TGuarded>("Path");
        QTest::addColumn<QMessageBox::StandardButton>("Answer");
        const std::pair<const char *, TGuarded> Paths[] = {
            {"Ctrl+Q", TGuarded::CtrlQ},
            {"File > Quit", TGuarded::MenuQuit},
            {"close button", TGuarded::CloseButton},
            {"File > Open", TGuarded::Open},
            {"FLOORS file dropped", TGuarded::Drop},
        };
        // NoButton stands for a box closed without a choice. The test counts it as not going on,
        // just like Cancel, because GoesOn is true only for Save and Discard.
        const std::pair<const char *, QMessageBox::StandardButton> Answers[] = {
            {"Save", QMessageBox::Save},
            {"Discard", QMessageBox::Discard},
            {"Cancel", QMessageBox::Cancel},
            // Escape, or the box's close button.
            {"closed", QMessageBox::NoButton},
        };
        for (const auto &[PathName, Path] : Paths)
            for (const auto &[AnswerName, Answer] : Answers)
                QTest::addRow("%s, %s", PathName, AnswerName) << Path << Answer;
    }

    void guardedCommandsAskFirst()
    {
        QFETCH(TGuarded, Path);
        QFETCH(QMessageBox::StandardButton, Answer);
        const QString Other = PathOf(u"FLOORS.NEW"_s);
        // Other is rewritten with seed 9 in every row, and every row later checks that it is still
        // unchanged.
        QVERIFY(WriteBytes(Other, MakeFloorsBytes(9)));

        TEditor Editor;
        QVERIFY(OpenAndEdit(Editor));
        // These three values are captured before the command runs: the opened name, its bytes on
        // disk, and the edited document as a FLOORS image. Afterwards they show whether Save wrote
        // the edit and whether anything else was touched.
        const QString Opened = Editor.Main.document().fileName();
        const QByteArray AsRead = ReadBytes(Opened);
        const QByteArray Edited = FloorsImage(Editor.Main.document().floorSet());

        Editor.Script->MessageAnswers << Answer;
        Run(Editor, Path, Other);

        // Every command asks exactly once, whatever the answer turns out to be.
        QCOMPARE(Editor.Script->Messages.size(), 1);
        VerifyQuestion(Editor.Script->Messages[0], u"Save changes to FLOORS.1?"_s);
        // Stops here if VerifyQuestion failed. Otherwise the checks below would run against the
        // wrong box and pile on misleading failures.
        if (QTest::currentTestFailed())
            return;
        // Only Save writes the opened file. For Discard, Cancel or a closed box, the file still
        // holds the seed-4 bytes read before the command.
        QCOMPARE(ReadBytes(Opened), Answer == QMessageBox::Save ? Edited : AsRead);
        // Other is only ever read, never written, on every path.
        QCOMPARE(ReadBytes(Other), MakeFloorsBytes(9));

        const bool GoesOn = Answer == QMessageBox::Save || Answer == QMessageBox::Discard;
        const bool Closing = Path == TGuarded::CtrlQ || Path == TGuarded::MenuQuit || Path == TGuarded::CloseButton;
        if (!GoesOn) {
            // Nothing lost: the window, the edit, its history and its mark stay.
            QVERIFY(Editor.Main.isVisible());
            QCOMPARE(FloorsImage(Editor.Main.document().floorSet()), Edited);
            QCOMPARE(Editor.Main.document().fileName(), Opened);
            QCOMPARE(Editor.Main.undoStack().count(), 1);
            QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor - FLOORS.1*"_s);
            QVERIFY(Editor.Script->FileDialogs.size() == 1); // the first Open only
        } else if (Closing) {
            QVERIFY(!Editor.Main.isVisible());
        } else {
            // A replacing command that goes on loads Other, starts a fresh history, and shows an
            // unstarred caption with the new name.
            QCOMPARE(Editor.Main.document().fileName(), Other);
            QVERIFY(DocumentEquals(Editor.Main.document().floorSet(), MakeFloorsBytes(9)));
            QCOMPARE(Editor.Main.undoStack().count(), 0);
            QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor - FLOORS.NEW"_s);
        }
    }

    // Covers a document that was never edited and one whose single edit was undone back to the
    // saved point. Both must count as having nothing unsaved.
    void withoutUnsavedEditsNothingIsAsked_data()
    {
        QTest::addColumn<TGuarded>("Path");
        QTest::addColumn<bool>("UndoneToTheSavedPoint");
        QTest::newRow("Ctrl+Q after Open") << TGuarded::CtrlQ << false;
        QTest::newRow("close button, edit undone") << TGuarded::CloseButton << true;
        QTest::newRow("File > Open, edit undone") << TGuarded::Open << true;
        QTest::newRow("drop after Open") << TGuarded::Drop << false;
    }

    void withoutUnsavedEditsNothingIsAsked()
    {
        QFETCH(TGuarded, Path);
        QFETCH(bool, UndoneToTheSavedPoint);
        const QString Other = PathOf(u"FLOORS.NEW"_s);
        QVERIFY(WriteBytes(Other, MakeFloorsBytes(9)));
        TEditor Editor;
        if (UndoneToTheSavedPoint) {
            QVERIFY(OpenAndEdit(Editor));
            Editor.mEditUndo->trigger();
        } else {
            QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(4)));
            QVERIFY(Editor.ShowActive());
            // A palette is no change to the document.
            QByteArray Pal(768, '\x10');
            // The palette is written to the temporary folder and opened through the palette
            // command. The caption check that follows shows this leaves the document unmarked.
            QVERIFY(WriteBytes(PathOf(u"GAME.PAL"_s), Pal));
            Editor.Script->FileAnswers << PathOf(u"GAME.PAL"_s);
            Editor.mFileOpenPALFile->trigger();
        }
        // An unstarred caption is the precondition here: the command run next must ask nothing.
        QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor - FLOORS.1"_s);
        Run(Editor, Path, Other);
        QVERIFY(Editor.Script->Messages.isEmpty());
        // In this table only Ctrl+Q and the close button close the window. Open and Drop must load
        // Other without asking.
        if (Path == TGuarded::CtrlQ || Path == TGuarded::CloseButton)
            QVERIFY(!Editor.Main.isVisible());
        else
            QCOMPARE(Editor.Main.document().fileName(), Other);
    }

    void anUnnamedDocumentIsSavedThroughSaveAs()
    {
        TEditor Editor;
        QVERIFY(Editor.ShowActive());
        // A new document is all index 0: a flag is what changes it.
        Editor.seFlag->setValue(5);
        QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor*"_s);
        // The edited image is kept so the second quit can be checked to have written exactly these
        // bytes.
        const QByteArray Edited = FloorsImage(Editor.Main.document().floorSet());

        // Save, then the Save As dialog cancelled: the window stays, the edit unsaved.
        Editor.Script->MessageAnswers << QMessageBox::Save;
        // Quitting with Save on an unnamed document goes through the Save As dialog. No file
        // answer is queued, so the dialog yields no name, nothing is saved, and the quit is
        // refused.
        Editor.mFileQuit->trigger();
        QCOMPARE(Editor.Script->Messages.size(), 1);
        // Without a file name, the question asks without naming a file.
        VerifyQuestion(Editor.Script->Messages[0], u"Save your changes?"_s);
        QCOMPARE(Editor.Script->FileDialogs.size(), 1);
        QCOMPARE(Editor.Script->FileDialogs[0].Title, u"Save FLOORS file"_s);
        QVERIFY(Editor.Main.isVisible());
        QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor*"_s);

        // Save, and a name: written, then closed.
        const QString Chosen = PathOf(u"FLOORS.UNNAMED"_s);
        Editor.Script->MessageAnswers << QMessageBox::Save;
        Editor.Script->FileAnswers << Chosen;
        Editor.mFileQuit->trigger();
        // The second quit asks once more, bringing the total to two boxes, and no error box
        // follows the successful write.
        QCOMPARE(Editor.Script->Messages.size(), 2);
        QVERIFY(!Editor.Main.isVisible());
        QCOMPARE(ReadBytes(Chosen), Edited);
    }

    void aFailedSaveCancelsTheClose()
    {
        TEditor Editor;
        QVERIFY(Editor.ShowActive());
        Editor.seFlag->setValue(5);
        // The folder doesn't exist, so saving to this path must fail.
        const QString Nowhere = PathOf(u"no such folder/FLOORS"_s);
        Editor.Script->MessageAnswers << QMessageBox::Save;
        Editor.Script->FileAnswers << Nowhere;
        Editor.Main.windowHandle()->close();

        // Two boxes in all: the unsaved-changes question, then the error.
        QCOMPARE(Editor.Script->Messages.size(), 2);
        CheckLastErrorBox(*Editor.Script, u"Error saving data to "_s + Nowhere);
        // The core's reason goes below the box's own text.
        QVERIFY(!Editor.Script->Messages.last().InformativeText.isEmpty());
        QVERIFY(Editor.Main.isVisible());
        // After the failed save the edit is still on the stack and the caption is still starred.
        // The window stays open because the close was refused.
        QCOMPARE(Editor.Main.undoStack().count(), 1);
        QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor*"_s);
    }

    void theCaptionMarksWhatIsUnsaved()
    {
        TEditor Editor;
        // A new window shows neither a file name nor a star.
        QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor"_s);
        Editor.seFlag->setValue(5);
        QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor*"_s);
        // The star follows the undo stack: undo back to the start clears it, and redo sets it
        // again.
        Editor.mEditUndo->trigger();
        QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor"_s);
        Editor.mEditRedo->trigger();
        QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor*"_s);

        Editor.Script->FileAnswers << PathOf(u"FLOORS.MARK"_s);
        // Save As both names the document and clears the star.
        Editor.mFileSaveAs->trigger();
        QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor - FLOORS.MARK"_s);
        // Selecting slot 1 before changing its flag makes a fresh edit after the save.
        Editor.ClickSlot(1);
        Editor.seFlag->setValue(6);
        QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor - FLOORS.MARK*"_s);
        Editor.mFileSave->trigger();
        QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor - FLOORS.MARK"_s);
        // Undone past the saved point: unsaved again.
        Editor.mEditUndo->trigger();
        QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor - FLOORS.MARK*"_s);

        QVERIFY(WriteBytes(PathOf(u"FLOORS.OPEN"_s), MakeFloorsBytes(2)));
        // Discard answers the question that Open asks because of the undone, and so unsaved,
        // state.
        Editor.Script->MessageAnswers << QMessageBox::Discard;
        Editor.Script->FileAnswers << PathOf(u"FLOORS.OPEN"_s);
        Editor.mFileOpen->trigger();
        QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor - FLOORS.OPEN"_s);
        // The window's modified flag agrees with the unstarred caption after the Open.
        QVERIFY(!Editor.Main.isWindowModified());
    }

    void aFailedReadGivesTheReason()
    {
        const QString Short = PathOf(u"FLOORS.SHORT"_s);
        // The file is cut to 352000 bytes, 320 short of the 352320 the expected reason gives for a
        // full FLOORS file.
        QVERIFY(WriteBytes(Short, MakeFloorsBytes(1).left(352000)));
        TEditor Editor;
        Editor.Script->FileAnswers << Short;
        Editor.mFileOpen->trigger();
        VerifyOneErrorBox(*Editor.Script, u"Error loading data from "_s + Short);
        // The reason, including both sizes, appears as the box's informative text under the main
        // message.
        QCOMPARE(Editor.Script->Messages[0].InformativeText, u"too short: 352000 bytes, a FLOORS file has 352320"_s);
    }

    void anotherProgramChangesTheOpenFile_data()
    {
        QTest::addColumn<bool>("Modified");
        QTest::addColumn<bool>("ByRename");
        QTest::addColumn<QMessageBox::StandardButton>("Answer");
        // Each combination of Modified and ByRename appears once, and each answer meets both ways
        // of writing the file.
        QTest::newRow("unmodified, written in place, reloaded") << false << false << QMessageBox::Yes;
        QTest::newRow("modified, replaced by rename, reloaded") << true << true << QMessageBox::Yes;
        QTest::newRow("modified, written in place, kept") << true << false << QMessageBox::No;
        QTest::newRow("unmodified, replaced by rename, kept") << false << true << QMessageBox::No;
    }

    void anotherProgramChangesTheOpenFile()
    {
        QFETCH(bool, Modified);
        QFETCH(bool, ByRename);
        QFETCH(QMessageBox::StandardButton, Answer);
        TEditor Editor;
        if (Modified)
            QVERIFY(OpenAndEdit(Editor));
        else
            QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(4)) && Editor.ShowActive());
        const QString Opened = Editor.Main.document().fileName();
        const QByteArray Kept = FloorsImage(Editor.Main.document().floorSet());
        const int Steps = Editor.Main.undoStack().count();

        Editor.Script->MessageAnswers << Answer;
        QVERIFY(WriteAsAnotherProgram(Opened, MakeFloorsBytes(7), ByRename));
        // The question comes asynchronously after the change, so QTRY polls for up to 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(Editor.Script->Messages.size(), 1, 30000);
        const TScriptedDialogs::TMessage &Box = Editor.Script->Messages[0];
        QCOMPARE(Box.Caption, u"File Changed"_s);
        QCOMPARE(Box.Text, u"FLOORS.1 has been changed by another program. Reload it?"_s);
        // The warning about lost changes appears only when there are unsaved edits.
        QCOMPARE(Box.InformativeText, Modified ? u"Your unsaved changes will be lost."_s : QString());
        QCOMPARE(Box.Buttons, QMessageBox::Yes | QMessageBox::No);
        // Return keeps edits made here; without any it reloads.
        QCOMPARE(Box.DefaultButton, Modified ? QMessageBox::No : QMessageBox::Yes);

        if (Answer == QMessageBox::Yes) {
            // Reloaded as an Open: a new history.
            QVERIFY(DocumentEquals(Editor.Main.document().floorSet(), MakeFloorsBytes(7)));
            // Reloading clears the history and the star, even when there were unsaved edits
            // before.
            QCOMPARE(Editor.Main.undoStack().count(), 0);
            QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor - FLOORS.1"_s);
            return;
        }
        // Answering No keeps both the document and its history exactly as they were.
        QCOMPARE(FloorsImage(Editor.Main.document().floorSet()), Kept);
        QCOMPARE(Editor.Main.undoStack().count(), Steps);

        // The next Save asks before it overwrites the other program's file.
        Editor.mFileSave->trigger();
        // No answer is queued for this box, and the check below shows the file still holds the
        // other program's bytes.
        QCOMPARE(Editor.Script->Messages.size(), 2);
        const TScriptedDialogs::TMessage &Overwrite = Editor.Script->Messages[1];
        QCOMPARE(Overwrite.Caption, u"File Changed"_s);
        QCOMPARE(Overwrite.Text,
                 u"FLOORS.1 has been changed by another program since it was last read or saved here. Overwrite it?"_s);
        QCOMPARE(Overwrite.Buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(Overwrite.DefaultButton, QMessageBox::No);
        QCOMPARE(ReadBytes(Opened), MakeFloorsBytes(7));

        // This time Yes is queued, so the save goes ahead and the file holds the kept document.
        Editor.Script->MessageAnswers << QMessageBox::Yes;
        Editor.mFileSave->trigger();
        QCOMPARE(Editor.Script->Messages.size(), 3);
        QCOMPARE(ReadBytes(Opened), Kept);
        // Our own save is no change by another program, now or later.
        Editor.mFileSave->trigger();
        // Four watcher delays give the watcher time to report. A count still at 3 shows the
        // editor's own writes raised no question.
        QTest::qWait(4 * TFileWatcher::DefaultDelay);
        QCOMPARE(Editor.Script->Messages.size(), 3);
    }

    void aChangeWhileTheWindowIsInactiveIsAskedOnReturn()
    {
        TEditor Editor;
        QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(4)));
        // Another window takes activation so the editor is inactive while its file changes.
        QWidget Elsewhere;
        Elsewhere.show();
        QApplication::setActiveWindow(&Elsewhere);
        QVERIFY(QTest::qWaitForWindowActive(&Elsewhere));

        QVERIFY(WriteAsAnotherProgram(Editor.Main.document().fileName(), MakeFloorsBytes(8), true));
        // While the editor is inactive, the change is not asked about.
        QTest::qWait(4 * TFileWatcher::DefaultDelay);
        QVERIFY(Editor.Script->Messages.isEmpty());

        Editor.Script->MessageAnswers << QMessageBox::Yes;
        // Making the editor active again brings up the held question. The queued Yes then reloads
        // the seed-8 bytes.
        QVERIFY(Editor.ShowActive());
        QTRY_COMPARE_WITH_TIMEOUT(Editor.Script->Messages.size(), 1, 30000);
        QCOMPARE(Editor.Script->Messages[0].Caption, u"File Changed"_s);
        QVERIFY(DocumentEquals(Editor.Main.document().floorSet(), MakeFloorsBytes(8)));
    }

    // The real box: Save and Don't Save carry mnemonics, Return saves,
    // Escape cancels, and D lets the edits go.
    void theUnsavedQuestionAnswersFromTheKeyboard_data()
    {
        QTest::addColumn<int>("Key");
        QTest::addColumn<bool>("Closed");
        QTest::addColumn<bool>("Saved");
        QTest::newRow("Return saves") << int(Qt::Key_Return) << true << true;
        QTest::newRow("D discards") << int(Qt::Key_D) << true << false;
        QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << false << false;
    }

    void theUnsavedQuestionAnswersFromTheKeyboard()
    {
        QFETCH(int, Key);
        QFETCH(bool, Closed);
        QFETCH(bool, Saved);
        const QString Path = PathOf(u"FLOORS.keys"_s);
        QVERIFY(WriteBytes(Path, MakeFloorsBytes(5)));
        // A plain TMain has no scripted dialogs, so the close below shows real message boxes.
        TMain Main; // the real boxes
        Main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Main));
        // A dropped FLOORS file opens without a dialog: these boxes are real.
        QVERIFY(DropFilesOn(Main, &Main, QPoint(10, 10), {Path}));
        QTRY_COMPARE(Main.document().fileName(), Path);
        ClickAtlasOf(Main, AtlasTileCentre(3));
        QCOMPARE(Main.document().current(), 3);
        Main.findChild<QPushButton *>(u"btMirror"_s)->click();
        QVERIFY(Main.isWindowModified());
        const QByteArray Edited = FloorsImage(Main.document().floorSet());

        QStringList Texts;
        QMessageBox::StandardButton Default = QMessageBox::NoButton;
        // Runs when the modal box appears. It records the three button texts and the default
        // button, then presses Key. A missing button records an empty text, so the comparison
        // shows which button was absent.
        WhenModalShown([&](QWidget *Modal) {
            auto *Box = qobject_cast<QMessageBox *>(Modal);
            if (!Box)
                return;
            for (const QMessageBox::StandardButton Button :
                 {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel})
                Texts << (Box->button(Button) ? Box->button(Button)->text() : QString());
            Default = Box->standardButton(Box->defaultButton());
            QTest::keyClick(Modal, static_cast<Qt::Key>(Key));
        });
        // close returns false when Escape cancels the question, and true when Return or D lets it
        // go on.
        QCOMPARE(Main.close(), Closed);
        // D discards because the Don't Save button's text carries that mnemonic.
        QCOMPARE(Texts, (QStringList{u"&Save"_s, u"&Don't Save"_s, u"Cancel"_s}));
        QCOMPARE(Default, QMessageBox::Save);
        // The file holds the edit only when the key chose Save. Otherwise it keeps the seed-5
        // bytes it was written with.
        QCOMPARE(ReadBytes(Path), Saved ? Edited : MakeFloorsBytes(5));
    }

    void ownSavesAreNeverQuestioned()
    {
        TEditor Editor;
        QVERIFY(OpenAndEdit(Editor));
        // Three edits, setting the flag to 20, 21 and 22, each saved at once. These are the
        // editor's own writes to a file it watches.
        for (int Save = 0; Save < 3; ++Save) {
            Editor.seFlag->setValue(Save + 20);
            Editor.mFileSave->trigger();
        }
        // After waiting four watcher delays, there has been no box and no unsaved mark.
        QTest::qWait(4 * TFileWatcher::DefaultDelay);
        QVERIFY(Editor.Script->Messages.isEmpty());
        QVERIFY(!Editor.Main.isWindowModified());
    }
};

// Creates the application object and runs each private slot in order, feeding every row of a _data
// slot to its test.
QTEST_MAIN(UnsavedChangesTest)

#include "UnsavedChangesTest.moc"
