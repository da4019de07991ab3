#include "Remap.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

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

std::optional<int> ReadEntry(const QString &Text, QString *Error)
{
    const QString Word = Text.trimmed();
    bool Number = !Word.isEmpty();
    for (const QChar Digit : Word)
        Number = Number && Digit >= u'0' && Digit <= u'9';
    if (!Number) {
        if (Error)
            *Error = Word.isEmpty() ? Tr("an entry is missing") : Tr("“%1” is not a number").arg(Word);
        return std::nullopt;
    }
    // Long runs of digits are out of range as surely as 300 is.
    const int Value = Word.size() > 3 ? 1000 : Word.toInt();
    if (Value > 255) {
        if (Error)
            *Error = Tr("%1 is not a palette entry (0–255)").arg(Word);
        return std::nullopt;
    }
    return Value;
}

std::optional<TRange> ReadRange(const QString &Text, QString *Error)
{
    const QStringList Ends = Text.split(u':');
    if (Ends.size() > 2) {
        if (Error)
            *Error = Tr("“%1” has more than one “:”").arg(Text.trimmed());
        return std::nullopt;
    }
    const std::optional<int> First = ReadEntry(Ends[0], Error);
    if (!First)
        return std::nullopt;
    if (Ends.size() == 1)
        return TRange{*First, *First};
    const std::optional<int> Last = ReadEntry(Ends[1], Error);
    if (!Last)
        return std::nullopt;
    return TRange{*First, *Last};
}

} // namespace

int StretchStep(int K, int N, int M)
{
    if (N <= 1)
        return 0;
    // round(K·(M−1)/(N−1)) with halves up, in whole numbers.
    return (2 * K * (M - 1) + (N - 1)) / (2 * (N - 1));
}

std::optional<TRemapTable> ParseRemap(const QString &Text, QString *Error)
{
    TRemapTable Table{};
    for (int Entry = 0; Entry < 256; ++Entry)
        Table[static_cast<std::size_t>(Entry)] = static_cast<std::uint8_t>(Entry);
    if (Text.trimmed().isEmpty()) {
        if (Error)
            *Error = Tr("nothing to remap: write pairs such as 112:127=176:191 or 5=9");
        return std::nullopt;
    }
    for (const QString &Pair : Text.split(u',')) {
        if (Pair.trimmed().isEmpty()) {
            if (Error)
                *Error = Tr("a pair between commas is empty");
            return std::nullopt;
        }
        const QStringList Sides = Pair.split(u'=');
        if (Sides.size() != 2) {
            if (Error)
                *Error = Sides.size() < 2 ? Tr("“%1” has no “=”").arg(Pair.trimmed())
                                          : Tr("“%1” has more than one “=”").arg(Pair.trimmed());
            return std::nullopt;
        }
        const std::optional<TRange> From = ReadRange(Sides[0], Error);
        if (!From)
            return std::nullopt;
        const std::optional<TRange> To = ReadRange(Sides[1], Error);
        if (!To)
            return std::nullopt;
        const int N = From->Count();
        const int M = To->Count();
        for (int K = 0; K < N; ++K)
            Table[static_cast<std::size_t>(From->At(K))] = static_cast<std::uint8_t>(To->At(StretchStep(K, N, M)));
    }
    return Table;
}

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
