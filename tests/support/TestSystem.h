#pragma once

// What the tests need from the operating system beyond Qt: FIFOs, permission
// bits, acting as another user, a disk that fills, a guard against commands
// that would block forever. Every POSIX call of the tests lives in
// TestSystem.cpp, behind these.

#include <QString>

#include <cstdint>
#include <vector>

// A FIFO at Path with the permission bits Mode (octal, before the umask).
[[nodiscard]] bool MakeFifo(const QString &Path, unsigned Mode = 0600);
bool IsFifo(const QString &Path);

// Opens the FIFO for writing without waiting and closes it again, which frees
// a reader stuck in open() or read() on it. False when no reader was waiting.
bool ReleaseFifoReader(const QString &Path);

// A second name Link for the file Target (a hard link).
[[nodiscard]] bool MakeHardLink(const QString &Target, const QString &Link);

// chmod: Mode as the octal permission bits, e.g. 0555.
bool SetMode(const QString &Path, unsigned Mode);

// Root ignores permission bits, so some checks only mean something without it.
bool RunningAsRoot();

// The largest resident size the process has had so far.
long PeakMemoryKilobytes();

// The largest resident size any child process that has ended had.
long ChildrenPeakMemoryKilobytes();

// Under the sanitizers every process carries shadow memory and a quarantine
// far larger than its own work, and reserves terabytes of address space:
// a memory bound says nothing there, so those checks hold only without them.
inline constexpr bool MemoryBoundsHold =
#ifdef VORREL_SANITIZED
    false;
#else
    true;
#endif

// Permission bits do not stop root, and CI runs the tests as root. While one of
// these lives, the process acts as the unprivileged user "nobody" (real and
// effective ids both, since Qt asks access(), which looks at the real ids);
// the saved ids stay root's, so the destructor can switch back. For a user
// who is not root the bits already apply and nothing changes.
class TUnprivileged {
public:
    TUnprivileged();
    ~TUnprivileged();
    TUnprivileged(const TUnprivileged &) = delete;
    TUnprivileged &operator=(const TUnprivileged &) = delete;

    // False only when running as root and the switch was refused.
    bool Active() const { return FSwitched || FWasNotRoot; }

    // Files and folders made for the test while still root get handed to
    // "nobody" with this, so that its own bits are what counts.
    static bool GiveToNobody(const QString &Path);

private:
    void Restore();

    std::vector<unsigned> FGroups;
    unsigned FGid[3] = {0, 0, 0};
    bool FWasNotRoot = false;
    bool FSwitched = false;
};

// For a child process just before it runs its program (give it to
// QProcess::setChildProcessModifier): when the tests run as root the child
// becomes the unprivileged user "nobody", so that permission bits count for
// the program as they do for a user; otherwise it stays who the tests are.
// A child that cannot switch ends at once with status 126.
void BecomeNobodyInChild();

// For a child process just before it runs its program: its address space is
// limited to Bytes, so that any allocation past that fails as on a machine
// without the memory. A child that cannot set the limit ends at once with
// status 126.
void LimitAddressSpaceInChild(std::uint64_t Bytes);

// The program a child run as "nobody" (BecomeNobodyInChild) starts in place
// of Program. When the tests run as root, the build tree may lie where
// "nobody" cannot enter (a clone in root's own home, a folder of mode 0700),
// so Program is copied once into a folder of its own that anyone may enter,
// taken away again when the test program ends; the program is linked
// statically against the project's libraries, so the copy runs as it is.
// Otherwise Program itself. Empty when the copy could not be made.
QString ProgramForNobody(const QString &Program);

// A disk that fills after Bytes bytes of any one file: the process may not make
// a file longer than that, and with SIGXFSZ ignored a write past the limit
// fails with EFBIG, as it would with ENOSPC on a full disk.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(std::uint64_t Bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

    bool Applied = false;

private:
    std::uint64_t FOldCurrent = 0;
    std::uint64_t FOldMaximum = 0;
    void (*FOldHandler)(int) = nullptr;
};

// A disk that is really full: a memory file system of Bytes bytes mounted
// over the folder Path (which must exist) while one of these lives. Only root
// may mount; elsewhere Mounted() is false and Why says so.
class TSmallDisk {
public:
    TSmallDisk(const QString &Path, std::uint64_t Bytes);
    ~TSmallDisk();
    TSmallDisk(const TSmallDisk &) = delete;
    TSmallDisk &operator=(const TSmallDisk &) = delete;

    bool Mounted() const { return FMounted; }
    QString Why;

private:
    QString FPath;
    bool FMounted = false;
};

// A command that blocks on a FIFO or a device would hang the whole suite.
// While one of these lives, a command that has not returned after Seconds ends
// the test program with a message naming it, instead.
class THangGuard {
public:
    THangGuard(const char *What, unsigned Seconds);
    ~THangGuard();
    THangGuard(const THangGuard &) = delete;
    THangGuard &operator=(const THangGuard &) = delete;
};

// Memory that runs out: from now on the process may hold only ExtraBytes of
// address space beyond what it holds at this moment, so any larger
// allocation fails. For a child that ends with its test (a death test).
// False where the process's size cannot be told or the limit not set.
bool LimitAddressSpaceToCurrentPlus(std::uint64_t ExtraBytes);
