// Runs another program to its end and keeps what it printed.
#pragma once

#include <string>
#include <vector>

struct ChildResult {
    bool ran = false;        // started and exited with status 0
    std::string output;      // its standard output
    double spawnedAt = 0;    // monotonic seconds just before the process was created
};

ChildResult runChild(const std::string &program, const std::vector<std::string> &arguments);

// Folder of the running executable, so the benchmarks find their siblings.
std::string ownFolder();

// The value after "key " on a line of `output` (e.g. "shown 12.5"); false if absent.
bool findValue(const std::string &output, const std::string &key, double &value);
