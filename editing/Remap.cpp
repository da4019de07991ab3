/*
 * Reads the modders' remap text into a 256-entry table and applies that table to a slot's pixels.
 * ParseRemap splits the text into comma-separated pairs and each pair at "=", hands each side to
 * ReadRange, which splits at ":" and reads each end with ReadEntry, then spreads the source range
 * over the target range with StretchStep. ReadEntry gives a targeted reason for the usual
 * mistakes. RemapPixels then swaps every pixel byte through the finished table.
 */
#include "Remap.h"

#include "FileAccess.h"
#include "TypedText.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// A run of entries that may go either way; for First 127 and Last 112, Count is 16 and At(3) is
// 124.
struct TRange {
    int First = 0;
    int Last = 0;
    int Count() const { return std::abs(Last - First) + 1; }
    int At(int Step) const { return First <= Last ? First + Step : First - Step; }
};

QString Tr(const char *Text)
{
    return QCoreApplication::translate("TRemap", Text);
}

// Entry is written only on success, so a failing side leaves its range end untouched.
bool ReadEntry(const QString &Text, int &Entry, QString *ErrorString)
{
    const QString Word = Text.trimmed();
    if (Word.isEmpty())
        return FailWith(ErrorString, Tr("an entry is missing"));
    bool Number = true;
    // A minus sign makes a number, just not an entry.
    for (const QChar Digit : Word.startsWith(u'-') ? QStringView(Word).mid(1) : QStringView(Word))
        Number = Number && Digit >= u'0' && Digit <= u'9';
    // A lone "-" passes the digit loop with nothing to check, so it is caught here; "-5" gets
    // through and is refused by ReadWholeNumber as out of range.
    if (!Number || Word == u"-"_s) {
        // "80-95" is a range written as a user might write one.
        static const QRegularExpression Dashed(u"^(\\d+)\\s*[-–]\\s*(\\d+)$"_s);
        // For "80-95" or "80–95" the reason reads "“80-95” is not a number: ranges are written
        // 80:95".
        if (const QRegularExpressionMatch Range = Dashed.match(Word); Range.hasMatch())
            return FailWith(ErrorString,
                            Tr("“%1” is not a number: ranges are written %2:%3")
                                .arg(Echoed(Word), Range.captured(1), Range.captured(2)));
        return FailWith(ErrorString, Tr("“%1” is not a number").arg(Echoed(Word)));
    }
    // Anything above 255, and any run of more than nine significant digits, ends here, e.g. "300".
    const std::optional<int> Value = ReadWholeNumber(Word, 255);
    if (!Value)
        return FailWith(ErrorString, Tr("%1 is not a palette entry (0–255)").arg(Echoed(Word)));
    Entry = *Value;
    return true;
}

bool ReadRange(const QString &Text, TRange &Range, QString *ErrorString)
{
    // "1:2:3" splits into three ends and is refused as a whole rather than read as two ranges.
    const QStringList Ends = Text.split(u':');
    if (Ends.size() > 2)
        return FailWith(ErrorString, Tr("“%1” has more than one “:”").arg(Echoed(Text.trimmed())));
    if (!ReadEntry(Ends[0], Range.First, ErrorString))
        return false;
    // A single entry is a range of one, so "5=9" goes through the same stepping as a range.
    if (Ends.size() == 1) {
        Range.Last = Range.First;
        return true;
    }
    return ReadEntry(Ends[1], Range.Last, ErrorString);
}

} // namespace

// Worked: N=4, M=2 gives K=0→0, K=1→(2+3)/6=0, K=2→(4+3)/6=1, K=3→(6+3)/6=1; K=N−1 always lands on
// M−1, so ends meet ends.
int StretchStep(int K, int N, int M)
{
    if (N <= 1)
        return 0;
    // round(K·(M−1)/(N−1)) with halves up, in whole numbers.
    return (2 * K * (M - 1) + (N - 1)) / (2 * (N - 1));
}

bool ParseRemap(const QString &Text, TRemapTable &Table, QString *ErrorString)
{
    // Built aside, so that a text that fails half-way leaves Table as it was.
    TRemapTable Read{};
    // Starts as the identity, so entries no pair names map to themselves.
    for (int Entry = 0; Entry < 256; ++Entry)
        Read[static_cast<std::size_t>(Entry)] = static_cast<std::uint8_t>(Entry);
    if (Text.trimmed().isEmpty())
        return FailWith(ErrorString, Tr("nothing to remap: write pairs such as 112:127=176:191 or 5=9"));
    // Empty pairs are refused, so a trailing comma fails the whole text.
    for (const QString &Pair : Text.split(u',')) {
        if (Pair.trimmed().isEmpty())
            return FailWith(ErrorString, Tr("a pair between commas is empty"));
        const QStringList Sides = Pair.split(u'=');
        if (Sides.size() != 2)
            return FailWith(ErrorString,
                            Sides.size() < 2 ? Tr("“%1” has no “=”").arg(Echoed(Pair.trimmed()))
                                             : Tr("“%1” has more than one “=”").arg(Echoed(Pair.trimmed())));
        TRange From;
        TRange To;
        if (!ReadRange(Sides[0], From, ErrorString) || !ReadRange(Sides[1], To, ErrorString))
            return false;
        const int N = From.Count();
        const int M = To.Count();
        // Targets are looked up in the text, not in Read, so pairs never chain: "1=2,2=3" sends 1
        // to 2, not to 3.
        for (int K = 0; K < N; ++K)
            Read[static_cast<std::size_t>(From.At(K))] = static_cast<std::uint8_t>(To.At(StretchStep(K, N, M)));
    }
    Table = Read;
    return true;
}

// Every byte of all four levels goes through the same table; the small levels are remapped as they
// stand, not rebuilt from level 0.
bool RemapPixels(TSlotPixels &Pixels, const TRemapTable &Table)
{
    bool Changed = false;
    for (std::uint8_t &Pixel : Pixels) {
        const std::uint8_t Now = Table[Pixel];
        Changed = Changed || Now != Pixel;
        Pixel = Now;
    }
    return Changed;
}
