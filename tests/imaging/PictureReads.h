#pragma once

#include "Imaging.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

// The picture readers as one value, for tests that compare what was read: the
// picture, or a null image when the reader refused the file. Every read also
// checks the reader's answer: true with a picture, false with none and a
// reason.
inline QImage CheckedRead(bool Read, const QImage &Picture, const QString &Why, QString *Reason)
{
    EXPECT_EQ(Read, !Picture.isNull()) << "the answer and the picture disagree";
    EXPECT_TRUE(Read || !Why.isEmpty()) << "refused without a reason";
    if (Reason)
        *Reason = Why;
    return Picture;
}

inline QImage PictureFile(const QString &Path, QString *Reason = nullptr)
{
    QImage Picture;
    QString Why;
    const bool Read = ReadPictureFile(Path, Picture, &Why);
    return CheckedRead(Read, Picture, Why, Reason);
}

inline QImage PictureCorner(const QString &Path, QSize Corner, QString *Reason = nullptr,
                            TWholeDecode Whole = TWholeDecode::UpToLargestPicture)
{
    QImage Picture;
    QString Why;
    const bool Read = ReadPictureCorner(Path, Corner, Picture, &Why, nullptr, Whole);
    return CheckedRead(Read, Picture, Why, Reason);
}

inline QImage PictureForImport(const QString &Path, TImportOptions Options, QString *Reason = nullptr,
                               TWholeDecode Whole = TWholeDecode::UpToLargestPicture)
{
    QImage Picture;
    QString Why;
    const bool Read = ReadPictureForImport(Path, Options, Picture, &Why, Whole);
    return CheckedRead(Read, Picture, Why, Reason);
}
