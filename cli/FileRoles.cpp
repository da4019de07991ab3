#include "FileRoles.h"

#include "FileAccess.h"

#include <QDir>

using namespace Qt::StringLiterals;

TOutcome CheckFileRoles(const TFileRoles &Roles)
{
    for (const QString &Output : Roles.Outputs) {
        if (Output.isEmpty())
            continue;
        for (const QString &Input : Roles.Inputs) {
            if (Input.isEmpty() || !IsSameFile(Output, Input))
                continue;
            // Named alike, the file is named once; by two paths, both are
            // named, so that the user sees which two meet.
            if (QDir::cleanPath(Output) == QDir::cleanPath(Input))
                return TOutcome::refused(Output + u" is both the input and the output"_s);
            return TOutcome::refused(
                u"%1 is the same file as %2: it would be both the input and the output"_s.arg(Output, Input));
        }
    }
    // Two outputs in one file would leave only the one written last.
    for (qsizetype i = 0; i < Roles.Outputs.size(); ++i) {
        for (qsizetype k = i + 1; k < Roles.Outputs.size(); ++k) {
            const QString &First = Roles.Outputs[i];
            const QString &Second = Roles.Outputs[k];
            if (First.isEmpty() || Second.isEmpty())
                continue;
            // Named alike they meet even before either exists.
            if (QDir::cleanPath(First) == QDir::cleanPath(Second))
                return TOutcome::refused(First + u" is named as two outputs"_s);
            if (IsSameFile(First, Second))
                return TOutcome::refused(u"%1 is the same file as %2: it would be two outputs"_s.arg(Second, First));
        }
    }
    for (const QString &Output : Roles.Outputs) {
        if (Roles.FolderChecksLinks)
            break;
        QString Reason;
        if (!Output.isEmpty() && IsLinkLoop(Output, &Reason))
            return TOutcome::failed(Output + u": "_s + Reason);
    }
    return {};
}
