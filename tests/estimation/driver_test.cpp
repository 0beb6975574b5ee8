// Start-up failures and lost results of the programs, run against the built binaries.
//
// Every case copies the example inputs into a fresh directory, changes the
// files it is about, runs the program there with standard output and standard
// error captured separately, and compares both streams and the exit status
// with what the program must print. Timing figures are masked as <T>, and the
// platform's error text of a read failure as <E> (it must still be one of the
// platform's error texts). Cases of one table run as parallel processes.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kEvaluator = LIKELIHOOD_EVALUATION;
const char* const kStdErrors = STANDARD_ERRORS;
const char* const kPolicy = POLICY_SIMULATION;
const char* const kFixedState = FIXED_STATE_SIMULATION;
const fs::path kExamples = EXAMPLES_DIR;
const fs::path kReference = REFERENCE_DIR;

const std::string kInd = "ind_data_3.txt";
const std::string kWife = "wife_edu.txt";
const std::string kOlim = "olim_wide_3.txt";
const std::string kParams = "params.txt";
const std::string kIndex = "params_index.txt";
const std::string kX = "x.txt";
const std::string kFilter = "ind_filter.txt";
const std::string kFr = "fr_params.txt";
constexpr int kRows = 2091;

// ---------------------------------------------------------------- files

using Lines = std::vector<std::string>;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Lines without their line breaks.
Lines read_lines(const fs::path& p) {
    Lines lines;
    std::istringstream in(read_file(p));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

void write_lines(const fs::path& p, const Lines& lines, const std::string& eol = "\n") {
    std::string text;
    for (const auto& l : lines) text += l + eol;
    write_file(p, text);
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string w; in >> w;) f.push_back(w);
    return f;
}

std::string join(const std::vector<std::string>& f) {
    std::string s;
    for (size_t i = 0; i < f.size(); ++i) s += (i ? "\t" : "") + f[i];
    return s;
}

// Line l (0-based) of an example file.
std::string example_line(const std::string& file, size_t l) {
    return read_lines(kExamples / file).at(l);
}

// The line with field `column` (1-based) replaced.
std::string with_field(const std::string& line, int column, const std::string& value) {
    auto f = fields_of(line);
    f.at(column - 1) = value;
    return join(f);
}

std::string without_last_field(const std::string& line) {
    auto f = fields_of(line);
    f.pop_back();
    return join(f);
}

// ------------------------------------------------------ fixture edits

using Step = std::function<void(const fs::path& dir)>;

Step remove_file(const std::string& file) {
    return [=](const fs::path& d) { fs::remove(d / file); };
}

Step put_file(const std::string& file, const std::string& text) {
    return [=](const fs::path& d) { write_file(d / file, text); };
}

Step make_dir(const std::string& name) {
    return [=](const fs::path& d) {
        fs::remove(d / name);
        fs::create_directory(d / name);
    };
}

Step keep_lines(const std::string& file, size_t n) {
    return [=](const fs::path& d) {
        auto lines = read_lines(d / file);
        lines.resize(n);
        write_lines(d / file, lines);
    };
}

Step set_line(const std::string& file, size_t l, const std::string& text) {
    return [=](const fs::path& d) {
        auto lines = read_lines(d / file);
        lines.at(l) = text;
        write_lines(d / file, lines);
    };
}

Step set_field(const std::string& file, size_t l, int column, const std::string& value) {
    return [=](const fs::path& d) {
        auto lines = read_lines(d / file);
        lines.at(l) = with_field(lines.at(l), column, value);
        write_lines(d / file, lines);
    };
}

Step append_lines(const std::string& file, const Lines& extra) {
    return [=](const fs::path& d) {
        auto lines = read_lines(d / file);
        lines.insert(lines.end(), extra.begin(), extra.end());
        write_lines(d / file, lines);
    };
}

Step append_to_every_line(const std::string& file, const std::string& tail) {
    return [=](const fs::path& d) {
        auto lines = read_lines(d / file);
        for (auto& l : lines) l += tail;
        write_lines(d / file, lines);
    };
}

Step to_crlf(const std::string& file) {
    return [=](const fs::path& d) { write_lines(d / file, read_lines(d / file), "\r\n"); };
}

Step reverse_lines(const std::string& file) {
    return [=](const fs::path& d) {
        auto lines = read_lines(d / file);
        std::reverse(lines.begin(), lines.end());
        write_lines(d / file, lines);
    };
}

// --------------------------------------------------- expected messages

std::string num(long v) { return std::to_string(v); }

std::string read_error(const std::string& file, int line) {
    return "erorr [<E>] reading file [" + file + "] at line [" + num(line) + "]\n";
}

// `raw` is the line as read, with its line break when it has one.
std::string wrong_format(const std::string& file, int count, int line, const std::string& raw,
                         bool blank_before_break = true) {
    return "wrong format in file " + file + " number of columns: " + num(count) +
           (blank_before_break ? " \n" : "\n") + "line[" + num(line) + "]: " + raw + "\n";
}

// `shown` is what the message shows of the field: the text as written.
std::string out_of_range(const std::string& file, int line, int column, const std::string& shown) {
    return "value out of range in file " + file + " at line [" + num(line) + "] column " +
           num(column) + ": " + shown + "\n";
}
std::string out_of_range(const std::string& file, int line, int column, long value) {
    return out_of_range(file, line, column, num(value));
}

std::string too_long(const std::string& file, int line) {
    return "line too long in file " + file + " at line [" + num(line) + "]\n";
}

const std::string kIndFormat =
    "format: M\tKIDS\tEXP_U\tSCHOOL\tWAGE\tAG\tPERIODS\tRENT_MO\tD_MO\tREP1\tREP2\tREP3\tTYPE3\t"
    "TYPE2\n";
const std::string kWifeFormat = "format: WIFE_EDU\n";

const std::string kIndOpen = "failed to open individual file ind_data_3.txt\n";
const std::string kWifeOpen = "failed to open wife education file wife_edu.txt\n";
const std::string kOlimOpen = "failed to open moments file olim_wide_3.txt\n";
const std::string kParamsOpen = "failed to open starting point file params.txt\n";
const std::string kIndexOpen = "failed to open dynamic index file params_index.txt\n";

const std::string kIndFailed = "failed to load individual data from file ind_data_3.txt\n";
const std::string kWifeFailed = "failed to load wife education data from file wife_edu.txt\n";
const std::string kOlimFailed = "failed to load moments data from file olim_wide_3.txt\n";
const std::string kParamsFailed = "failed to load starting point from file params.txt\n";
const std::string kIndexFallback =
    "failed to load dynamic indexes from file params_index.txt - using all params\n";
const std::string kXFailed = "failed to load dynamic starting point from file x.txt\n";

const std::string kInitLine = "estimation initialization took: <T> seconds\n";

std::string wrong_count(long found, long expected) {
    return "wrong number of params in file x.txt is " + num(found) + ", should be " +
           num(expected) + "\n";
}

std::string evaluator_usage() {
    return std::string("usage: ") + kEvaluator + " <input filename> <output filename> [tag]\n";
}

std::string stderrors_usage() {
    return std::string("usage: ") + kStdErrors + " <input filename> <output filename> <dx(%)>\n";
}

const std::string kDxRejected = "dx(%) must be between -100 to 100, and cannot be zero\n";

std::string policy_usage() {
    return std::string("usage: ") + kPolicy +
           " <input filename> <output filename> <simulation type 0-3,5,6> [percent 0-100]\n";
}

const std::string kTypeRejected =
    "invalid simulation type value. valid values are:\n0 - none\n1 - rent\n2 - wage\n"
    "3 - travel cost\n5 - future interest\n6 - married only\n";
const std::string kPercentMissing = "missing simulation percent value\n";
const std::string kPercentRejected =
    "invalid simulation percent value. valid values are: 0 - 100 (inclusive)\n";

const std::string kFilterOpen = "failed to open individual filter file ind_filter.txt\n";
const std::string kFilterFallback =
    "failed to load individual's filter from file ind_filter.txt - using all individuals\n";
const std::string kFrOpen = "failed to open future intrest file fr_params.txt\n";
const std::string kFrFailed = "failed to load future interest paramsfrom file fr_params.txt\n";

std::string filter_value(int line, long value) {
    return "line[" + num(line) + "]: expected values for filter are 0/1 only (" + num(value) +
           ")\n";
}

// `raw` is the line as read, with its line break when it has one.
std::string fr_wrong_format(int count, const std::string& raw) {
    return "wrong format in file fr_params.txt number of columns: " + num(count) + " \nline: " +
           raw + "\n";
}

// ------------------------------------------------------------- masking

const std::set<std::string>& error_texts() {
    static const std::set<std::string> texts = [] {
        std::set<std::string> s;
        for (int e = 0; e < 1024; ++e) s.insert(std::strerror(e));
        return s;
    }();
    return texts;
}

// Replaces the timing figures ("took: 1.234567 seconds") by <T> and, unless
// the error text is to be compared as it stands, the platform's error text
// of a read failure by <E>. A figure or text of the wrong form stays and so
// shows up in the comparison.
std::string masked(const std::string& text, bool mask_error_text = true) {
    static const std::regex took(R"(took: -?[0-9]+\.[0-9]{6} seconds)");
    std::string s = std::regex_replace(text, took, "took: <T> seconds");
    if (!mask_error_text) return s;
    static const std::regex erorr(R"(erorr \[([^\]\n]*)\] reading file \[)");
    std::string result;
    auto last = s.cbegin();
    for (std::sregex_iterator it(s.cbegin(), s.cend(), erorr), end; it != end; ++it) {
        const auto& m = *it;
        result.append(last, m[0].first);
        if (error_texts().count(m[1].str()))
            result += "erorr [<E>] reading file [";
        else
            result += m[0].str();
        last = m[0].second;
    }
    result.append(last, s.cend());
    return result;
}

// ------------------------------------------------------------- running

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or 128 + signal
    bool timed_out = false;
};

struct Launch {
    std::string program;
    std::vector<std::string> args;  // after the program name
    fs::path cwd;
    fs::path out_file;
    fs::path err_file;
    // Largest size in bytes of any file the program writes (RLIMIT_FSIZE),
    // with SIGXFSZ at its default action.
    rlim_t file_size_limit = RLIM_INFINITY;
};

pid_t spawn(const Launch& l) {
    std::vector<std::string> argv_s{l.program};
    argv_s.insert(argv_s.end(), l.args.begin(), l.args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string cwd = l.cwd.string(), out = l.out_file.string(), err = l.err_file.string();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Child: only async-signal-safe calls from here on.
    const int in_fd = open("/dev/null", O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
        dup2(err_fd, 2) < 0 || chdir(cwd.c_str()) != 0)
        _exit(126);
    close(in_fd);
    close(out_fd);
    close(err_fd);
    if (l.file_size_limit != RLIM_INFINITY) {
        // As a user's shell sets it (ulimit -f): SIGXFSZ keeps its default
        // action, which ends the process, unless the program ignores it.
        signal(SIGXFSZ, SIG_DFL);
        const struct rlimit limit = {l.file_size_limit, l.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
}

// Runs every launch, at most `parallel` at a time; a process that outlives
// the time limit is killed and reported as timed out.
std::vector<Outcome> run_all(const std::vector<Launch>& launches, unsigned parallel,
                             std::chrono::seconds limit = std::chrono::seconds(240)) {
    using clock = std::chrono::steady_clock;
    struct Running {
        pid_t pid;
        size_t index;
        clock::time_point start;
        bool killed;
    };
    std::vector<Outcome> outcomes(launches.size());
    std::vector<Running> running;
    size_t next = 0;
    while (next < launches.size() || !running.empty()) {
        while (next < launches.size() && running.size() < parallel) {
            const pid_t pid = spawn(launches[next]);
            if (pid < 0) {
                outcomes[next].status = -2;
                ++next;
                continue;
            }
            running.push_back({pid, next++, clock::now(), false});
        }
        bool reaped = false;
        for (auto it = running.begin(); it != running.end();) {
            int status = 0;
            const pid_t r = waitpid(it->pid, &status, WNOHANG);
            if (r == it->pid) {
                Outcome& o = outcomes[it->index];
                o.status = WIFEXITED(status) ? WEXITSTATUS(status)
                                             : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
                o.timed_out = it->killed;
                // Standard output sent to a device such as /dev/full is
                // not read back.
                const fs::path& out_file = launches[it->index].out_file;
                o.out = fs::is_regular_file(out_file) ? read_file(out_file) : "";
                o.err = read_file(launches[it->index].err_file);
                it = running.erase(it);
                reaped = true;
                continue;
            }
            if (!it->killed && clock::now() - it->start > limit) {
                kill(it->pid, SIGKILL);
                it->killed = true;
            }
            ++it;
        }
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return outcomes;
}

unsigned parallel_processes() {
    // Each start-up fills about 0.46 GB of draw tables.
    const unsigned n = std::thread::hardware_concurrency();
    return std::clamp(n, 1u, 8u);
}

// ------------------------------------------------------------ the table

enum class Program { evaluator, stderrors, policy, fixed_state };

struct Case {
    std::string name;
    Program program;
    std::vector<std::string> args;
    std::vector<Step> edits;  // applied to a copy of the example inputs
    std::string out;          // expected standard output (with <T>, <E>)
    std::string err;          // expected standard error
    int status = 255;
    bool empty_dir = false;          // run in an empty directory instead
    bool mask_error_text = true;     // false: the error text must match as written
};

Case exact_error_text(Case c) {
    c.mask_error_text = false;
    return c;
}

// Left in place by every case: a run that fails must not touch it.
const std::string kSentinelName = "out.txt";
const std::string kSentinel = "result of an earlier run\nsecond line\n";

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "driver_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr) << std::strerror(errno);
        root_ = templ;
    }
    void TearDown() override {
        if (HasFailure())
            std::printf("inputs and outputs kept in %s\n", root_.c_str());
        else
            fs::remove_all(root_);
    }

    // Makes the working directory of a case: a copy of the examples (or
    // nothing) with the sentinel output file, then the case's edits.
    fs::path prepare(const std::string& name, bool empty, const std::vector<Step>& edits) {
        const fs::path base = root_ / name;
        const fs::path work = base / "work";
        fs::create_directories(work);
        if (!empty) {
            for (const auto& e : fs::directory_iterator(kExamples))
                if (e.is_regular_file()) fs::copy_file(e.path(), work / e.path().filename());
            write_file(work / kSentinelName, kSentinel);
        }
        for (const auto& step : edits) step(work);
        return work;
    }

    Launch launch_in(const fs::path& work, Program p, const std::vector<std::string>& args) {
        const char* program = p == Program::evaluator     ? kEvaluator
                              : p == Program::stderrors   ? kStdErrors
                              : p == Program::fixed_state ? kFixedState
                                                          : kPolicy;
        return {program, args, work, work.parent_path() / "stdout",
                work.parent_path() / "stderr"};
    }

    void run_table(const std::vector<Case>& cases) {
        std::vector<Launch> launches;
        std::vector<fs::path> dirs;
        std::set<std::string> names;
        for (const auto& c : cases) {
            ASSERT_TRUE(names.insert(c.name).second) << "case name used twice: " << c.name;
            dirs.push_back(prepare(c.name, c.empty_dir, c.edits));
            launches.push_back(launch_in(dirs.back(), c.program, c.args));
        }
        const auto outcomes = run_all(launches, parallel_processes());
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            const Outcome& o = outcomes[i];
            SCOPED_TRACE("case " + c.name);
            ASSERT_FALSE(o.timed_out);
            EXPECT_EQ(masked(o.out, c.mask_error_text), c.out);
            EXPECT_EQ(o.err, c.err);
            EXPECT_EQ(o.status, c.status);
            if (c.empty_dir) {
                EXPECT_TRUE(fs::is_empty(dirs[i])) << "the run created a file";
            } else if (c.status != 0 || c.program == Program::policy) {
                EXPECT_EQ(read_file(dirs[i] / kSentinelName), kSentinel)
                    << "the run changed the existing output file";
            }
            // The policy program never opens its output filename.
            if (c.program == Program::policy && c.args.size() >= 2 &&
                c.args[1] != kSentinelName) {
                EXPECT_FALSE(fs::exists(dirs[i] / c.args[1])) << "the run created " << c.args[1];
            }
        }
    }

    fs::path root_;
};

const std::vector<std::string> kArgs = {"x.txt", "out.txt"};
const std::vector<std::string> kDxArgs = {"x.txt", "out.txt", "1"};

// ---------------------------------------------------------------------------
// Command line: rejected before any file is opened.

TEST_F(DriverTest, CommandLine) {
    const auto E = Program::evaluator;
    const auto S = Program::stderrors;
    auto usage = [](const std::string& name, Program p, std::vector<std::string> args) {
        return Case{name, p, args, {}, "",
                    p == Program::evaluator ? evaluator_usage() : stderrors_usage(), 255, true};
    };
    auto dx_rejected = [](const std::string& name, const std::string& dx) {
        return Case{name, Program::stderrors, {"x.txt", "out.txt", dx}, {}, "", kDxRejected, 255,
                    true};
    };
    // An accepted command line goes on to the first sample loader.
    auto accepted = [](const std::string& name, Program p, std::vector<std::string> args) {
        return Case{name, p, args, {}, kIndOpen, kIndFailed, 255, true};
    };
    run_table({
        usage("evaluator_no_argument", E, {}),
        usage("evaluator_one_argument", E, {"x.txt"}),
        accepted("evaluator_two_arguments", E, {"x.txt", "out.txt"}),
        accepted("evaluator_tag_and_more", E, {"x.txt", "out.txt", "tag", "more"}),
        usage("stderrors_no_argument", S, {}),
        usage("stderrors_one_argument", S, {"x.txt"}),
        usage("stderrors_two_arguments", S, {"x.txt", "out.txt"}),
        dx_rejected("dx_zero", "0"),
        dx_rejected("dx_negative_zero", "-0"),
        dx_rejected("dx_above_100", "100.5"),
        dx_rejected("dx_below_minus_100", "-101"),
        dx_rejected("dx_text", "abc"),
        dx_rejected("dx_empty", ""),
        dx_rejected("dx_not_a_number", "nan"),
        dx_rejected("dx_infinite", "inf"),
        dx_rejected("dx_zero_in_single_precision", "1e-50"),
        accepted("dx_100", S, {"x.txt", "out.txt", "100"}),
        accepted("dx_minus_100", S, {"x.txt", "out.txt", "-100"}),
        accepted("dx_100_in_single_precision", S, {"x.txt", "out.txt", "100.000001"}),
        accepted("dx_leading_number", S, {"x.txt", "out.txt", "5x"}),
        accepted("dx_small", S, {"x.txt", "out.txt", "0.001", "ignored"}),
    });
}

// ---------------------------------------------------------------------------
// Sample loaders: each failure prints its detail lines, the summary line and
// stops before the next file is opened. Cases whose file loads show it by
// the failure of the next file, which they remove.

TEST_F(DriverTest, SampleLoaders) {
    const auto E = Program::evaluator;
    const std::string ind7 = example_line(kInd, 7);
    const std::string ind100_5x = with_field(example_line(kInd, 100), 3, "5x");
    const std::string ind0_long = example_line(kInd, 0) + std::string(3000, ' ');
    const std::string olim2_52 = without_last_field(example_line(kOlim, 2));
    const std::string olim9_5x = with_field(example_line(kOlim, 9), 10, "5x");
    const std::string olim_letter = "x" + example_line(kOlim, 4);
    auto ind_fails = [&](const std::string& name, std::vector<Step> edits,
                         const std::string& out) {
        return Case{name, E, kArgs, edits, out, kIndFailed};
    };
    auto wife_fails = [&](const std::string& name, std::vector<Step> edits,
                          const std::string& out) {
        return Case{name, E, kArgs, edits, out, kWifeFailed};
    };
    auto olim_fails = [&](const std::string& name, std::vector<Step> edits,
                          const std::string& out) {
        return Case{name, E, kArgs, edits, out, kOlimFailed};
    };
    // The file loads: the next sample file, removed, is the first failure.
    auto ind_loads = [&](const std::string& name, std::vector<Step> edits) {
        edits.push_back(remove_file(kWife));
        return Case{name, E, kArgs, edits, kWifeOpen, kWifeFailed};
    };
    auto wife_loads = [&](const std::string& name, std::vector<Step> edits) {
        edits.push_back(remove_file(kOlim));
        return Case{name, E, kArgs, edits, kOlimOpen, kOlimFailed};
    };
    run_table({
        // Missing files; the next file is not opened.
        ind_fails("ind_missing", {remove_file(kInd), remove_file(kWife)}, kIndOpen),
        ind_fails("ind_missing_others_present", {remove_file(kInd)}, kIndOpen),
        wife_fails("wife_missing", {remove_file(kWife), remove_file(kOlim)}, kWifeOpen),
        olim_fails("olim_missing", {remove_file(kOlim), remove_file(kParams)}, kOlimOpen),
        {"stderrors_ind_missing", Program::stderrors, kDxArgs, {remove_file(kInd)}, kIndOpen,
         kIndFailed},
        // A directory opens but cannot be read: the error text is the
        // platform's text for that error number.
        exact_error_text(ind_fails("ind_is_directory", {make_dir(kInd)},
                                   "erorr [" + std::string(std::strerror(EISDIR)) +
                                       "] reading file [ind_data_3.txt] at line [0]\n")),
        // Short and empty files: a file that simply ends prints the text of
        // error number 0.
        exact_error_text(ind_fails("ind_2090_lines", {keep_lines(kInd, 2090)},
                                   "erorr [" + std::string(std::strerror(0)) +
                                       "] reading file [ind_data_3.txt] at line [2090]\n")),
        exact_error_text(wife_fails("wife_2090_lines", {keep_lines(kWife, 2090)},
                                    "erorr [" + std::string(std::strerror(0)) +
                                        "] reading file [wife_edu.txt] at line [2090]\n")),
        olim_fails("olim_2090_lines", {keep_lines(kOlim, 2090)}, read_error(kOlim, 2090)),
        ind_fails("ind_empty", {put_file(kInd, "")}, read_error(kInd, 0)),
        wife_fails("wife_empty", {put_file(kWife, "")}, read_error(kWife, 0)),
        olim_fails("olim_empty", {put_file(kOlim, "")}, read_error(kOlim, 0)),
        // Lines with the wrong number of fields.
        ind_fails("ind_blank_line", {set_line(kInd, 5, "")},
                  wrong_format(kInd, -1, 5, "\n") + kIndFormat),
        ind_fails("ind_white_space_line", {set_line(kInd, 6, " \t ")},
                  wrong_format(kInd, -1, 6, " \t \n") + kIndFormat),
        ind_fails("ind_13_fields", {set_line(kInd, 7, without_last_field(ind7))},
                  wrong_format(kInd, 13, 7, without_last_field(ind7) + "\n") + kIndFormat),
        ind_fails("ind_5x_field", {set_line(kInd, 100, ind100_5x)},
                  wrong_format(kInd, 3, 100, ind100_5x + "\n") + kIndFormat),
        ind_fails("ind_first_field_text", {set_field(kInd, 2090, 1, "M")},
                  wrong_format(kInd, 0, 2090, with_field(example_line(kInd, 2090), 1, "M") + "\n") +
                      kIndFormat),
        // A line longer than the buffer is an error, not two lines.
        ind_fails("ind_long_line", {set_line(kInd, 0, ind0_long)}, too_long(kInd, 0)),
        wife_fails("wife_text_line", {set_line(kWife, 17, "abc")},
                   wrong_format(kWife, 0, 17, "abc\n") + kWifeFormat),
        wife_fails("wife_blank_line", {set_line(kWife, 2090, "")},
                   wrong_format(kWife, -1, 2090, "\n") + kWifeFormat),
        olim_fails("olim_52_fields", {set_line(kOlim, 2, olim2_52)},
                   wrong_format(kOlim, 52, 2, olim2_52 + "\n")),
        olim_fails("olim_5x_field", {set_line(kOlim, 9, olim9_5x)},
                   wrong_format(kOlim, 10, 9, olim9_5x + "\n")),
        olim_fails("olim_first_field_text", {set_line(kOlim, 4, olim_letter)},
                   wrong_format(kOlim, 0, 4, olim_letter + "\n")),
        olim_fails("olim_blank_line", {set_line(kOlim, 0, "")}, wrong_format(kOlim, -1, 0, "\n")),
        // Forms that load.
        ind_loads("ind_extra_lines", {append_lines(kInd, {"not a data line", "", "1 2 3"})}),
        ind_loads("ind_15_fields", {append_to_every_line(kInd, "\t7")}),
        ind_loads("ind_crlf", {to_crlf(kInd)}),
        ind_loads("ind_unchecked_values",
                  {set_field(kInd, 3, 1, "65535"), set_field(kInd, 3, 2, "-0")}),
        ind_loads("ind_periods_0", {set_field(kInd, 2, 7, "0")}),
        ind_loads("ind_periods_13", {set_field(kInd, 1, 7, "13")}),
        wife_loads("wife_extra_lines", {append_lines(kWife, {"not a data line"})}),
        wife_loads("wife_extra_field_and_5x", {set_line(kWife, 0, "12 99"),
                                               set_line(kWife, 1, "5x")}),
        wife_loads("wife_crlf", {to_crlf(kWife)}),
    });
}

// ---------------------------------------------------------------------------
// Codes that the model would use as indices: PERIODS above 13, and in the
// observed periods of a row a region outside -1..6, an occupation above 2 or
// an alternative above 62. Columns count from 1 in the file.

TEST_F(DriverTest, OutOfRangeValuesAreRejected) {
    const auto E = Program::evaluator;
    auto ind_rejects = [&](const std::string& name, std::vector<Step> edits, int line, long value) {
        return Case{name, E, kArgs, edits, out_of_range(kInd, line, 7, value), kIndFailed};
    };
    // Row 0 observes all 13 periods, row 1 the first 3.
    auto olim_rejects = [&](const std::string& name, int line, int column, long value) {
        return Case{name, E, kArgs, {set_field(kOlim, line, column, num(value))},
                    out_of_range(kOlim, line, column, value), kOlimFailed};
    };
    run_table({
        ind_rejects("periods_14", {set_field(kInd, 9, 7, "14")}, 9, 14),
        ind_rejects("periods_65535", {set_field(kInd, 2090, 7, "65535")}, 2090, 65535),
        ind_rejects("periods_negative", {set_field(kInd, 4, 7, "-1")}, 4, -1),
        {"stderrors_periods_14", Program::stderrors, kDxArgs, {set_field(kInd, 0, 7, "14")},
         out_of_range(kInd, 0, 7, 14), kIndFailed},
        olim_rejects("occupation_3_first_period", 0, 2, 3),
        olim_rejects("occupation_3_last_period", 0, 50, 3),
        olim_rejects("housing_7", 0, 7, 7),
        olim_rejects("housing_minus_2", 0, 19, -2),
        olim_rejects("work_7", 0, 12, 7),
        olim_rejects("work_minus_2", 0, 28, -2),
        olim_rejects("alternative_63", 0, 13, 63),
        olim_rejects("alternative_in_last_line", 2090, 5, 100),
        olim_rejects("housing_in_last_observed_period", 1, 11, 7),
        olim_rejects("work_in_last_observed_period", 1, 12, 32767),
    });
}

// Values the check lets through, and other forms of "olim_wide_3.txt" that
// load: the start-up goes on to the draw tables and fails at the missing
// "params.txt".
TEST_F(DriverTest, ObservedHistoryFormsThatLoad) {
    auto loads = [&](const std::string& name, std::vector<Step> edits) {
        edits.push_back(remove_file(kParams));
        return Case{name, Program::evaluator, kArgs, edits, kParamsOpen, kParamsFailed};
    };
    run_table({
        // Row 1 observes periods 0..2 only.
        loads("unobserved_periods_not_checked",
              {set_field(kOlim, 1, 15, "9"), set_field(kOlim, 1, 22, "7"),
               set_field(kOlim, 1, 53, "99"), set_field(kOlim, 1, 16, "-5")}),
        loads("periods_0_row_not_checked",
              {set_field(kInd, 2, 7, "0"), set_field(kOlim, 2, 2, "3"),
               set_field(kOlim, 2, 3, "9")}),
        loads("negative_codes",
              {set_field(kOlim, 0, 2, "-5"), set_field(kOlim, 0, 9, "-7"),
               set_field(kOlim, 0, 11, "-1"), set_field(kOlim, 0, 16, "-1"),
               set_field(kOlim, 0, 50, "-32768")}),
        loads("largest_codes",
              {set_field(kOlim, 0, 18, "2"), set_field(kOlim, 0, 19, "6"),
               set_field(kOlim, 0, 20, "6"), set_field(kOlim, 0, 21, "62")}),
        loads("identifier_not_checked", {set_field(kOlim, 0, 1, "4000000000")}),
        loads("olim_extra_lines", {append_lines(kOlim, {"not a data line", ""})}),
        loads("olim_54_fields", {append_to_every_line(kOlim, "\t99")}),
        loads("olim_crlf", {to_crlf(kOlim)}),
    });
}

// ---------------------------------------------------------------------------
// Parameter files. Each case fills the draw tables first.

TEST_F(DriverTest, ParameterFiles) {
    const auto E = Program::evaluator;
    const std::string params12 = example_line(kParams, 12);
    const std::string index_5_7_113 = "3\n5\n7\n113\n";
    const std::string x_three = "3\n1.5\n2.5\n3.5\n";
    Lines x_153;  // count line 154 and only 153 values
    for (const auto& l : read_lines(kExamples / kX)) x_153.push_back(l);
    x_153.pop_back();
    auto fails = [&](const std::string& name, std::vector<Step> edits, const std::string& out,
                     const std::string& err) { return Case{name, E, kArgs, edits, out, err}; };
    run_table({
        // "params.txt"
        fails("params_missing", {remove_file(kParams)}, kParamsOpen, kParamsFailed),
        fails("params_empty", {put_file(kParams, "")}, read_error(kParams, 0), kParamsFailed),
        fails("params_153_lines", {keep_lines(kParams, 153)}, read_error(kParams, 153),
              kParamsFailed),
        fails("params_index_154", {set_field(kParams, 10, 1, "154")},
              "line[10]: invalid param index: 154\n", kParamsFailed),
        fails("params_index_negative", {set_field(kParams, 0, 1, "-1")},
              out_of_range(kParams, 0, 1, -1), kParamsFailed),
        fails("params_repeated_index", {set_field(kParams, 40, 1, "3"),
                                        set_field(kParams, 20, 1, "3")},
              "no value for param index 20 in file params.txt\n", kParamsFailed),
        fails("params_index_only", {set_line(kParams, 12, "12")},
              wrong_format(kParams, 1, 12, "12\n"), kParamsFailed),
        fails("params_blank_line", {set_line(kParams, 153, "")},
              wrong_format(kParams, -1, 153, "\n"), kParamsFailed),
        fails("params_text_index", {set_line(kParams, 12, "x" + params12)},
              wrong_format(kParams, 0, 12, "x" + params12 + "\n"), kParamsFailed),
        // "params_index.txt": never fatal; every failure falls back to all
        // 154 parameters, which the three values of "x.txt" do not match.
        fails("index_missing", {remove_file(kIndex), put_file(kX, x_three)},
              kIndexOpen + wrong_count(3, 154), kIndexFallback + kXFailed),
        fails("index_missing_x_short", {remove_file(kIndex), [&](const fs::path& d) {
                                            write_lines(d / kX, x_153);
                                        }},
              kIndexOpen + read_error(kX, 154), kIndexFallback + kXFailed),
        fails("index_count_155", {put_file(kIndex, "155\n"), put_file(kX, x_three)},
              "too many (155) params in file params_index.txt, should be 154\n" +
                  wrong_count(3, 154),
              kIndexFallback + kXFailed),
        fails("index_count_154_accepted", {put_file(kX, x_three)}, wrong_count(3, 154), kXFailed),
        fails("index_count_0", {put_file(kIndex, "0\n5\n"), put_file(kX, x_three)},
              wrong_count(3, 154), kIndexFallback + kXFailed),
        fails("index_invalid", {put_file(kIndex, "3\n5\n154\n113\n"), put_file(kX, x_three)},
              "line[2]: invalid param index: 154\n" + wrong_count(3, 154),
              kIndexFallback + kXFailed),
        fails("index_short", {put_file(kIndex, "3\n5\n7\n"), put_file(kX, x_three)},
              read_error(kIndex, 3) + wrong_count(3, 154), kIndexFallback + kXFailed),
        fails("index_text_line", {put_file(kIndex, "3\n5\nseven\n113\n"), put_file(kX, x_three)},
              wrong_format(kIndex, 0, 2, "seven\n", false) + wrong_count(3, 154),
              kIndexFallback + kXFailed),
        // The first argument's file, with the dynamic indices 5, 7 and 113.
        fails("x_missing", {put_file(kIndex, index_5_7_113), remove_file(kX)},
              "failed to open starting point file x.txt\n", kXFailed),
        fails("x_count_truncated_value_missing",
              {put_file(kIndex, index_5_7_113), put_file(kX, "3.9\n1.5\n2.5\n")},
              read_error(kX, 3), kXFailed),
        fails("x_count_truncated_to_3",
              {put_file(kIndex, "4\n5\n7\n113\n0\n"), put_file(kX, "3.9\n1\n2\n3\n4\n")},
              wrong_count(3, 4), kXFailed),
        fails("x_count_negative", {put_file(kIndex, index_5_7_113), put_file(kX, "-1\n1\n2\n3\n")},
              out_of_range(kX, 0, 1, -1), kXFailed),
        fails("x_count_beyond_32_bits",
              {put_file(kIndex, index_5_7_113), put_file(kX, "1e10\n1\n2\n3\n")},
              out_of_range(kX, 0, 1, "1e10"), kXFailed),
        fails("x_value_text", {put_file(kIndex, index_5_7_113), put_file(kX, "3\n1\nabc\n3\n")},
              wrong_format(kX, 0, 2, "abc\n"), kXFailed),
        fails("x_empty", {put_file(kIndex, index_5_7_113), put_file(kX, "")}, read_error(kX, 0),
              kXFailed),
    });
}

// ---------------------------------------------------------------------------
// Output file of the standard-error program: opened after the start-up and
// before the first evaluation.

TEST_F(DriverTest, StandardErrorsOutputFile) {
    auto unwritable = [&](const std::string& name, const std::string& path,
                          std::vector<Step> edits) {
        return Case{name, Program::stderrors, {"x.txt", path, "1"}, edits, kInitLine,
                    "failed open output file " + path + "\n"};
    };
    run_table({
        unwritable("missing_directory", "no_such_directory/out.txt", {}),
        unwritable("directory", "out_dir", {make_dir("out_dir")}),
    });
}

// ---------------------------------------------------------------------------
// Whole evaluations. Inputs that differ only in form give the same output as
// the examples; the result file holds the result line's figure.

TEST_F(DriverTest, WholeEvaluations) {
    // The three dynamic parameters take their example values from "x.txt";
    // "params.txt" gives them other values, so the result matches only if
    // "x.txt" replaced them.
    const auto params = read_lines(kExamples / kParams);
    auto value_of = [&](int index) {
        for (const auto& l : params) {
            const auto f = fields_of(l);
            if (std::stoi(f.at(0)) == index) return f.at(1);
        }
        return std::string("missing");
    };
    std::vector<Step> other_params = {
        reverse_lines(kParams),
        [](const fs::path& d) {
            auto lines = read_lines(d / kParams);
            for (auto& l : lines) {
                const auto f = fields_of(l);
                if (f[0] == "5" || f[0] == "7" || f[0] == "113") l = f[0] + "\t999";
            }
            lines.push_back("154\tnot read");
            write_lines(d / kParams, lines, "\r\n");
        },
        put_file(kIndex, "3\n5\n7\n113\nnot read\n"),
        put_file(kX, "3.9\n" + value_of(5) + "\n" + value_of(7) + "\n" + value_of(113) +
                         "\r\nnot read\n"),
    };
    // Row 1395 (PERIODS 3, type block 2) carries codes outside the ranges in
    // periods it does not observe.
    std::vector<Step> other_samples = {
        append_to_every_line(kInd, "\t7"),     append_lines(kInd, {"not read"}),
        to_crlf(kInd),                         set_line(kWife, 0, "12 99"),
        append_lines(kWife, {"not read"}),     to_crlf(kWife),
        set_field(kOlim, 1395, 15, "9"),       set_field(kOlim, 1395, 53, "99"),
        append_to_every_line(kOlim, "\t99"),   append_lines(kOlim, {"not read"}),
        to_crlf(kOlim),                        make_dir("out_dir"),
    };

    const fs::path base = prepare("examples", false, {});
    const fs::path samples = prepare("other_samples", false, other_samples);
    fs::remove(samples / kSentinelName);
    const fs::path parameters = prepare("other_parameters", false, other_params);
    fs::remove(parameters / kSentinelName);
    const auto E = Program::evaluator;
    const auto outcomes = run_all({launch_in(base, E, kArgs),
                                   launch_in(samples, E, {"x.txt", "out_dir", "tag", "more"}),
                                   launch_in(parameters, E, kArgs)},
                                  3);
    for (const auto& o : outcomes) ASSERT_FALSE(o.timed_out);

    // The examples: a complete run that replaces the existing output file.
    const Outcome& b = outcomes[0];
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.err, "");
    const std::string out = masked(b.out);
    ASSERT_EQ(out.rfind(kInitLine, 0), 0u) << out;
    static const std::regex result_line(
        R"(\nestimation = (-?[0-9]\.[0-9]{6}e[+-][0-9]{2,3}), took: <T> seconds\n$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, result_line)) << out;
    EXPECT_EQ(read_file(base / kSentinelName), m[1].str() + "\n");
    EXPECT_GT(std::count(out.begin(), out.end(), '\n'), 3);

    // Other forms of the sample files and a directory as output file: the
    // same evaluation and result line, then the failure to write.
    const Outcome& s = outcomes[1];
    EXPECT_EQ(s.status, 255);
    EXPECT_EQ(s.err, "failed open output file out_dir\n");
    EXPECT_EQ(masked(s.out), out);
    EXPECT_TRUE(fs::is_directory(samples / "out_dir"));
    EXPECT_TRUE(fs::is_empty(samples / "out_dir"));
    EXPECT_FALSE(fs::exists(samples / kSentinelName));

    // Parameter files in other order and forms: the same vector.
    const Outcome& p = outcomes[2];
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(masked(p.out), out);
    EXPECT_EQ(read_file(parameters / kSentinelName), m[1].str() + "\n");
}

// ---------------------------------------------------------------------------
// Command line of the policy program: rejected before any file is opened.
// The simulation type goes through atol and then 32 bits, so text without
// digits is type 0, trailing text is ignored and values wrap modulo 2^32.
// The percent is read only for types 1 to 3, as a double and then in single
// precision.

TEST_F(DriverTest, PolicyCommandLine) {
    const auto P = Program::policy;
    auto with_args = [](std::vector<std::string> tail) {
        std::vector<std::string> args = {"x.txt", "policy_out.txt"};
        args.insert(args.end(), tail.begin(), tail.end());
        return args;
    };
    auto rejected = [&](const std::string& name, std::vector<std::string> tail,
                        const std::string& err) {
        return Case{name, P, with_args(tail), {}, "", err, 255, true};
    };
    auto usage = [&](const std::string& name, std::vector<std::string> args) {
        return Case{name, P, args, {}, "", policy_usage(), 255, true};
    };
    // An accepted command line goes on to the first sample loader; type 6
    // first tries the filter file and falls back.
    auto accepted = [&](const std::string& name, std::vector<std::string> tail) {
        return Case{name, P, with_args(tail), {}, kIndOpen, kIndFailed, 255, true};
    };
    auto accepted_as_6 = [&](const std::string& name, std::vector<std::string> tail) {
        return Case{name,   P, with_args(tail), {}, kFilterOpen + kIndOpen,
                    kFilterFallback + kIndFailed, 255,  true};
    };
    run_table({
        usage("no_argument", {}),
        usage("one_argument", {"x.txt"}),
        usage("two_arguments", {"x.txt", "policy_out.txt"}),
        // Simulation types.
        rejected("type_4", {"4", "20"}, kTypeRejected),
        rejected("type_7", {"7"}, kTypeRejected),
        rejected("type_minus_1", {"-1"}, kTypeRejected),
        rejected("type_4_with_text", {"4abc", "20"}, kTypeRejected),
        rejected("type_4_after_wrap", {"4294967300", "20"}, kTypeRejected),
        rejected("type_minus_1_after_wrap", {"8589934591"}, kTypeRejected),
        accepted("type_0", {"0"}),
        accepted("type_text_is_0", {"abc"}),
        accepted("type_empty_is_0", {""}),
        accepted("type_2_pow_32_is_0", {"4294967296"}),
        accepted("type_5", {"5"}),
        accepted("type_5_with_text", {"5abc"}),
        accepted("type_5_leading_blank", {" 5"}),
        accepted_as_6("type_6", {"6"}),
        accepted_as_6("type_6_after_wrap", {"4294967302"}),
        // The percent: required for types 1 to 3 only.
        rejected("type_1_no_percent", {"1"}, kPercentMissing),
        rejected("type_2_no_percent", {"2"}, kPercentMissing),
        rejected("type_3_no_percent", {"3"}, kPercentMissing),
        rejected("type_3_decimal_no_percent", {"3.9"}, kPercentMissing),
        rejected("percent_minus_0_5", {"1", "-0.5"}, kPercentRejected),
        rejected("percent_100_5", {"2", "100.5"}, kPercentRejected),
        rejected("percent_nan", {"3", "nan"}, kPercentRejected),
        rejected("percent_infinite", {"1", "inf"}, kPercentRejected),
        rejected("percent_above_100_in_single_precision", {"1", "100.00001"}, kPercentRejected),
        rejected("percent_beyond_single_precision", {"2", "1e39"}, kPercentRejected),
        accepted("percent_0", {"1", "0"}),
        accepted("percent_100", {"2", "100"}),
        accepted("percent_20_and_more", {"3", "20", "more"}),
        accepted("percent_text_is_0", {"1", "abc"}),
        accepted("percent_100_in_single_precision", {"1", "100.000001"}),
        accepted("percent_negative_zero_in_single_precision", {"3", "-1e-50"}),
        // Types without a percent ignore a fifth argument.
        accepted("type_0_percent_ignored", {"0", "500"}),
        accepted("type_5_percent_ignored", {"5", "500"}),
        accepted("type_5_nan_ignored", {"5", "nan", "more"}),
        accepted_as_6("type_6_percent_ignored", {"6", "500"}),
    });
}

// ---------------------------------------------------------------------------
// The individual filter, read for type 6 before every other input file. No
// failure ends the run: the fall-back line follows the loader's lines and the
// start-up goes on. Most cases stop at once at the missing first sample file;
// two go on through the draw tables to the missing "params.txt".

TEST_F(DriverTest, PolicyIndividualFilter) {
    const auto P = Program::policy;
    const std::vector<std::string> type6 = {"x.txt", "policy_out.txt", "6"};
    auto falls_back = [&](const std::string& name, std::vector<Step> edits,
                          const std::string& out) {
        edits.push_back(remove_file(kInd));
        return Case{name, P, type6, edits, out + kIndOpen, kFilterFallback + kIndFailed};
    };
    auto falls_back_to_params = [&](const std::string& name, std::vector<Step> edits,
                                    const std::string& out) {
        edits.push_back(remove_file(kParams));
        return Case{name, P, type6, edits, out + kParamsOpen, kFilterFallback + kParamsFailed};
    };
    // The filter loads, or is not read at all.
    auto silent = [&](const std::string& name, std::vector<std::string> args,
                      std::vector<Step> edits) {
        edits.push_back(remove_file(kInd));
        return Case{name, P, args, edits, kIndOpen, kIndFailed};
    };
    run_table({
        falls_back_to_params("value_2_in_line_7", {set_line(kFilter, 7, "2")},
                             filter_value(7, 2)),
        falls_back_to_params("missing", {remove_file(kFilter)}, kFilterOpen),
        falls_back("value_2_in_line_7_then_first_sample_file", {set_line(kFilter, 7, "2")},
                   filter_value(7, 2)),
        falls_back("value_2_in_last_line", {set_line(kFilter, 2090, "2")}, filter_value(2090, 2)),
        falls_back("value_negative", {set_line(kFilter, 0, "-1")}, out_of_range(kFilter, 0, 1, -1)),
        falls_back("missing_then_first_sample_file", {remove_file(kFilter)}, kFilterOpen),
        exact_error_text(falls_back("lines_2090", {keep_lines(kFilter, 2090)},
                                    "erorr [" + std::string(std::strerror(0)) +
                                        "] reading file [ind_filter.txt] at line [2090]\n")),
        falls_back("empty", {put_file(kFilter, "")}, read_error(kFilter, 0)),
        exact_error_text(falls_back("directory", {make_dir(kFilter)},
                                    "erorr [" + std::string(std::strerror(EISDIR)) +
                                        "] reading file [ind_filter.txt] at line [0]\n")),
        // A line that is not a number: the wrong-format lines, no format line.
        falls_back("text_line", {set_line(kFilter, 12, "yes")},
                   wrong_format(kFilter, 0, 12, "yes\n")),
        falls_back("blank_line", {set_line(kFilter, 3, "")}, wrong_format(kFilter, -1, 3, "\n")),
        // Forms that load.
        silent("extra_lines_not_read", type6, {append_lines(kFilter, {"2", "not a value"})}),
        silent("crlf_and_extra_fields", type6,
               {to_crlf(kFilter), set_line(kFilter, 5, " 1 7"), set_line(kFilter, 6, "0x")}),
        silent("output_in_missing_directory", {"x.txt", "no_such_directory/out.txt", "6"}, {}),
        // Only type 6 reads the filter.
        silent("type_0_not_read", {"x.txt", "policy_out.txt", "0"}, {remove_file(kFilter)}),
        silent("type_5_not_read", {"x.txt", "policy_out.txt", "5"},
               {set_line(kFilter, 7, "2")}),
        silent("type_1_not_read", {"x.txt", kSentinelName, "1", "20"}, {put_file(kFilter, "")}),
    });
}

// ---------------------------------------------------------------------------
// The future-interest file, read for type 5 after the initialisation line;
// a failure ends the run.

TEST_F(DriverTest, PolicyFutureInterest) {
    const auto P = Program::policy;
    const std::string six = without_last_field(example_line(kFr, 0));
    auto fails = [&](const std::string& name, std::vector<Step> edits, const std::string& out) {
        return Case{name, P, {"x.txt", "policy_out.txt", "5"}, edits, kInitLine + out, kFrFailed};
    };
    run_table({
        fails("missing", {remove_file(kFr)}, kFrOpen),
        fails("six_values", {put_file(kFr, six + "\n")}, fr_wrong_format(6, six + "\n")),
        fails("six_values_no_line_break", {put_file(kFr, six)}, fr_wrong_format(6, six)),
        fails("text_line", {put_file(kFr, "rate 0.03\n0.1 0.2 0.3 0.4 0.5 0.6 0.7\n")},
              fr_wrong_format(0, "rate 0.03\n")),
        fails("blank_first_line", {put_file(kFr, "\n" + example_line(kFr, 0) + "\n")},
              fr_wrong_format(-1, "\n")),
    });
}

// ---------------------------------------------------------------------------
// Whole policy runs. Type 5 and type 6 with every row counted print the same;
// the future-interest values are not used; the example filter leaves rows
// out. No run writes its output filename.

TEST_F(DriverTest, PolicyWholeRuns) {
    const fs::path base = prepare("type_5", false, {});
    const fs::path empty_fr = prepare("type_5_empty_file", false, {put_file(kFr, "")});
    // Rows 1, 2, 4 and 6 are 0 in the example filter; the fall-back must
    // count them too. Type 6 does not read "fr_params.txt".
    const fs::path fallback =
        prepare("type_6_fallback", false, {set_line(kFilter, 7, "2"), remove_file(kFr)});
    const fs::path filtered = prepare("type_6_filtered", false, {});
    const auto P = Program::policy;
    const auto outcomes =
        run_all({launch_in(base, P, {"x.txt", kSentinelName, "5"}),
                 launch_in(empty_fr, P, {"x.txt", "policy_out.txt", "5"}),
                 launch_in(fallback, P, {"x.txt", "policy_out.txt", "6"}),
                 launch_in(filtered, P, {"x.txt", "policy_out.txt", "6", "500"})},
                4);
    for (const auto& o : outcomes) ASSERT_FALSE(o.timed_out);

    const Outcome& b = outcomes[0];
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.err, "");
    const std::string out = masked(b.out);
    ASSERT_EQ(out.rfind(kInitLine, 0), 0u) << out;
    EXPECT_GT(std::count(out.begin(), out.end(), '\n'), 20);
    EXPECT_EQ(read_file(base / kSentinelName), kSentinel);

    const Outcome& e = outcomes[1];
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.err, "");
    EXPECT_EQ(masked(e.out), out);

    const Outcome& f = outcomes[2];
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.err, kFilterFallback);
    EXPECT_EQ(masked(f.out), filter_value(7, 2) + out);

    const Outcome& t = outcomes[3];
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.err, "");
    const std::string filtered_out = masked(t.out);
    ASSERT_EQ(filtered_out.rfind(kInitLine, 0), 0u) << filtered_out;
    EXPECT_NE(filtered_out, out) << "the example filter left no row out";

    for (const auto& dir : {base, empty_fr, fallback, filtered}) {
        EXPECT_FALSE(fs::exists(dir / "policy_out.txt")) << dir;
        EXPECT_EQ(read_file(dir / kSentinelName), kSentinel) << dir;
    }
}

// ---------------------------------------------------------------------------
// Lines longer than the 2047 characters the line buffer holds (the line
// break not counted): an error at that line, never read as several lines.
// Cases whose file loads show it by the failure of the next file.

// Writes the lines with a line break after every line but the last.
Step without_final_break(const std::string& file) {
    return [=](const fs::path& d) {
        std::string text = read_file(d / file);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        write_file(d / file, text);
    };
}

TEST_F(DriverTest, LongLines) {
    const auto E = Program::evaluator;
    const auto P = Program::policy;
    const std::string pad(5000, ' ');
    auto padded = [&](const std::string& file, size_t l) { return example_line(file, l) + pad; };
    // Line l of the example file padded with blanks to n characters.
    auto of_length = [&](const std::string& file, size_t l, size_t n) {
        std::string line = example_line(file, l);
        line.resize(n, ' ');
        return line;
    };
    const std::string x_three = "3\n1.5\n2.5\n3.5\n";
    auto ind_loads = [&](const std::string& name, std::vector<Step> edits) {
        edits.push_back(remove_file(kWife));
        return Case{name, E, kArgs, edits, kWifeOpen, kWifeFailed};
    };
    run_table({
        // 5,000 characters in each sample file.
        {"ind_5000", E, kArgs, {set_line(kInd, 3, padded(kInd, 3))}, too_long(kInd, 3), kIndFailed},
        {"ind_5000_last_line", E, kArgs, {set_line(kInd, 2090, padded(kInd, 2090))},
         too_long(kInd, 2090), kIndFailed},
        {"wife_5000", E, kArgs, {set_line(kWife, 17, padded(kWife, 17))}, too_long(kWife, 17),
         kWifeFailed},
        {"olim_5000", E, kArgs, {set_line(kOlim, 0, padded(kOlim, 0))}, too_long(kOlim, 0),
         kOlimFailed},
        {"olim_5000_digits", E, kArgs, {set_line(kOlim, 1, std::string(5000, '7'))},
         too_long(kOlim, 1), kOlimFailed},
        // The limit: 2047 characters fit, with or without a line break.
        ind_loads("ind_2047", {set_line(kInd, 3, of_length(kInd, 3, 2047))}),
        ind_loads("ind_2047_crlf", {set_line(kInd, 3, of_length(kInd, 3, 2046)), to_crlf(kInd)}),
        ind_loads("ind_2047_last_line_without_break",
                  {keep_lines(kInd, kRows), set_line(kInd, 2090, of_length(kInd, 2090, 2047)),
                   without_final_break(kInd)}),
        {"ind_2048", E, kArgs, {set_line(kInd, 3, of_length(kInd, 3, 2048))}, too_long(kInd, 3),
         kIndFailed},
        {"ind_2048_last_line_without_break", E, kArgs,
         {keep_lines(kInd, kRows), set_line(kInd, 2090, of_length(kInd, 2090, 2048)),
          without_final_break(kInd)},
         too_long(kInd, 2090), kIndFailed},
        // A zero byte does not end the line.
        {"ind_zero_byte_then_3000", E, kArgs,
         {set_line(kInd, 5, example_line(kInd, 5) + std::string(1, '\0') + std::string(3000, 'x'))},
         too_long(kInd, 5), kIndFailed},
        // The parameter files; "params_index.txt" falls back as on any failure.
        {"params_5000", E, kArgs, {set_line(kParams, 5, padded(kParams, 5))}, too_long(kParams, 5),
         kParamsFailed},
        {"index_5000", E, kArgs, {set_line(kIndex, 1, padded(kIndex, 1)), put_file(kX, x_three)},
         too_long(kIndex, 1) + wrong_count(3, 154), kIndexFallback + kXFailed},
        {"x_5000", E, kArgs, {set_line(kX, 0, padded(kX, 0))}, too_long(kX, 0), kXFailed},
        // The policy program's files: the filter falls back, the future
        // interest fails.
        {"filter_5000", P, {"x.txt", "policy_out.txt", "6"},
         {set_line(kFilter, 7, padded(kFilter, 7)), remove_file(kInd)},
         too_long(kFilter, 7) + kIndOpen, kFilterFallback + kIndFailed},
        {"future_interest_5000", P, {"x.txt", "policy_out.txt", "5"},
         {set_line(kFr, 0, padded(kFr, 0))}, kInitLine + too_long(kFr, 0), kFrFailed},
    });
}

// ---------------------------------------------------------------------------
// Integer text outside the type of its field (unsigned 16-bit, the signed
// 16-bit history codes, the unsigned 32-bit identifier of "olim_wide_3.txt")
// is rejected with the value as written, never stored wrapped. Values at the
// bounds load as before.

TEST_F(DriverTest, IntegersOutsideTheirType) {
    const auto E = Program::evaluator;
    const std::string x_three = "3\n1.5\n2.5\n3.5\n";
    auto rejects = [&](const std::string& name, const std::string& file, int line, int column,
                       const std::string& text, long value, const std::string& summary) {
        return Case{name, E, kArgs, {set_field(file, line, column, text)},
                    out_of_range(file, line, column, value), summary};
    };
    auto shows_text = [&](const std::string& name, const std::string& file, int line, int column,
                          const std::string& text, const std::string& summary) {
        return Case{name, E, kArgs, {set_field(file, line, column, text)},
                    out_of_range(file, line, column, text), summary};
    };
    auto loads = [&](const std::string& name, std::vector<Step> edits) {
        edits.push_back(remove_file(kParams));
        return Case{name, E, kArgs, edits, kParamsOpen, kParamsFailed};
    };
    run_table({
        // "ind_data_3.txt": PERIODS 65549 would be 13.
        rejects("periods_65549", kInd, 9, 7, "65549", 65549, kIndFailed),
        rejects("periods_minus_65523", kInd, 9, 7, "-65523", -65523, kIndFailed),
        rejects("m_65536", kInd, 3, 1, "65536", 65536, kIndFailed),
        rejects("kids_70000", kInd, 3, 2, "70000", 70000, kIndFailed),
        rejects("age_negative", kInd, 0, 6, "-1", -1, kIndFailed),
        rejects("type2_65536_last_line", kInd, 2090, 14, "65536", 65536, kIndFailed),
        // Beyond the range of long the field shows as written, in every
        // loader; a sign or leading zeros of a whole number do not show.
        shows_text("school_beyond_64_bits", kInd, 4, 4, "99999999999999999999", kIndFailed),
        shows_text("age_beyond_64_bits", kInd, 0, 6, "99999999999999999999", kIndFailed),
        shows_text("periods_beyond_64_bits", kInd, 9, 7, "99999999999999999999", kIndFailed),
        shows_text("type2_below_64_bits", kInd, 2090, 14, "-99999999999999999999", kIndFailed),
        shows_text("wife_beyond_64_bits", kWife, 17, 1, "99999999999999999999", kWifeFailed),
        shows_text("olim_beyond_64_bits", kOlim, 0, 3, "99999999999999999999", kOlimFailed),
        shows_text("olim_identifier_beyond_64_bits", kOlim, 5, 1, "123456789012345678901234",
                   kOlimFailed),
        shows_text("params_index_beyond_64_bits", kParams, 10, 1, "99999999999999999999",
                   kParamsFailed),
        rejects("m_plus_65536", kInd, 3, 1, "+65536", 65536, kIndFailed),
        rejects("kids_leading_zeros", kInd, 3, 2, "0070000", 70000, kIndFailed),
        // The last column ends where its whole number ends; the rest of the
        // line is not read.
        rejects("type2_65536_5_last_column", kInd, 2090, 14, "65536.5", 65536, kIndFailed),
        // A WAGE with a dangling exponent, which the loader's %f takes whole:
        // the fields after it are found where the loader found them.
        {"wage_1e_then_age_beyond_64_bits", E, kArgs,
         {set_field(kInd, 0, 5, "1e"), set_field(kInd, 0, 6, "99999999999999999999")},
         out_of_range(kInd, 0, 6, "99999999999999999999"), kIndFailed},
        {"wage_1e_plus_then_periods_plus_65549", E, kArgs,
         {set_field(kInd, 9, 5, "1e+"), set_field(kInd, 9, 7, "+65549")},
         out_of_range(kInd, 9, 7, 65549), kIndFailed},
        {"wage_1_5e_minus_then_type2_text", E, kArgs,
         {set_field(kInd, 2090, 5, "1.5e-"), set_field(kInd, 2090, 14, "-99999999999999999999")},
         out_of_range(kInd, 2090, 14, "-99999999999999999999"), kIndFailed},
        {"wage_0x1p_then_age_beyond_64_bits", E, kArgs,
         {set_field(kInd, 0, 5, "0x1p"), set_field(kInd, 0, 6, "99999999999999999999")},
         out_of_range(kInd, 0, 6, "99999999999999999999"), kIndFailed},
        rejects("wife_65548", kWife, 17, 1, "65548", 65548, kWifeFailed),
        rejects("wife_negative", kWife, 0, 1, "-12", -12, kWifeFailed),
        // "olim_wide_3.txt": a housing region of 65541 would be 5; periods a
        // row does not observe are checked too.
        rejects("housing_65541", kOlim, 0, 3, "65541", 65541, kOlimFailed),
        rejects("occupation_minus_32769", kOlim, 0, 2, "-32769", -32769, kOlimFailed),
        rejects("alternative_32768_unobserved", kOlim, 1, 53, "32768", 32768, kOlimFailed),
        rejects("identifier_2_pow_32", kOlim, 5, 1, "4294967296", 4294967296L, kOlimFailed),
        rejects("identifier_negative", kOlim, 5, 1, "-1", -1, kOlimFailed),
        // Parameter files: an index of 65536 would be parameter 0.
        rejects("params_index_65536", kParams, 10, 1, "65536", 65536, kParamsFailed),
        {"index_entry_65536", E, kArgs,
         {put_file(kIndex, "3\n5\n65536\n113\n"), put_file(kX, x_three)},
         out_of_range(kIndex, 2, 1, 65536) + wrong_count(3, 154), kIndexFallback + kXFailed},
        {"index_count_65690", E, kArgs, {put_file(kIndex, "65690\n"), put_file(kX, x_three)},
         out_of_range(kIndex, 0, 1, 65690) + wrong_count(3, 154), kIndexFallback + kXFailed},
        {"index_count_negative", E, kArgs, {put_file(kIndex, "-1\n"), put_file(kX, x_three)},
         out_of_range(kIndex, 0, 1, -1) + wrong_count(3, 154), kIndexFallback + kXFailed},
        // The count of "x.txt" is its whole part: 65690 would be 154.
        {"x_count_65690", E, kArgs, {set_line(kX, 0, "65690")}, out_of_range(kX, 0, 1, 65690),
         kXFailed},
        // A count that is not the whole number it converts to shows as
        // written: a fraction, one beyond float's precision, infinity.
        {"x_count_65536_5", E, kArgs, {set_line(kX, 0, "65536.5")},
         out_of_range(kX, 0, 1, "65536.5"), kXFailed},
        {"x_count_4294967297", E, kArgs, {set_line(kX, 0, "4294967297")},
         out_of_range(kX, 0, 1, "4294967297"), kXFailed},
        {"x_count_infinite", E, kArgs, {set_line(kX, 0, "inf")}, out_of_range(kX, 0, 1, "inf"),
         kXFailed},
        {"x_count_beyond_64_bits", E, kArgs, {set_line(kX, 0, "1e30")},
         out_of_range(kX, 0, 1, "1e30"), kXFailed},
        {"x_count_minus_1", E, kArgs, {set_line(kX, 0, "-1")}, out_of_range(kX, 0, 1, -1),
         kXFailed},
        // The filter: 65537 would be 1.
        {"filter_65537", Program::policy, {"x.txt", "policy_out.txt", "6"},
         {set_line(kFilter, 7, "65537"), remove_file(kInd)},
         out_of_range(kFilter, 7, 1, 65537) + kIndOpen, kFilterFallback + kIndFailed},
        // The bounds of each type load.
        loads("bounds_load",
              {set_field(kInd, 3, 1, "65535"), set_field(kInd, 3, 14, "0"),
               set_field(kWife, 3, 1, "65535"), set_field(kOlim, 1, 1, "4294967295"),
               set_field(kOlim, 1, 52, "32767"),
               set_field(kOlim, 1, 53, "-32768"), set_field(kOlim, 2, 1, "0")}),
    });
}

// ---------------------------------------------------------------------------
// Runs whose result is lost or undefined never end as a success: a failed
// write of the output file or of standard output ends the run with a message
// naming it and status 255; a parameter in overflow gives a NaN likelihood,
// not a finite one. Expected outputs come from the reference case, whose
// inputs are the examples.

std::string reference_file(const std::string& name) {
    return read_file(kReference / "realistic" / "expected" / name);
}

// Standard output of the standard-error program up to its first progress
// line: the start-up and the first evaluation.
std::string first_stderrors_evaluation() {
    const std::string all = reference_file("standard_errors.stdout");
    const size_t end = all.find("done stdev calculation");
    return end == std::string::npos ? "no progress line in the reference" : all.substr(0, end);
}

const std::string kFullDisk = std::strerror(ENOSPC);

std::string write_failure(const std::string& file) {
    return "failed to write output file " + file + ": " + kFullDisk + "\n";
}

const std::string kStdoutFailure = "failed to write standard output: " + kFullDisk + "\n";

TEST_F(DriverTest, LostAndUndefinedResults) {
    struct Run {
        std::string name;
        Program program;
        std::vector<std::string> args;
        std::vector<Step> edits;
        bool stdout_full;
        std::string err;
        int status;
        std::function<void(const std::string& masked_out)> check_out;  // unless stdout_full
        std::string result;  // expected "out.txt"; empty: the sentinel stays
    };
    auto same_as = [](const std::string& want) {
        return [want](const std::string& out) { EXPECT_EQ(out, want); };
    };
    auto lines = [](long want) {
        return [want](const std::string& out) {
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), want);
        };
    };
    const auto E = Program::evaluator;
    const auto F = Program::fixed_state;
    const std::string evaluator_out = reference_file("likelihood_evaluation.run.stdout");
    const long fixed_state_lines =
        std::stol(reference_file("fixed_state_simulation_wage_trace.run.lines"));
    const std::vector<Run> runs = {
        // The output file on a full disk, after the whole evaluation.
        {"evaluator_output_full", E, {"x.txt", "/dev/full"}, {}, false, write_failure("/dev/full"),
         255, same_as(evaluator_out), ""},
        {"fixed_state_output_full", F, {"x.txt", "/dev/full"}, {}, false,
         write_failure("/dev/full"), 255, lines(fixed_state_lines), ""},
        // The first contribution line fails: no later evaluation runs.
        {"stderrors_output_full", Program::stderrors, {"x.txt", "/dev/full", "1"}, {}, false,
         write_failure("/dev/full"), 255, same_as(first_stderrors_evaluation()), ""},
        // Standard output on a full disk: the output file is complete, the
        // status tells that the run's messages are not.
        {"evaluator_stdout_full", E, kArgs, {}, true, kStdoutFailure, 255, nullptr,
         reference_file("likelihood_evaluation.run.out")},
        {"fixed_state_stdout_full", F, kArgs, {}, true, kStdoutFailure, 255, nullptr,
         reference_file("fixed_state_simulation_wage_trace.run.out")},
        {"policy_stdout_full", Program::policy, {"x.txt", "policy_out.txt", "0"}, {}, true,
         kStdoutFailure, 255, nullptr, ""},
        // Failures before the evaluation report standard output as well.
        {"stderrors_stdout_full_no_output_directory", Program::stderrors,
         {"x.txt", "no_such_directory/out.txt", "1"}, {}, true,
         "failed open output file no_such_directory/out.txt\n" + kStdoutFailure, 255, nullptr, ""},
        {"evaluator_stdout_full_loader_failure", E, kArgs, {remove_file(kInd)}, true,
         kIndFailed + kStdoutFailure, 255, nullptr, ""},
        // Parameter 0 at 99 overflows: the likelihood is NaN, and so is the
        // result; no person underflows to the -110 floor.
        {"overflow_parameter", E, kArgs,
         {put_file(kIndex, "1\n0\n"), put_file(kX, "1\n99\n")}, false, "", 0,
         [](const std::string& out) {
             EXPECT_NE(out.find("\nlikelihood = -nan\n"), std::string::npos) << out;
             EXPECT_EQ(out.find("-inf value was calculated"), std::string::npos);
             const std::string last = "\nestimation = -nan, took: <T> seconds\n";
             ASSERT_GE(out.size(), last.size());
             EXPECT_EQ(out.substr(out.size() - last.size()), last);
         },
         "-nan\n"},
    };

    std::vector<Launch> launches;
    std::vector<fs::path> dirs;
    for (const Run& r : runs) {
        dirs.push_back(prepare(r.name, false, r.edits));
        launches.push_back(launch_in(dirs.back(), r.program, r.args));
        if (r.stdout_full) launches.back().out_file = "/dev/full";
    }
    // The fixed-state and policy runs take over 1 GB each.
    const auto outcomes = run_all(launches, std::min(parallel_processes(), 4u));
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& r = runs[i];
        const Outcome& o = outcomes[i];
        SCOPED_TRACE("case " + r.name);
        ASSERT_FALSE(o.timed_out);
        EXPECT_EQ(o.status, r.status);
        EXPECT_EQ(o.err, r.err);
        if (!r.stdout_full) r.check_out(masked(o.out));
        EXPECT_EQ(read_file(dirs[i] / kSentinelName), r.result.empty() ? kSentinel : r.result);
        EXPECT_FALSE(fs::exists(dirs[i] / "policy_out.txt"));
    }
}

// A result or contribution line that does not fit in full is taken back: the
// output file keeps its whole lines only, the run reports the write failure
// and ends with 255. The file-size limit cuts a write short as a full disk
// does.
TEST_F(DriverTest, CutLinesAreTakenBack) {
    struct Run {
        std::string name;
        Program program;
        std::vector<std::string> args;
        rlim_t limit;
        // The limit holds for standard output and error too: under 14 bytes
        // (a whole result line) both go to /dev/null and only the status
        // and the file are checked; the message is that of the full disk.
        // SIGXFSZ is at its default action: without the program ignoring
        // it, the status would be 128 + SIGXFSZ and a cut line would stay.
        bool to_null;
        std::string out;     // expected standard output, unless to_null
        std::string result;  // expected "out.txt"
    };
    const std::string se_lines = reference_file("standard_errors.out");
    const std::string se_stdout = reference_file("standard_errors.stdout");
    // The first n lines of a text, and its start up to the n-th progress
    // line of the standard-error program.
    auto first_lines = [](const std::string& text, int n) {
        size_t end = 0;
        for (int i = 0; i < n && end != std::string::npos; ++i) end = text.find('\n', end) + 1;
        return text.substr(0, end);
    };
    auto before_progress = [](const std::string& text, int n) {
        size_t at = 0;
        for (int i = 0; i < n && at != std::string::npos; ++i)
            at = text.find("done stdev calculation", i == 0 ? 0 : at + 1);
        return at == std::string::npos ? "fewer progress lines in the reference" : text.substr(0, at);
    };
    const std::string two_lines = first_lines(se_lines, 2);
    // Room for two contribution lines and part of the third.
    const rlim_t se_limit = two_lines.size() + 4000;
    ASSERT_LT(se_limit, first_lines(se_lines, 3).size());
    std::vector<Run> runs = {
        {"stderrors_third_line", Program::stderrors, {"x.txt", "out.txt", "1"}, se_limit, false,
         before_progress(se_stdout, 3), two_lines},
        {"stderrors_first_line", Program::stderrors, {"x.txt", "out.txt", "1"}, 4000, false,
         first_stderrors_evaluation(), ""},
    };
    // The LLVM OpenMP runtime (clang builds) sizes a 1 KB shared-memory file
    // at start-up and aborts when the limit stops it, so a limit below a
    // result line can only be tried on programs linked with another runtime.
    for (const auto& [name, program, binary] :
         {std::tuple{"evaluator_result", Program::evaluator, kEvaluator},
          std::tuple{"fixed_state_result", Program::fixed_state, kFixedState}}) {
        if (read_file(binary).find("libomp.so") == std::string::npos) {
            // No byte fits, or part of the number would.
            for (const rlim_t limit : {rlim_t{0}, rlim_t{5}})
                runs.push_back({name + std::string("_limit_") + std::to_string(limit), program,
                                kArgs, limit, true, "", ""});
        } else
            std::printf("%s left out: the program links the LLVM OpenMP runtime\n", name);
    }
    std::vector<Launch> launches;
    std::vector<fs::path> dirs;
    for (const Run& r : runs) {
        dirs.push_back(prepare(r.name, false, {}));
        launches.push_back(launch_in(dirs.back(), r.program, r.args));
        launches.back().file_size_limit = r.limit;
        if (r.to_null) launches.back().out_file = launches.back().err_file = "/dev/null";
    }
    const auto outcomes = run_all(launches, std::min(parallel_processes(), 4u));
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& r = runs[i];
        const Outcome& o = outcomes[i];
        SCOPED_TRACE("case " + r.name);
        ASSERT_FALSE(o.timed_out);
        EXPECT_EQ(o.status, 255);
        if (!r.to_null) {
            EXPECT_EQ(o.err, "failed to write output file out.txt: " +
                                 std::string(std::strerror(EFBIG)) + "\n");
            EXPECT_EQ(masked(o.out), r.out);
        }
        EXPECT_EQ(read_file(dirs[i] / "out.txt"), r.result);
    }
}

// Standard output that reaches a file-size limit (a trace sent to a file):
// the write fails with EFBIG, the run reports it as a failed write to
// standard output and ends with 255 rather than being killed. The result
// file, written whole after the evaluation, is still there.
TEST_F(DriverTest, StandardOutputPastAFileSizeLimit) {
    constexpr rlim_t kLimit = 100000;  // well inside the trace, beyond the message
    const fs::path dir = prepare("trace_limit", false, {});
    Launch launch = launch_in(dir, Program::fixed_state, kArgs);
    launch.file_size_limit = kLimit;
    const Outcome o = run_all({launch}, 1).at(0);
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err,
              "failed to write standard output: " + std::string(std::strerror(EFBIG)) + "\n");
    EXPECT_EQ(o.out.size(), kLimit);
    EXPECT_EQ(read_file(dir / "out.txt"),
              reference_file("fixed_state_simulation_wage_trace.run.out"));
}

}  // namespace
