#include "FloorsTool.h"

#include "FileAccess.h"
#include "FloorExchange.h"
#include "FloorSet.h"
#include "FolderForm.h"
#include "FolderWriter.h"
#include "Imaging.h"
#include "Palette.h"
#include "TextureEdits.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <memory>
#include <new>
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

// Reads the document and the palette of a command, in that order.
bool ReadInputs(const TDocumentArgs &Args, TFloorsInput &Document, TPalette &Palette, QString *ErrorString)
{
    return ReadFloorsInput(Args.FloorsPath, Document, ErrorString)
        && ReadToolPalette(Args.PalettePath, Palette, ErrorString);
}

QString OutputPathOf(const TDocumentArgs &Args)
{
    return Args.OutputPath.isEmpty() ? Args.FloorsPath : Args.OutputPath;
}

// Writes the edited set where the command was told to, with the editor's own
// writer, which replaces the file only once the new one is complete.
TToolResult SaveDocument(const TDocumentArgs &Args, const TFloorsInput &Document)
{
    const QString Target = OutputPathOf(Args);
    QString Reason;
    if (!Document.Set.WriteFloors(Target, &Reason, TReplaceMode::WholeFileOnly))
        return Failure(FileError(Target, Reason));
    return {ExitSuccess, {}, DroppedTailNotice(Args.FloorsPath, Document, Target)};
}

// The shape of every command that changes the document: read the document
// and the palette, let Edit read what else it needs and change the set in
// memory (or fail, saying why), and only then write, once.
template <typename TEdit>
TToolResult EditDocument(const TDocumentArgs &Args, TEdit &&Edit)
{
    TFloorsInput Document;
    TPalette Palette;
    QString Error;
    if (!ReadInputs(Args, Document, Palette, &Error) || !Edit(Document.Set, Palette, &Error))
        return Failure(Error);
    return SaveDocument(Args, Document);
}

struct TPicture {
    QString Name; // within the export folder
    QImage Image;
};

bool CheckExportFolder(const QString &Folder, QString *ErrorString)
{
    const QFileInfo Info(Folder);
    if (Info.exists() && !Info.isDir())
        return FailWith(ErrorString, Folder + u": is not a folder"_s);
    return true;
}

// Every picture export writes, in the order it writes them.
std::vector<TPicture> RenderExport(const TFloorSet &Set, const TPalette &Palette, bool WithMips)
{
    std::vector<TPicture> Pictures;
    for (int i = 0; i < SlotCount; ++i) {
        // The editor's Save texture for slot i.
        Pictures.push_back({TextureFileName(i), Drawn(RenderTexture(Set.Textures[i].Pixels, Palette))});
        if (WithMips) {
            QImage Preview;
            DrawPreview(Preview, Set.Textures[i].Pixels, Palette);
            Pictures.push_back({MipsFileName(i), Drawn(Preview)});
        }
    }
    return Pictures;
}

// Only regular files are replaced, through links; anything else in the way,
// a link loop too, stops the export before a folder is made or a file written.
bool CheckExportTargets(const QString &Folder, const std::vector<TPicture> &Pictures, QString *ErrorString)
{
    const QDir Target(Folder);
    // A folder that is not there yet (or a loop itself) holds no links; the writer says why it can't be made.
    const bool Exists = QFileInfo(Folder).isDir();
    for (const TPicture &Picture : Pictures) {
        const QString Path = Target.filePath(Picture.Name);
        QString Reason;
        if (!IsReplaceableFile(Path, &Reason) || (Exists && IsLinkLoop(Path, &Reason)))
            return FailWith(ErrorString, FileError(Path, Reason));
    }
    return true;
}

// Writes every picture beside the folder's files, then puts them all in place
// at once; a failure at any step leaves the folder as it was, and takes away
// again a folder that was made for the export. A killed export is finished
// or cleared by the next one into the folder.
bool WriteExport(const QString &Folder, const std::vector<TPicture> &Pictures, QString *ErrorString)
{
    TFolderWriter Writer(Folder, TFolderWriter::TKind::IntoFolder);
    QString Reason;
    if (!Writer.Begin(&Reason))
        return FailWith(ErrorString, Reason);
    for (const TPicture &Picture : Pictures) {
        if (!WritePngFile(Picture.Image, Writer.Staging().filePath(Picture.Name), &Reason, TReplaceMode::WholeFileOnly))
            return FailWith(ErrorString, FileError(Writer.TargetPath(Picture.Name), Reason));
    }
    if (!Writer.Commit(&Reason))
        return FailWith(ErrorString, Reason);
    return true;
}

bool LevelsMatchRebuild(const TSlotPixels &Pixels, const TPalette &Palette)
{
    TSlotPixels Rebuilt = Pixels;
    RebuildMipLevels(Rebuilt, Palette);
    return Rebuilt == Pixels;
}

// A picture the tool writes on its own: whole or not at all, and never in
// place in a read-only folder.
TToolResult WriteToolPicture(const QImage &Picture, const QString &PngPath)
{
    QString Reason;
    if (!WritePngFile(Picture, PngPath, &Reason, TReplaceMode::WholeFileOnly))
        return Failure(FileError(PngPath, Reason));
    return {};
}

} // namespace

bool ReadFloorsInput(const QString &Path, TFloorsInput &Input, QString *ErrorString)
{
    QString Reason;
    if (!Input.Set.ReadFloors(Path, &Reason))
        return FailWith(ErrorString, FileError(Path, Reason));
    // Only for what info shows and the notice about a dropped tail; the set
    // itself is what was read.
    Input.FileSize = QFileInfo(Path).size();
    return true;
}

QString DroppedTailNotice(const QString &Path, const TFloorsInput &Input, const QString &Target)
{
    if (Input.FileSize <= FloorsFileBytes)
        return {};
    return u"%1: warning: the last %2 bytes lie beyond the data and were not written to %3"_s.arg(Path)
        .arg(Input.FileSize - FloorsFileBytes)
        .arg(Target);
}

// A palette file that cannot be used is an error here: the editor falls back
// to the built-in palette, but a script must not quietly get other colours.
bool ReadToolPalette(const QString &Path, TPalette &Palette, QString *ErrorString)
{
    if (Path.isEmpty()) {
        ResetPalette(Palette);
        return true;
    }
    QString Reason;
    if (!LoadPalette(Palette, Path, &Reason))
        return FailWith(ErrorString, FileError(Path, Reason));
    return true;
}

QImage Drawn(QImage Picture)
{
    if (Picture.isNull())
        throw std::bad_alloc();
    return Picture;
}

TToolResult FromOutcome(const TOutcome &Outcome)
{
    if (!Outcome)
        return {Outcome.kind() == TOutcome::TKind::Refused ? ExitUsage : ExitFailure, {}, Outcome.reason()};
    return {ExitSuccess, {}, Outcome.notices().join(u'\n')};
}

TToolResult RunInfo(const TDocumentArgs &Args)
{
    TFloorsInput Document;
    TPalette Palette;
    QString Error;
    if (!ReadInputs(Args, Document, Palette, &Error))
        return Failure(Error);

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
    TFloorsInput Document;
    TPalette Palette;
    QString Error;
    if (!ReadInputs(Args, Document, Palette, &Error))
        return Failure(Error);

    // The editor's Export PNG: the atlas drawn from every level 0, then written.
    QImage Atlas = Drawn(MakeBlankAtlas());
    DrawAtlas(Atlas, Document.Set, Palette);
    return WriteToolPicture(Atlas, PngPath);
}

TToolResult RunView(const TDocumentArgs &Args, int Slot, QSize Size, const TFloorViewSettings &Settings,
                    const QString &PngPath)
{
    TFloorsInput Document;
    TPalette Palette;
    QString Error;
    if (!ReadInputs(Args, Document, Palette, &Error))
        return Failure(Error);

    QImage View;
    DrawFloorView(View, Size, Document.Set.Textures[Slot].Pixels, Palette, Settings);
    return WriteToolPicture(Drawn(View), PngPath);
}

TToolResult RunExport(const TDocumentArgs &Args, const QString &Folder, bool WithMips)
{
    TFloorsInput Document;
    TPalette Palette;
    QString Error;
    if (!ReadInputs(Args, Document, Palette, &Error))
        return Failure(Error);
    if (!CheckExportFolder(Folder, &Error))
        return Failure(Error);
    const std::vector<TPicture> Pictures = RenderExport(Document.Set, Palette, WithMips);
    if (!CheckExportTargets(Folder, Pictures, &Error) || !WriteExport(Folder, Pictures, &Error))
        return Failure(Error);
    return {};
}

TToolResult RunImport(const TDocumentArgs &Args, int Slot, const QString &PicturePath, TImportOptions Options)
{
    return EditDocument(Args, [&](TFloorSet &Set, const TPalette &Palette, QString *ErrorString) {
        // Fitting averages the whole picture as it is read; otherwise only its corner is used, and read.
        QImage Picture;
        QString Reason;
        if (!ReadPictureForImport(PicturePath, Options, Picture, &Reason))
            return FailWith(ErrorString, FileError(PicturePath, Reason));
        // The editor's Open picture into a slot, unless the options ask for more.
        ImportIntoPixels(Set.Textures[Slot].Pixels, Picture, Palette, Options);
        return true;
    });
}

TToolResult RunImportAtlas(const TDocumentArgs &Args, const QString &AtlasPath, TImportOptions Options)
{
    return EditDocument(Args, [&](TFloorSet &Set, const TPalette &Palette, QString *ErrorString) {
        auto WrongSize = [&AtlasPath, ErrorString](QSize Size) {
            return FailWith(ErrorString,
                            u"%1: is %2x%3 pixels, an atlas is %4x%4"_s.arg(AtlasPath)
                                .arg(Size.width())
                                .arg(Size.height())
                                .arg(AtlasSide));
        };
        // A picture of another size is refused from its header, before it is
        // decoded: a large one would cost its whole size in memory for nothing.
        if (TRegularFile File(AtlasPath); File.OpenForReading()) {
            const QSize Claimed = QImageReader(&File).size();
            if (Claimed.isValid() && Claimed != QSize(AtlasSide, AtlasSide))
                return WrongSize(Claimed);
        }
        QImage Atlas;
        QString Reason;
        if (!ReadPictureFile(AtlasPath, Atlas, &Reason))
            return FailWith(ErrorString, FileError(AtlasPath, Reason));
        if (Atlas.size() != QSize(AtlasSide, AtlasSide))
            return WrongSize(Atlas.size());
        // Each tile goes through the editor's import, as if it had been opened
        // as a picture of its own into its slot.
        for (int i = 0; i < SlotCount; ++i)
            ImportIntoPixels(Set.Textures[i].Pixels, Drawn(Atlas.copy(QRect(TileOrigin(i), QSize(TileSide, TileSide)))),
                             Palette, Options);
        return true;
    });
}

TToolResult RunMirror(const TDocumentArgs &Args, int Slot)
{
    return EditDocument(Args, [&](TFloorSet &Set, const TPalette &Palette, QString *) {
        MirrorPixels(Set.Textures[Slot].Pixels, Palette);
        return true;
    });
}

TToolResult RunTake(const TDocumentArgs &Args, const TTakeArgs &Take)
{
    return EditDocument(Args, [&](TFloorSet &Set, const TPalette &Palette, QString *Error) {
        // On the heap: a second set beside the document is too much for a stack frame.
        auto Source = std::make_unique<TFloorsInput>();
        TPalette SourcePalette = Palette;
        if (!ReadFloorsInput(Take.SourcePath, *Source, Error)
            || (!Take.SourcePalettePath.isEmpty() && !ReadToolPalette(Take.SourcePalettePath, SourcePalette, Error)))
            return false;
        // The window's Paste Floor, Match Colours where the palettes differ.
        TakeFloors(Set, Palette, Source->Set, SourcePalette, Take.First, Take.Last, Take.At);
        return true;
    });
}

TToolResult RunRemip(const TDocumentArgs &Args, std::optional<int> Slot)
{
    return EditDocument(Args, [&](TFloorSet &Set, const TPalette &Palette, QString *) {
        for (int i = 0; i < SlotCount; ++i)
            if (!Slot || *Slot == i)
                RebuildMipLevels(Set.Textures[i].Pixels, Palette);
        return true;
    });
}

TToolResult RunFlag(const TDocumentArgs &Args, int Slot, std::optional<int> Value)
{
    if (!Value) {
        TFloorsInput Document;
        QString Error;
        if (!ReadFloorsInput(Args.FloorsPath, Document, &Error))
            return Failure(Error);
        return {ExitSuccess, QString::number(Document.Set.Flags[Slot]) + u'\n', {}};
    }
    return EditDocument(Args, [&](TFloorSet &Set, const TPalette &, QString *) {
        Set.Flags[Slot] = static_cast<std::uint8_t>(*Value);
        return true;
    });
}
