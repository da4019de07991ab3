// A long seeded random walk of commands, undo and redo through the real
// window. The walk keeps a fingerprint of the document at every point of the
// history and checks each undo and redo against it; at the end, undoing
// everything must give back the document as read and redoing everything the
// document as it ended. Built into the sanitizer run like every test.

#include "WindowFixture.h"

#include <QAction>
#include <QClipboard>
#include <QPushButton>
#include <QSpinBox>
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
    static_assert(sizeof(TFloorTexture) == 2 * SlotPixelBytes + TrailerBytes, "no padding to hash");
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

enum TMove { Select, Import, Paste, Mirror, ReMip, Revert, Flag, Undo, Redo, MoveCount };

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
    QStringList Pictures;
    for (int Kind = 0; Kind < 3; ++Kind) {
        Pictures << Folder.filePath(u"picture%1.png"_s.arg(Kind));
        QVERIFY(Picture(Kind).save(Pictures.last()));
    }
    const QString Broken = Folder.filePath(u"broken.png"_s);
    QVERIFY(WriteBytes(Broken, "not a picture"));

    TEditor Editor;
    TMain &Main = Editor.Main;
    QVERIFY(WriteBytes(Folder.filePath(u"FLOORS"_s), MakeFloorsBytes(5)));
    Editor.Script->FileAnswers << Folder.filePath(u"FLOORS"_s);
    Main.mFileOpenClick();
    QVERIFY(Editor.Script->Messages.isEmpty());
    // Every step of the walk stays in the history.
    Main.setUndoLimit(Moves + 1);
    const TFloorSet AsRead = Main.document();

    const QUndoStack &History = Main.undoStack();
    QAction *UndoItem = Main.findChild<QAction *>(u"mEditUndo"_s);
    QAction *RedoItem = Main.findChild<QAction *>(u"mEditRedo"_s);
    QSpinBox *FlagEditor = Main.findChild<QSpinBox *>(u"seFlag"_s);
    auto Button = [&Main](const QString &Name) { return Main.findChild<QPushButton *>(Name); };
    QVERIFY(UndoItem && RedoItem && FlagEditor && Button(u"btMirror"_s));

    // Fingerprints of the document after 0, 1, 2... steps of the history.
    std::vector<size_t> States{Fingerprint(AsRead)};
    int Counts[MoveCount] = {};

    for (int Step = 0; Step < Moves; ++Step) {
        const auto Move = static_cast<TMove>(Below(MoveCount));
        const int IndexBefore = History.index();
        const size_t Before = Fingerprint(Main.document());
        ++Counts[Move];
        switch (Move) {
        case Select:
            Main.SelectTexture(Below(SlotCount));
            break;
        case Import: {
            const int Choice = Below(5);
            if (Choice < 3)
                Editor.Script->FileAnswers << Pictures[Choice];
            else if (Choice == 3)
                Editor.Script->FileAnswers << Broken;
            else
                Editor.Script->FileAnswers << std::nullopt;
            Button(u"btOpen"_s)->click();
            break;
        }
        case Paste:
            QGuiApplication::clipboard()->setImage(Picture(Below(3)));
            Button(u"btPaste"_s)->click();
            break;
        case Mirror:
            Button(u"btMirror"_s)->click();
            break;
        case ReMip:
            Button(u"btReMip"_s)->click();
            break;
        case Revert:
            Editor.Script->MessageAnswers << (Below(4) == 0 ? QMessageBox::No : QMessageBox::Yes);
            Button(u"btRevert"_s)->click();
            break;
        case Flag:
            FlagEditor->setValue(Below(256));
            break;
        case Undo:
            UndoItem->trigger();
            break;
        case Redo:
            RedoItem->trigger();
            break;
        case MoveCount:
            break;
        }
        Editor.Script->Messages.clear();

        const int Index = History.index();
        const size_t After = Fingerprint(Main.document());
        const QByteArray Where = "move " + QByteArray::number(Step) + " of kind " + QByteArray::number(Move);
        if (Move == Undo || Move == Redo) {
            const bool Possible = Move == Undo ? IndexBefore > 0 : IndexBefore < int(States.size()) - 1;
            QVERIFY2(Index == IndexBefore + (Possible ? (Move == Undo ? -1 : 1) : 0), Where);
            QVERIFY2(After == States[Index], Where);
        } else if (Index == IndexBefore + 1) {
            // A new step: what could be redone is gone.
            QVERIFY2(After != Before, Where);
            States.resize(Index);
            States.push_back(After);
        } else if (Move == Flag && Index == IndexBefore && After != Before) {
            // Joined the previous flag step; what could be redone is gone.
            States.resize(Index + 1);
            States[Index] = After;
        } else if (Move == Flag && Index == IndexBefore - 1) {
            QVERIFY2(After == States[Index], Where); // joined and undid itself
            States.resize(Index + 1);
        } else {
            QVERIFY2(Index == IndexBefore && After == Before, Where);
        }
        QVERIFY2(History.count() == int(States.size()) - 1, Where);
    }
    for (int Move = 0; Move < MoveCount; ++Move)
        QVERIFY2(Counts[Move] > Moves / MoveCount / 2, "every kind of move was made");
    qInfo("history of %d steps, %d of them undone at the end", History.count(), History.count() - History.index());

    const TFloorSet WalkEnd = Main.document();
    const int EndIndex = History.index();
    while (UndoItem->isEnabled())
        UndoItem->trigger();
    QVERIFY(SameDocument(Main.document(), AsRead));
    while (RedoItem->isEnabled())
        RedoItem->trigger();
    QCOMPARE(Fingerprint(Main.document()), States.back());
    while (History.index() > EndIndex)
        UndoItem->trigger();
    QVERIFY(SameDocument(Main.document(), WalkEnd));
}

QTEST_MAIN(UndoRandomWalkTest)
#include "UndoRandomWalkTest.moc"
