// The modder's loop through the real window: a floor out in a paint program
// (a stand-in run through VORREL_IMAGE_EDITOR), the folder form from the File
// menu against the batch tool, the picture options, the keyboard and the
// status bar.

#include "WindowFixture.h"

#include "ExternalEdits.h"
#include "Imaging.h"
#include "IndexedPng.h"
#include "StatusBar.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QMimeData>
#include <QProcess>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace {

// Shorthand for the floor set held by the window's document. It is fetched again at each call, so
// checks made after an edit or an undo see the current state.
const TFloorSet &Set(const TEditor &Editor)
{
    return Editor.Main.document().floorSet();
}

// Looks an action up by its object name. qFatal stops the whole run, so a misspelt name fails
// loudly instead of leaving a null pointer to be used later.
QAction *Action(TEditor &Editor, const char *Name)
{
    auto *Found = Editor.Main.findChild<QAction *>(QString::fromLatin1(Name));
    if (!Found)
        qFatal("the window has no %s", Name);
    return Found;
}

TExternalEdits *External(TEditor &Editor)
{
    return Editor.Main.findChild<TExternalEdits *>();
}

// Only the first TileSide×TileSide bytes, which are level 0. The other levels are rebuilt from it,
// so comparing level 0 alone does not depend on how they are derived.
QList<std::uint8_t> Level0(const TSlotPixels &Pixels)
{
    return {Pixels.begin(), Pixels.begin() + TileSide * TileSide};
}

// Level 0 of Seed's pattern, with a stripe of index 200, which the palette
// below gives the colour of entry 10: only exact indices keep it.
TSlotPixels Painted(int Seed)
{
    // Zero-initialised, so every level above 0 holds index 0. Every seventh pixel (0, 7, 14, …) is
    // 200, and the rest vary with Seed: for example, Seed 1 and i = 1 give (13 + 29) % 256 = 42.
    TSlotPixels Pixels{};
    for (int i = 0; i < TileSide * TileSide; ++i)
        Pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 7 == 0 ? 200 : (i * 13 + Seed * 29) % 256);
    return Pixels;
}

// A .pal file in which entry 200 has the colour of entry 10.
QByteArray SharedColourPaletteFile()
{
    // Channels are masked to 0..63, so entry 10 becomes (10, 2, 6). Entry 200, which would be (8,
    // 50, 56), is then overwritten with those same three bytes.
    QByteArray Bytes(PaletteFileBytes, '\0');
    for (int i = 0; i < PaletteSize; ++i) {
        Bytes[3 * i] = static_cast<char>(i & 63);
        Bytes[3 * i + 1] = static_cast<char>((i >> 2) & 63);
        Bytes[3 * i + 2] = static_cast<char>((i * 7) & 63);
    }
    for (int c = 0; c < 3; ++c)
        Bytes[3 * 200 + c] = Bytes[3 * 10 + c];
    return Bytes;
}

QByteArray PngBytes(const QImage &Picture)
{
    QByteArray Bytes;
    // Encoded in memory, so the same bytes can be written to any path or compared directly.
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    QImageWriter(&Buffer, "png").write(Picture);
    return Bytes;
}

// A photo-like picture of another size than a tile, so fitting and dithering both show.
QImage Photo()
{
    QImage Picture(150, 90, QImage::Format_RGB32);
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x)
            Picture.setPixel(x, y, qRgb((x * 5 + y) % 256, (y * 7) % 256, (x * y / 16) % 256));
    return Picture;
}

} // namespace

class ModderLoopTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> Folder;
    QString PathOf(const QString &Name) const { return Folder->filePath(Name); }

    // The stand-in runs Steps on the file it is given and then logs it.
    void UseStandIn(const QString &Steps)
    {
        qputenv(ImageEditorVariable, QByteArrayLiteral(VORREL_STANDIN_EDITOR));
        qputenv("VORREL_STANDIN_STEPS", Steps.toUtf8());
        qputenv("VORREL_STANDIN_LOG", QFile::encodeName(PathOf(u"standin.log"_s)));
    }
    int StandInRuns() const { return static_cast<int>(ReadBytes(PathOf(u"standin.log"_s)).count('\n')); }

    // Opens a FLOORS file and the palette with the shared colour, with slot Slot selected.
    void Prepare(TEditor &Editor, int Slot)
    {
        // QVERIFY here only returns from Prepare, which is why each caller checks
        // QTest::currentTestFailed before going on. The palette path is the scripted file dialog's
        // queued answer, and an empty Messages means it loaded without an error box.
        QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(3)));
        QVERIFY(WriteBytes(PathOf(u"shared.pal"_s), SharedColourPaletteFile()));
        Editor.Script->FileAnswers << PathOf(u"shared.pal"_s);
        Editor.mFileOpenPALFile->trigger();
        QVERIFY(Editor.Script->Messages.isEmpty());
        Editor.ClickSlot(Slot);
        QCOMPARE(Editor.Main.document().current(), Slot);
    }

    QString WritePicture(const QString &Name, const QByteArray &Bytes)
    {
        const QString Path = PathOf(Name);
        // An empty path stands for a failed write.
        return WriteBytes(Path, Bytes) ? Path : QString();
    }

    static QByteArray RunTool(const QStringList &Arguments)
    {
        QProcess Tool;
        // Empty on success, so a QCOMPARE against an empty QByteArray prints the tool's stderr
        // when it fails. A run longer than 60 seconds, a crash or a nonzero exit counts as failed.
        Tool.start(QStringLiteral(VORREL_FLOORS_TOOL), Arguments);
        if (!Tool.waitForFinished(60000) || Tool.exitStatus() != QProcess::NormalExit || Tool.exitCode() != 0)
            return QByteArray("failed: ") + Tool.readAllStandardError();
        return {};
    }

private slots:
    void init()
    {
        Folder = std::make_unique<QTemporaryDir>();
        QVERIFY(Folder->isValid());
        qunsetenv("VORREL_STANDIN_STEPS");
    }

    void cleanup() { qunsetenv(ImageEditorVariable); }

    // However the stand-in writes, one complete save becomes one step.
    void anExternalSaveIsOneStep_data()
    {
        // In Steps, %1 is replaced by the indexed PNG's path and %2 by the RGB one. Exact says
        // whether the slot should keep the painted indices or get them back by colour.
        QTest::addColumn<QString>("Steps");
        QTest::addColumn<bool>("Exact");
        QTest::newRow("in place, palette PNG") << u"copy:%1"_s << true;
        QTest::newRow("by rename, palette PNG") << u"rename:%1"_s << true;
        QTest::newRow("half-way, then completely") << u"half:%1"_s << true;
        // The 700 ms pauses leave the missing or empty file on disk long enough to be seen before
        // the complete one replaces it.
        QTest::newRow("deleted, then written anew") << u"delete;sleep:700;copy:%1"_s << true;
        QTest::newRow("emptied, then written") << u"empty;sleep:700;copy:%1"_s << true;
        QTest::newRow("RGB picture") << u"copy:%2"_s << false;
    }

    void anExternalSaveIsOneStep()
    {
        QFETCH(QString, Steps);
        QFETCH(bool, Exact);
        TEditor Editor;
        Prepare(Editor, 5);
        if (QTest::currentTestFailed())
            return;
        const TPalette Palette = Editor.Main.gamePalette();
        // Indices written straight into an indexed image keep 200 apart from 10. The RGB copy
        // holds only colours, and in those the two entries are the same.
        QImage Indexed = MakeIndexedImage(TileSide, TileSide, Palette);
        const TSlotPixels Pixels = Painted(1);
        PutIndices(Indexed, 0, 0, TileSide, Pixels.data());
        const QString IndexedPath = WritePicture(u"painted.png"_s, PngBytes(Indexed));
        const QImage Rgb = Indexed.convertToFormat(QImage::Format_RGB888);
        const QString RgbPath = WritePicture(u"painted-rgb.png"_s, PngBytes(Rgb));
        // Not arg(): with %2 alone in the steps, arg() would put the first path there.
        UseStandIn(QString(Steps).replace(u"%1"_s, IndexedPath).replace(u"%2"_s, RgbPath));

        // Taken before the edit, so the undo at the end can be checked against the whole snapshot.
        const TSlotSnapshot Before = TakeSnapshot(Set(Editor), 5);
        Editor.ClickSlot(5);
        // Ctrl+E starts the external edit of the selected slot, which then stays marked on the
        // atlas while it is out.
        QTest::keyClick(&Editor.Main, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(Editor.Script->Messages.isEmpty());
        QVERIFY(Editor.pbAtlas->isMarked(5));
        QTRY_COMPARE_WITH_TIMEOUT(StandInRuns(), 1, 10000);
        // The timeout is generous because the change arrives through the file watch, not through a
        // direct call.
        QTRY_COMPARE_WITH_TIMEOUT(Editor.Main.undoStack().count(), 1, 30000);
        // Nothing more comes of the intermediate states.
        QTest::qWait(400);
        QCOMPARE(Editor.Main.undoStack().count(), 1);
        QCOMPARE(Editor.Main.undoStack().text(0), u"External Edit (slot 5)"_s);

        TSlotPixels Expected = Pixels;
        // The RGB row goes through the same quantizer as the window, so the result is compared
        // exactly, not approximately.
        if (!Exact)
            QuantizePictureIntoLevel0(Expected, Rgb, Palette);
        // Levels above 0 are rebuilt from level 0 in the slot as well, so the expected pixels need
        // them to match byte for byte.
        RebuildMipLevels(Expected, Palette);
        QVERIFY(Set(Editor).Textures[5].Pixels == Expected);
        // The stripe of entry 200 survives only the exact way.
        QCOMPARE(Set(Editor).Textures[5].Pixels[0] == 200, Exact);
        // This holds for both rows: whatever index pixel 0 ends up with, it carries the colour of
        // entry 200, because entries 200 and 10 share one colour.
        QCOMPARE(Editor.Main.atlas().pixelColor(TileOrigin(5)),
                 QColor(Palette.Red[200], Palette.Green[200], Palette.Blue[200]));

        Editor.mEditUndo->trigger();
        // A single undo restores the whole slot, so the several file changes of a row were folded
        // into one command.
        QVERIFY(TakeSnapshot(Set(Editor), 5) == Before);
    }

    void severalSlotsOutAtOnceAndStopEndsThemAll()
    {
        TEditor Editor;
        Prepare(Editor, 3);
        if (QTest::currentTestFailed())
            return;
        UseStandIn(QString());
        QAction *Edit = Action(Editor, "mEditExternal");
        // Slots 3 and then 40 go out. The third trigger below comes with 40 still selected, so it
        // asks again for a slot that is already out.
        for (const int Slot : {3, 40}) {
            Editor.ClickSlot(Slot);
            Edit->trigger();
        }
        QTRY_COMPARE_WITH_TIMEOUT(StandInRuns(), 2, 10000);
        // Asked again, a slot already out starts nothing.
        Edit->trigger();
        QTest::qWait(300);
        QCOMPARE(StandInRuns(), 2);
        QCOMPARE(External(Editor)->slotsOut(), (QList<int>{3, 40}));
        QVERIFY(Editor.pbAtlas->isMarked(3) && Editor.pbAtlas->isMarked(40));

        const TPalette Palette = Editor.Main.gamePalette();
        // Slot 40 is written first, which is why text(0) below names slot 40 and text(1) names
        // slot 3.
        for (const int Slot : {40, 3}) {
            QImage Picture = MakeIndexedImage(TileSide, TileSide, Palette);
            PutIndices(Picture, 0, 0, TileSide, Painted(Slot).data());
            QVERIFY(WriteBytes(External(Editor)->filePath(Slot), PngBytes(Picture)));
            QTRY_VERIFY_WITH_TIMEOUT(Level0(Set(Editor).Textures[Slot].Pixels) == Level0(Painted(Slot)), 30000);
        }
        QCOMPARE(Editor.Main.undoStack().count(), 2);
        QCOMPARE(Editor.Main.undoStack().text(0), u"External Edit (slot 40)"_s);
        QCOMPARE(Editor.Main.undoStack().text(1), u"External Edit (slot 3)"_s);

        const QString File = External(Editor)->filePath(3);
        // Stop ends every watch at once. A file written afterwards must add nothing to the stack,
        // which is checked after a 600 ms wait.
        Action(Editor, "mEditStopExternal")->trigger();
        QVERIFY(External(Editor)->slotsOut().isEmpty());
        QVERIFY(!Editor.pbAtlas->isMarked(3) && !Editor.pbAtlas->isMarked(40));
        QVERIFY(WriteBytes(File, PngBytes(MakeIndexedImage(TileSide, TileSide, Palette))));
        QTest::qWait(600);
        QCOMPARE(Editor.Main.undoStack().count(), 2);
    }

    void openingAnotherDocumentEndsTheWatches()
    {
        TEditor Editor;
        Prepare(Editor, 9);
        if (QTest::currentTestFailed())
            return;
        UseStandIn(QString());
        Action(Editor, "mEditExternal")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(StandInRuns(), 1, 10000);
        const QString File = External(Editor)->filePath(9);
        QVERIFY(!File.isEmpty());

        // Opening another document ends the watch on slot 9, so the write below must leave the new
        // document and its empty undo stack untouched.
        QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(8)));
        QVERIFY(External(Editor)->slotsOut().isEmpty());
        QVERIFY(!Editor.pbAtlas->isMarked(9));
        const QByteArray Opened = FloorsImage(Set(Editor));
        QImage Picture = MakeIndexedImage(TileSide, TileSide, Editor.Main.gamePalette());
        QVERIFY(WriteBytes(File, PngBytes(Picture)));
        QTest::qWait(600);
        QCOMPARE(Editor.Main.undoStack().count(), 0);
        QCOMPARE(FloorsImage(Set(Editor)), Opened);
    }

    void aProgramThatCannotStartIsNamed()
    {
        TEditor Editor;
        // A program name that cannot be started produces an error that names both the variable and
        // the program, and no slot is left out. With no document opened, the current slot is 0.
        qputenv(ImageEditorVariable, "vorrel-no-such-gimpp");
        Action(Editor, "mEditExternal")->trigger();
        VerifyOneErrorBox(*Editor.Script,
                          u"Failed to edit slot 0 in another program: VORREL_IMAGE_EDITOR names "
                          u"'vorrel-no-such-gimpp', which could not be started"_s);
        QVERIFY(External(Editor)->slotsOut().isEmpty());
    }

    void noTemporaryFileOutlivesTheWindow()
    {
        QString Out;
        {
            TEditor Editor;
            UseStandIn(QString());
            Action(Editor, "mEditExternal")->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(StandInRuns(), 1, 10000);
            // The folder that holds the temporary file, taken while the window still exists. The
            // inner scope destroys the window before the folder is checked to be gone.
            Out = QFileInfo(External(Editor)->filePath(0)).path();
            QVERIFY(QFileInfo(Out).isDir());
        }
        QVERIFY(!Out.isEmpty());
        QVERIFY(!QFileInfo::exists(Out));
    }

    void exportFolderThenPackGivesTheDocumentBack()
    {
        TEditor Editor;
        Prepare(Editor, 0);
        if (QTest::currentTestFailed())
            return;
        // The mirror gives the document an edit of its own, so packing the exported folder must
        // reproduce the document as it is in the window.
        Editor.btMirror->click();
        const QString Target = PathOf(u"form"_s);
        Editor.Script->FileAnswers << Target;
        Action(Editor, "mFileExportFolder")->trigger();
        QVERIFY(Editor.Script->Messages.isEmpty());
        QCOMPARE(Editor.Script->FileDialogs.last().Kind, TFileDialog::TKind::Folder);
        QCOMPARE(RunTool({u"pack"_s, Target, PathOf(u"FLOORS.packed"_s)}), QByteArray());
        QCOMPARE(ReadBytes(PathOf(u"FLOORS.packed"_s)), FloorsImage(Set(Editor)));
        // Its palette went along.
        QCOMPARE(ReadBytes(Target + u"/palette.pal"_s), SharedColourPaletteFile());

        // A folder that is not empty is refused, and left as it was.
        const QStringList Before = FolderEntries(Target);
        // Cleared so that the single entry counted below belongs to this second export.
        Editor.Script->Messages.clear();
        Editor.Script->FileAnswers << Target;
        Action(Editor, "mFileExportFolder")->trigger();
        QCOMPARE(Editor.Script->Messages.size(), 1);
        QCOMPARE(Editor.Script->Messages[0].Caption, u"Error"_s);
        QCOMPARE(FolderEntries(Target), Before);
    }

    void anEditedFolderImportsAsOneStep()
    {
        TEditor Editor;
        QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(4)));
        const QString Target = PathOf(u"unpacked"_s);
        // The tool unpacks the file the document was opened from, so the folder starts as the
        // document's own form.
        QCOMPARE(RunTool({u"unpack"_s, Editor.Main.document().fileName(), Target}), QByteArray());
        // Slot 7's flag set by hand, slot 2's picture painted over.
        QByteArray Json = ReadBytes(Target + u"/floors.json"_s);
        // floors.json must be there. Its contents are then replaced by the one unpacked from a
        // copy in which the tool set slot 7's flag to 99.
        QVERIFY(!Json.isEmpty());
        QCOMPARE(RunTool({u"flag"_s, Editor.Main.document().fileName(), u"7"_s, u"99"_s, u"-o"_s,
                          PathOf(u"FLOORS.flagged"_s)}),
                 QByteArray());
        QCOMPARE(RunTool({u"unpack"_s, PathOf(u"FLOORS.flagged"_s), PathOf(u"flagged"_s)}), QByteArray());
        QVERIFY(WriteBytes(Target + u"/floors.json"_s, ReadBytes(PathOf(u"flagged/floors.json"_s))));
        QImage Picture = MakeIndexedImage(TileSide, TileSide, Editor.Main.gamePalette());
        PutIndices(Picture, 0, 0, TileSide, Painted(2).data());
        QVERIFY(WriteBytes(Target + u"/Tex2.png"_s, PngBytes(Picture)));
        // The expected file is packed from the edited folder by the tool, so the import must agree
        // with the tool byte for byte.
        QCOMPARE(RunTool({u"pack"_s, Target, PathOf(u"FLOORS.expected"_s)}), QByteArray());

        Editor.Script->FileAnswers << Target;
        Action(Editor, "mFileImportFolder")->trigger();
        QVERIFY(Editor.Script->Messages.isEmpty());
        QCOMPARE(Editor.Main.undoStack().count(), 1);
        QCOMPARE(Editor.Main.undoStack().text(0), u"Import Folder"_s);
        QCOMPARE(FloorsImage(Set(Editor)), ReadBytes(PathOf(u"FLOORS.expected"_s)));
        Editor.mEditUndo->trigger();
        // Undo returns to the bytes first opened, which shows the import was one command.
        QCOMPARE(FloorsImage(Set(Editor)), MakeFloorsBytes(4));
    }

    // A picture saved without the palette is still read, by colour, and the
    // window says so where it does not stop the user: in the status bar.
    void aFolderReadByColourSaysSoInTheStatusBar()
    {
        TEditor Editor;
        QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(5)));
        const QString Target = PathOf(u"resaved"_s);
        QCOMPARE(RunTool({u"unpack"_s, Editor.Main.document().fileName(), Target}), QByteArray());
        QImage Rgb(TileSide, TileSide, QImage::Format_RGB32);
        // An RGB32 picture carries no palette, so its pixels can only be matched by colour.
        Rgb.fill(Qt::darkGreen);
        QVERIFY(Rgb.save(Target + u"/Tex3.png"_s, "PNG"));

        Editor.Script->FileAnswers << Target;
        Action(Editor, "mFileImportFolder")->trigger();
        QVERIFY(Editor.Script->Messages.isEmpty());
        const QString Shown = Editor.Main.statusBar()->currentMessage();
        // Only the count and the reason are checked, with contains, so other text in the message
        // does not matter.
        QVERIFY2(Shown.contains(
                     u"1 of 128 pictures were matched by colour rather than kept exactly: 1 carries no palette"_s),
                 qPrintable(Shown));
        QCOMPARE(Editor.Main.undoStack().count(), 1);
    }

    void aBadFolderChangesNothing_data()
    {
        QTest::addColumn<QString>("Damage");
        QTest::newRow("no floors.json") << u"floors.json"_s;
        QTest::newRow("a picture missing") << u"Tex30.png"_s;
        // '*' stands for a folder with no form files at all, only an unrelated notes.txt.
        QTest::newRow("not a folder form at all") << u"*"_s;
    }

    void aBadFolderChangesNothing()
    {
        QFETCH(QString, Damage);
        TEditor Editor;
        QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(6)));
        // The mirror puts one command on the stack, so a failed import must leave the count at 1
        // and the bytes as they were.
        Editor.btMirror->click();
        const QString Target = PathOf(u"damaged"_s);
        QCOMPARE(RunTool({u"unpack"_s, Editor.Main.document().fileName(), Target}), QByteArray());
        if (Damage == u"*"_s) {
            QVERIFY(QDir(Target).removeRecursively());
            QVERIFY(QDir().mkpath(Target));
            QVERIFY(WriteBytes(Target + u"/notes.txt"_s, "hello"));
        } else {
            // The other rows remove just the named file from an otherwise complete form.
            QVERIFY(QFile::remove(Target + u"/"_s + Damage));
        }
        const QByteArray Before = FloorsImage(Set(Editor));
        Editor.Script->FileAnswers << Target;
        Action(Editor, "mFileImportFolder")->trigger();
        QCOMPARE(Editor.Script->Messages.size(), 1);
        QCOMPARE(Editor.Script->Messages[0].Caption, u"Error"_s);
        QCOMPARE(Editor.Script->Messages[0].Icon, QMessageBox::Critical);
        QCOMPARE(FloorsImage(Set(Editor)), Before);
        QCOMPARE(Editor.Main.undoStack().count(), 1);
    }

    // Open…, Paste and a drop with the options against the batch tool's import.
    void pictureOptionsImportAsTheBatchToolDoes_data()
    {
        QTest::addColumn<bool>("Fit");
        QTest::addColumn<bool>("Dither");
        QTest::addColumn<QString>("Name");
        QTest::newRow("neither") << false << false << u"Open Picture (slot 5)"_s;
        QTest::newRow("fitted") << true << false << u"Open Picture, fitted (slot 5)"_s;
        QTest::newRow("dithered") << false << true << u"Open Picture, dithered (slot 5)"_s;
        QTest::newRow("both") << true << true << u"Open Picture, fitted and dithered (slot 5)"_s;
    }

    void pictureOptionsImportAsTheBatchToolDoes()
    {
        QFETCH(bool, Fit);
        QFETCH(bool, Dither);
        QFETCH(QString, Name);
        TEditor Editor;
        QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(2)));
        const QString Floors = Editor.Main.document().fileName();
        const QString Picture = WritePicture(u"photo.png"_s, PngBytes(Photo()));
        QStringList Arguments{u"import"_s};
        if (Fit)
            Arguments << u"--fit"_s;
        if (Dither)
            Arguments << u"--dither"_s;
        // The tool writes its result to FLOORS.tool and leaves the opened file alone, so all three
        // routes through the window below are compared with that result.
        Arguments << Floors << u"5"_s << Picture << u"-o"_s << PathOf(u"FLOORS.tool"_s);
        QCOMPARE(RunTool(Arguments), QByteArray());
        const QByteArray Tool = ReadBytes(PathOf(u"FLOORS.tool"_s));
        // A full-size result rules out comparing against an empty or partial output.
        QCOMPARE(Tool.size(), FloorsFileBytes);

        QAction *FitItem = Action(Editor, "mEditFitPictures");
        QAction *DitherItem = Action(Editor, "mEditDitherPictures");
        QVERIFY(FitItem->isCheckable() && DitherItem->isCheckable());
        // Both options start unchecked. The state set here governs Open…, Paste and the drop
        // alike.
        QVERIFY(!FitItem->isChecked() && !DitherItem->isChecked());
        FitItem->setChecked(Fit);
        DitherItem->setChecked(Dither);
        Editor.ClickSlot(5);

        // Open…
        Editor.Script->FileAnswers << Picture;
        Editor.btOpen->click();
        QVERIFY(Editor.Script->Messages.isEmpty());
        QCOMPARE(FloorsImage(Set(Editor)), Tool);
        QCOMPARE(Editor.Main.undoStack().text(0), Name);
        // Undo after each route, so the next route starts from the same document.
        Editor.mEditUndo->trigger();

        // Paste
        QGuiApplication::clipboard()->setImage(Photo());
        Editor.btPaste->click();
        QCOMPARE(FloorsImage(Set(Editor)), Tool);
        // The command name keeps the option suffix and swaps only the verb: Open Picture, fitted
        // (slot 5) becomes Paste, fitted (slot 5).
        QCOMPARE(Editor.Main.undoStack().text(0), QString(Name).replace(u"Open Picture"_s, u"Paste"_s));
        Editor.mEditUndo->trigger();

        // A file dropped on the tile.
        QMimeData Mime;
        Mime.setUrls({QUrl::fromLocalFile(Picture)});
        // A point 20 pixels inside slot 5's tile, in window coordinates, because the events go to
        // the window and not to the atlas.
        const QPoint At = Editor.pbAtlas->mapTo(&Editor.Main, TileOrigin(5) + QPoint(20, 20));
        // To the window, as the platform hands a real drag over: entering, moving, dropping.
        QDragEnterEvent Enter(At, Qt::CopyAction | Qt::MoveAction, &Mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Editor.Main.windowHandle(), &Enter);
        QDragMoveEvent Move(At, Qt::CopyAction | Qt::MoveAction, &Mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Editor.Main.windowHandle(), &Move);
        QVERIFY(Move.isAccepted());
        QDropEvent Drop(At, Qt::CopyAction | Qt::MoveAction, &Mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Editor.Main.windowHandle(), &Drop);
        QVERIFY(Drop.isAccepted());
        // The drop's change may land after sendEvent returns, so it is polled.
        QTRY_COMPARE(FloorsImage(Set(Editor)), Tool);
        QCOMPARE(Editor.Main.undoStack().text(0), QString(Name).replace(u"Open Picture"_s, u"Drop Picture"_s));
    }

    void theKeyboardAndTheStatusBar()
    {
        TEditor Editor;
        QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(5)));
        QVERIFY(Editor.ShowActive());
        auto *Status = Editor.Main.findChild<TStatusBar *>();
        QVERIFY(Status);
        // Under the window's fixed layout: the atlas keeps its place.
        QVERIFY(Status->geometry().top() >= Editor.Main.centralWidget()->geometry().bottom());

        Editor.pbAtlas->setFocus(Qt::TabFocusReason);
        // From slot 0, Down then Right lands on 9, which is 0 + 8 + 1 with eight slots to a row.
        // End and Home then go to 63 and 0.
        QTest::keyClick(Editor.pbAtlas, Qt::Key_Down);
        QTest::keyClick(Editor.pbAtlas, Qt::Key_Right);
        QCOMPARE(Editor.Main.document().current(), 9);
        const int Flag = Set(Editor).Flags[9];
        QCOMPARE(Status->slotText(), u"slot 9, flag %1"_s.arg(Flag));
        QCOMPARE(Editor.seFlag->value(), Flag);
        QTest::keyClick(Editor.pbAtlas, Qt::Key_End);
        QCOMPARE(Editor.Main.document().current(), 63);
        QTest::keyClick(Editor.pbAtlas, Qt::Key_Home);
        QCOMPARE(Editor.Main.document().current(), 0);

        QCOMPARE(Status->paletteText(), u"default palette"_s);
        QVERIFY(WriteBytes(PathOf(u"DESERT.PAL"_s), SharedColourPaletteFile()));
        Editor.Script->FileAnswers << PathOf(u"DESERT.PAL"_s);
        Editor.mFileOpenPALFile->trigger();
        QCOMPARE(Status->paletteText(), u"DESERT.PAL"_s);

        const TPalette &Palette = Editor.Main.gamePalette();
        QTest::mouseMove(Editor.Main.windowHandle(),
                         Editor.pbAtlas->mapTo(&Editor.Main, QPoint(12 % 8 * 64 + 33, 64 + 19)));
        auto Under = [&Editor, &Palette] {
            // Level 0 is stored row by row, so pixel (33, 19) is at index 19 × 64 + 33 = 1249.
            const int Index = Set(Editor).Textures[12].Pixels[19 * 64 + 33];
            return u"slot 12, x 33, y 19: index %1 (%2, %3, %4)"_s.arg(Index)
                .arg(Palette.Red[Index])
                .arg(Palette.Green[Index])
                .arg(Palette.Blue[Index]);
        };
        const QString Before = Under();
        QCOMPARE(Status->pointerText(), Before);

        // The pointer stays where it is while the pixel under it changes:
        // the text follows the edit, its undo and another palette. A click
        // right there selects the slot without moving it.
        Editor.ClickAtlas(12 % 8 * 64 + 33, 64 + 19);
        QCOMPARE(Editor.Main.document().current(), 12);
        Editor.btMirror->click();
        // The mirror must change the pixel under the pointer, or the checks that follow would
        // prove nothing.
        QVERIFY(Under() != Before);
        QCOMPARE(Status->pointerText(), Under());
        Editor.Main.findChild<QAction *>(u"mEditUndo"_s)->trigger();
        QCOMPARE(Status->pointerText(), Before);
        // 768 bytes of 1 give every entry the same colour. The status text shows it as (4, 4, 4),
        // so each value read from the file reaches the palette multiplied by four.
        QVERIFY(WriteBytes(PathOf(u"OTHER.PAL"_s), QByteArray(768, '\x01')));
        Editor.Script->FileAnswers << PathOf(u"OTHER.PAL"_s);
        Editor.mFileOpenPALFile->trigger();
        QCOMPARE(Status->pointerText(), Under());
        QVERIFY(Status->pointerText().endsWith(u"(4, 4, 4)"_s));
    }
};

QTEST_MAIN(ModderLoopTest)
#include "ModderLoopTest.moc"
