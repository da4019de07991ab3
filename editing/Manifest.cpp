/*
 * Writes and reads the folder manifest, a JSON object with a format name, a version and one block
 * per slot holding a flag, a trailer in hex and hashes. ManifestText builds the text from the
 * entries. ReadManifest opens the file, checks its size, reads it and hands the bytes to
 * ParseManifest. ParseManifest checks the text strictly, in order: valid JSON, no key given twice
 * (found by TRepeatedKeyScan, since Qt's reader hides repeats), no unknown key, the right format
 * and version, and every slot listed exactly once. Entries are filled slot by slot as blocks pass,
 * so on failure the slots read so far are already overwritten.
 */
#include "Manifest.h"

#include "FileAccess.h"
#include "FolderPictures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString FormatName = u"vorrel-floors-folder"_s;
constexpr int FormatVersion = 1;

// A JSON value as it would be written, for messages. JSON leaves some
// characters that print as nothing, or as a new line, unescaped; here they
// are escaped too, so that a message stays one visible line.
QString JsonText(const QJsonValue &Value)
{
    // The value is wrapped in a one-element array so that any value, strings included, can be
    // serialized; mid() then strips the brackets, so "x" comes out as "x" with its quotes.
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
    // Plain means non-empty and only printable ASCII other than space, quote and backslash: flag
    // stays flag, while my key comes out as "my key" and an empty key as "".
    const bool Plain = !Key.isEmpty() && std::all_of(Key.begin(), Key.end(), [](QChar C) {
        return C.unicode() > 0x20 && C.unicode() < 0x7F && C != u'"' && C != u'\\';
    });
    return Plain ? Key : JsonText(Key);
}

bool IsHex(const QString &Text, qsizetype Length)
{
    // The length is checked first because the regex also matches an empty string.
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
        // The text is valid JSON, so only brackets, commas and strings need handling; numbers,
        // literals, colons and whitespace fall through. Strings are read whole, so a brace inside
        // one is never taken as structure.
        for (FAt = 0; FAt < FText.size(); ++FAt) {
            const QChar C = FText[FAt];
            if (C == u'{' || C == u'[') {
                OpenValue();
                FStack.push_back({C == u'{', true, 0, {}, {}});
            } else if (C == u'}' || C == u']') {
                // Valid JSON closes only what it opened, so the stack is never empty here.
                FStack.pop_back();
            } else if (C == u',') {
                // In an object a comma means the next string is a key; in an array it moves Index
                // to the next element.
                if (!FStack.empty()) {
                    FStack.back().ExpectKey = FStack.back().IsObject;
                    ++FStack.back().Index;
                }
            } else if (C == u'"') {
                const QString Text = ReadString();
                // Only a string read where a key is expected counts; a string value after a colon
                // finds ExpectKey false and is skipped.
                if (!FStack.empty() && FStack.back().IsObject && FStack.back().ExpectKey) {
                    TContainer &Object = FStack.back();
                    Object.ExpectKey = false;
                    Object.Key = Text;
                    // Keys are kept per container, so the same key in two different objects is no
                    // repeat.
                    if (Object.Keys.contains(Text))
                        return PathTo(Text);
                    Object.Keys.insert(Text);
                }
            }
        }
        return std::nullopt;
    }

private:
    // One entry per open object or array, innermost last; Key is the object's latest key, used to
    // name the path.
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
        // The innermost container is left out because its repeated key is the argument. For
        // {"slots":[{"flag":1,"flag":2}]} the stack holds the root (Key slots), the array (Index
        // 0) and the block, giving "slots[0]: flag".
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
        // The loop's own increment steps past the closing quote on return to Find().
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
                // Valid JSON guarantees four hex digits here. A surrogate pair arrives as two
                // escapes and is appended one unit at a time, so it matches the same pair written
                // raw.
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

} // namespace

QByteArray ManifestText(const TManifestEntries &Entries)
{
    QJsonArray Slots;
    for (int i = 0; i < SlotCount; ++i) {
        const TSlotEntry &Entry = Entries[i];
        // The trailer goes out as toHex() digits, which are lowercase.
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
    // The root's keys are also written alphabetically: format, slots, version.
    const QJsonObject Root{{u"format"_s, FormatName}, {u"version"_s, FormatVersion}, {u"slots"_s, Slots}};
    return QJsonDocument(Root).toJson(QJsonDocument::Indented);
}

bool ParseManifest(const QByteArray &Bytes, const QString &Path, TManifestEntries &Entries, QString *ErrorString)
{
    QJsonParseError ParseError;
    const QJsonDocument Document = QJsonDocument::fromJson(Bytes, &ParseError);
    if (ParseError.error != QJsonParseError::NoError)
        return FailWith(
            ErrorString,
            u"%1: not valid JSON: %2 at byte %3"_s.arg(Path, ParseError.errorString()).arg(ParseError.offset));
    if (!Document.isObject())
        return FailWith(ErrorString, Path + u": not a folder manifest: the top level is not a JSON object"_s);
    // The scanner assumes valid JSON and would pop an empty stack on broken text, so it runs only
    // after the parse has succeeded.
    if (const std::optional<QString> Repeated = TRepeatedKeyScan(Bytes).Find())
        return FailWith(ErrorString, Path + u": "_s + *Repeated + u": given twice"_s);
    const QJsonObject Root = Document.object();
    for (auto It = Root.constBegin(); It != Root.constEnd(); ++It) {
        static const QStringList Known{u"format"_s, u"version"_s, u"slots"_s};
        if (!Known.contains(It.key()))
            return FailWith(ErrorString, Path + u": unknown key "_s + JsonText(It.key()));
    }

    const QJsonValue Format = Root.value(u"format"_s);
    if (Format.isUndefined())
        return FailWith(ErrorString, Path + u": format: missing"_s);
    // A format that is not a string reads as an empty string here, so it fails too and the message
    // shows its JSON form.
    if (Format.toString() != FormatName)
        return FailWith(ErrorString, u"%1: format: %2 is not \"%3\""_s.arg(Path, JsonText(Format), FormatName));
    const QJsonValue Version = Root.value(u"version"_s);
    if (Version.isUndefined())
        return FailWith(ErrorString, Path + u": version: missing"_s);
    // Only a JSON number equal to the version passes: 1.0 is accepted, while the string "1" is
    // refused.
    if (!Version.isDouble() || Version.toDouble() != FormatVersion)
        return FailWith(ErrorString,
                        u"%1: version: %2 is not supported, this tool reads version %3"_s.arg(Path, JsonText(Version))
                            .arg(FormatVersion));
    const QJsonValue SlotsValue = Root.value(u"slots"_s);
    if (!SlotsValue.isArray())
        return FailWith(ErrorString,
                        Path + (SlotsValue.isUndefined() ? u": slots: missing"_s : u": slots: not a list"_s));

    // Seen makes each slot number appear at most once here and, by the check after the loop, at
    // least once, in any order.
    std::array<bool, SlotCount> Seen{};
    const QJsonArray Slots = SlotsValue.toArray();
    for (qsizetype n = 0; n < Slots.size(); ++n) {
        if (!Slots[n].isObject())
            return FailWith(ErrorString, u"%1: slots[%2]: not an object"_s.arg(Path).arg(n));
        const QJsonObject Block = Slots[n].toObject();
        const QJsonValue SlotValue = Block.value(u"slot"_s);
        if (SlotValue.isUndefined())
            return FailWith(ErrorString, u"%1: slots[%2]: slot: missing"_s.arg(Path).arg(n));
        const double SlotNumber = SlotValue.toDouble(-1);
        // The number must be whole and in range: 3.0 is read as slot 3, while 2.5 or -1 are
        // refused.
        if (!SlotValue.isDouble() || SlotNumber != std::floor(SlotNumber) || SlotNumber < 0 || SlotNumber >= SlotCount)
            return FailWith(ErrorString,
                            u"%1: slots[%2]: slot: %3 is not a slot number from 0 to 63"_s.arg(Path).arg(n).arg(
                                JsonText(SlotValue)));
        const int Slot = static_cast<int>(SlotNumber);
        // Messages from here on name the slot number rather than its place in the list, e.g.
        // "path: slot 5: flag: missing".
        const QString Where = u"%1: slot %2: "_s.arg(Path).arg(Slot);
        if (Seen[Slot])
            return FailWith(ErrorString, Where + u"listed twice"_s);
        Seen[Slot] = true;

        // Unknown keys are checked after the slot number so that the message can name the slot.
        for (auto It = Block.constBegin(); It != Block.constEnd(); ++It) {
            static const QStringList Known{u"slot"_s, u"flag"_s,          u"trailer"_s,    u"level0"_s,
                                           u"mips"_s, u"level0colours"_s, u"mipscolours"_s};
            if (!Known.contains(It.key()))
                return FailWith(ErrorString, Where + u"unknown key "_s + JsonText(It.key()));
        }
        TSlotEntry &Entry = Entries[Slot];
        const QJsonValue Flag = Block.value(u"flag"_s);
        if (Flag.isUndefined())
            return FailWith(ErrorString, Where + u"flag: missing"_s);
        const double FlagNumber = Flag.toDouble(-1);
        if (!Flag.isDouble() || FlagNumber != std::floor(FlagNumber) || FlagNumber < 0 || FlagNumber > 255)
            return FailWith(ErrorString,
                            Where + u"flag: "_s + JsonText(Flag) + u" is not a whole number from 0 to 255"_s);
        Entry.Flag = static_cast<int>(FlagNumber);

        const QJsonValue Trailer = Block.value(u"trailer"_s);
        if (Trailer.isUndefined())
            return FailWith(ErrorString, Where + u"trailer: missing"_s);
        // The length check means fromHex yields exactly TrailerBytes bytes, which is what the copy
        // into Entry.Trailer needs. Upper and lower case digits are both accepted.
        if (!Trailer.isString() || !IsHex(Trailer.toString(), 2 * TrailerBytes))
            return FailWith(ErrorString, Where + u"trailer: not 128 hex digits"_s);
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
            // Both colour hashes absent: they are cleared so that no earlier value stays in the
            // entry. If just one is present, the other falls through and is reported missing.
            if (Value.isUndefined() && !HasColours && Key.endsWith(u"colours"_s)) {
                Hash->clear();
                continue;
            }
            if (Value.isUndefined())
                return FailWith(ErrorString, Where + Key + u": missing"_s);
            if (!Value.isString() || !IsHex(Value.toString(), 64))
                return FailWith(ErrorString, Where + Key + u": not a SHA-256 of 64 hex digits"_s);
            *Hash = Value.toString().toLower();
        }
    }
    // Catches a list that is short of slots; a repeat was already caught inside the loop.
    for (int Slot = 0; Slot < SlotCount; ++Slot)
        if (!Seen[Slot])
            return FailWith(ErrorString, u"%1: slot %2: missing"_s.arg(Path).arg(Slot));
    return true;
}

bool ReadManifest(const QString &Path, TManifestEntries &Entries, QString *ErrorString)
{
    TRegularFile File(Path);
    QString Why;
    if (!File.OpenForReading(&Why))
        return FailWith(ErrorString, Path + u": "_s + Why);
    // The size is checked before readAll() loads the whole file into memory.
    if (!CheckManifestSize(Path, File.size(), ErrorString))
        return false;
    const QByteArray Bytes = File.readAll();
    // readAll() can return partial data on a read error, so the error state is checked before
    // parsing.
    if (File.error() != QFileDevice::NoError)
        return FailWith(ErrorString, Path + u": "_s + File.errorString());
    return ParseManifest(Bytes, Path, Entries, ErrorString);
}
