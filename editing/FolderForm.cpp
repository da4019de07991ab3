#include "FolderForm.h"

#include "FileAccess.h"
#include "FloorSet.h"
#include "FolderFormParts.h"
#include "FolderPictures.h"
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
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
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

QString HashOfBytes(QByteArrayView Bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex());
}

QString HashOf(std::span<const std::uint8_t> Indices)
{
    return HashOfBytes(QByteArrayView(Indices.data(), static_cast<qsizetype>(Indices.size())));
}

// The colours that indices show: red, green, blue per index.
QByteArray ColoursOf(std::span<const std::uint8_t> Indices, const TPalette &Palette)
{
    QByteArray Colours(3 * static_cast<qsizetype>(Indices.size()), Qt::Uninitialized);
    char *Out = Colours.data();
    for (const std::uint8_t Index : Indices) {
        *Out++ = static_cast<char>(Palette.Red[Index]);
        *Out++ = static_cast<char>(Palette.Green[Index]);
        *Out++ = static_cast<char>(Palette.Blue[Index]);
    }
    return Colours;
}

// The colours of the Side x Side block at (X, Y) of a picture as it shows
// them, alpha aside, appended to Colours. Indexed and 32-bit pictures are
// read row by row, as QImage::pixel() would read them pixel by pixel.
void AppendPictureColours(QByteArray &Colours, const QImage &Picture, int X, int Y, int Side)
{
    const qsizetype Start = Colours.size();
    Colours.resize(Start + 3 * qsizetype(Side) * Side);
    char *Out = Colours.data() + Start;
    auto Put = [&Out](QRgb Colour) {
        *Out++ = static_cast<char>(qRed(Colour));
        *Out++ = static_cast<char>(qGreen(Colour));
        *Out++ = static_cast<char>(qBlue(Colour));
    };
    switch (Picture.format()) {
    case QImage::Format_Indexed8: {
        // An index beyond the table reads as 0, as pixel() has it.
        const QList<QRgb> Table = Picture.colorTable();
        for (int y = 0; y < Side; ++y) {
            const uchar *Line = Picture.constScanLine(Y + y) + X;
            for (int x = 0; x < Side; ++x)
                Put(Line[x] < Table.size() ? Table[Line[x]] : 0);
        }
        break;
    }
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        for (int y = 0; y < Side; ++y) {
            const auto *Line = reinterpret_cast<const QRgb *>(Picture.constScanLine(Y + y)) + X;
            for (int x = 0; x < Side; ++x)
                Put(Line[x]);
        }
        break;
    default:
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                Put(Picture.pixel(X + x, Y + y));
    }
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

bool WriteFile(const QString &Path, const QByteArray &Bytes, QString &Error)
{
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly))
        return FailWith(&Error, File.errorString());
    return WriteAll(File, Bytes.constData(), Bytes.size(), &Error);
}

// ---- unpack ------------------------------------------------------------------

QByteArray Manifest(const TFloorSet &Set, const TPalette &Palette)
{
    QJsonArray Slots;
    for (int i = 0; i < SlotCount; ++i) {
        const TSlotEntry Entry = SlotEntryOf(Set.Textures[i], Set.Flags[i], Palette);
        const QByteArray Trailer(reinterpret_cast<const char *>(Entry.Trailer.data()), TrailerBytes);
        // QJsonObject writes its keys in alphabetical order, which keeps every
        // block the same shape and a diff short.
        Slots.append(QJsonObject{
            {u"slot"_s, i},
            {u"flag"_s, Entry.Flag},
            {u"trailer"_s, QString::fromLatin1(Trailer.toHex())},
            {u"level0"_s, Entry.Level0Hash},
            {u"mips"_s, Entry.MipsHash},
            {u"level0colours"_s, Entry.Level0ColoursHash},
            {u"mipscolours"_s, Entry.MipsColoursHash},
        });
    }
    const QJsonObject Root{{u"format"_s, FormatName}, {u"version"_s, FormatVersion}, {u"slots"_s, Slots}};
    return QJsonDocument(Root).toJson(QJsonDocument::Indented);
}

bool IsEmptyFolder(const QString &Path)
{
    return QDir(Path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// The folder an unpack into Folder fills: "out/" and "." name a folder, not
// a place inside it, and a link to a folder is followed, so that the link
// stays and the folder it points to is filled.
QString ResolveTarget(const QString &Folder)
{
    const QFileInfo Info(QDir::cleanPath(QFileInfo(Folder).absoluteFilePath()));
    if (Info.isSymLink() && Info.isDir())
        return Info.canonicalFilePath();
    return Info.absoluteFilePath();
}

// Beside each target folder, while it is written: the folder being filled and
// a lock file that says whether its writer still runs. The names are the
// target's own, so that a later unpack finds what a killed one left.
QString StagingName(const QString &TargetName)
{
    return u".%1.unpack-staging"_s.arg(TargetName);
}

QString LockName(const QString &TargetName)
{
    return u".%1.unpack-lock"_s.arg(TargetName);
}

// Takes away what killed unpacks left in Parent: staging folders and lock
// files whose writer no longer runs. One still being written keeps its lock
// and is left alone.
void RemoveAbandonedStaging(const QDir &Parent)
{
    static const QRegularExpression Leftover(u"^\\.(.+)\\.unpack-(staging|lock)$"_s);
    QSet<QString> Targets;
    for (const QString &Name :
         Parent.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch Match = Leftover.match(Name);
        if (Match.hasMatch())
            Targets.insert(Match.captured(1));
    }
    for (const QString &Target : std::as_const(Targets)) {
        const QString LockPath = Parent.filePath(LockName(Target));
        QLockFile Lock(LockPath);
        Lock.setStaleLockTime(0);
        if (!Lock.tryLock(0)) {
            // A writer killed after making its lock file but before naming
            // itself in it leaves a lock that names no one and that no one
            // holds: a live writer holds its lock before it writes its name.
            qint64 Pid = 0;
            QString Host;
            QString Application;
            if (Lock.getLockInfo(&Pid, &Host, &Application) || IsFileLockHeld(LockPath) || !QFile::remove(LockPath)
                || !Lock.tryLock(0))
                continue;
        }
        QDir(Parent.filePath(StagingName(Target))).removeRecursively();
        Lock.unlock();
    }
}

// Puts the finished folder in place of Target. An empty folder at Target
// gives way to it: rename() replaces an empty folder in one step where the
// system allows that, else the empty one is removed first.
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

// The current folder cannot give way to a new one: the caller (a shell, a
// script) would be left in a folder that no longer has a name. It is filled
// instead, the finished files moved in one by one and floors.json last, so
// that a folder filled only in part has no manifest and pack refuses it.
bool FillInPlace(const QString &Staging, const QString &Target, QString &Reason)
{
    QDir From(Staging);
    QStringList Names = From.entryList(QDir::Files | QDir::Hidden);
    Names.removeAll(ManifestName);
    Names.append(ManifestName);
    for (const QString &Name : std::as_const(Names)) {
        const QString To = QDir(Target).filePath(Name);
        if (!QFile::rename(From.filePath(Name), To)) {
            Reason = To + u": could not be moved in place"_s;
            return false;
        }
    }
    return SyncFolder(Target, &Reason) && From.rmdir(Staging);
}

bool IsCurrentFolder(const QString &Target)
{
    return QFileInfo(Target).canonicalFilePath() == QFileInfo(QDir::currentPath()).canonicalFilePath();
}

// Flushes every file of the finished folder, and the folder itself, to disk,
// so that what the rename puts in place is there after a power cut too.
std::optional<QString> SyncStaging(const QString &Staging, const QString &Shown)
{
    const QDir Out(Staging);
    QString Reason;
    for (const QString &Name : Out.entryList(QDir::Files | QDir::Hidden))
        if (!SyncFile(Out.filePath(Name), &Reason))
            return QDir(Shown).filePath(Name) + u": could not be written: "_s + Reason;
    if (!SyncFolder(Staging, &Reason))
        return Shown + u": could not be written: "_s + Reason;
    return std::nullopt;
}

// Writes every file of the folder form into Out.
std::optional<QString> WriteFolderFiles(const TFloorSet &Set, const TPalette &Palette, const QDir &Out,
                                        const QString &Shown)
{
    QString Reason;
    auto WriteError = [&Shown, &Reason](const QString &Name) {
        return QDir(Shown).filePath(Name) + u": could not be written: "_s + Reason;
    };
    QImage Level0 = MakeIndexedImage(TileSide, TileSide, Palette);
    QImage Levels = MakeIndexedImage(LevelsPictureWidth, LevelsPictureHeight, Palette);
    for (int i = 0; i < SlotCount; ++i) {
        const TSlotPixels &Pixels = Set.Textures[i].Pixels;
        PutIndices(Level0, 0, 0, TileSide, Pixels.data());
        for (int Level = 1; Level < MipLevelCount; ++Level)
            PutIndices(Levels, LevelX(Level), 0, MipLevels[Level].Side, Pixels.data() + MipLevels[Level].FirstByte);
        if (!WriteIndexedPng(Level0, Out.filePath(TexName(i)), &Reason))
            return WriteError(TexName(i));
        if (!WriteIndexedPng(Levels, Out.filePath(MipsName(i)), &Reason))
            return WriteError(MipsName(i));
    }
    if (!WriteFile(Out.filePath(PaletteName), PaletteFileImage(Palette), Reason))
        return WriteError(PaletteName);
    if (!WriteFile(Out.filePath(ManifestName), Manifest(Set, Palette), Reason))
        return WriteError(ManifestName);
    return std::nullopt;
}

// ---- pack ------------------------------------------------------------------

// A JSON value as it would be written, for messages. JSON leaves some
// characters that print as nothing, or as a new line, unescaped; here they
// are escaped too, so that a message stays one visible line.
QString JsonText(const QJsonValue &Value)
{
    const QString Text = QString::fromUtf8(QJsonDocument(QJsonArray{Value}).toJson(QJsonDocument::Compact));
    QString Shown;
    for (const QChar C : Text.mid(1, Text.size() - 2)) {
        if (C.isPrint())
            Shown += C;
        else
            Shown += u"\\u%1"_s.arg(uint(C.unicode()), 4, 16, QChar(u'0'));
    }
    return Shown;
}

// A key as a message shows it: as it is when it is plain, else quoted and
// escaped as JSON.
QString KeyText(const QString &Key)
{
    const bool Plain = !Key.isEmpty() && std::all_of(Key.begin(), Key.end(), [](QChar C) {
        return C.unicode() > 0x20 && C.unicode() < 0x7F && C != u'"' && C != u'\\';
    });
    return Plain ? Key : JsonText(Key);
}

bool IsHex(const QString &Text, qsizetype Length)
{
    if (Text.size() != Length)
        return false;
    static const QRegularExpression HexDigits(u"^[0-9A-Fa-f]*$"_s);
    return HexDigits.match(Text).hasMatch();
}

// Qt's JSON reader keeps the last of two equal keys and says nothing, so a
// key given twice is found on the text itself, which has already been parsed
// and is valid JSON. Returns where the first repeated key is, as "slots[3]:
// flag", or nothing.
class TRepeatedKeyScan {
public:
    explicit TRepeatedKeyScan(const QByteArray &Text)
        : FText(QString::fromUtf8(Text))
    {
    }

    std::optional<QString> Find()
    {
        for (FAt = 0; FAt < FText.size(); ++FAt) {
            const QChar C = FText[FAt];
            if (C == u'{' || C == u'[') {
                OpenValue();
                FStack.push_back({C == u'{', true, 0, {}, {}});
            } else if (C == u'}' || C == u']') {
                FStack.pop_back();
            } else if (C == u',') {
                if (!FStack.empty()) {
                    FStack.back().ExpectKey = FStack.back().IsObject;
                    ++FStack.back().Index;
                }
            } else if (C == u'"') {
                const QString Text = ReadString();
                if (!FStack.empty() && FStack.back().IsObject && FStack.back().ExpectKey) {
                    TContainer &Object = FStack.back();
                    Object.ExpectKey = false;
                    Object.Key = Text;
                    if (Object.Keys.contains(Text))
                        return PathTo(Text);
                    Object.Keys.insert(Text);
                }
            }
        }
        return std::nullopt;
    }

private:
    struct TContainer {
        bool IsObject;
        bool ExpectKey;
        int Index; // the element being read, in an array
        QString Key;
        QSet<QString> Keys;
    };

    // A container opens as a value of the one around it; its place there is
    // what the path names.
    void OpenValue()
    {
        if (!FStack.empty() && FStack.back().IsObject)
            FStack.back().ExpectKey = false;
    }

    QString PathTo(const QString &Key) const
    {
        QString Path;
        for (std::size_t i = 0; i + 1 < FStack.size(); ++i) {
            if (FStack[i].IsObject)
                Path += (Path.isEmpty() ? QString() : u": "_s) + KeyText(FStack[i].Key);
            else
                Path += u"[%1]"_s.arg(FStack[i].Index);
        }
        return Path.isEmpty() ? KeyText(Key) : Path + u": "_s + KeyText(Key);
    }

    // From the opening quote at FAt to the closing one, which FAt is left on;
    // escapes are decoded, so that "a" and "\u0061" are the same key.
    QString ReadString()
    {
        QString Out;
        for (++FAt; FAt < FText.size() && FText[FAt] != u'"'; ++FAt) {
            if (FText[FAt] != u'\\') {
                Out += FText[FAt];
                continue;
            }
            if (++FAt >= FText.size())
                break;
            switch (FText[FAt].unicode()) {
            case 'b':
                Out += u'\b';
                break;
            case 'f':
                Out += u'\f';
                break;
            case 'n':
                Out += u'\n';
                break;
            case 'r':
                Out += u'\r';
                break;
            case 't':
                Out += u'\t';
                break;
            case 'u': {
                bool Ok = false;
                const ushort Unit = FText.mid(FAt + 1, 4).toUShort(&Ok, 16);
                Out += QChar(Unit);
                FAt += 4;
                break;
            }
            default:
                Out += FText[FAt];
                break;
            }
        }
        return Out;
    }

    QString FText;
    qsizetype FAt = 0;
    std::vector<TContainer> FStack;
};

// Reads and checks floors.json. Every message names the file and, where one
// applies, the slot and the key.
std::optional<QString> ReadManifest(const QString &Path, TManifestEntries &Entries)
{
    TRegularFile File(Path);
    QString Reason;
    if (!File.OpenForReading(&Reason))
        return FileError(Path, Reason);
    if (std::optional<QString> TooLarge = ManifestTooLarge(Path, File.size()))
        return TooLarge;
    const QByteArray Bytes = File.readAll();
    if (File.error() != QFileDevice::NoError)
        return FileError(Path, File.errorString());
    return ParseManifest(Bytes, Path, Entries);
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

// Picture is what was read of a picture of WholeSize; Size is what unpack writes.
TPictureTaking HowTaken(const QImage &Picture, QSize WholeSize, QSize Size, const TPalette &Palette)
{
    if (HasPaletteColorTable(Picture, Palette))
        return WholeSize == Size ? TPictureTaking::Exact : TPictureTaking::OtherSize;
    return Picture.format() == QImage::Format_Indexed8 ? TPictureTaking::OtherPalette : TPictureTaking::NoPalette;
}

// Whether a picture shows other colours than the level(s) as unpacked; a
// picture of another size always does. Without a colour hash (an older
// manifest) the indices as read are what counts.
bool ColoursDiffer(const TSlotPicture &Picture, QSize Size, const QString &ColoursHash, const QString &IndicesHash,
                   std::span<const std::uint8_t> IndicesRead)
{
    if (ColoursHash.isEmpty())
        return HashOf(IndicesRead) != IndicesHash;
    if (Picture.Size != Size)
        return true;
    QByteArray Colours;
    if (Size.width() == TileSide) {
        AppendPictureColours(Colours, Picture.Picture, 0, 0, TileSide);
    } else {
        for (int Level = 1; Level < MipLevelCount; ++Level)
            AppendPictureColours(Colours, Picture.Picture, LevelX(Level), 0, MipLevels[Level].Side);
    }
    return HashOfBytes(Colours) != ColoursHash;
}

// The words for how many pictures of a folder were matched by colour, and why.
QString MatchedByColourNotice(const QString &Folder, const QString &PaletteShown, const std::array<int, 4> &Counts)
{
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
    return u"%1: %2 of %3 pictures were matched by colour rather than kept exactly: %4"_s.arg(Folder)
        .arg(Matched)
        .arg(2 * SlotCount)
        .arg(Why.join(u", "_s));
}

} // namespace

// ---- the parts -------------------------------------------------------------

TSlotEntry SlotEntryOf(const TFloorTexture &Texture, std::uint8_t Flag, const TPalette &Palette)
{
    TSlotEntry Entry;
    Entry.Flag = Flag;
    Entry.Trailer = Texture.Trailer;
    Entry.Level0Hash = HashOf(Level0Of(Texture.Pixels));
    Entry.MipsHash = HashOf(MipsOf(Texture.Pixels));
    Entry.Level0ColoursHash = HashOfBytes(ColoursOf(Level0Of(Texture.Pixels), Palette));
    Entry.MipsColoursHash = HashOfBytes(ColoursOf(MipsOf(Texture.Pixels), Palette));
    return Entry;
}

std::optional<QString> ParseManifest(const QByteArray &Bytes, const QString &Path, TManifestEntries &Entries)
{
    QJsonParseError ParseError;
    const QJsonDocument Document = QJsonDocument::fromJson(Bytes, &ParseError);
    if (ParseError.error != QJsonParseError::NoError)
        return u"%1: not valid JSON: %2 at byte %3"_s.arg(Path, ParseError.errorString()).arg(ParseError.offset);
    if (!Document.isObject())
        return Path + u": not a folder manifest: the top level is not a JSON object"_s;
    if (const std::optional<QString> Repeated = TRepeatedKeyScan(Bytes).Find())
        return Path + u": "_s + *Repeated + u": given twice"_s;
    const QJsonObject Root = Document.object();
    for (auto It = Root.constBegin(); It != Root.constEnd(); ++It) {
        static const QStringList Known{u"format"_s, u"version"_s, u"slots"_s};
        if (!Known.contains(It.key()))
            return Path + u": unknown key "_s + JsonText(It.key());
    }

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
            static const QStringList Known{u"slot"_s, u"flag"_s,          u"trailer"_s,    u"level0"_s,
                                           u"mips"_s, u"level0colours"_s, u"mipscolours"_s};
            if (!Known.contains(It.key()))
                return Where + u"unknown key "_s + JsonText(It.key());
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

        // The colour hashes came later than the others: a block may lack both,
        // but not one of them.
        const bool HasColours = Block.contains(u"level0colours"_s) || Block.contains(u"mipscolours"_s);
        const std::pair<QString, QString *> Hashes[] = {{u"level0"_s, &Entry.Level0Hash},
                                                        {u"mips"_s, &Entry.MipsHash},
                                                        {u"level0colours"_s, &Entry.Level0ColoursHash},
                                                        {u"mipscolours"_s, &Entry.MipsColoursHash}};
        for (const auto &[Key, Hash] : Hashes) {
            const QJsonValue Value = Block.value(Key);
            if (Value.isUndefined() && !HasColours && Key.endsWith(u"colours"_s)) {
                Hash->clear();
                continue;
            }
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

TSlotTaking BuildSlot(TSlotPixels &Pixels, const QImage &Level0Picture, const QImage &LevelsPicture,
                      const TSlotEntry &Entry, const TPalette &Palette, TImportOptions Options)
{
    return BuildSlot(Pixels, TSlotPicture{Level0Picture, Level0Picture.size(), {}},
                     TSlotPicture{LevelsPicture, LevelsPicture.size(), {}}, Entry, Palette, Options);
}

TSlotTaking BuildSlot(TSlotPixels &Pixels, const TSlotPicture &Level0, const TSlotPicture &LevelsPicture,
                      const TSlotEntry &Entry, const TPalette &Palette, TImportOptions Options)
{
    const QSize Level0Size(TileSide, TileSide);
    const QSize LevelsSize(LevelsPictureWidth, LevelsPictureHeight);
    const TSlotTaking Taking{HowTaken(Level0.Picture, Level0.Size, Level0Size, Palette),
                             HowTaken(LevelsPicture.Picture, LevelsPicture.Size, LevelsSize, Palette)};
    if (Taking.Level0 == TPictureTaking::Exact)
        TakeIndices(Level0.Picture, 0, 0, TileSide, Pixels.data());
    else
        ImportPictureIntoLevel0(Pixels, Level0.Fitted.isNull() ? Level0.Picture : Level0.Fitted, Palette, Options);

    std::array<std::uint8_t, MipsBytes> Levels{};
    for (int Level = 1; Level < MipLevelCount; ++Level) {
        std::uint8_t *Out = Levels.data() + MipLevels[Level].FirstByte - MipLevels[1].FirstByte;
        if (Taking.Levels == TPictureTaking::Exact)
            TakeIndices(LevelsPicture.Picture, LevelX(Level), 0, MipLevels[Level].Side, Out);
        else
            QuantizeBlock(LevelsPicture.Picture, LevelX(Level), 0, MipLevels[Level].Side, Palette, Out);
    }

    // A picture counts as edited when it shows other colours than unpack
    // wrote: a paint program that saves it again, indexed or not, may turn an
    // index into another of the same colour, which is no edit. Hand-made
    // levels win; unedited levels follow an edited level 0 by the editor's
    // Re-Mip; with neither edited the levels are as read.
    const bool LevelsEdited = ColoursDiffer(LevelsPicture, LevelsSize, Entry.MipsColoursHash, Entry.MipsHash, Levels);
    const bool Level0Edited = ColoursDiffer(Level0, Level0Size, Entry.Level0ColoursHash, Entry.Level0Hash,
                                            Level0Of(Pixels));
    if (Level0Edited && !LevelsEdited) {
        RebuildMipLevels(Pixels, Palette);
        return Taking;
    }
    std::copy(Levels.begin(), Levels.end(), Pixels.begin() + TileSide * TileSide);
    return Taking;
}

// ---- the folder form -------------------------------------------------------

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
    // Messages name the folder as it was given; the work goes where it leads.
    const QString Folder = QDir::cleanPath(FolderArgument);
    const QString Target = ResolveTarget(Folder);
    const QFileInfo TargetInfo(Target);
    const QDir Parent(TargetInfo.absolutePath());
    if (!QFileInfo(Parent.path()).isDir())
        return Fail(Error, Folder + u": cannot be made: the folder "_s + Parent.path() + u" does not exist"_s);

    RemoveAbandonedStaging(Parent);
    QLockFile Lock(Parent.filePath(LockName(TargetInfo.fileName())));
    Lock.setStaleLockTime(0);
    if (!Lock.tryLock(0)) {
        if (Lock.error() == QLockFile::LockFailedError)
            return Fail(Error, Folder + u": another unpack into this folder is running"_s);
        return Fail(Error, Folder + u": cannot be made: no new file could be made in "_s + Parent.path());
    }
    const QString Staging = Parent.filePath(StagingName(TargetInfo.fileName()));
    QDir(Staging).removeRecursively();
    if (!Parent.mkdir(StagingName(TargetInfo.fileName())))
        return Fail(Error, Folder + u": cannot be made: no new folder could be made in "_s + Parent.path());
    auto Abandon = [&Staging, Error](const QString &Message) {
        QDir(Staging).removeRecursively();
        return Fail(Error, Message);
    };

    if (auto Message = WriteFolderFiles(Set, Palette, QDir(Staging), Folder))
        return Abandon(*Message);
    if (auto Message = SyncStaging(Staging, Folder))
        return Abandon(*Message);
    QString Reason;
    if (TargetInfo.isDir() && IsCurrentFolder(Target)) {
        if (!FillInPlace(Staging, Target, Reason))
            return Abandon(Reason);
    } else if (!MoveIntoPlace(Staging, Target)) {
        return Abandon(Folder + u": could not be put in place"_s);
    }
    // The rename itself is only lasting once the folder that holds it is.
    if (!SyncFolder(Parent.path(), &Reason))
        return Fail(Error, Folder + u": could not be written: "_s + Reason);
    return true;
}

bool PackFromFolder(const QString &Folder, const QString &PalettePath, TImportOptions Options, TFloorSet &Result,
                    TFolderError *Error, QString *Notice)
{
    const QFileInfo Source(Folder);
    if (!Source.isDir())
        return Fail(Error, Folder + (Source.exists() ? u": is not a folder"_s : u": does not exist"_s));
    const QDir In(Folder);

    TPalette Palette;
    const QString PaletteShown = PalettePath.isEmpty() ? In.filePath(PaletteName) : PalettePath;
    if (auto Message = ReadPalette(PaletteShown, Palette))
        return Fail(Error, *Message);
    TManifestEntries Entries;
    if (auto Message = ReadManifest(In.filePath(ManifestName), Entries))
        return Fail(Error, *Message);
    const TFolderNames Names = CheckFolderNames(Folder);
    if (Names.Stray)
        return Fail(Error, *Names.Stray);

    // Built aside, so that a failure halfway leaves the caller's set whole.
    TFloorSet Set = Result;
    std::array<int, 4> Counts{};
    for (int i = 0; i < SlotCount; ++i) {
        // Only the part of each picture that a slot takes is decoded, so a
        // folder of pictures of any size costs what 128 small ones do.
        TSlotPicture Level0Picture;
        if (auto Message = ReadSlotPicture(In.filePath(TexName(i)), QSize(TileSide, TileSide), Options, Level0Picture))
            return Fail(Error, *Message);
        TSlotPicture LevelsPicture;
        if (auto Message = ReadSlotPicture(In.filePath(MipsName(i)), QSize(LevelsPictureWidth, LevelsPictureHeight), {},
                                           LevelsPicture))
            return Fail(Error, *Message);
        const TSlotTaking Taking = BuildSlot(Set.Textures[i].Pixels, Level0Picture, LevelsPicture, Entries[i], Palette,
                                             Options);
        ++Counts[int(Taking.Level0)];
        ++Counts[int(Taking.Levels)];
        Set.Flags[i] = static_cast<std::uint8_t>(Entries[i].Flag);
        Set.Textures[i].Trailer = Entries[i].Trailer;
    }
    Result = Set;
    if (Notice) {
        const QString Matched = MatchedByColourNotice(Folder, PaletteShown, Counts);
        *Notice = Names.Ignored.isEmpty() || Matched.isEmpty() ? Matched + Names.Ignored
                                                               : Matched + u'\n' + Names.Ignored;
    }
    return true;
}
