// Measures a program's start-up from outside, on a private X server:
// from just before fork() to the first drawing into a window of the program,
// as reported by the X server's DAMAGE extension, and the program's peak
// resident memory up to a moment after that paint (ru_maxrss from wait4).
//
//   vorrel_startup_probe <runs> <label>=<program> [<label>=<program> ...]
//
// The programs are started in turn, run after run, so that a change in the
// machine's load touches all of them alike. Prints one JSON object.

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

struct TProgram {
    std::string Label;
    std::string Path;
    std::vector<double> Seconds;
    std::vector<long> PeakKiB;
};

[[noreturn]] void Fail(const char *What)
{
    std::fprintf(stderr, "vorrel_startup_probe: %s\n", What);
    std::exit(2);
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const std::size_t N = Values.size();
    return N % 2 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2;
}

// Waits for the next X event, at most until Deadline; false on timeout.
bool NextEvent(Display *X, XEvent &Event, TClock::time_point Deadline)
{
    while (XPending(X) == 0) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
        if (Left <= 0)
            return false;
        pollfd Poll{ConnectionNumber(X), POLLIN, 0};
        poll(&Poll, 1, static_cast<int>(Left));
    }
    XNextEvent(X, &Event);
    return true;
}

void RunOnce(Display *X, int DamageEvent, TProgram &Program)
{
    const Window Root = DefaultRootWindow(X);
    // Damage on the root window reports drawing into every window on the screen.
    const Damage RootDamage = XDamageCreate(X, Root, XDamageReportNonEmpty);
    XSync(X, False);

    const auto Start = TClock::now();
    const pid_t Child = fork();
    if (Child < 0)
        Fail("fork");
    if (Child == 0) {
        execl(Program.Path.c_str(), Program.Path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }

    // The window must be mapped first: drawing before that is nothing the
    // user sees. The first damage after the map is the first paint.
    bool Mapped = false;
    double Seconds = -1;
    const auto Deadline = Start + std::chrono::seconds(30);
    XEvent Event;
    while (Seconds < 0 && NextEvent(X, Event, Deadline)) {
        if (Event.type == MapNotify) {
            Mapped = true;
        } else if (Event.type == DamageEvent + XDamageNotify) {
            XDamageSubtract(X, RootDamage, None, None);
            if (Mapped)
                Seconds = std::chrono::duration<double>(TClock::now() - Start).count();
        }
    }
    if (Seconds < 0) {
        kill(Child, SIGKILL);
        waitpid(Child, nullptr, 0);
        Fail("no window was painted within 30 s");
    }

    // Let the program settle briefly, so that memory taken right after the
    // first paint counts too, then end it and read its peak resident size.
    usleep(300 * 1000);
    kill(Child, SIGTERM);
    int ExitStatus = 0;
    rusage Usage{};
    if (wait4(Child, &ExitStatus, 0, &Usage) != Child)
        Fail("wait4");
    XDamageDestroy(X, RootDamage);
    // Drain what the closing window left behind.
    while (XPending(X) > 0)
        XNextEvent(X, &Event);

    Program.Seconds.push_back(Seconds);
    Program.PeakKiB.push_back(Usage.ru_maxrss);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        Fail("usage: vorrel_startup_probe <runs> <label>=<program> ...");
    const int Runs = std::atoi(argv[1]);
    std::vector<TProgram> Programs;
    for (int i = 2; i < argc; ++i) {
        const char *Equals = std::strchr(argv[i], '=');
        if (!Equals)
            Fail("each program is given as <label>=<path>");
        Programs.push_back(
            {std::string(argv[i], static_cast<std::size_t>(Equals - argv[i])), std::string(Equals + 1), {}, {}});
    }

    Display *X = XOpenDisplay(nullptr);
    if (!X)
        Fail("cannot open the X display (run under xvfb-run)");
    int DamageEvent = 0, DamageError = 0;
    if (!XDamageQueryExtension(X, &DamageEvent, &DamageError))
        Fail("the X server has no DAMAGE extension");
    XSelectInput(X, DefaultRootWindow(X), SubstructureNotifyMask);

    // Two warm-up rounds fill the page cache and the font caches for everyone.
    for (int Run = -2; Run < Runs; ++Run) {
        for (TProgram &Program : Programs) {
            RunOnce(X, DamageEvent, Program);
            if (Run < 0) {
                Program.Seconds.pop_back();
                Program.PeakKiB.pop_back();
            }
        }
    }

    std::printf("{");
    for (std::size_t i = 0; i < Programs.size(); ++i) {
        const TProgram &P = Programs[i];
        std::vector<double> Peak(P.PeakKiB.begin(), P.PeakKiB.end());
        std::printf("%s\"%s\": {\"median_s\": %.6f, \"min_s\": %.6f, \"peak_rss_kib\": %.0f, \"runs\": %zu}",
                    i ? ", " : "", P.Label.c_str(), Median(P.Seconds),
                    *std::min_element(P.Seconds.begin(), P.Seconds.end()), Median(Peak), P.Seconds.size());
    }
    std::printf("}\n");
    XCloseDisplay(X);
    return 0;
}
