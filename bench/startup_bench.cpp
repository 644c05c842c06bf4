// Start-up as a user meets it: whole processes launched on one display
// server, `Brevilon FILE` on the welcome score and on a 200-page score, each
// beside an empty wxWidgets frame that paints one rectangle, alternated in
// one run. For each: launch to the first painted page (the program's own
// report on an inherited socket), launch to a window that takes input (the
// toolkit's answer to a window manager's ping, which it gives only from its
// event loop), and the resident size once the page is shown and the process
// has come to rest, read from /proc. Medians over the launches.
//
// The viewer control's container, `quillpad-host ADDRESS`, shows the same
// score full-page from a loopback server beside `Brevilon FILE`, timed to the
// control's first painted page the same way.
//
// And playing: `Brevilon /play` on the 200-page score into the null sink,
// its notes lit and its pages turning, the CPU time it spends per second
// of music and how often its threads wake, beside the fluidsynth command
// playing the MIDI file Brevilon exports from the same score in real time
// with the same synthesizer settings (reverb and chorus on, gain 0.4) into
// its file driver, which keeps real-time pace in 10 ms periods, read the
// same way; and the CPU time of the fluidsynth command rendering that file
// as fast as it can without effects, for the record.
//
// Without DISPLAY the benchmark starts a private Xvfb. Every launch gets a
// fresh home and data root of its own, as a user who has run this version
// before (no first-run questions).
#include <benchmark/benchmark.h>

#include "app/options/app_options.h"
#include "app/first_paint/first_paint_report.h"
#include "app/desktop/startup_mode.h"
#include "app/desktop/web_links.h"
#include "long_score.h"
#include "platform/audio/pcm_sink.h"
#include "platform/midi/midi_output.h"
#include "process_timer.h"
#include "support/loopback_http_server.h"
#include "support/private_display.h"
#include "support/temp_environment.h"
#include "support/x_screen.h"
#include "tools/writer/container_writer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Every wait is bounded: a program that never paints fails the benchmark.
constexpr auto kLaunchTimeout = std::chrono::seconds(30);
// At rest: no CPU time spent over this long (bounded by kRestLimit).
constexpr auto kRestQuiet = std::chrono::milliseconds(150);
constexpr auto kRestLimit = std::chrono::seconds(3);
constexpr int kReportFd = 20;
constexpr int kLaunches = 9;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The value a fraction `at` of the way up the sorted values (0.5: the median).
double Quantile(std::vector<double> values, double at)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(at * static_cast<double>(values.size() - 1) + 0.5)];
}

double Median(std::vector<double> values)
{
    return Quantile(std::move(values), 0.5);
}

// The benchmark's own connection, watching top-level windows come and the
// toolkit's answers to pings arrive at the root window.
class Screen {
public:
    Screen()
    {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) {
            // A display server of the benchmark's own when none is given.
            const std::string started = testing_support::StartPrivateDisplay();
            if (!started.empty())
                setenv("DISPLAY", started.c_str(), 1);
        }
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return;
        fcntl(ConnectionNumber(display_), F_SETFD, FD_CLOEXEC);
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        ping_ = XInternAtom(display_, "_NET_WM_PING", False);
        XSync(display_, False);
    }
    bool Ok() const { return display_ != nullptr; }
    Display* X() const { return display_; }
    Atom Protocols() const { return protocols_; }
    Atom Ping() const { return ping_; }

    long Pid(Window window) { return testing_support::WindowPid(display_, window); }

    // Asks `window` to answer, as a window manager checks that a program is alive.
    void SendPing(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping_);
        event.xclient.data.l[1] = CurrentTime;
        event.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

private:
    Display* display_ = nullptr;
    Atom protocols_ = None, ping_ = None;
};

int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

Screen& SharedScreen()
{
    static Screen* screen = [] {
        auto* made = new Screen;
        // Windows of ended launches may be asked about after they have gone.
        XSetErrorHandler(IgnoreXError);
        return made;
    }();
    return *screen;
}

struct LaunchFigures {
    double paintMs = 0;
    double paintCpuMs = 0; // CPU time spent by the first paint
    double inputMs = 0;
    double residentMb = 0;
};

// User plus system CPU ticks of `pid`, or -1 once it has gone.
long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return -1;
    // The command name may hold spaces: count fields after its closing parenthesis.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < line.size() && fields.size() < 13) {
        size_t end = line.find(' ', at);
        fields.push_back(line.substr(at, end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    if (fields.size() < 13)
        return -1;
    return std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
}

// CPU time in ms that the live threads of `pid` have run, to the nanosecond:
// a figure that a busy machine disturbs far less than the wall clock.
double CpuMs(pid_t pid)
{
    double total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        double nanoseconds = 0;
        if (in >> nanoseconds)
            total += nanoseconds / 1e6;
    }
    return total;
}

// VmRSS of `pid` in MiB, or a negative value.
double ResidentMb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// The environment of a launch: ours, with home, desktop folders and the
// report socket of the launch's own.
std::vector<std::string> LaunchEnvironment(const std::filesystem::path& root)
{
    const std::map<std::string, std::string> replaced = {
        {"HOME", (root / "home").string()},
        {"XDG_CONFIG_HOME", (root / "config").string()},
        {"XDG_DATA_HOME", (root / "data").string()},
        {"XDG_CACHE_HOME", (root / "home" / ".cache").string()},
        {"XDG_RUNTIME_DIR", (root / "runtime").string()},
        {app::kFirstPaintReportVariable, std::to_string(kReportFd)},
    };
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (!replaced.count(name) && name != "BREVILON_SCREENSHOT")
            variables.push_back(text);
    }
    for (const auto& [name, value] : replaced)
        variables.push_back(name + "=" + value);
    return variables;
}

// Runs `arguments` to its end in the launch's environment; false when it fails.
bool RunToEnd(const std::vector<std::string>& arguments, std::vector<char*>& envp)
{
    std::vector<char*> argv;
    for (const std::string& word : arguments)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One launch of `arguments`, timed from spawn; nothing on failure, with the
// reason in `error`. `registerControl`: the viewer control is registered in
// the launch's environment first, as its installation does.
std::optional<LaunchFigures> Launch(
    const std::vector<std::string>& arguments, std::string* error, bool registerControl = false)
{
    Screen& screen = SharedScreen();
    testing_support::TempEnvironment environment; // VELMORA_ROOT for the child
    {
        // This user has run this version before: no licence or first-run
        // steps, and the first sign-in was offered then.
        app::AppOptions options;
        options.Profile().WriteString(app::kVersionEntry, app::ProgramVersionText());
        options.SetFirstLogin(0);
    }
    std::filesystem::create_directories(environment.Root() / "home" / ".cache");
    const std::vector<std::string> variables = LaunchEnvironment(environment.Root());
    std::vector<char*> envp;
    for (const std::string& variable : variables)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    if (registerControl && !RunToEnd({VELMORA_QUILLPAD_HOST, "--register"}, envp)) {
        *error = "could not register the viewer control";
        return std::nullopt;
    }
    // A profiler may run the program (VELMORA_STARTUP_WRAPPER="perf record -o FILE --"):
    // then its window belongs to a child of the launched process.
    std::vector<std::string> words;
    const char* wrapper = std::getenv("VELMORA_STARTUP_WRAPPER");
    for (std::string_view rest = wrapper ? wrapper : ""; !rest.empty();) {
        const size_t space = rest.find(' ');
        if (space != 0)
            words.emplace_back(rest.substr(0, space));
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    const bool wrapped = !words.empty();
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    int report[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, report) != 0) {
        *error = "no socket pair";
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], kReportFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    XSync(screen.X(), True); // windows of earlier launches are not this one's
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    if (spawned != 0) {
        close(report[0]);
        *error = "could not start " + arguments[0];
        return std::nullopt;
    }

    std::optional<Clock::time_point> painted, answered;
    double paintCpu = 0;
    Window pinged = 0;
    const Clock::time_point end = start + kLaunchTimeout;
    // A traced program may answer no ping: under a profiler only the paint is waited for.
    while ((!painted || (!answered && !wrapped)) && Clock::now() < end) {
        while (XPending(screen.X()) > 0) {
            XEvent event;
            XNextEvent(screen.X(), &event);
            if (event.type == MapNotify && !pinged && !event.xmap.override_redirect
                && (wrapped || screen.Pid(event.xmap.window) == pid)) {
                pinged = event.xmap.window;
                screen.SendPing(pinged);
            } else if (event.type == ClientMessage && event.xclient.message_type == screen.Protocols()
                && static_cast<Atom>(event.xclient.data.l[0]) == screen.Ping() && pinged
                && static_cast<Window>(event.xclient.data.l[2]) == pinged && !answered) {
                answered = Clock::now();
            }
        }
        pollfd waits[2]
            = {{ConnectionNumber(screen.X()), POLLIN, 0}, {report[0], painted ? short(0) : short(POLLIN), 0}};
        const int remaining
            = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count());
        if (poll(waits, 2, std::max(remaining, 1)) < 0 && errno != EINTR)
            break;
        if (!painted && (waits[1].revents & (POLLIN | POLLHUP))) {
            char line[64];
            if (const ssize_t length = read(report[0], line, sizeof line); length > 0) {
                painted = Clock::now();
                // The program's own figure, taken as it sent the line.
                paintCpu = app::FirstPaintReportCpuMs(line, static_cast<size_t>(length));
                if (paintCpu < 0)
                    paintCpu = CpuMs(pid);
            } else
                break; // closed without a report: the program ended or never paints
        }
    }
    close(report[0]);

    std::optional<LaunchFigures> figures;
    if (painted && (answered || wrapped)) {
        if (!answered)
            answered = painted;
        // At rest: the process spends no CPU time for a while.
        long ticks = CpuTicks(pid);
        const Clock::time_point restEnd = Clock::now() + kRestLimit;
        while (Clock::now() < restEnd) {
            std::this_thread::sleep_for(kRestQuiet);
            const long now = CpuTicks(pid);
            if (now == ticks)
                break;
            ticks = now;
        }
        figures
            = LaunchFigures{Milliseconds(*painted - start), paintCpu, Milliseconds(*answered - start), ResidentMb(pid)};
    } else {
        *error = arguments[0] + (painted ? " never answered a ping" : " painted nothing");
    }
    int status = 0;
    if (wrapped) {
        // A profiler is asked to end so that it writes its record, then made to.
        kill(pid, SIGINT);
        for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return figures;
}

std::filesystem::path LongScore()
{
    static const std::filesystem::path path = [] {
        std::filesystem::path folder
            = std::filesystem::temp_directory_path() / ("velmora-startup-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> bytes = bench_support::LongScoreBytes(200);
        if (bytes.empty())
            return std::filesystem::path();
        mtdwriter::WriteFileBytes((folder / "long.mtd").string(), bytes);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("velmora-startup-bench-" + std::to_string(getpid())),
                ignored);
        });
        return folder / "long.mtd";
    }();
    return path;
}

// A launch of `base` and one of `ours`, alternately, per iteration; the
// medians of each are counters named `basePrefix…` and `oursPrefix…`, and
// `overMs` / `overMb` what ours takes over base.
struct Side {
    std::vector<std::string> arguments;
    std::string prefix;
    bool registerControl = false;
};

// One side's launches, as medians.
struct SideFigures {
    std::vector<double> paint, cpu, input, resident;

    void Add(const LaunchFigures& launch)
    {
        paint.push_back(launch.paintMs);
        cpu.push_back(launch.paintCpuMs);
        input.push_back(launch.inputMs);
        resident.push_back(launch.residentMb);
    }
    void Report(benchmark::State& state, const std::string& prefix) const
    {
        state.counters[prefix + "paint_ms"] = Median(paint);
        state.counters[prefix + "paint_cpu_ms"] = Median(cpu);
        // The spread: the middle half of the launches lies between these.
        state.counters[prefix + "paint_ms_q1"] = Quantile(paint, 0.25);
        state.counters[prefix + "paint_ms_q3"] = Quantile(paint, 0.75);
        state.counters[prefix + "paint_cpu_ms_q1"] = Quantile(cpu, 0.25);
        state.counters[prefix + "paint_cpu_ms_q3"] = Quantile(cpu, 0.75);
        state.counters[prefix + "input_ms"] = Median(input);
        state.counters[prefix + "rss_MB"] = Median(resident);
        // The spreads of the figures a loaded machine disturbs least.
        for (const auto& [name, values] : {std::pair{"paint_cpu_ms", &cpu}, std::pair{"rss_MB", &resident}}) {
            if (values->empty())
                continue;
            const auto [low, high] = std::minmax_element(values->begin(), values->end());
            state.counters[prefix + name + "_min"] = *low;
            state.counters[prefix + name + "_max"] = *high;
        }
    }
};

void LaunchBeside(
    benchmark::State& state, const Side& base, const Side& ours, const std::string& overMs, const std::string& overMb)
{
    SideFigures baseFigures, ourFigures;
    for (auto _ : state) {
        std::string error;
        const std::optional<LaunchFigures> first = Launch(base.arguments, &error, base.registerControl);
        const std::optional<LaunchFigures> second
            = first ? Launch(ours.arguments, &error, ours.registerControl) : std::nullopt;
        if (!first || !second) {
            state.SkipWithError(error.c_str());
            return;
        }
        baseFigures.Add(*first);
        ourFigures.Add(*second);
    }
    baseFigures.Report(state, base.prefix);
    ourFigures.Report(state, ours.prefix);
    state.counters[overMs] = Median(ourFigures.paint) - Median(baseFigures.paint);
    // CPU time, which a machine busy with other work disturbs far less.
    state.counters[overMs.substr(0, overMs.size() - 3) + "_cpu_ms"] = Median(ourFigures.cpu) - Median(baseFigures.cpu);
    state.counters[overMb] = Median(ourFigures.resident) - Median(baseFigures.resident);
    state.SetLabel(std::to_string(state.iterations()) + " launches each, medians");
}

// `Brevilon score` beside the empty frame, launched alternately.
void StartupBesideEmptyFrame(benchmark::State& state, const std::filesystem::path& score)
{
    if (!SharedScreen().Ok()) {
        state.SkipWithError("no display server");
        return;
    }
    if (score.empty() || !std::filesystem::exists(score)) {
        state.SkipWithError(("no score " + score.string()).c_str());
        return;
    }
    LaunchBeside(state, {{VELMORA_EMPTY_FRAME}, "frame_"}, {{VELMORA_BREVILON, score.string()}, ""},
        "paint_over_frame_ms", "rss_over_frame_MB");
}

void BM_WelcomeScoreBesideEmptyFrame(benchmark::State& state)
{
    StartupBesideEmptyFrame(state, VELMORA_WELCOME_SCORE);
}
BENCHMARK(BM_WelcomeScoreBesideEmptyFrame)->Iterations(kLaunches)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LongScoreBesideEmptyFrame(benchmark::State& state)
{
    StartupBesideEmptyFrame(state, LongScore());
}
BENCHMARK(BM_LongScoreBesideEmptyFrame)->Iterations(kLaunches)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scores on a loopback server, as a dealer's site serves them.
testing_support::LoopbackHttpServer& ScoreServer()
{
    static testing_support::LoopbackHttpServer* server = [] {
        auto* made = new testing_support::LoopbackHttpServer;
        const std::pair<const char*, std::filesystem::path> scores[]
            = {{"/welcome.mtd", VELMORA_WELCOME_SCORE}, {"/long.mtd", LongScore()}};
        for (const auto& [path, file] : scores) {
            std::ifstream in(file, std::ios::binary);
            testing_support::LoopbackReply reply;
            reply.contentType = "application/x-velmora";
            reply.body.assign(std::istreambuf_iterator<char>(in), {});
            made->Serve(path, reply);
        }
        return made;
    }();
    return *server;
}

// `quillpad-host ADDRESS` of the score on the loopback server beside
// `Brevilon score`, launched alternately.
void HostBesideBrevilon(benchmark::State& state, const std::filesystem::path& score, const char* servedPath)
{
    if (!SharedScreen().Ok()) {
        state.SkipWithError("no display server");
        return;
    }
    if (score.empty() || !std::filesystem::exists(score)) {
        state.SkipWithError(("no score " + score.string()).c_str());
        return;
    }
    const std::string address = ScoreServer().Address(servedPath);
    LaunchBeside(state, {{VELMORA_BREVILON, score.string()}, "brevilon_"},
        {{VELMORA_QUILLPAD_HOST, address}, "host_", true}, "host_over_brevilon_ms", "host_over_brevilon_MB");
}

// What a running process costs over a window: CPU ms and wake-ups (the
// voluntary context switches of its threads) per second.
struct RunFigures {
    double cpuMsPerSecond = -1;
    double wakeupsPerSecond = -1;
};

// Voluntary context switches of the live threads of `pid`: each is a wait
// that ended in a wake-up.
double VoluntarySwitches(pid_t pid)
{
    double total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "status");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::atof(line.c_str() + 24);
        }
    }
    return total;
}

// `pid` watched for `window` after `settle`; nothing, with `error` set,
// when it ends before.
std::optional<RunFigures> WatchRunning(
    pid_t pid, std::chrono::seconds settle, std::chrono::seconds window, const char* ended, std::string* error)
{
    std::this_thread::sleep_for(settle);
    const double cpuBefore = CpuMs(pid);
    const double switchesBefore = VoluntarySwitches(pid);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(window);
    const double cpuAfter = CpuMs(pid);
    const double switchesAfter = VoluntarySwitches(pid);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (CpuTicks(pid) < 0 || cpuAfter < cpuBefore || seconds <= 0) {
        *error = ended;
        return std::nullopt;
    }
    return RunFigures{(cpuAfter - cpuBefore) / seconds, std::max(switchesAfter - switchesBefore, 0.0) / seconds};
}

void KillAndReap(pid_t pid)
{
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// `Brevilon /play score` once its first page shows, past the start of
// playing: the steady state of lit notes and page turns.
std::optional<RunFigures> PlayingFigures(
    const std::filesystem::path& score, std::chrono::seconds window, std::string* error)
{
    testing_support::TempEnvironment environment;
    {
        app::AppOptions options;
        options.Profile().WriteString(app::kVersionEntry, app::ProgramVersionText());
        options.SetFirstLogin(0);
    }
    std::filesystem::create_directories(environment.Root() / "home" / ".cache");
    std::vector<std::string> variables = LaunchEnvironment(environment.Root());
    variables.push_back(std::string(platform::kPcmDeviceVariable) + "=null");
    std::vector<char*> envp;
    for (const std::string& variable : variables)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    const std::string program = VELMORA_BREVILON, play = "/play", file = score.string();
    char* argv[] = {
        const_cast<char*>(program.c_str()), const_cast<char*>(play.c_str()), const_cast<char*>(file.c_str()), nullptr};
    int report[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, report) != 0) {
        *error = "no socket pair";
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], kReportFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    if (spawned != 0) {
        close(report[0]);
        *error = "could not start Brevilon";
        return std::nullopt;
    }
    pollfd wait{report[0], POLLIN, 0};
    char line[32];
    const bool painted = poll(&wait, 1, static_cast<int>(std::chrono::milliseconds(kLaunchTimeout).count())) > 0
        && read(report[0], line, sizeof line) > 0;
    close(report[0]);
    std::optional<RunFigures> figures;
    if (painted)
        figures = WatchRunning(pid, std::chrono::seconds(2), window, "Brevilon ended while playing", error);
    else
        *error = "Brevilon painted nothing";
    KillAndReap(pid);
    return figures;
}

// Starts the command `words` from the path with its output thrown away; 0 when it cannot start.
pid_t SpawnSilent(const std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// The fluidsynth command playing `midi` in real time as Brevilon's
// synthesizer does, into its file driver at 10 ms periods (441 frames),
// watched like Brevilon from two seconds in.
std::optional<RunFigures> FluidsynthPlayingFigures(
    const std::filesystem::path& midi, std::chrono::seconds window, std::string* error)
{
    const pid_t pid = SpawnSilent({"fluidsynth", "-ni", "-q", "-g", "0.4", "-r", "44100", "-a", "file", "-z", "441",
        "-o", "audio.file.name=/dev/null", "-o", "audio.file.type=raw", platform::kGeneralMidiSoundFont,
        midi.string()});
    if (pid <= 0) {
        *error = "could not start fluidsynth";
        return std::nullopt;
    }
    std::optional<RunFigures> figures
        = WatchRunning(pid, std::chrono::seconds(2), window, "fluidsynth ended while playing", error);
    KillAndReap(pid);
    return figures;
}

// CPU ms the fluidsynth command spends per second of `midi` rendered.
double FluidsynthCpuPerSecond(const std::filesystem::path& midi, const std::filesystem::path& wav)
{
    const pid_t pid = SpawnSilent({"fluidsynth", "-ni", "-q", "-g", "0.4", "-r", "44100", "-R", "0", "-C", "0", "-F",
        wav.string(), platform::kGeneralMidiSoundFont, midi.string()});
    if (pid <= 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    // 16-bit stereo at 44.1 kHz after a 44-byte header.
    std::error_code failed;
    const auto bytes = std::filesystem::file_size(wav, failed);
    const double seconds = failed || bytes <= 44 ? 0 : static_cast<double>(bytes - 44) / (44100.0 * 4);
    return seconds > 0 ? cpuMs / seconds : -1;
}

// Brevilon playing the long score beside the fluidsynth command alone
// playing the MIDI file Brevilon exports from it in real time, in turn; the
// ratio is against that real-time reference.
void BM_PlayingBesideFluidsynth(benchmark::State& state)
{
    if (!SharedScreen().Ok()) {
        state.SkipWithError("no display server");
        return;
    }
    if (!bench_support::ProgramExists("fluidsynth")) {
        state.SkipWithError("the fluidsynth command is not installed");
        return;
    }
    const std::filesystem::path score = LongScore();
    const std::filesystem::path midi = std::filesystem::path(score).replace_extension(".mid");
    const std::filesystem::path wav = std::filesystem::path(score).replace_extension(".wav");
    {
        // Exported as a user who has run this version does, in a home of its own.
        testing_support::TempEnvironment environment;
        app::AppOptions options;
        options.Profile().WriteString(app::kVersionEntry, app::ProgramVersionText());
        options.SetFirstLogin(0);
        std::filesystem::create_directories(environment.Root() / "home" / ".cache");
        std::vector<std::string> variables = LaunchEnvironment(environment.Root());
        std::vector<char*> envp;
        for (const std::string& variable : variables)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        if (!RunToEnd({VELMORA_BREVILON, "/m", score.string()}, envp) || !std::filesystem::exists(midi)) {
            state.SkipWithError("Brevilon exported no MIDI file");
            return;
        }
    }
    constexpr auto kWindow = std::chrono::seconds(10);
    std::vector<double> ours, theirs, render, ourWakeups, theirWakeups;
    for (auto _ : state) {
        std::string error;
        const double rendering = FluidsynthCpuPerSecond(midi, wav);
        const std::optional<RunFigures> synthesizer = FluidsynthPlayingFigures(midi, kWindow, &error);
        const std::optional<RunFigures> playing = synthesizer ? PlayingFigures(score, kWindow, &error) : std::nullopt;
        if (rendering < 0 || !synthesizer || !playing) {
            state.SkipWithError(rendering < 0 ? "fluidsynth failed to render" : error.c_str());
            return;
        }
        render.push_back(rendering);
        theirs.push_back(synthesizer->cpuMsPerSecond);
        theirWakeups.push_back(synthesizer->wakeupsPerSecond);
        ours.push_back(playing->cpuMsPerSecond);
        ourWakeups.push_back(playing->wakeupsPerSecond);
    }
    std::filesystem::remove(wav);
    // CPU ms per second is tenths of a percent of one core.
    state.counters["brevilon_core_pct"] = Median(ours) / 10;
    state.counters["fluidsynth_core_pct"] = Median(theirs) / 10;
    state.counters["ratio"] = Median(theirs) > 0 ? Median(ours) / Median(theirs) : 0;
    state.counters["brevilon_wakeups_per_s"] = Median(ourWakeups);
    state.counters["fluidsynth_wakeups_per_s"] = Median(theirWakeups);
    state.counters["fluidsynth_render_core_pct"] = Median(render) / 10;
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    state.counters["brevilon_min_pct"] = ours.front() / 10;
    state.counters["brevilon_max_pct"] = ours.back() / 10;
    state.counters["fluidsynth_min_pct"] = theirs.front() / 10;
    state.counters["fluidsynth_max_pct"] = theirs.back() / 10;
    state.SetLabel(std::to_string(state.iterations()) + " runs each, medians; reference: fluidsynth in real time");
}
BENCHMARK(BM_PlayingBesideFluidsynth)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostWelcomeScoreBesideBrevilon(benchmark::State& state)
{
    HostBesideBrevilon(state, VELMORA_WELCOME_SCORE, "/welcome.mtd");
}
BENCHMARK(BM_HostWelcomeScoreBesideBrevilon)->Iterations(kLaunches)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostLongScoreBesideBrevilon(benchmark::State& state)
{
    HostBesideBrevilon(state, LongScore(), "/long.mtd");
}
BENCHMARK(BM_HostLongScoreBesideBrevilon)->Iterations(kLaunches)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
