// A stand-in for the user's paint program, run by the editor through
// VORREL_IMAGE_EDITOR with the file to edit as its one argument. What it does
// to the file comes from VORREL_STANDIN_STEPS, steps separated by ";" or ",":
//
//   copy:SOURCE      writes SOURCE's bytes over the file, in place
//   rename:SOURCE    writes SOURCE's bytes beside the file and renames them over it
//   half:SOURCE      writes the first half of SOURCE in place, waits, then the rest
//   delete           removes the file
//   empty            cuts the file to nothing
//   repaint:INDEX    fills the indexed picture with palette entry INDEX, by rename
//   sleep:MS         waits MS milliseconds
//
// When VORREL_STANDIN_LOG is set, the file's path is added to it as a line
// once every step is done, so a test knows when the stand-in has finished.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

bool WriteAll(const QString &Path, const QByteArray &Bytes)
{
    QFile File(Path);
    return File.open(QIODevice::WriteOnly | QIODevice::Truncate) && File.write(Bytes) == Bytes.size();
}

QByteArray ReadAll(const QString &Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

bool RenameFile(const QString &From, const QString &To)
{
    std::error_code Error;
    std::filesystem::rename(QFile::encodeName(From).toStdString(), QFile::encodeName(To).toStdString(), Error);
    return !Error;
}

bool RenameOver(const QString &Path, const QByteArray &Bytes)
{
    const QString Part = Path + QStringLiteral(".part");
    return WriteAll(Part, Bytes) && RenameFile(Part, Path);
}

bool Run(const QString &Path, const QString &Step)
{
    const qsizetype Colon = Step.indexOf(u':');
    const QString Kind = Colon < 0 ? Step : Step.left(Colon);
    const QString Argument = Colon < 0 ? QString() : Step.mid(Colon + 1);
    if (Kind == u"copy")
        return WriteAll(Path, ReadAll(Argument));
    if (Kind == u"rename")
        return RenameOver(Path, ReadAll(Argument));
    if (Kind == u"half") {
        const QByteArray Bytes = ReadAll(Argument);
        QFile File(Path);
        if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) || File.write(Bytes.left(Bytes.size() / 2)) < 0
            || !File.flush())
            return false;
        // Longer than the editor waits for quiet, so it sees the half file.
        QThread::msleep(800);
        return File.write(Bytes.mid(Bytes.size() / 2)) >= 0 && File.flush();
    }
    if (Kind == u"delete")
        return QFile::remove(Path);
    if (Kind == u"empty")
        return WriteAll(Path, {});
    if (Kind == u"repaint") {
        QImage Picture(Path);
        if (Picture.format() != QImage::Format_Indexed8)
            return false;
        Picture.fill(static_cast<uint>(Argument.toInt()));
        const QString Part = Path + QStringLiteral(".part.png");
        if (!Picture.save(Part, "PNG"))
            return false;
        return RenameFile(Part, Path);
    }
    if (Kind == u"sleep") {
        QThread::msleep(static_cast<unsigned long>(Argument.toInt()));
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication Application(argc, argv);
    const QStringList Arguments = QCoreApplication::arguments();
    if (Arguments.size() != 2) {
        std::fputs("usage: standin-image-editor FILE\n", stderr);
        return 2;
    }
    const QString Path = Arguments[1];
    int Status = 0;
    for (const QString &Step :
         qEnvironmentVariable("VORREL_STANDIN_STEPS").split(QRegularExpression(u"[;,]"_s), Qt::SkipEmptyParts)) {
        if (!Run(Path, Step)) {
            std::fprintf(stderr, "standin-image-editor: step failed: %s\n", qPrintable(Step));
            Status = 1;
            break;
        }
    }
    const QString Log = qEnvironmentVariable("VORREL_STANDIN_LOG");
    if (!Log.isEmpty()) {
        QFile File(Log);
        if (File.open(QIODevice::Append))
            File.write(QFile::encodeName(Path) + (Status == 0 ? "\n" : " failed\n"));
    }
    return Status;
}
