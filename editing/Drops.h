#pragma once

#include <QImage>
#include <QString>

class QMimeData;

// What a drag onto the window carries, decided from its data alone; where it
// may land (a picture only on a tile) is the window's business.
enum class TDropKind {
    None,        // refused: nothing usable, several files, a folder, a non-local address
    PictureFile, // one local file whose name says it is a picture
    PictureData, // picture data from another program (image/*), no local file
    Palette,     // one local .pal file, any case
    Floors,      // any other single local file
};

struct TDrop {
    TDropKind Kind = TDropKind::None;
    QString Path; // the local file, for the file kinds
};

// One local regular file decides by its name; without local files, picture
// data counts (a browser drags a web address along with the picture).
TDrop ClassifyDrop(const QMimeData &Data);

// Whether the name's suffix is one Qt's picture readers know (any case).
bool IsPictureFileName(const QString &Path);

// The picture carried as data: Qt's own image form or the first image/* format
// that decodes. A null image when there is none.
QImage DroppedPicture(const QMimeData &Data);
