// A long seeded random walk of commands, undo and redo through the document
// model, with a view that only listens to it. The walk keeps a fingerprint of
// the document at every point of the history and checks each undo and redo
// against it, and after every move the listening view must show exactly the
// document; at the end, undoing everything must give back the document as
// read and redoing everything the document as it ended. Built into the
// sanitizer run like every test.

#include "ListeningView.h"
#include "WindowFixture.h"

#include <QTemporaryDir>
#include <QUndoStack>

#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Every byte of the document except the file name and the selection.
size_t Fingerprint(const TFloorSet &Set)
{
    size_t Hash = qHashBits(Set.Flags.data(), Set.Flags.size(), 17);
    Hash = qHashBits(Set.LoadedFlags.data(), Set.LoadedFlags.size(), Hash);
    static_assert(sizeof(TFloorTexture) == 2 * SlotPixelBytes + 2 * TrailerBytes, "no padding to hash");
    return qHashBits(Set.Textures.data(), sizeof(Set.Textures), Hash);
}

bool SameDocument(const TFloorSet &A, const TFloorSet &B)
{
    return A.Flags == B.Flags && A.LoadedFlags == B.LoadedFlags && A.Textures == B.Textures;
}

QImage Picture(int Kind)
{
    QImage Image(40 + 20 * Kind, 90 - 10 * Kind, QImage::Format_RGB32);
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            Image.setPixel(x, y, qRgb((x * (Kind + 2)) & 0xff, (y * 5 + Kind * 40) & 0xff, ((x ^ y) * 3) & 0xff));
    return Image;
}

// ImportFolder is rare (a whole folder is read), so it is drawn apart from the rest.
enum TMove { Select, Import, Mirror, ReMip, Revert, Flag, Palette, Undo, Redo, MoveCount, ImportFolder };

} // namespace

class UndoRandomWalkTest : public QObject {
    Q_OBJECT
private slots:
    void walk();
};

void UndoRandomWalkTest::walk()
{
    const unsigned Seed = qEnvironmentVariableIsSet("VORREL_WALK_SEED")
        ? qEnvironmentVariableIntValue("VORREL_WALK_SEED")
        : 20261215u;
    const int Moves = 10000;
    qInfo("seed %u (VORREL_WALK_SEED repeats a walk), %d moves", Seed, Moves);
    std::mt19937 Random(Seed);
    auto Below = [&Random](int N) { return std::uniform_int_distribution<int>(0, N - 1)(Random); };

    QTemporaryDir Folder;
    QVERIFY(Folder.isValid());
    const QString GoodPalette = Folder.filePath(u"game.pal"_s);
    QByteArray PaletteBytes(PaletteFileBytes, '\0');
    for (int i = 0; i < PaletteFileBytes; ++i)
        PaletteBytes[i] = static_cast<char>((i * 5 + 3) % 64);
    QVERIFY(WriteBytes(GoodPalette, PaletteBytes));
    const QString ShortPalette = Folder.filePath(u"short.pal"_s);
    QVERIFY(WriteBytes(ShortPalette, PaletteBytes.left(100)));

    TFloorDocument Document;
    QVERIFY(WriteBytes(Folder.filePath(u"FLOORS"_s), MakeFloorsBytes(5)));
    QString Reason;
    QVERIFY2(Document.open(Folder.filePath(u"FLOORS"_s), &Reason), qPrintable(Reason));
    // Every step of the walk stays in the history.
    Document.setUndoLimit(Moves + 1);
    const TFloorSet AsRead = Document.floorSet();
    // The folder form of the document as read, which ImportFolder brings back.
    const QString Form = Folder.filePath(u"form"_s);
    const TOutcome Exported = Document.exportFolder(Form);
    QVERIFY2(Exported, qPrintable(Exported.reason()));
    TListeningView View(Document);

    const QUndoStack &History = *Document.undoStack();
    // Fingerprints of the document after 0, 1, 2... steps of the history.
    std::vector<size_t> States{Fingerprint(AsRead)};
    int Counts[MoveCount] = {};
    int FolderImports = 0;

    for (int Step = 0; Step < Moves; ++Step) {
        auto Move = static_cast<TMove>(Below(MoveCount));
        if (Below(250) == 0)
            Move = ImportFolder;
        const int IndexBefore = History.index();
        const size_t Before = Fingerprint(Document.floorSet());
        if (Move == ImportFolder)
            ++FolderImports;
        else
            ++Counts[Move];
        bool Changed = false;
        switch (Move) {
        case Select:
            Document.setCurrent(Below(SlotCount));
            break;
        case Import: {
            const TSlotEdit Kinds[] = {TSlotEdit::OpenPicture, TSlotEdit::Paste, TSlotEdit::DropPicture};
            const int Options = Below(4);
            Changed = Document.importPicture(Picture(Below(3)), TImportOptions{(Options & 1) != 0, (Options & 2) != 0},
                                             Kinds[Below(3)]);
            break;
        }
        case Mirror:
            Changed = Document.mirror();
            break;
        case ReMip:
            Changed = Document.reMip();
            break;
        case Revert:
            Changed = Document.revert();
            break;
        case Flag:
            Changed = Document.setFlag(Below(256));
            break;
        case Palette:
            // Not part of the history: later edits are made in it, and undo and redo must not care.
            Document.loadPalette(Below(3) == 0 ? ShortPalette : GoodPalette);
            break;
        case Undo:
            Document.undoStack()->undo();
            break;
        case Redo:
            Document.undoStack()->redo();
            break;
        case ImportFolder:
            QVERIFY2(Document.importFolder(Form, &Changed), "the folder as written reads back");
            break;
        case MoveCount:
            break;
        }
        const QByteArray Where = "move " + QByteArray::number(Step) + " of kind " + QByteArray::number(Move);
        QVERIFY2(View.ShowsDocument(), Where);

        const int Index = History.index();
        const size_t After = Fingerprint(Document.floorSet());
        if (Move == Undo || Move == Redo) {
            const bool Possible = Move == Undo ? IndexBefore > 0 : IndexBefore < int(States.size()) - 1;
            QVERIFY2(Index == IndexBefore + (Possible ? (Move == Undo ? -1 : 1) : 0), Where);
            QVERIFY2(After == States[Index], Where);
        } else if (Index == IndexBefore + 1) {
            // A new step: what could be redone is gone.
            QVERIFY2(Changed && After != Before, Where);
            States.resize(Index);
            States.push_back(After);
        } else if (Move == Flag && Index == IndexBefore && After != Before) {
            // Joined the previous flag step; what could be redone is gone.
            QVERIFY2(Changed, Where);
            States.resize(Index + 1);
            States[Index] = After;
        } else if (Move == Flag && Index == IndexBefore - 1) {
            QVERIFY2(After == States[Index], Where); // joined and undid itself
            States.resize(Index + 1);
        } else {
            QVERIFY2(!Changed && Index == IndexBefore && After == Before, Where);
        }
        QVERIFY2(History.count() == int(States.size()) - 1, Where);
        View.TakeEvents();
    }
    for (int Move = 0; Move < MoveCount; ++Move)
        QVERIFY2(Counts[Move] > Moves / MoveCount / 2, "every kind of move was made");
    QVERIFY2(FolderImports > 10, "the folder was read back now and then");
    qInfo("history of %d steps, %d of them undone at the end; %d folder imports", History.count(),
          History.count() - History.index(), FolderImports);

    const TFloorSet WalkEnd = Document.floorSet();
    const int EndIndex = History.index();
    while (History.canUndo())
        Document.undoStack()->undo();
    QVERIFY(SameDocument(Document.floorSet(), AsRead));
    QVERIFY(!Document.isModified());
    QVERIFY(View.ShowsDocument());
    while (History.canRedo())
        Document.undoStack()->redo();
    QCOMPARE(Fingerprint(Document.floorSet()), States.back());
    while (History.index() > EndIndex)
        Document.undoStack()->undo();
    QVERIFY(SameDocument(Document.floorSet(), WalkEnd));
    QVERIFY(View.ShowsDocument());
}

QTEST_MAIN(UndoRandomWalkTest)
#include "UndoRandomWalkTest.moc"
