/*
 * Runs a command under fiu-run with a preload that fails the Nth call of one group of POSIX
 * functions, then reads what that preload reported. A run with nth 0 fails nothing and gives the
 * call count, which CallsToFail turns into the N to try. Each run's folder is then compared
 * through Snapshot. The report sits one level above the work folder and is removed before each
 * run, so it is never stale and never appears in a snapshot.
 */
#include "fault_support.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_support.h"

namespace korvi::test {

const std::vector<FaultGroup>& FaultGroups() {
    static const std::vector<FaultGroup> groups = {
        {"write", "posix/io/rw/write,posix/io/rw/pwrite,posix/io/rw/writev", ENOSPC},
        {"read", "posix/io/rw/read,posix/io/rw/pread", EIO},
        {"flush", "posix/io/sync/fsync,posix/io/sync/fdatasync", EIO},
        {"truncate", "posix/io/rw/ftruncate,posix/io/rw/truncate", EFBIG},
        {"rename", "posix/io/dir/rename", EXDEV},
        {"open", "posix/io/oc/open", EMFILE},
    };
    return groups;
}

bool FaultInjectionAvailable() {
    return RunCommand("command -v fiu-run >/dev/null 2>&1") == 0 && ::access(KORVI_FAIL_CALL_PRELOAD, R_OK) == 0;
}

FaultRun RunWithFault(const std::string& dir, const std::string& command, const FaultGroup& group, long nth) {
    const std::string report = dir + "/../fault-report";
    std::filesystem::remove(report);
    // fiu-run sets LD_PRELOAD to its own libraries; env adds ours behind them.
    std::string script = "cd " + ShellQuote(dir) + " && KORVI_FAIL_POINTS=" + ShellQuote(group.points) +
                         " KORVI_FAIL_NTH=" + std::to_string(nth) + " KORVI_FAIL_ERRNO=" +
                         std::to_string(group.error) + " KORVI_FAIL_REPORT=" + ShellQuote(report) +
                         // Under AddressSanitizer its runtime cannot come first now.
                         " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\""
                         " fiu-run -f '' sh -c " +
                         ShellQuote("LD_PRELOAD=\"$LD_PRELOAD " KORVI_FAIL_CALL_PRELOAD "\" exec " + command) +
                         " </dev/null 2>&1";
    FaultRun run;
    run.status = RunCommand("bash -c " + ShellQuote(script), &run.output);
    std::ifstream in(report);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream words(text);
    std::string state;
    // A report starting with "fired" means the process was killed before writing the count.
    // Otherwise the report holds the call count, then the state word. A missing report leaves
    // fired false and calls 0.
    if (text.rfind("fired", 0) == 0) {
        run.fired = true;  // killed before it could say more
    } else if (words >> run.calls >> state) {
        run.fired = state == "fired";
    }
    return run;
}

std::vector<long> CallsToFail(long calls) {
    std::set<long> n;
    // Example: calls 10 gives 1, 2 and 3 here, then 10, then 10/3 = 3 and 20/3 = 6. The set drops
    // the repeated 3 and keeps the order, giving {1, 2, 3, 6, 10}.
    for (long i = 1; i <= std::min(calls, 3L); ++i) n.insert(i);
    n.insert(calls);
    for (long k = 1; k < 3; ++k) n.insert(std::max(1L, calls * k / 3));
    return {n.begin(), n.end()};
}

Tree Snapshot(const std::string& dir) {
    Tree tree;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        // Directories and other non-regular entries are skipped, so an empty folder leaves no
        // trace.
        if (!e.is_regular_file()) continue;
        tree[std::filesystem::relative(e.path(), dir).string()] = ReadAll(e.path().string());
    }
    return tree;
}

}  // namespace korvi::test
