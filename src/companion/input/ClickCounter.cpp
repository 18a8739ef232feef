/*
 * Decides whether a click extends the series of the last remembered one, and remembers it in turn.
 * Clicks counted here and clicks recorded with a given count share that memory, so either kind can
 * be continued.
 */
#include "companion/input/ClickCounter.h"

#include <algorithm>
#include <cmath>

namespace ravu {

namespace {

using namespace std::chrono_literals;

constexpr auto kSeriesWindow = 550ms;

}  // namespace

std::int64_t ClickCounter::count(Point location, std::chrono::nanoseconds now, double distance) {
    const bool continues = m_lastTime && now - *m_lastTime < kSeriesWindow &&
                           std::fabs(location.x - m_lastPosition.x) < distance &&
                           std::fabs(location.y - m_lastPosition.y) < distance;
    // Four quick clicks in place give 1, 2, 3, 3.
    const std::int64_t count = continues ? std::min(m_lastCount + 1, kMaxCount) : 1;
    record(location, now, count);
    return count;
}

void ClickCounter::record(Point location, std::chrono::nanoseconds now, std::int64_t count) {
    m_lastCount = count;
    m_lastTime = now;
    m_lastPosition = location;
}

}  // namespace ravu
