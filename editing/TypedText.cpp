/*
 * Reads whole decimal numbers from typed text and quotes typed text back inside one-line reasons.
 * Echoed cuts long text to EchoLength and then passes it through OnOneLine, which writes control
 * and line-breaking characters as escapes.
 */
#include "TypedText.h"

using namespace Qt::StringLiterals;

std::optional<int> ReadWholeNumber(QStringView Text, int Maximum)
{
    if (Text.isEmpty())
        return std::nullopt;
    for (const QChar Digit : Text)
        if (Digit < u'0' || Digit > u'9')
            return std::nullopt;
    // Leading zeros are dropped before the length check, so "0000000005" still reads as 5; the
    // last zero stays, so "000" is 0.
    while (Text.size() > 1 && Text.front() == u'0')
        Text = Text.mid(1);
    // Past nine digits a number is out of every range here, and would not fit an int.
    if (Text.size() > 9)
        return std::nullopt;
    const int Value = Text.toInt();
    if (Value > Maximum)
        return std::nullopt;
    return Value;
}

QString OnOneLine(QStringView Reason)
{
    QString Line;
    Line.reserve(Reason.size());
    for (const QChar Character : Reason) {
        const char16_t Code = Character.unicode();
        if (Code == u'\n')
            Line += u"\\n"_s;
        else if (Code == u'\r')
            Line += u"\\r"_s;
        else if (Code == u'\t')
            Line += u"\\t"_s;
        else if (Code < 0x20 || Code == 0x7f || (Code >= 0x80 && Code < 0xa0) || Code == 0x2028 || Code == 0x2029)
            Line += u"\\x"_s + QString::number(Code, 16).rightJustified(2, u'0');
        else
            Line += Character;
    }
    return Line;
}

QString Echoed(QStringView Text)
{
    if (Text.size() <= EchoLength)
        return OnOneLine(Text);
    qsizetype Length = EchoLength;
    // Cutting between the halves of a surrogate pair would leave half a character, so the cut
    // falls one unit earlier.
    if (Text[Length - 1].isHighSurrogate())
        --Length;
    return OnOneLine(Text.first(Length)) + u"…"_s;
}
