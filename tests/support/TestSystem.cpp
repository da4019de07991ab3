/*
 * The POSIX side of the tests: FIFOs, permission bits, peak resident memory, switching between
 * root and uid/gid 65534, limits on file size and address space, a tmpfs mount and an alarm that
 * ends a hung run. Each guard class records the process's prior ids, limits, handler or mount in
 * its constructor and puts it back in its destructor.
 */
#include "TestSystem.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

QByteArray Native(const QString &Path)
{
    // Converts to the local 8-bit file name encoding, so non-ASCII paths reach the system calls
    // intact.
    return QFile::encodeName(Path);
}

// What the hang guard names when it fires; a signal handler may only read it.
const char *HangingCommand = "";

} // namespace

bool MakeFifo(const QString &Path, unsigned Mode)
{
    return mkfifo(Native(Path).constData(), static_cast<mode_t>(Mode)) == 0;
}

bool IsFifo(const QString &Path)
{
    struct stat Status {};
    return stat(Native(Path).constData(), &Status) == 0 && S_ISFIFO(Status.st_mode);
}

bool ReleaseFifoReader(const QString &Path)
{
    // With O_NONBLOCK, opening a FIFO for writing fails with ENXIO when no reader has it open,
    // instead of blocking; that failure is the false result.
    const int Writer = open(Native(Path).constData(), O_WRONLY | O_NONBLOCK);
    if (Writer < 0)
        return false;
    close(Writer);
    return true;
}

bool SetMode(const QString &Path, unsigned Mode)
{
    return chmod(Native(Path).constData(), static_cast<mode_t>(Mode)) == 0;
}

bool RunningAsRoot()
{
    return geteuid() == 0;
}

long PeakMemoryKilobytes()
{
    rusage Usage{};
    // On Linux ru_maxrss is counted in kilobytes.
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss;
}

long PeakChildMemoryKilobytes()
{
    rusage Usage{};
    // Only children that have been waited for are counted.
    getrusage(RUSAGE_CHILDREN, &Usage);
    return Usage.ru_maxrss;
}

TUnprivileged::TUnprivileged()
{
    static_assert(sizeof(gid_t) == sizeof(unsigned), "group ids are kept as unsigned");
    if (geteuid() != 0) {
        FWasNotRoot = true;
        return;
    }
    // Real, effective and saved group ids are kept so Restore can put all three back.
    gid_t Gid[3];
    getresgid(&Gid[0], &Gid[1], &Gid[2]);
    std::copy(Gid, Gid + 3, FGid);
    FGroups.resize(static_cast<std::size_t>(getgroups(0, nullptr)));
    if (!FGroups.empty())
        FGroups.resize(static_cast<std::size_t>(
            getgroups(static_cast<int>(FGroups.size()), reinterpret_cast<gid_t *>(FGroups.data()))));
    // Groups and gids must be dropped while still root; once the effective uid is 65534 those
    // calls would be refused. The saved uid 0 keeps the way back.
    FSwitched = setgroups(0, nullptr) == 0 && setresgid(NoGroup, NoGroup, 0) == 0 && setresuid(Nobody, Nobody, 0) == 0;
    if (!FSwitched)
        Restore();
}

TUnprivileged::~TUnprivileged()
{
    if (FSwitched)
        Restore();
}

bool TUnprivileged::GiveToNobody(const QString &Path)
{
    return geteuid() != 0 || chown(Native(Path).constData(), Nobody, NoGroup) == 0;
}

void BecomeNobodyInChild()
{
    // Between fork and exec only async-signal-safe calls may be made.
    if (geteuid() != 0)
        return;
    // The saved ids change too, so the child cannot regain root.
    if (setgroups(0, nullptr) != 0 || setresgid(NoGroup, NoGroup, NoGroup) != 0
        || setresuid(Nobody, Nobody, Nobody) != 0)
        _exit(126);
}

void TUnprivileged::Restore()
{
    // Root must be regained first: only then may gids and the group list be changed.
    if (setresuid(0, 0, 0) != 0 || setresgid(FGid[0], FGid[1], FGid[2]) != 0
        || setgroups(FGroups.size(), FGroups.empty() ? nullptr : reinterpret_cast<const gid_t *>(FGroups.data()))
            != 0) {
        std::fputs("cannot switch back to root\n", stderr);
        // Aborting keeps later tests from running under the wrong user.
        std::abort();
    }
}

TFileSizeLimit::TFileSizeLimit(std::uint64_t Bytes)
{
    rlimit Old{};
    getrlimit(RLIMIT_FSIZE, &Old);
    FOldCurrent = Old.rlim_cur;
    FOldMaximum = Old.rlim_max;
    // With SIGXFSZ ignored, a write past the limit returns EFBIG instead of killing the process.
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit Limited{static_cast<rlim_t>(Bytes), Old.rlim_max};
    Applied = setrlimit(RLIMIT_FSIZE, &Limited) == 0;
}

TFileSizeLimit::~TFileSizeLimit()
{
    const rlimit Old{static_cast<rlim_t>(FOldCurrent), static_cast<rlim_t>(FOldMaximum)};
    setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, FOldHandler);
}

THangGuard::THangGuard(const char *What, unsigned Seconds)
{
    // The handler cannot capture What, so it reads this global; a captureless lambda converts to
    // the function pointer signal() takes.
    HangingCommand = What;
    std::signal(SIGALRM, [](int) {
        // Only write and _exit run in the handler, both async-signal-safe; sizeof minus 1 leaves
        // out the terminating null.
        static const char Prefix[] = "\nhung, never returned: ";
        (void)!write(STDERR_FILENO, Prefix, sizeof Prefix - 1);
        (void)!write(STDERR_FILENO, HangingCommand, strlen(HangingCommand));
        (void)!write(STDERR_FILENO, "\n", 1);
        _exit(3);
    });
    alarm(Seconds);
}

THangGuard::~THangGuard()
{
    // Cancelling before resetting the handler stops a late alarm from reaching the default action,
    // which ends the process.
    alarm(0);
    std::signal(SIGALRM, SIG_DFL);
}

TSmallDisk::TSmallDisk(const QString &Path, std::uint64_t Bytes)
    : FPath(Path)
{
    if (!RunningAsRoot()) {
        Why = QStringLiteral("mounting a small file system needs root");
        return;
    }
    // For example, Bytes 1048576 gives "size=1048576,mode=0777"; mode 0777 lets an unprivileged
    // user write there.
    const QByteArray Options = "size=" + QByteArray::number(static_cast<qulonglong>(Bytes)) + ",mode=0777";
    if (mount("tmpfs", Native(Path).constData(), "tmpfs", 0, Options.constData()) != 0) {
        Why = QStringLiteral("mount refused: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    FMounted = true;
}

TSmallDisk::~TSmallDisk()
{
    if (FMounted)
        umount2(Native(FPath).constData(), MNT_DETACH);
}

bool LimitAddressSpaceToCurrentPlus(std::uint64_t ExtraBytes)
{
    // The first number of statm is the whole address space, in pages.
    std::FILE *Statm = std::fopen("/proc/self/statm", "r");
    if (Statm == nullptr)
        return false;
    unsigned long long Pages = 0;
    const bool Read = std::fscanf(Statm, "%llu", &Pages) == 1;
    std::fclose(Statm);
    const long PageBytes = sysconf(_SC_PAGESIZE);
    if (!Read || PageBytes <= 0)
        return false;
    rlimit Limit{};
    getrlimit(RLIMIT_AS, &Limit);
    // For example, 50000 pages of 4096 bytes plus 1048576 extra gives 205848576; the hard limit
    // read above is kept.
    Limit.rlim_cur = static_cast<rlim_t>(Pages * static_cast<unsigned long long>(PageBytes) + ExtraBytes);
    return setrlimit(RLIMIT_AS, &Limit) == 0;
}
