#pragma once

#include <QString>
#include <QStringList>

#include <utility>

// What work of several steps (a folder read or written, a batch command, a
// merge) gives back: whether it was done, why not, and what the user should
// hear either way. A single step reports with bool and FailWith instead; this
// is for work that may succeed with something to say. Only the batch tool
// turns an outcome into an exit code, only the window into a box.
class TOutcome {
public:
    enum class TKind {
        Done,
        // The work could not be done: unreadable input, a failed write.
        Failed,
        // The request itself was refused before any work: a target that may
        // not be used, an output that is also an input.
        Refused,
    };

    TOutcome() = default;
    static TOutcome failed(QString Reason) { return TOutcome(TKind::Failed, std::move(Reason)); }
    static TOutcome refused(QString Reason) { return TOutcome(TKind::Refused, std::move(Reason)); }

    bool ok() const { return FKind == TKind::Done; }
    explicit operator bool() const { return ok(); }
    TKind kind() const { return FKind; }
    // Why it was not done; empty when it was.
    const QString &reason() const { return FReason; }

    // Things worth telling that did not stop the work (a colour matched
    // instead of kept, a file passed over).
    const QStringList &notices() const { return FNotices; }
    void notify(const QString &Notice) { FNotices.append(Notice); }
    // Keeps the notices gathered so far and makes this a failure.
    TOutcome &fail(QString Reason, TKind Kind = TKind::Failed)
    {
        FKind = Kind;
        FReason = std::move(Reason);
        return *this;
    }

private:
    TOutcome(TKind Kind, QString Reason)
        : FKind(Kind)
        , FReason(std::move(Reason))
    {
    }

    TKind FKind = TKind::Done;
    QString FReason;
    QStringList FNotices;
};
