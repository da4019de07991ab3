#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Text a user typed (a slot, a flag value, a palette entry, a map, a name), as
// the window and the batch tool read it and quote it back.

// A whole decimal number from 0 to Maximum, leading zeros allowed ("0005" is
// 5), else nothing.
std::optional<int> ReadWholeNumber(QStringView Text, int Maximum);

// Text to quote inside a one-line reason: control characters written as
// escapes ("\n", "\x1b"), so that the reason stays one line, and text past
// EchoLength characters cut with "…", so that a mistake in a long map does not
// fill the screen.
inline constexpr qsizetype EchoLength = 80;
QString Echoed(QStringView Text);

// Reason with every control character written as an escape, so that a name
// holding a newline cannot break a one-line reason in two.
QString OnOneLine(QStringView Reason);
