// Running a command under injected faults and checking what it left.
//
// A command runs under fiu-run with our preload, which fails exactly the Nth
// call of a group of POSIX functions with a chosen errno. A first clean run
// counts the calls and gives the files as the command leaves them; then the
// command runs again from the same fixture for a spread of N. After each run
// every file must be as it was before or as the clean run left it (once the
// next open has dealt with any record), the files the command does not change
// must be untouched, nothing may be left that no message names, a failure must
// say something, and the program must go on working.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvi::test {

struct FaultGroup {
    const char* name;
    const char* points;  // libfiu names, counted as one sequence
    int error;
};
const std::vector<FaultGroup>& FaultGroups();

// Whether fiu-run and our preload are here.
bool FaultInjectionAvailable();

struct FaultRun {
    int status = -1;
    std::string output;
    bool fired = false;
    long calls = 0;
};

// Runs shell text (in dir) with the Nth call of the group failing (0: none).
FaultRun RunWithFault(const std::string& dir, const std::string& command, const FaultGroup& group, long nth);

// A spread of call numbers from 1 to calls: the first few, the last few and
// some between, so a short run tries every call and a long one a sample.
std::vector<long> CallsToFail(long calls);

// Every regular file under dir, by path relative to it, with its bytes.
using Tree = std::map<std::string, std::vector<uint8_t>>;
Tree Snapshot(const std::string& dir);

}  // namespace korvi::test
