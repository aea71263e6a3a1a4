// Helpers shared by the core tests: a standard machine and a run of a
// command line on it.
#ifndef VESKO_TESTS_CORE_MACHINE_H
#define VESKO_TESTS_CORE_MACHINE_H

#include <string>
#include <vector>

#include "platform/scripted/scripted.h"

// A test of what only the DOS capacities do (8.3 names cut, a path of 79,
// names shown in lower case, the PC character set) steps aside when the core
// tests run with a host's capacities (core_tests_host).
#define DOS_LIMITS_ONLY()                                                   \
    do {                                                                    \
        if (kLongNames)                                                     \
            GTEST_SKIP() << "the DOS capacities' rule: names of 8.3, paths of 79"; \
    } while (0)

namespace testing_machine {

inline std::string asciiLower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

// The search key as the platform is handed it (without /U): the name in
// the case of the run on DOS, which compares in upper case anyway; as typed
// on a host with long names.
inline std::string asSearched(const std::string &typed) { return kLongNames ? typed : asciiLower(typed); }

// A name as the report shows it without /U: in lower case on DOS, as the
// file system spells it on a host with long names.
inline std::string asShown(const std::string &spelt) { return kLongNames ? spelt : asciiLower(spelt); }

// Drive C: with its root current, a 25-row screen, nothing else.
inline void fresh() {
    scripted::reset();
    scripted::addDrive('C');
    scripted::setCurrentDrive('C');
}

// Runs the program with this command tail (a leading blank is added, as
// DOS passes it) and returns the exit code.
inline int runTail(const std::string &arguments) {
    scripted::setCommandTail(" " + arguments);
    return scripted::run();
}

// Splits a report into its lines, checking that each ends in CR LF.
inline std::vector<std::string> reportLines(const std::string &report, bool *allCrLf = nullptr) {
    std::vector<std::string> lines;
    bool ok = true;
    size_t start = 0;
    while (start < report.size()) {
        size_t end = report.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(report.substr(start));
            ok = false;
            break;
        }
        std::string line = report.substr(start, end - start);
        if (line.empty() || line.back() != '\r')
            ok = false;
        else
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    if (allCrLf)
        *allCrLf = ok;
    return lines;
}

} // namespace testing_machine

#endif
