#pragma once

#include <QImage>
#include <QString>

class QMimeData;

// What a drag onto the window carries, decided from its data alone, and
// where it may land.
enum class TDropKind {
    None,        // refused: nothing usable, several files, a folder, a non-local address
    PictureFile, // one local file whose name says it is a picture
    PictureData, // picture data from another program (image/*), no local file
    Palette,     // one local .pal file, any case
    Floors,      // any other single local file of exactly a FLOORS file's size
    NotFloors,   // any other single local file: refused, Reason says why
    Floor,       // a whole floor, a tile dragged from another editor's window (FloorExchange.h)
};

struct TDrop {
    TDropKind Kind = TDropKind::None;
    QString Path;   // the local file, for the file kinds
    QString Reason; // why a NotFloors file, or a drop of None, is not taken, where it can be told

    bool isPicture() const { return Kind == TDropKind::PictureFile || Kind == TDropKind::PictureData; }
    // A picture or a floor takes the place of the floor it is dropped on.
    bool landsOnTile() const { return isPicture() || Kind == TDropKind::Floor; }
};

// A whole floor counts before anything else the drag may carry; then one
// local regular file decides by its name, and a file that is neither a
// palette nor a picture by its size; without local files, picture data counts
// (a browser drags a web address along with the picture). Cheap enough to run
// on every drag event: a size is all that is read.
TDrop ClassifyDrop(const QMimeData &Data);

// Whether a drag carrying Drop is taken with the pointer over Slot (-1 off
// the atlas): a picture or a floor lands only on a tile, the rest anywhere on the
// window. A file that is no FLOORS file is taken too, only to say why it is
// not opened. What is refused says why in *ErrorString, where there is
// something to tell.
bool IsDropTaken(const TDrop &Drop, int Slot, QString *ErrorString = nullptr);

// Whether the name's suffix is that of a picture format (any case), known to
// Qt's readers or not: a picture that cannot be read is a picture error, never
// something else.
bool IsPictureFileName(const QString &Path);

// The picture carried as data: Qt's own image form or the first image/* format
// that decodes. A null image when there is none.
QImage DroppedPicture(const QMimeData &Data);
