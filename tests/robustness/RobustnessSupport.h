#pragma once

// Shared by the robustness tests: ways to make the file system refuse a write
// for real, and a guard against commands that would block forever.

#include "AppFixture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Permission bits do not stop root, and CI runs the tests as root. While one of
// these lives, the process acts as the unprivileged user "nobody" (real and
// effective ids both, since Qt asks access(), which looks at the real ids);
// the saved ids stay root's, so the destructor can switch back. For a user
// who is not root the bits already apply and nothing changes.
class TUnprivileged {
public:
    static constexpr uid_t Nobody = 65534;
    static constexpr gid_t NoGroup = 65534;

    TUnprivileged()
    {
        if (geteuid() != 0) {
            WasNotRoot = true;
            return;
        }
        getresgid(&FGid[0], &FGid[1], &FGid[2]);
        FGroups.resize(static_cast<std::size_t>(getgroups(0, nullptr)));
        if (!FGroups.empty())
            FGroups.resize(static_cast<std::size_t>(getgroups(static_cast<int>(FGroups.size()), FGroups.data())));
        Switched = setgroups(0, nullptr) == 0 && setresgid(NoGroup, NoGroup, 0) == 0
                   && setresuid(Nobody, Nobody, 0) == 0;
        if (!Switched)
            Restore();
    }
    ~TUnprivileged()
    {
        if (Switched)
            Restore();
    }
    TUnprivileged(const TUnprivileged &) = delete;
    TUnprivileged &operator=(const TUnprivileged &) = delete;

    // False only when running as root and the switch was refused.
    bool Active() const { return Switched || WasNotRoot; }

    // Files and folders made for the test while still root get handed to
    // "nobody" with this, so that its own bits are what counts.
    static bool GiveToNobody(const QString &Path)
    {
        return geteuid() != 0 || chown(QFile::encodeName(Path).constData(), Nobody, NoGroup) == 0;
    }

private:
    void Restore()
    {
        if (setresuid(0, 0, 0) != 0 || setresgid(FGid[0], FGid[1], FGid[2]) != 0
            || setgroups(FGroups.size(), FGroups.empty() ? nullptr : FGroups.data()) != 0) {
            std::fputs("cannot switch back to root\n", stderr);
            std::abort();
        }
    }

    std::vector<gid_t> FGroups;
    gid_t FGid[3] = {0, 0, 0};
    bool WasNotRoot = false;
    bool Switched = false;
};

// A disk that fills after Bytes bytes of any one file: the process may not make
// a file longer than that, and with SIGXFSZ ignored a write past the limit
// fails with EFBIG, as it would with ENOSPC on a full disk.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit Limited{Bytes, FOld.rlim_max};
        Applied = setrlimit(RLIMIT_FSIZE, &Limited) == 0;
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

    bool Applied = false;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = SIG_DFL;
};

// A command that blocks on a FIFO or a device would hang the whole suite.
// While one of these lives, a command that has not returned after Seconds ends
// the test program with a message naming it, instead.
class THangGuard {
public:
    THangGuard(const char *What, unsigned Seconds)
    {
        Current = What;
        std::signal(SIGALRM, [](int) {
            static const char Prefix[] = "\nhung, never returned: ";
            (void)!write(STDERR_FILENO, Prefix, sizeof Prefix - 1);
            (void)!write(STDERR_FILENO, Current, strlen(Current));
            (void)!write(STDERR_FILENO, "\n", 1);
            _exit(3);
        });
        alarm(Seconds);
    }
    ~THangGuard()
    {
        alarm(0);
        std::signal(SIGALRM, SIG_DFL);
    }
    THangGuard(const THangGuard &) = delete;
    THangGuard &operator=(const THangGuard &) = delete;

private:
    static inline const char *Current = "";
};

// Names in a folder, hidden ones included, sorted: what a failed save must
// leave exactly as it found, without a stray temporary file.
inline QStringList FolderEntries(const QString &Path)
{
    QStringList Names = QDir(Path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    Names.sort();
    return Names;
}

inline bool SetMode(const QString &Path, mode_t Mode)
{
    return chmod(QFile::encodeName(Path).constData(), Mode) == 0;
}

// The command showed exactly one box, an error box with this text and one OK
// button. Check QTest::currentTestFailed() after it.
inline void VerifyOneErrorBox(const TScriptedDialogs &Script, const QString &Text)
{
    QCOMPARE(Script.Messages.size(), 1);
    const TScriptedDialogs::TMessage &Box = Script.Messages.first();
    QCOMPARE(Box.Icon, QMessageBox::Critical);
    QCOMPARE(Box.Caption, QStringLiteral("Error"));
    QCOMPARE(Box.Text, Text);
    QCOMPARE(Box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}
