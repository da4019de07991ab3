#include "FloorsTool.h"

#include "FloorSet.h"
#include "Imaging.h"
#include "Palette.h"
#include "PictureLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

TToolResult Failure(const QString &Message)
{
    return {ExitFailure, {}, Message};
}

// Why a path that should have been read could not be.
QString DescribeUnreadable(const QString &Path)
{
    const QFileInfo Info(Path);
    if (!Info.exists())
        return Path + u": does not exist"_s;
    if (Info.isDir())
        return Path + u": is a folder, not a file"_s;
    if (!Info.isFile())
        return Path + u": is not a regular file"_s;
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return Path + u": cannot be opened: "_s + File.errorString();
    return Path + u": could not be read"_s;
}

// Why a path that should have been written could not be.
QString DescribeUnwritable(const QString &Path)
{
    const QFileInfo Info(Path);
    if (Info.isDir())
        return Path + u": is a folder, not a file"_s;
    const QFileInfo Folder(Info.absolutePath());
    if (!Folder.exists())
        return Path + u": cannot be written: the folder "_s + Folder.filePath() + u" does not exist"_s;
    if (!Folder.isDir())
        return Path + u": cannot be written: "_s + Folder.filePath() + u" is not a folder"_s;
    return Path + u": could not be written"_s;
}

// The core writers refuse a target that is a device, a pipe or a folder; the
// tool checks first so that it can say why, and so that a command writing
// several files fails before it has written any of them.
std::optional<QString> CheckOutputTarget(const QString &Path)
{
    const QFileInfo Info(Path);
    if (Info.exists() && !Info.isFile())
        return Info.isDir() ? Path + u": is a folder, not a file"_s
                            : Path + u": is not a regular file and cannot be replaced"_s;
    const QFileInfo Folder(Info.absolutePath());
    if (!Folder.isDir())
        return DescribeUnwritable(Path);
    return std::nullopt;
}

struct TDocument {
    TFloorSet Set;
    qint64 FileSize = 0;
};

std::optional<QString> ReadDocument(const QString &Path, TDocument &Document)
{
    if (!Document.Set.ReadFloors(Path)) {
        const QFileInfo Info(Path);
        if (Info.isFile() && Info.size() < FloorsFileBytes)
            return u"%1: too short: %2 bytes, a complete FLOORS file has %3 bytes"_s.arg(Path).arg(Info.size()).arg(
                FloorsFileBytes);
        return DescribeUnreadable(Path);
    }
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
    if (LoadPalette(Palette, Path))
        return std::nullopt;
    const QFileInfo Info(Path);
    if (Info.isFile() && Info.size() < PaletteFileBytes)
        return u"%1: too short: %2 bytes, a palette file has %3 bytes"_s.arg(Path).arg(Info.size()).arg(
            PaletteFileBytes);
    return DescribeUnreadable(Path);
}

// Reads the picture at Path, or only its top-left Corner when one is given.
std::optional<QString> ReadPicture(const QString &Path, QImage &Picture, QSize Corner = {})
{
    QString Reason;
    Picture = Corner.isValid() ? ReadPictureCorner(Path, Corner, &Reason) : ReadPictureFile(Path, &Reason);
    if (!Picture.isNull())
        return std::nullopt;
    // A size beyond the largest picture is named, so the user knows it is not damage.
    if (Reason.startsWith(u"picture header claims"_s))
        return u"%1: %2, more than the largest picture read (%3 × %3)"_s.arg(Path, Reason).arg(LargestPictureSide);
    const QFileInfo Info(Path);
    if (Info.isFile()) {
        QFile File(Path);
        if (File.open(QIODevice::ReadOnly))
            return Path + u": is not a picture that can be read (PNG, JPEG, BMP or GIF)"_s;
    }
    return DescribeUnreadable(Path);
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
    if (!Document.Set.WriteFloors(Target))
        return Failure(DescribeUnwritable(Target));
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
// memory, check the target, and only then write, once.
template <typename TEdit>
TToolResult EditDocument(const TDocumentArgs &Args, TEdit &&Edit)
{
    TDocument Document;
    TPalette Palette;
    if (auto Error = ReadInputs(Args, Document, Palette))
        return Failure(*Error);
    if (auto Error = Edit(Document.Set, Palette))
        return Failure(*Error);
    if (auto Error = CheckOutputTarget(OutputPathOf(Args)))
        return Failure(*Error);
    return SaveDocument(Args, Document);
}

bool LevelsMatchRebuild(const TSlotPixels &Pixels, const TPalette &Palette)
{
    TSlotPixels Rebuilt = Pixels;
    RebuildMipLevels(Rebuilt, Palette);
    return Rebuilt == Pixels;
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
        Text += u"Size: %1 bytes, longer than needed: the last %2 bytes are ignored\n"_s.arg(Document.FileSize).arg(
            Document.FileSize - FloorsFileBytes);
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
    if (auto Error = CheckOutputTarget(PngPath))
        return Failure(*Error);

    // The editor's Export PNG: the atlas drawn from every level 0, then written.
    QImage Atlas = MakeBlankAtlas();
    DrawAtlas(Atlas, Document.Set, Palette);
    if (!WritePngFile(Atlas, PngPath))
        return Failure(DescribeUnwritable(PngPath));
    return {};
}

TToolResult RunExport(const TDocumentArgs &Args, const QString &Folder, bool WithMips)
{
    TDocument Document;
    TPalette Palette;
    if (auto Error = ReadInputs(Args, Document, Palette))
        return Failure(*Error);

    const QFileInfo FolderInfo(Folder);
    if (FolderInfo.exists() && !FolderInfo.isDir())
        return Failure(Folder + u": is not a folder"_s);

    struct TPicture {
        QString Name;
        QImage Image;
    };
    std::vector<TPicture> Pictures;
    for (int i = 0; i < SlotCount; ++i) {
        // The editor's Save texture for slot i.
        Pictures.push_back({TextureFileName(i), RenderTexture(Document.Set.Textures[i].Pixels, Palette)});
        if (WithMips) {
            QImage Preview;
            DrawPreview(Preview, Document.Set.Textures[i].Pixels, Palette);
            Pictures.push_back({MipsFileName(i), Preview});
        }
    }
    const QDir Target(Folder);
    for (const TPicture &Picture : Pictures) {
        const QString Path = Target.filePath(Picture.Name);
        const QFileInfo Info(Path);
        if (Info.exists() && !Info.isFile())
            return Failure(Path + u": is in the way and is not a regular file"_s);
    }

    // A folder that is not there yet is made, and taken away again if the
    // export fails, so that a failure leaves the file system as it was.
    QStringList Created;
    for (QString Missing = QDir::cleanPath(FolderInfo.absoluteFilePath()); !QFileInfo::exists(Missing);) {
        Created.prepend(Missing);
        const QString Parent = QFileInfo(Missing).absolutePath();
        if (Parent == Missing)
            break;
        Missing = Parent;
    }
    if (!Created.isEmpty() && !QDir().mkpath(Folder)) {
        for (auto It = Created.crbegin(); It != Created.crend(); ++It)
            QDir().rmdir(*It);
        return Failure(Folder + u": the folder could not be created"_s);
    }
    auto Undo = [&Created] {
        for (auto It = Created.crbegin(); It != Created.crend(); ++It)
            QDir().rmdir(*It);
    };

    // Every picture is written into a scratch folder inside the target first;
    // only when all of them are on disk do they replace the old files, by
    // renames within one folder, which need no further space.
    auto Staging = std::make_unique<QTemporaryDir>(Target.filePath(u".vorrel-floors-XXXXXX"_s));
    if (!Staging->isValid()) {
        Staging.reset();
        Undo();
        return Failure(DescribeUnwritable(Target.filePath(Pictures.front().Name)));
    }
    for (const TPicture &Picture : Pictures) {
        if (!WritePngFile(Picture.Image, Staging->filePath(Picture.Name))) {
            Staging.reset();
            Undo();
            return Failure(DescribeUnwritable(Target.filePath(Picture.Name)));
        }
    }
    for (const TPicture &Picture : Pictures) {
        const QString From = Staging->filePath(Picture.Name);
        const QString To = Target.filePath(Picture.Name);
        if (std::rename(QFile::encodeName(From).constData(), QFile::encodeName(To).constData()) != 0)
            return Failure(To + u": could not be replaced"_s);
    }
    return {};
}

TToolResult RunImport(const TDocumentArgs &Args, int Slot, const QString &PicturePath)
{
    return EditDocument(Args, [&](TFloorSet &Set, const TPalette &Palette) -> std::optional<QString> {
        QImage Picture;
        if (auto Error = ReadPicture(PicturePath, Picture, QSize(TileSide, TileSide)))
            return Error;
        // The editor's Open picture into a slot.
        TSlotPixels &Pixels = Set.Textures[Slot].Pixels;
        QuantizePictureIntoLevel0(Pixels, Picture, Palette);
        RebuildMipLevels(Pixels, Palette);
        return std::nullopt;
    });
}

TToolResult RunImportAtlas(const TDocumentArgs &Args, const QString &AtlasPath)
{
    return EditDocument(Args, [&](TFloorSet &Set, const TPalette &Palette) -> std::optional<QString> {
        QImage Atlas;
        if (auto Error = ReadPicture(AtlasPath, Atlas))
            return Error;
        if (Atlas.width() != AtlasSide || Atlas.height() != AtlasSide)
            return u"%1: is %2x%3 pixels, an atlas is %4x%4"_s.arg(AtlasPath)
                .arg(Atlas.width())
                .arg(Atlas.height())
                .arg(AtlasSide);
        // Each tile goes through the editor's import, as if it had been opened
        // as a picture of its own into its slot.
        for (int i = 0; i < SlotCount; ++i) {
            const QImage Tile = Atlas.copy((i % 8) * TileSide, (i / 8) * TileSide, TileSide, TileSide);
            TSlotPixels &Pixels = Set.Textures[i].Pixels;
            QuantizePictureIntoLevel0(Pixels, Tile, Palette);
            RebuildMipLevels(Pixels, Palette);
        }
        return std::nullopt;
    });
}

TToolResult RunMirror(const TDocumentArgs &Args, int Slot)
{
    return EditDocument(Args, [&](TFloorSet &Set, const TPalette &Palette) -> std::optional<QString> {
        TSlotPixels &Pixels = Set.Textures[Slot].Pixels;
        MirrorLevel0(Pixels);
        RebuildMipLevels(Pixels, Palette);
        return std::nullopt;
    });
}

TToolResult RunRemip(const TDocumentArgs &Args, std::optional<int> Slot)
{
    return EditDocument(Args, [&](TFloorSet &Set, const TPalette &Palette) -> std::optional<QString> {
        for (int i = 0; i < SlotCount; ++i)
            if (!Slot || *Slot == i)
                RebuildMipLevels(Set.Textures[i].Pixels, Palette);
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
        Set.Flags[Slot] = static_cast<std::uint8_t>(*Value);
        return std::nullopt;
    });
}
