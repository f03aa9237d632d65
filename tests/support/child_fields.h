// A run in a child process whose results come back as texts: a crash, an
// abort or a hang that its alarm ends fails the case instead of the test
// program, and what the child measured of itself (its memory, its open
// descriptors) is its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Runs `body` in a forked child and brings back the texts it gives, through
// a pipe; nullopt when the child did not end by itself with exit code 0.
std::optional<std::vector<std::string>> fields_from_child(const std::function<std::vector<std::string>()>& body);
