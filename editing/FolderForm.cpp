#include "FolderForm.h"

#include "FileAccess.h"
#include "FloorSet.h"
#include "Imaging.h"
#include "IndexedPng.h"
#include "Palette.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString FormatName = u"vorrel-floors-folder"_s;
constexpr int FormatVersion = 1;
const QString ManifestName = u"floors.json"_s;
const QString PaletteName = u"palette.pal"_s;

QString TexName(int Slot)
{
    return u"Tex%1.png"_s.arg(Slot);
}

QString MipsName(int Slot)
{
    return u"Mips%1.png"_s.arg(Slot);
}

// Where level 1, 2 or 3 lies in the levels picture.
int LevelX(int Level)
{
    return Level == 1 ? 0 : Level == 2 ? 32 : 48;
}

constexpr int MipsBytes = SlotPixelBytes - TileSide * TileSide;

std::span<const std::uint8_t> Level0Of(const TSlotPixels &Pixels)
{
    return std::span(Pixels).first(TileSide * TileSide);
}

std::span<const std::uint8_t> MipsOf(const TSlotPixels &Pixels)
{
    return std::span(Pixels).subspan(TileSide * TileSide);
}

QString HashOf(std::span<const std::uint8_t> Indices)
{
    const QByteArrayView Bytes(Indices.data(), static_cast<qsizetype>(Indices.size()));
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex());
}

bool Fail(TFolderError *Error, const QString &Message, bool TargetRefused = false)
{
    if (Error)
        *Error = {TargetRefused, Message};
    return false;
}

// The one line a failed read or write gives: the file, then the core's reason.
QString FileError(const QString &Path, const QString &Reason)
{
    return Path + u": "_s + Reason;
}

std::optional<QString> ReadPalette(const QString &Path, TPalette &Palette)
{
    QString Reason;
    if (!LoadPalette(Palette, Path, &Reason))
        return FileError(Path, Reason);
    return std::nullopt;
}

std::optional<QString> ReadPicture(const QString &Path, QImage &Picture)
{
    QString Reason;
    Picture = ReadPictureFile(Path, &Reason);
    if (Picture.isNull())
        return FileError(Path, Reason);
    return std::nullopt;
}

bool WriteFile(const QString &Path, const QByteArray &Bytes, QString &Error)
{
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly) || File.write(Bytes) != Bytes.size() || !File.flush()) {
        Error = File.errorString();
        return false;
    }
    return true;
}

// ---- unpack ------------------------------------------------------------------

QByteArray Manifest(const TFloorSet &Set)
{
    QJsonArray Slots;
    for (int i = 0; i < SlotCount; ++i) {
        const TFloorTexture &Texture = Set.Textures[i];
        const QByteArray Trailer(reinterpret_cast<const char *>(Texture.Trailer.data()), TrailerBytes);
        // QJsonObject writes its keys in alphabetical order, which keeps every
        // block the same shape and a diff short.
        Slots.append(QJsonObject{
            {u"slot"_s, i},
            {u"flag"_s, int(Set.Flags[i])},
            {u"trailer"_s, QString::fromLatin1(Trailer.toHex())},
            {u"level0"_s, HashOf(Level0Of(Texture.Pixels))},
            {u"mips"_s, HashOf(MipsOf(Texture.Pixels))},
        });
    }
    const QJsonObject Root{{u"format"_s, FormatName}, {u"version"_s, FormatVersion}, {u"slots"_s, Slots}};
    return QJsonDocument(Root).toJson(QJsonDocument::Indented);
}

// A fresh folder beside Target, named after it, for writing into before it
// takes Target's place. Made with the usual permissions, which it keeps once
// renamed.
std::optional<QString> MakeStagingFolder(const QString &Target)
{
    const QFileInfo Info(Target);
    const QDir Parent(Info.absolutePath());
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        const QString Name =
            u".%1.unpack-%2"_s.arg(Info.fileName()).arg(QString::number(QRandomGenerator::global()->generate(), 16));
        if (Parent.mkdir(Name))
            return Parent.filePath(Name);
        if (!Parent.exists())
            break;
    }
    return std::nullopt;
}

bool IsEmptyFolder(const QString &Path)
{
    return QDir(Path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Puts the finished folder in place. An empty folder at Target gives way to
// it; rename() replaces an empty folder in one step where the system allows
// that, else the empty one is removed first.
bool MoveIntoPlace(const QString &Staging, const QString &Target)
{
    const QByteArray From = QFile::encodeName(Staging);
    const QByteArray To = QFile::encodeName(Target);
    if (std::rename(From.constData(), To.constData()) == 0)
        return true;
    const QFileInfo Info(Target);
    if (!Info.isDir() || !IsEmptyFolder(Target) || !QDir().rmdir(Target))
        return false;
    if (std::rename(From.constData(), To.constData()) == 0)
        return true;
    QDir().mkdir(Target); // put the empty folder back as it was
    return false;
}

// ---- pack ------------------------------------------------------------------

struct TSlotEntry {
    int Flag = 0;
    std::array<std::uint8_t, TrailerBytes> Trailer{};
    QString Level0Hash;
    QString MipsHash;
};

// A JSON value as it would be written, for messages.
QString JsonText(const QJsonValue &Value)
{
    QString Text = QString::fromUtf8(QJsonDocument(QJsonArray{Value}).toJson(QJsonDocument::Compact));
    return Text.mid(1, Text.size() - 2);
}

bool IsHex(const QString &Text, qsizetype Length)
{
    if (Text.size() != Length)
        return false;
    static const QRegularExpression HexDigits(u"^[0-9A-Fa-f]*$"_s);
    return HexDigits.match(Text).hasMatch();
}

// Reads and checks floors.json. Every message names the file and, where one
// applies, the slot and the key.
std::optional<QString> ReadManifest(const QString &Path, std::array<TSlotEntry, SlotCount> &Entries)
{
    TRegularFile File(Path);
    QString Reason;
    if (!File.OpenForReading(&Reason))
        return FileError(Path, Reason);
    const QByteArray Bytes = File.readAll();
    if (File.error() != QFileDevice::NoError)
        return FileError(Path, File.errorString());
    QJsonParseError ParseError;
    const QJsonDocument Document = QJsonDocument::fromJson(Bytes, &ParseError);
    if (ParseError.error != QJsonParseError::NoError)
        return u"%1: not valid JSON: %2 at byte %3"_s.arg(Path, ParseError.errorString()).arg(ParseError.offset);
    if (!Document.isObject())
        return Path + u": not a folder manifest: the top level is not a JSON object"_s;
    const QJsonObject Root = Document.object();

    const QJsonValue Format = Root.value(u"format"_s);
    if (Format.isUndefined())
        return Path + u": format: missing"_s;
    if (Format.toString() != FormatName)
        return u"%1: format: %2 is not \"%3\""_s.arg(Path, JsonText(Format), FormatName);
    const QJsonValue Version = Root.value(u"version"_s);
    if (Version.isUndefined())
        return Path + u": version: missing"_s;
    if (!Version.isDouble() || Version.toDouble() != FormatVersion)
        return u"%1: version: %2 is not supported, this tool reads version %3"_s.arg(Path, JsonText(Version))
            .arg(FormatVersion);
    const QJsonValue SlotsValue = Root.value(u"slots"_s);
    if (!SlotsValue.isArray())
        return Path + (SlotsValue.isUndefined() ? u": slots: missing"_s : u": slots: not a list"_s);

    std::array<bool, SlotCount> Seen{};
    const QJsonArray Slots = SlotsValue.toArray();
    for (qsizetype n = 0; n < Slots.size(); ++n) {
        if (!Slots[n].isObject())
            return u"%1: slots[%2]: not an object"_s.arg(Path).arg(n);
        const QJsonObject Block = Slots[n].toObject();
        const QJsonValue SlotValue = Block.value(u"slot"_s);
        if (SlotValue.isUndefined())
            return u"%1: slots[%2]: slot: missing"_s.arg(Path).arg(n);
        const double SlotNumber = SlotValue.toDouble(-1);
        if (!SlotValue.isDouble() || SlotNumber != std::floor(SlotNumber) || SlotNumber < 0 || SlotNumber >= SlotCount)
            return u"%1: slots[%2]: slot: %3 is not a slot number from 0 to 63"_s.arg(Path).arg(n).arg(
                JsonText(SlotValue));
        const int Slot = static_cast<int>(SlotNumber);
        const QString Where = u"%1: slot %2: "_s.arg(Path).arg(Slot);
        if (Seen[Slot])
            return Where + u"listed twice"_s;
        Seen[Slot] = true;

        for (auto It = Block.constBegin(); It != Block.constEnd(); ++It) {
            static const QStringList Known{u"slot"_s, u"flag"_s, u"trailer"_s, u"level0"_s, u"mips"_s};
            if (!Known.contains(It.key()))
                return Where + u"unknown key \""_s + It.key() + u'"';
        }
        TSlotEntry &Entry = Entries[Slot];
        const QJsonValue Flag = Block.value(u"flag"_s);
        if (Flag.isUndefined())
            return Where + u"flag: missing"_s;
        const double FlagNumber = Flag.toDouble(-1);
        if (!Flag.isDouble() || FlagNumber != std::floor(FlagNumber) || FlagNumber < 0 || FlagNumber > 255)
            return Where + u"flag: "_s + JsonText(Flag) + u" is not a whole number from 0 to 255"_s;
        Entry.Flag = static_cast<int>(FlagNumber);

        const QJsonValue Trailer = Block.value(u"trailer"_s);
        if (Trailer.isUndefined())
            return Where + u"trailer: missing"_s;
        if (!Trailer.isString() || !IsHex(Trailer.toString(), 2 * TrailerBytes))
            return Where + u"trailer: not 128 hex digits"_s;
        const QByteArray TrailerBytesRead = QByteArray::fromHex(Trailer.toString().toLatin1());
        std::copy(TrailerBytesRead.begin(), TrailerBytesRead.end(), Entry.Trailer.begin());

        const std::pair<QString, QString *> Hashes[] = {{u"level0"_s, &Entry.Level0Hash}, {u"mips"_s, &Entry.MipsHash}};
        for (const auto &[Key, Hash] : Hashes) {
            const QJsonValue Value = Block.value(Key);
            if (Value.isUndefined())
                return Where + Key + u": missing"_s;
            if (!Value.isString() || !IsHex(Value.toString(), 64))
                return Where + Key + u": not a SHA-256 of 64 hex digits"_s;
            *Hash = Value.toString().toLower();
        }
    }
    for (int Slot = 0; Slot < SlotCount; ++Slot)
        if (!Seen[Slot])
            return u"%1: slot %2: missing"_s.arg(Path).arg(Slot);
    return std::nullopt;
}

// A picture named like a slot's that no slot has: a sign that the folder is
// not what the user thinks it is.
std::optional<QString> FindStrayPicture(const QString &Folder)
{
    static const QRegularExpression SlotPicture(u"^(Tex|Mips)([0-9]+)\\.png$"_s);
    const QDir Dir(Folder);
    for (const QString &Name : Dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch Match = SlotPicture.match(Name);
        if (!Match.hasMatch())
            continue;
        bool Ok = false;
        const int Slot = Match.captured(2).toInt(&Ok);
        if (!Ok || Slot >= SlotCount || Match.captured(2) != QString::number(Slot))
            return Dir.filePath(Name) + u": no such slot, slots are numbered 0 to 63"_s;
    }
    return std::nullopt;
}

// The Side x Side block at (X, Y) of an inexact levels picture, by the
// editor's import: each pixel to its closest colour, white where the picture
// does not reach.
void QuantizeBlock(const QImage &Picture, int X, int Y, int Side, const TPalette &Palette, std::uint8_t *Out)
{
    const QRect Inside = QRect(X, Y, Side, Side) & Picture.rect();
    const QImage Block = !Inside.isEmpty() && Inside.topLeft() == QPoint(X, Y) ? Picture.copy(Inside) : QImage();
    TSlotPixels Scratch{};
    QuantizePictureIntoLevel0(Scratch, Block, Palette);
    for (int y = 0; y < Side; ++y)
        std::copy_n(Scratch.data() + y * TileSide, Side, Out + y * Side);
}

// Builds one slot's pixels from its two pictures and its manifest entry.
void BuildSlot(TSlotPixels &Pixels, const QImage &Level0Picture, const QImage &LevelsPicture, const TSlotEntry &Entry,
               const TPalette &Palette, TImportOptions Options)
{
    if (Level0Picture.size() == QSize(TileSide, TileSide) && HasPaletteColorTable(Level0Picture, Palette))
        TakeIndices(Level0Picture, 0, 0, TileSide, Pixels.data());
    else
        ImportPictureIntoLevel0(Pixels, Level0Picture, Palette, Options);

    std::array<std::uint8_t, MipsBytes> Levels{};
    const bool Exact = LevelsPicture.size() == QSize(LevelsPictureWidth, LevelsPictureHeight)
        && HasPaletteColorTable(LevelsPicture, Palette);
    for (int Level = 1; Level < MipLevelCount; ++Level) {
        std::uint8_t *Out = Levels.data() + MipLevels[Level].FirstByte - MipLevels[1].FirstByte;
        if (Exact)
            TakeIndices(LevelsPicture, LevelX(Level), 0, MipLevels[Level].Side, Out);
        else
            QuantizeBlock(LevelsPicture, LevelX(Level), 0, MipLevels[Level].Side, Palette, Out);
    }

    // Hand-made levels win; an unchanged levels picture follows a changed
    // level 0 by the editor's Re-Mip; with neither changed the levels are
    // exactly what unpack wrote.
    const bool LevelsChanged = HashOf(Levels) != Entry.MipsHash;
    const bool Level0Changed = HashOf(Level0Of(Pixels)) != Entry.Level0Hash;
    if (Level0Changed && !LevelsChanged)
        RebuildMipLevels(Pixels, Palette);
    else
        std::copy(Levels.begin(), Levels.end(), Pixels.begin() + TileSide * TileSide);
}

} // namespace

bool CheckUnpackTarget(const QString &FolderArgument, TFolderError *Error)
{
    const QString Folder = QDir::cleanPath(FolderArgument);
    const QFileInfo Target(Folder);
    if (Target.exists() && !Target.isDir())
        return Fail(Error, Folder + u": is not a folder; unpack makes a new folder"_s, true);
    if (Target.exists() && !IsEmptyFolder(Folder))
        return Fail(Error, Folder + u": is not empty; unpack makes a new folder or fills an empty one"_s, true);
    return true;
}

bool UnpackToFolder(const TFloorSet &Set, const TPalette &Palette, const QString &FolderArgument, TFolderError *Error)
{
    if (!CheckUnpackTarget(FolderArgument, Error))
        return false;
    // "out/" names the folder out, not a place inside it.
    const QString Folder = QDir::cleanPath(FolderArgument);
    const QFileInfo Target(Folder);
    const QFileInfo Parent(Target.absolutePath());
    if (!Parent.isDir())
        return Fail(Error, Folder + u": cannot be made: the folder "_s + Parent.filePath() + u" does not exist"_s);

    const std::optional<QString> Staging = MakeStagingFolder(Folder);
    if (!Staging)
        return Fail(Error, Folder + u": cannot be made: no new folder could be made in "_s + Parent.filePath());
    auto Abandon = [&Staging, Error](const QString &Message) {
        QDir(*Staging).removeRecursively();
        return Fail(Error, Message);
    };
    const QDir Out(*Staging);
    QString Reason;
    QImage Level0 = MakeIndexedImage(TileSide, TileSide, Palette);
    QImage Levels = MakeIndexedImage(LevelsPictureWidth, LevelsPictureHeight, Palette);
    for (int i = 0; i < SlotCount; ++i) {
        const TSlotPixels &Pixels = Set.Textures[i].Pixels;
        PutIndices(Level0, 0, 0, TileSide, Pixels.data());
        for (int Level = 1; Level < MipLevelCount; ++Level)
            PutIndices(Levels, LevelX(Level), 0, MipLevels[Level].Side, Pixels.data() + MipLevels[Level].FirstByte);
        if (!WriteIndexedPng(Level0, Out.filePath(TexName(i)), &Reason))
            return Abandon(QDir(Folder).filePath(TexName(i)) + u": could not be written: "_s + Reason);
        if (!WriteIndexedPng(Levels, Out.filePath(MipsName(i)), &Reason))
            return Abandon(QDir(Folder).filePath(MipsName(i)) + u": could not be written: "_s + Reason);
    }
    if (!WriteFile(Out.filePath(PaletteName), PaletteFileImage(Palette), Reason))
        return Abandon(QDir(Folder).filePath(PaletteName) + u": could not be written: "_s + Reason);
    if (!WriteFile(Out.filePath(ManifestName), Manifest(Set), Reason))
        return Abandon(QDir(Folder).filePath(ManifestName) + u": could not be written: "_s + Reason);
    if (!MoveIntoPlace(*Staging, Folder))
        return Abandon(Folder + u": could not be put in place"_s);
    return true;
}

bool PackFromFolder(const QString &Folder, const QString &PalettePath, TImportOptions Options, TFloorSet &Result,
                    TFolderError *Error)
{
    const QFileInfo Source(Folder);
    if (!Source.isDir())
        return Fail(Error, Folder + (Source.exists() ? u": is not a folder"_s : u": does not exist"_s));
    const QDir In(Folder);

    TPalette Palette;
    if (auto Message = ReadPalette(PalettePath.isEmpty() ? In.filePath(PaletteName) : PalettePath, Palette))
        return Fail(Error, *Message);
    std::array<TSlotEntry, SlotCount> Entries;
    if (auto Message = ReadManifest(In.filePath(ManifestName), Entries))
        return Fail(Error, *Message);
    if (auto Message = FindStrayPicture(Folder))
        return Fail(Error, *Message);

    // Built aside, so that a failure halfway leaves the caller's set whole.
    TFloorSet Set = Result;
    for (int i = 0; i < SlotCount; ++i) {
        QImage Level0Picture;
        if (auto Message = ReadPicture(In.filePath(TexName(i)), Level0Picture))
            return Fail(Error, *Message);
        QImage LevelsPicture;
        if (auto Message = ReadPicture(In.filePath(MipsName(i)), LevelsPicture))
            return Fail(Error, *Message);
        BuildSlot(Set.Textures[i].Pixels, Level0Picture, LevelsPicture, Entries[i], Palette, Options);
        Set.Flags[i] = static_cast<std::uint8_t>(Entries[i].Flag);
        Set.Textures[i].Trailer = Entries[i].Trailer;
    }
    Result = std::move(Set);
    return true;
}
