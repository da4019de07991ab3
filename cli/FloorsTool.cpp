#include "FloorsTool.h"

#include "FileAccess.h"
#include "FloorSet.h"
#include "FolderForm.h"
#include "FolderUpdate.h"
#include "Imaging.h"
#include "Palette.h"
#include "TextureEdits.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

TToolResult Failure(const QString &Message)
{
    return {ExitFailure, {}, Message};
}

// The one line a failed read or write gives: the file, then the core's reason.
QString FileError(const QString &Path, const QString &Reason)
{
    return Path + u": "_s + Reason;
}

struct TDocument {
    TFloorSet Set;
    qint64 FileSize = 0;
};

std::optional<QString> ReadDocument(const QString &Path, TDocument &Document)
{
    QString Reason;
    if (!Document.Set.ReadFloors(Path, &Reason))
        return FileError(Path, Reason);
    // Only for what info shows and the warning about a dropped tail; the
    // document itself is what was read.
    Document.FileSize = QFileInfo(Path).size();
    return std::nullopt;
}

// A palette file that cannot be used is an error here: the editor falls back
// to the built-in palette, but a script must not quietly get other colours.
std::optional<QString> ReadToolPalette(const QString &Path, TPalette &Palette)
{
    if (Path.isEmpty()) {
        ResetPalette(Palette);
        return std::nullopt;
    }
    QString Reason;
    if (!LoadPalette(Palette, Path, &Reason))
        return FileError(Path, Reason);
    return std::nullopt;
}

// Reads the picture at Path, or only its top-left Corner when one is given.
std::optional<QString> ReadPicture(const QString &Path, QImage &Picture, QSize Corner = {})
{
    QString Reason;
    Picture = Corner.isValid() ? ReadPictureCorner(Path, Corner, &Reason) : ReadPictureFile(Path, &Reason);
    if (Picture.isNull())
        return FileError(Path, Reason);
    return std::nullopt;
}

// Reads the document and the palette of a command, in that order.
std::optional<QString> ReadInputs(const TDocumentArgs &Args, TDocument &Document, TPalette &Palette)
{
    if (auto Error = ReadDocument(Args.FloorsPath, Document))
        return Error;
    return ReadToolPalette(Args.PalettePath, Palette);
}

QString OutputPathOf(const TDocumentArgs &Args)
{
    return Args.OutputPath.isEmpty() ? Args.FloorsPath : Args.OutputPath;
}

// Writes the edited set where the command was told to, with the editor's own
// writer, which replaces the file only once the new one is complete.
TToolResult SaveDocument(const TDocumentArgs &Args, const TDocument &Document)
{
    const QString Target = OutputPathOf(Args);
    QString Reason;
    if (!Document.Set.WriteFloors(Target, &Reason, TReplaceMode::WholeFileOnly))
        return Failure(FileError(Target, Reason));
    TToolResult Result;
    if (Document.FileSize > FloorsFileBytes)
        Result.Message = u"%1: warning: the last %2 bytes lie beyond the data and were not written to %3"_s
                             .arg(Args.FloorsPath)
                             .arg(Document.FileSize - FloorsFileBytes)
                             .arg(Target);
    return Result;
}

// The shape of every command that changes the document: read the document
// and the palette, let Edit read what else it needs and change the set in
// memory, and only then write, once.
template <typename TEdit>
TToolResult EditDocument(const TDocumentArgs &Args, TEdit &&Edit)
{
    TDocument Document;
    TPalette Palette;
    if (auto Error = ReadInputs(Args, Document, Palette))
        return Failure(*Error);
    if (auto Error = Edit(Document.Set, Palette))
        return Failure(*Error);
    return SaveDocument(Args, Document);
}

struct TPicture {
    QString Name; // within the export folder
    QImage Image;
};

std::optional<QString> CheckExportFolder(const QString &Folder)
{
    const QFileInfo Info(Folder);
    if (Info.exists() && !Info.isDir())
        return Folder + u": is not a folder"_s;
    return std::nullopt;
}

// Every picture export writes, in the order it writes them.
std::vector<TPicture> RenderExport(const TFloorSet &Set, const TPalette &Palette, bool WithMips)
{
    std::vector<TPicture> Pictures;
    for (int i = 0; i < SlotCount; ++i) {
        // The editor's Save texture for slot i.
        Pictures.push_back({TextureFileName(i), RenderTexture(Set.Textures[i].Pixels, Palette)});
        if (WithMips) {
            QImage Preview;
            DrawPreview(Preview, Set.Textures[i].Pixels, Palette);
            Pictures.push_back({MipsFileName(i), Preview});
        }
    }
    return Pictures;
}

// Only regular files are replaced; anything else in the way stops the export
// before a folder is made or a file written.
std::optional<QString> CheckExportTargets(const QString &Folder, const std::vector<TPicture> &Pictures)
{
    const QDir Target(Folder);
    for (const TPicture &Picture : Pictures) {
        const QString Path = Target.filePath(Picture.Name);
        QString Reason;
        if (!IsReplaceableFile(Path, &Reason))
            return FileError(Path, Reason);
    }
    return std::nullopt;
}

// Writes every picture beside the folder's files, then puts them all in place
// at once; a failure at any step leaves the folder as it was, and takes away
// again a folder that was made for the export.
std::optional<QString> WriteExport(const QString &Folder, const std::vector<TPicture> &Pictures)
{
    TFolderUpdate Update(Folder);
    if (auto Error = Update.Begin())
        return Error;
    for (const TPicture &Picture : Pictures) {
        QString Reason;
        if (!WritePngFile(Picture.Image, Update.Stage(Picture.Name), &Reason))
            return FileError(Update.TargetPath(Picture.Name), Reason);
    }
    return Update.Commit();
}

bool LevelsMatchRebuild(const TSlotPixels &Pixels, const TPalette &Palette)
{
    TSlotPixels Rebuilt = Pixels;
    RebuildMipLevels(Rebuilt, Palette);
    return Rebuilt == Pixels;
}

} // namespace

TToolResult RunInfo(const TDocumentArgs &Args)
{
    TDocument Document;
    TPalette Palette;
    if (auto Error = ReadInputs(Args, Document, Palette))
        return Failure(*Error);

    QString Text;
    Text += u"File: "_s + Args.FloorsPath + u'\n';
    if (Document.FileSize == FloorsFileBytes)
        Text += u"Size: %1 bytes, complete\n"_s.arg(Document.FileSize);
    else
        Text += u"Size: %1 bytes, longer than needed: the last %2 bytes are ignored\n"_s.arg(Document.FileSize)
                    .arg(Document.FileSize - FloorsFileBytes);
    Text += u"Palette: "_s + (Args.PalettePath.isEmpty() ? u"built-in"_s : Args.PalettePath) + u'\n';
    Text += u"Slot  Flag  Levels 1-3\n"_s;
    int Matching = 0;
    for (int i = 0; i < SlotCount; ++i) {
        const bool Match = LevelsMatchRebuild(Document.Set.Textures[i].Pixels, Palette);
        Matching += Match ? 1 : 0;
        Text += u"%1  %2  %3\n"_s.arg(i, 4)
                    .arg(Document.Set.Flags[i], 4)
                    .arg(Match ? u"as rebuilt from level 0"_s : u"differ from a rebuild of level 0"_s);
    }
    Text += u"Levels 1-3 equal a rebuild from level 0 in %1 of %2 slots.\n"_s.arg(Matching).arg(SlotCount);
    return {ExitSuccess, Text, {}};
}

TToolResult RunExportAtlas(const TDocumentArgs &Args, const QString &PngPath)
{
    TDocument Document;
    TPalette Palette;
    if (auto Error = ReadInputs(Args, Document, Palette))
        return Failure(*Error);

    // The editor's Export PNG: the atlas drawn from every level 0, then written.
    QImage Atlas = MakeBlankAtlas();
    DrawAtlas(Atlas, Document.Set, Palette);
    QString Reason;
    if (!WritePngFile(Atlas, PngPath, &Reason))
        return Failure(FileError(PngPath, Reason));
    return {};
}

TToolResult RunExport(const TDocumentArgs &Args, const QString &Folder, bool WithMips)
{
    TDocument Document;
    TPalette Palette;
    if (auto Error = ReadInputs(Args, Document, Palette))
        return Failure(*Error);
    if (auto Error = CheckExportFolder(Folder))
        return Failure(*Error);
    const std::vector<TPicture> Pictures = RenderExport(Document.Set, Palette, WithMips);
    if (auto Error = CheckExportTargets(Folder, Pictures))
        return Failure(*Error);
    if (auto Error = WriteExport(Folder, Pictures))
        return Failure(*Error);
    return {};
}

TToolResult RunImport(const TDocumentArgs &Args, int Slot, const QString &PicturePath, TImportOptions Options)
{
    return EditDocument(Args, [&](TFloorSet &Set, const TPalette &Palette) -> std::optional<QString> {
        // Fitting averages the whole picture as it is read; otherwise only its corner is used, and read.
        QString Reason;
        const QImage Picture = ReadPictureForImport(PicturePath, Options, &Reason);
        if (Picture.isNull())
            return FileError(PicturePath, Reason);
        // The editor's Open picture into a slot, unless the options ask for more.
        ImportIntoSlot(Set, Slot, Picture, Palette, Options);
        return std::nullopt;
    });
}

TToolResult RunImportAtlas(const TDocumentArgs &Args, const QString &AtlasPath, TImportOptions Options)
{
    return EditDocument(Args, [&](TFloorSet &Set, const TPalette &Palette) -> std::optional<QString> {
        auto WrongSize = [&AtlasPath](QSize Size) {
            return u"%1: is %2x%3 pixels, an atlas is %4x%4"_s.arg(AtlasPath)
                .arg(Size.width())
                .arg(Size.height())
                .arg(AtlasSide);
        };
        // A picture of another size is refused from its header, before it is
        // decoded: a large one would cost its whole size in memory for nothing.
        if (TRegularFile File(AtlasPath); File.OpenForReading()) {
            const QSize Claimed = QImageReader(&File).size();
            if (Claimed.isValid() && Claimed != QSize(AtlasSide, AtlasSide))
                return WrongSize(Claimed);
        }
        QImage Atlas;
        if (auto Error = ReadPicture(AtlasPath, Atlas))
            return Error;
        if (Atlas.size() != QSize(AtlasSide, AtlasSide))
            return WrongSize(Atlas.size());
        // Each tile goes through the editor's import, as if it had been opened
        // as a picture of its own into its slot.
        for (int i = 0; i < SlotCount; ++i)
            ImportIntoSlot(Set, i, Atlas.copy(QRect(TileOrigin(i), QSize(TileSide, TileSide))), Palette, Options);
        return std::nullopt;
    });
}

TToolResult RunMirror(const TDocumentArgs &Args, int Slot)
{
    return EditDocument(Args, [&](TFloorSet &Set, const TPalette &Palette) -> std::optional<QString> {
        MirrorSlot(Set, Slot, Palette);
        return std::nullopt;
    });
}

TToolResult RunRemip(const TDocumentArgs &Args, std::optional<int> Slot)
{
    return EditDocument(Args, [&](TFloorSet &Set, const TPalette &Palette) -> std::optional<QString> {
        for (int i = 0; i < SlotCount; ++i)
            if (!Slot || *Slot == i)
                ReMipSlot(Set, i, Palette);
        return std::nullopt;
    });
}

TToolResult RunFlag(const TDocumentArgs &Args, int Slot, std::optional<int> Value)
{
    if (!Value) {
        TDocument Document;
        if (auto Error = ReadDocument(Args.FloorsPath, Document))
            return Failure(*Error);
        return {ExitSuccess, QString::number(Document.Set.Flags[Slot]) + u'\n', {}};
    }
    return EditDocument(Args, [&](TFloorSet &Set, const TPalette &) -> std::optional<QString> {
        SetSlotFlag(Set, Slot, static_cast<std::uint8_t>(*Value));
        return std::nullopt;
    });
}
