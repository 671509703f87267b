// Measures how a program starts and stops on an X display, against baseline programs.
//
// For each run the probe launches the program and watches the display from outside, as a
// second client: the moment its top-level window is mapped (MapNotify on the root window),
// the moment the first drawing reaches that window after the map (the DAMAGE extension
// reports every change to the window's pixels, so this is the first frame the user could
// see), and the moment of the last drawing before the window goes quiet (no damage for the
// settle time, 300 ms unless --settle says otherwise: the window as the user finally sees
// it, with whatever was drawn late). Then it asks the window to close as a window manager
// would (WM_DELETE_WINDOW) and times how long the process takes to exit. Peak resident
// memory comes from wait4's rusage.
//
// Runs of the program and of the baselines are interleaved, the order turned and reversed
// from round to round (A B C, B C A, C A B, C B A, ...), so that drift of a shared machine
// falls on all alike, and each ratio is taken round by round.
//
// usage: startup_probe [--runs N] [--warmup N] [--settle MS] [--verbose] [--goal LABEL=RATIO]...
//                      PROGRAM BASELINE...
// A program is [LABEL=]PATH; the label names its column (the file name by default). A goal
// is met when the program's first paint, settled paint and peak RSS are each at most RATIO
// times the baseline's of that label.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "startup_probe: %s\n", what);
    std::exit(2);
}

struct Sample {
    double mapped = 0;    // ms from exec to the window's MapNotify
    double painted = 0;   // ms from exec to the first damage after the map
    double settled = 0;   // ms from exec to the last damage before the window went quiet
    double closing = 0;   // ms from the close request to the process's exit
    double rssMiB = 0;    // peak resident set, MiB
};

struct Display {
    xcb_connection_t *conn = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t wmProtocols = 0, wmDeleteWindow = 0;
    uint8_t damageEvent = 0;

    void open()
    {
        conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn))
            die("cannot connect to the X display (is DISPLAY set?)");
        root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;

        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(conn, &xcb_damage_id);
        if (!ext || !ext->present)
            die("the X server has no DAMAGE extension");
        damageEvent = ext->first_event;
        free(xcb_damage_query_version_reply(conn, xcb_damage_query_version(conn, 1, 1), nullptr));

        wmProtocols = atom("WM_PROTOCOLS");
        wmDeleteWindow = atom("WM_DELETE_WINDOW");

        // Top-level windows are children of the root: their creation and mapping show here.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(conn);
    }

    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, uint16_t(std::strlen(name)), name), nullptr);
        if (!r)
            die("cannot intern an atom");
        const xcb_atom_t a = r->atom;
        free(r);
        return a;
    }

    void askToClose(xcb_window_t window)
    {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = window;
        ev.type = wmProtocols;
        ev.data.data32[0] = wmDeleteWindow;
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(conn, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev));
        xcb_flush(conn);
    }
};

bool s_verbose = false;
int s_settleMs = 300;

pid_t launch(const std::vector<char *> &argv)
{
    const pid_t pid = fork();
    if (pid < 0)
        die("fork failed");
    if (pid == 0) {
        if (!s_verbose) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Waits up to `timeoutMs` for an X event or the process's exit; returns the event or null.
xcb_generic_event_t *nextEvent(Display &d, int pidfd, double deadline, bool *exited)
{
    for (;;) {
        if (xcb_generic_event_t *e = xcb_poll_for_event(d.conn))
            return e;
        if (xcb_connection_has_error(d.conn))
            die("the X connection broke");
        const double left = deadline - now();
        if (left <= 0)
            return nullptr;
        pollfd fds[2] = {{xcb_get_file_descriptor(d.conn), POLLIN, 0}, {pidfd, POLLIN, 0}};
        if (poll(fds, 2, int(std::ceil(left))) < 0 && errno != EINTR)
            die("poll failed");
        if (fds[1].revents & POLLIN) {
            *exited = true;
            return nullptr;
        }
    }
}

bool measure(Display &d, const std::vector<char *> &argv, Sample &s)
{
    std::vector<std::pair<xcb_window_t, xcb_damage_damage_t>> created;
    xcb_window_t window = 0;
    double painted = -1, lastDamage = 0;

    const double start = now();
    const pid_t pid = launch(argv);
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        die("pidfd_open failed (Linux 5.3 or later is needed)");

    bool exited = false, ok = true;
    double deadline = start + 20000;
    // Until the first paint, then until the window has been quiet for the settle time.
    for (;;) {
        const double wait = painted < 0 ? deadline : std::min(deadline, lastDamage + s_settleMs);
        xcb_generic_event_t *e = nextEvent(d, pidfd, wait, &exited);
        if (!e) {
            if (exited || painted < 0) {
                std::fprintf(stderr, "startup_probe: %s %s before its first paint\n", argv[0],
                             exited ? "exited" : "timed out");
                ok = false;
            }
            break;
        }
        const double t = now();
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            auto *c = reinterpret_cast<xcb_create_notify_event_t *>(e);
            if (c->parent == d.root) {
                const xcb_damage_damage_t damage = xcb_generate_id(d.conn);
                xcb_damage_create(d.conn, damage, c->window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                xcb_flush(d.conn);
                created.emplace_back(c->window, damage);
            }
        } else if (type == XCB_MAP_NOTIFY) {
            auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
            if (!window && !m->override_redirect &&
                std::any_of(created.begin(), created.end(), [&](auto &p) { return p.first == m->window; })) {
                window = m->window;
                s.mapped = t - start;
            }
        } else if (type == d.damageEvent + XCB_DAMAGE_NOTIFY) {
            auto *n = reinterpret_cast<xcb_damage_notify_event_t *>(e);
            if (window && n->drawable == window) {
                if (painted < 0) {
                    painted = t;
                    s.painted = t - start;
                }
                lastDamage = t;
            }
        }
        free(e);
    }
    if (ok)
        s.settled = lastDamage - start;

    rusage usage{};
    int status = 0;
    if (ok) {
        const double closeAt = now();
        d.askToClose(window);
        for (;;) {
            xcb_generic_event_t *e = nextEvent(d, pidfd, closeAt + 5000, &exited);
            if (exited)
                break;
            if (!e) {
                std::fprintf(stderr, "startup_probe: %s did not exit within 5 s of the close request\n", argv[0]);
                ok = false;
                break;
            }
            free(e);
        }
        s.closing = now() - closeAt;
    }
    if (!ok)
        kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
    close(pidfd);
    if (ok && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        std::fprintf(stderr, "startup_probe: %s ended with status %d\n", argv[0], status);
        ok = false;
    }
    s.rssMiB = double(usage.ru_maxrss) / 1024.0;
    // Damage objects go with their windows; drain what is left of this run.
    while (xcb_generic_event_t *e = xcb_poll_for_event(d.conn))
        free(e);
    return ok;
}

// The value below which a share q of the values lie, between the two nearest ones.
double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const std::size_t below = std::size_t(at);
    const std::size_t above = std::min(below + 1, v.size() - 1);
    return v[below] + (v[above] - v[below]) * (at - double(below));
}

double median(std::vector<double> v) { return quantile(std::move(v), 0.5); }

struct Program {
    std::string label;
    std::vector<char *> argv;
    double goal = 0; // the largest ratio of the program to this one that meets the goal; 0: none
};

Program programFrom(char *arg)
{
    Program p;
    char *path = arg;
    if (char *eq = std::strchr(arg, '='); eq && eq != arg) {
        p.label.assign(arg, eq);
        path = eq + 1;
    } else {
        const char *slash = std::strrchr(arg, '/');
        p.label = slash ? slash + 1 : arg;
    }
    p.argv = {path, nullptr};
    return p;
}

// The order of the programs in round `round`: turned by one each round, and reversed every
// other full turn, so that each program comes at each place, and after each other one, as
// often as the rest.
std::vector<std::size_t> orderOf(int round, std::size_t n)
{
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k)
        order[k] = (k + std::size_t(round)) % n;
    if ((std::size_t(round) / n) % 2 == 1)
        std::reverse(order.begin(), order.end());
    return order;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 15, warmup = 2;
    std::vector<Program> programs;
    std::vector<std::pair<std::string, double>> goals;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (a == "--warmup" && i + 1 < argc) {
            warmup = std::atoi(argv[++i]);
        } else if (a == "--settle" && i + 1 < argc) {
            s_settleMs = std::atoi(argv[++i]);
        } else if (a == "--goal" && i + 1 < argc) {
            const std::string g = argv[++i];
            const std::size_t eq = g.find('=');
            if (eq == std::string::npos || eq == 0)
                usage = true;
            else
                goals.emplace_back(g.substr(0, eq), std::atof(g.c_str() + eq + 1));
        } else if (a == "--verbose") {
            s_verbose = true;
        } else if (a.rfind("--", 0) == 0) {
            usage = true;
        } else {
            programs.push_back(programFrom(argv[i]));
        }
    }
    for (const auto &[label, ratio] : goals) {
        auto it = std::find_if(programs.begin() + (programs.empty() ? 0 : 1), programs.end(),
                               [&](const Program &p) { return p.label == label; });
        if (it == programs.end() || ratio <= 0) {
            std::fprintf(stderr, "startup_probe: the goal %s=%g names no baseline\n", label.c_str(), ratio);
            return 2;
        }
        it->goal = ratio;
    }
    if (usage || programs.size() < 2 || runs < 1) {
        std::fprintf(stderr, "usage: startup_probe [--runs N] [--warmup N] [--settle MS] [--verbose] [--goal LABEL=RATIO]... "
                             "[LABEL=]PROGRAM [LABEL=]BASELINE...\n");
        return 2;
    }
    const std::size_t n = programs.size();

    Display d;
    d.open();
    Sample scratch;
    for (int i = 0; i < warmup; ++i)
        for (const Program &p : programs)
            if (!measure(d, p.argv, scratch))
                return 1;

    // samples[program][round]
    std::vector<std::vector<Sample>> samples(n, std::vector<Sample>(static_cast<std::size_t>(runs)));
    for (int i = 0; i < runs; ++i) {
        for (std::size_t k : orderOf(i, n))
            if (!measure(d, programs[k].argv, samples[k][std::size_t(i)]))
                return 1;
        if (s_verbose) {
            std::fprintf(stderr, "run %2d:", i + 1);
            for (std::size_t k = 0; k < n; ++k) {
                const Sample &s = samples[k][std::size_t(i)];
                std::fprintf(stderr, "%s %s %.1f/%.1f/%.1f/%.2f ms %.1f MiB", k ? "," : "", programs[k].label.c_str(),
                             s.mapped, s.painted, s.settled, s.closing, s.rssMiB);
            }
            std::fprintf(stderr, "\n");
        }
    }

    struct Row {
        const char *name;
        double Sample::*field;
        const char *unit;
        bool ratioGoal;  // the baselines' goals apply
        double maxValue; // 0: no absolute target
    };
    const Row rows[] = {
        {"exec to mapped", &Sample::mapped, "ms", false, 0},
        {"exec to first paint", &Sample::painted, "ms", true, 0},
        {"exec to settled paint", &Sample::settled, "ms", true, 0},
        {"close to exit", &Sample::closing, "ms", false, 20},
        {"peak RSS", &Sample::rssMiB, "MiB", true, 0},
    };
    std::printf("%d runs each, interleaved; medians; %s/X = median over the rounds of %s's value over X's\n", runs,
                programs[0].label.c_str(), programs[0].label.c_str());
    std::printf("%-22s", "");
    for (const Program &p : programs)
        std::printf(" %13s", p.label.c_str());
    for (std::size_t k = 1; k < n; ++k)
        std::printf("  %-24s", ("/" + programs[k].label).c_str());
    std::printf("\n");
    bool met = true;
    std::string missed;
    // The middle half of the per-round ratios, per row and baseline, printed after the medians.
    std::vector<std::string> spreads;
    for (const Row &r : rows) {
        std::printf("%-22s", r.name);
        std::vector<double> medians;
        for (std::size_t k = 0; k < n; ++k) {
            std::vector<double> v;
            for (const Sample &s : samples[k])
                v.push_back(s.*r.field);
            medians.push_back(median(v));
            std::printf(" %9.1f %-3s", medians.back(), r.unit);
        }
        for (std::size_t k = 1; k < n; ++k) {
            std::vector<double> ratio;
            for (int i = 0; i < runs; ++i) {
                const double base = samples[k][std::size_t(i)].*r.field;
                ratio.push_back(base > 0 ? samples[0][std::size_t(i)].*r.field / base : 0);
            }
            const double mr = median(ratio);
            char spread[96];
            std::snprintf(spread, sizeof spread, "%.3f to %.3f", quantile(ratio, 0.25), quantile(ratio, 0.75));
            spreads.push_back(spread);
            char cell[64];
            if (r.ratioGoal && programs[k].goal > 0) {
                const bool ok = mr <= programs[k].goal;
                std::snprintf(cell, sizeof cell, "%.3fx (<= %.2fx: %s)", mr, programs[k].goal, ok ? "met" : "OVER");
                if (!ok) {
                    met = false;
                    missed += std::string(missed.empty() ? "" : ", ") + r.name + " against " + programs[k].label;
                }
            } else {
                std::snprintf(cell, sizeof cell, "%.3fx", mr);
            }
            std::printf("  %-24s", cell);
        }
        if (r.maxValue > 0) {
            const bool ok = medians[0] < r.maxValue;
            std::printf("  < %.0f %s: %s", r.maxValue, r.unit, ok ? "met" : "OVER");
            if (!ok) {
                met = false;
                missed += std::string(missed.empty() ? "" : ", ") + r.name;
            }
        }
        std::printf("\n");
    }
    std::printf("spread: the middle half of the per-round ratios (25th to 75th percentile)\n%-22s", "");
    for (std::size_t k = 1; k < n; ++k)
        std::printf("  %-24s", ("/" + programs[k].label).c_str());
    std::printf("\n");
    std::size_t next = 0;
    for (const Row &r : rows) {
        std::printf("%-22s", r.name);
        for (std::size_t k = 1; k < n; ++k)
            std::printf("  %-24s", spreads[next++].c_str());
        std::printf("\n");
    }
    std::printf("targets: %s%s\n", met ? "all met" : "not all met: ", missed.c_str());
    return 0;
}
