#pragma once

#include "FloorSet.h"
#include "Palette.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTemporaryDir;
class TFileWatcher;

// Slots handed to the user's own paint program. Each slot out is one file,
// Tex<N>.png in a private temporary folder that no other slot or editor
// shares: an exact indexed PNG whose colour table is the palette, as the
// folder form writes it. The file is watched; every time it changes and
// reads as a complete picture, pictureChanged() hands that picture over. A
// file caught half written, emptied or deleted is passed over until a
// complete picture appears. The folder is removed when this object goes.
class TExternalEdits final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TExternalEdits)
public:
    // Opens a file in the user's program; false when nothing could be
    // started, with the reason in *ErrorString when it knows one.
    using TOpener = std::function<bool(const QString &Path, QString *ErrorString)>;

    explicit TExternalEdits(QObject *Parent = nullptr);
    ~TExternalEdits() override;

    // Writes Pixels' level 0 as Tex<Slot>.png, opens it and watches it. A slot
    // already out is left as it is: no new file, no second program. True when
    // the slot is out, now or from before; false, with the reason in
    // *ErrorString, when it could not be handed out.
    bool edit(int Slot, const TSlotPixels &Pixels, const TPalette &Palette, QString *ErrorString = nullptr);

    // Ends every watch and removes the files; a program still showing one
    // keeps its own copy, which the editor does not read.
    void stopAll();

    // The slots out, in ascending order.
    QList<int> slotsOut() const;
    QString filePath(int Slot) const;

    // Milliseconds a file must stay unchanged before it is read: a program
    // that writes in pieces is then usually done.
    void setQuietDelay(int Milliseconds);
    // Replaces how files are opened (tests); the default is OpenInImageEditor.
    void setOpener(TOpener Opener);

    // Reads every file out now, as a change would, and reports what changed.
    void checkNow();

signals:
    // Picture is the complete picture now in the slot's file.
    void pictureChanged(int Slot, const QImage &Picture);
    void slotsOutChanged();

private:
    struct TOut {
        QString Path;
        // What the file held when last read or written: an unchanged file is no edit.
        QByteArray Seen;
    };

    bool EnsureFolder(QString *ErrorString);
    void Check(int Slot);

    std::unique_ptr<QTemporaryDir> FFolder;
    QHash<int, TOut> FOut;
    // Rearms itself when a program saves by renaming a new file over the old.
    TFileWatcher *FWatcher;
    TOpener FOpener;
};

// The environment variable that names the user's image editor, run with the
// file as its one argument, no shell in between.
inline constexpr char ImageEditorVariable[] = "VORREL_IMAGE_EDITOR";

// Opens Path in the program that VORREL_IMAGE_EDITOR names, or else in the
// desktop's program for PNG files. On failure *ErrorString names the program
// that could not be started, or says that the desktop has none.
bool OpenInImageEditor(const QString &Path, QString *ErrorString = nullptr);

// The picture in Bytes when it is complete and no larger than the largest
// picture, else a null image. A PNG counts as complete only once its closing
// chunk is there, so a file caught half written is never read.
QImage ReadCompletePicture(const QByteArray &Bytes);

// A picture from the user's program into one slot: the indices themselves
// when it is an indexed picture whose colour table is the palette, the
// closest colours otherwise; levels 1-3 are rebuilt from level 0 either way.
void ImportExternalPicture(TSlotPixels &Pixels, const QImage &Picture, const TPalette &Palette);
