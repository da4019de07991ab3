/*
 * Converts a floor set to and from a folder. The folder holds, for each slot, an indexed PNG of
 * level 0 and one of levels 1-3, plus a palette file and a JSON manifest of per-slot entries.
 * UnpackToFolder checks the target, writes everything into a TFolderWriter's staging folder and
 * commits it only after every file succeeded. PackFromFolder reads the palette and manifest and
 * checks the folder's names. It then builds each slot from its two pictures into a copy of the
 * caller's set and reports how many pictures had to be matched by colour.
 */
#include "FolderForm.h"

#include "FileAccess.h"
#include "FloorSet.h"
#include "FolderPictures.h"
#include "FolderSlots.h"
#include "FolderWriter.h"
#include "Imaging.h"
#include "IndexedPng.h"
#include "Manifest.h"
#include "Palette.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString ManifestName = u"floors.json"_s;
const QString PaletteName = u"palette.pal"_s;

// The one line a failed read or write gives: the file, then the core's reason.
QString FileError(const QString &Path, const QString &Reason)
{
    return Path + u": "_s + Reason;
}

bool ReadPalette(const QString &Path, TPalette &Palette, QString *ErrorString)
{
    QString Why;
    if (!LoadPalette(Palette, Path, &Why))
        return FailWith(ErrorString, FileError(Path, Why));
    return true;
}

bool WriteFile(const QString &Path, const QByteArray &Bytes, QString &Error)
{
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly))
        return FailWith(&Error, File.errorString());
    return WriteAll(File, Bytes.constData(), Bytes.size(), &Error);
}

// Writes every file of the folder form into Out.
bool WriteFolderFiles(const TFloorSet &Set, const TPalette &Palette, const QDir &Out, const QString &Shown,
                      QString *ErrorString)
{
    QString Reason;
    // Messages name files under Shown, the folder the user gave, not the staging folder the bytes
    // go to.
    auto WriteError = [&Shown, &Reason](const QString &Name) {
        return QDir(Shown).filePath(Name) + u": could not be written: "_s + Reason;
    };
    // Both images are made once and refilled for every slot, since each slot writes the same
    // regions of them.
    QImage Level0 = MakeIndexedImage(TileSide, TileSide, Palette);
    QImage Levels = MakeIndexedImage(LevelsPictureWidth, LevelsPictureHeight, Palette);
    for (int i = 0; i < SlotCount; ++i) {
        const TSlotPixels &Pixels = Set.Textures[i].Pixels;
        PutIndices(Level0, 0, 0, TileSide, Pixels.data());
        for (int Level = 1; Level < MipLevelCount; ++Level)
            PutIndices(Levels, LevelX(Level), 0, MipLevels[Level].Side, Pixels.data() + MipLevels[Level].FirstByte);
        if (!WriteIndexedPng(Level0, Out.filePath(TextureFileName(i)), &Reason))
            return FailWith(ErrorString, WriteError(TextureFileName(i)));
        if (!WriteIndexedPng(Levels, Out.filePath(MipsFileName(i)), &Reason))
            return FailWith(ErrorString, WriteError(MipsFileName(i)));
    }
    // The palette and the manifest are written after all the pictures, so a failure on any picture
    // returns before either exists.
    if (!WriteFile(Out.filePath(PaletteName), PaletteFileImage(Palette), Reason))
        return FailWith(ErrorString, WriteError(PaletteName));
    TManifestEntries Entries;
    for (int i = 0; i < SlotCount; ++i)
        Entries[i] = SlotEntryOf(Set.Textures[i], Set.Flags[i], Palette);
    if (!WriteFile(Out.filePath(ManifestName), ManifestText(Entries), Reason))
        return FailWith(ErrorString, WriteError(ManifestName));
    return true;
}

// The words for how many pictures of a folder were matched by colour, and why.
QString MatchedByColourNotice(const QString &Folder, const QString &PaletteShown, const std::array<int, 4> &Counts)
{
    // Only these three kinds count as matched, so 3 pictures of another palette plus 1 without a
    // palette give 4.
    const int Matched = Counts[int(TPictureTaking::OtherPalette)] + Counts[int(TPictureTaking::NoPalette)]
        + Counts[int(TPictureTaking::OtherSize)];
    if (Matched == 0)
        return {};
    auto Part = [](int Count, const QString &One, const QString &Many) { return (Count == 1 ? One : Many).arg(Count); };
    QStringList Why;
    if (const int N = Counts[int(TPictureTaking::OtherPalette)])
        Why.append(Part(N, u"%1 carries a palette other than "_s, u"%1 carry a palette other than "_s) + PaletteShown);
    if (const int N = Counts[int(TPictureTaking::NoPalette)])
        Why.append(Part(N, u"%1 carries no palette"_s, u"%1 carry no palette"_s));
    if (const int N = Counts[int(TPictureTaking::OtherSize)])
        Why.append(Part(N, u"%1 is not the size unpack writes"_s, u"%1 are not the size unpack writes"_s));
    // Every slot has two pictures, so the total is 2 * SlotCount, which is 128 for 64 slots.
    return u"%1: %2 of %3 pictures were matched by colour rather than kept exactly: %4"_s.arg(Folder)
        .arg(Matched)
        .arg(2 * SlotCount)
        .arg(Why.join(u", "_s));
}

} // namespace

QString TextureFileName(int Slot)
{
    return u"Tex%1.png"_s.arg(Slot);
}

QString MipsFileName(int Slot)
{
    return u"Mips%1.png"_s.arg(Slot);
}

TOutcome CheckUnpackTarget(const QString &FolderArgument)
{
    // cleanPath drops a trailing separator, so "out/" is checked as "out", the same path
    // UnpackToFolder works with.
    const QString Folder = QDir::cleanPath(FolderArgument);
    const QFileInfo Target(Folder);
    // A link that leads nowhere would be written through only at the end,
    // after every file; it is refused before any work.
    if (Target.isSymLink() && !Target.exists())
        return TOutcome::refused(Folder + u": is a link that leads to no folder ("_s + LinkTrouble(Folder)
                                 + u"); unpack makes a new folder"_s);
    if (Target.exists() && !Target.isDir())
        return TOutcome::refused(Folder + u": is not a folder; unpack makes a new folder"_s);
    // An existing folder passes only if it is empty or holds nothing but leftovers of an export.
    if (Target.exists() && !IsEmptyFolder(Folder) && !HoldsOnlyExportLeftovers(Folder))
        return TOutcome::refused(Folder + u": is not empty; unpack makes a new folder or fills an empty one"_s);
    return {};
}

TOutcome UnpackToFolder(const TFloorSet &Set, const TPalette &Palette, const QString &FolderArgument)
{
    if (TOutcome Check = CheckUnpackTarget(FolderArgument); !Check)
        return Check;
    // Messages name the folder as it was given; the work goes where it leads.
    const QString Folder = QDir::cleanPath(FolderArgument);
    TFolderWriter Writer(Folder, TFolderWriter::TKind::NewFolder, ManifestName);
    QString Reason;
    // The chain stops at the first failure: files are written only after Begin succeeds, and
    // Commit runs only once every file is in staging. The failing step's reason is returned.
    if (!Writer.Begin(&Reason) || !WriteFolderFiles(Set, Palette, Writer.Staging(), Folder, &Reason)
        || !Writer.Commit(&Reason))
        return TOutcome::failed(Reason);
    return {};
}

TOutcome PackFromFolder(const QString &Folder, const QString &PalettePath, TImportOptions Options, TFloorSet &Result)
{
    const QFileInfo Source(Folder);
    // A link that leads nowhere is not a folder either. It is tested first, so that its message
    // explains the link instead of saying the folder does not exist.
    if (!Source.isDir() && Source.isSymLink())
        return TOutcome::failed(Folder + u": "_s + LinkTrouble(Folder));
    if (!Source.isDir())
        return TOutcome::failed(Folder + (Source.exists() ? u": is not a folder"_s : u": does not exist"_s));
    // Read halfway through an export, the set would take some floors from
    // the old pictures and some from the new, and say nothing.
    if (HoldsUnfinishedExport(Folder))
        return TOutcome::failed(
            Folder + u": an export into this folder did not finish; export into it again to complete it"_s);
    const QDir In(Folder);

    TPalette Palette;
    // An empty PalettePath means the folder's own palette.pal, and whichever path is used is the
    // one named in errors and notices.
    const QString PaletteShown = PalettePath.isEmpty() ? In.filePath(PaletteName) : PalettePath;
    TManifestEntries Entries;
    QString Reason;
    QString Ignored;
    // CheckFolderNames may leave a notice in Ignored, which is passed on only after a successful
    // pack.
    if (!ReadPalette(PaletteShown, Palette, &Reason) || !ReadManifest(In.filePath(ManifestName), Entries, &Reason)
        || !CheckFolderNames(Folder, &Ignored, &Reason))
        return TOutcome::failed(Reason);

    // Built aside, so that a failure halfway leaves the caller's set whole.
    TFloorSet Set = Result;
    std::array<int, 4> Counts{};
    for (int i = 0; i < SlotCount; ++i) {
        // Only the part of each picture that a slot takes is decoded, so a
        // folder of pictures of any size costs what 128 small ones do.
        TSlotPicture Level0Picture;
        TSlotPicture LevelsPicture;
        // The level 0 picture is read with the caller's Options, and the levels picture with
        // default ones.
        if (!ReadSlotPicture(In.filePath(TextureFileName(i)), QSize(TileSide, TileSide), Options, Level0Picture,
                             &Reason)
            || !ReadSlotPicture(In.filePath(MipsFileName(i)), QSize(LevelsPictureWidth, LevelsPictureHeight), {},
                                LevelsPicture, &Reason))
            return TOutcome::failed(Reason);
        // BuildSlot writes into the copy's pixels and reports how each of the two pictures was
        // taken. Adding one count per picture makes the counts total 128 after the loop.
        const TSlotTaking Taking = BuildSlot(Set.Textures[i].Pixels, Level0Picture, LevelsPicture, Entries[i], Palette,
                                             Options);
        ++Counts[int(Taking.Level0)];
        ++Counts[int(Taking.Levels)];
        Set.Flags[i] = static_cast<std::uint8_t>(Entries[i].Flag);
        Set.Textures[i].Trailer = Entries[i].Trailer;
    }
    // This is reached only when every slot was read, so the caller's set changes all at once or
    // not at all.
    Result = Set;
    TOutcome Outcome;
    if (const QString Notice = MatchedByColourNotice(Folder, PaletteShown, Counts); !Notice.isEmpty())
        Outcome.notify(Notice);
    if (!Ignored.isEmpty())
        Outcome.notify(Ignored);
    return Outcome;
}
