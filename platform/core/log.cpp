/*
 * Passes each line to the current sink, or to stderr without one, under one mutex.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <mutex>

namespace logs {
namespace {
std::mutex g_mutex;
std::function<void(const std::string&)> g_sink;
}  // namespace

void Write(const std::string& line) {
    std::lock_guard lock(g_mutex);
    if (g_sink) {
        // Runs with g_mutex held, so a sink must not call Write or SetSink.
        g_sink(line);
        return;
    }
    std::fprintf(stderr, "tessaly: %s\n", line.c_str());
}

void SetSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

}  // namespace logs
