#include "FolderPictures.h"

#include "FileAccess.h"
#include "FloorSet.h"
#include "Imaging.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

bool ReadSlotPicture(const QString &Path, QSize Used, TImportOptions Options, TSlotPicture &Picture,
                     QString *ErrorString)
{
    QString Why;
    Picture = {};
    // Any folder is read in bounded memory: pictures that cannot be read by
    // rows are read only up to the bound of a whole decode.
    if (!ReadPictureCorner(Path, Used, Picture.Picture, &Why, &Picture.Size, TWholeDecode::WithinFolderBound))
        return FailWith(ErrorString, Path + u": "_s + Why);
    // A picture no larger than the tile is fitted from its corner, which is
    // all of it; a larger one is averaged as it is decoded, never held whole.
    if (Options.Fit && (Picture.Size.width() > Used.width() || Picture.Size.height() > Used.height())) {
        if (!ReadPictureForImport(Path, {.Fit = true}, Picture.Fitted, &Why, TWholeDecode::WithinFolderBound))
            return FailWith(ErrorString, Path + u": "_s + Why);
    }
    return true;
}

bool CheckManifestSize(const QString &Path, qint64 Size, QString *ErrorString)
{
    if (Size <= LargestManifestBytes)
        return true;
    return FailWith(
        ErrorString,
        u"%1: %2 bytes, more than a folder manifest ever needs (%3 bytes at most)"_s.arg(Path).arg(Size).arg(
            LargestManifestBytes));
}

bool CheckFolderNames(const QString &Folder, QString *Ignored, QString *ErrorString)
{
    static const QRegularExpression SlotPicture(u"^(Tex|Mips)([0-9]+)\\.png$"_s);
    // Near misses: another case, a sign, a separator, another picture type.
    static const QRegularExpression LooksLikeOne(u"^(tex|mips)[-_ ]?[-+]?[0-9]+\\.(png|bmp|gif|jpe?g)$"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
    const QDir Dir(Folder);
    QStringList Missed;
    for (const QString &Name : Dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QRegularExpressionMatch Match = SlotPicture.match(Name);
        if (!Match.hasMatch()) {
            if (LooksLikeOne.match(Name).hasMatch())
                Missed.append(Name);
            continue;
        }
        const QString Digits = Match.captured(2);
        bool Ok = false;
        const int Slot = Digits.toInt(&Ok);
        if (Ok && Slot < SlotCount && Digits == QString::number(Slot))
            continue;
        const QString Path = Dir.filePath(Name);
        if (Ok && Slot < SlotCount)
            return FailWith(ErrorString,
                            u"%1: no such slot: slot numbers have no leading zeros (%2%3.png)"_s.arg(Path)
                                .arg(Match.captured(1))
                                .arg(Slot));
        return FailWith(ErrorString, Path + u": no such slot, slots are numbered 0 to 63"_s);
    }
    if (Ignored && !Missed.isEmpty())
        *Ignored = u"%1: ignored, not named as pack reads pictures (Tex0.png ... Tex63.png, Mips0.png ... "
                   u"Mips63.png): %2"_s.arg(QDir::cleanPath(Folder), Missed.join(u", "_s));
    return true;
}
