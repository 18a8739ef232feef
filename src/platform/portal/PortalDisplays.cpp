#include "platform/portal/PortalDisplays.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ravu::platform {

namespace {

bool sameSize(const Rect& screen, const PortalStream& stream) {
    return std::abs(screen.width - stream.width) < 0.5 && std::abs(screen.height - stream.height) < 0.5;
}

bool sameRect(const Rect& screen, const PortalStream& stream) {
    return stream.position && std::abs(screen.x - stream.position->x) < 0.5 &&
           std::abs(screen.y - stream.position->y) < 0.5 && sameSize(screen, stream);
}

// The squared distance from a point to a rectangle (0 inside).
double distanceSquared(const Rect& rect, Point point) {
    const double dx = std::max({rect.x - point.x, 0.0, point.x - (rect.x + rect.width)});
    const double dy = std::max({rect.y - point.y, 0.0, point.y - (rect.y + rect.height)});
    return dx * dx + dy * dy;
}

}  // namespace

std::vector<PortalDisplay> portalDisplays(const std::vector<PortalStream>& streams, const std::vector<Rect>& screens) {
    std::vector<PortalDisplay> displays;
    if (streams.empty()) {
        for (const Rect& screen : screens) displays.push_back({screen, 0});
        return displays;
    }
    std::vector<bool> placed(streams.size(), false);
    for (const Rect& screen : screens) {
        for (std::size_t i = 0; i < streams.size(); ++i) {
            const PortalStream& stream = streams[i];
            const bool matches = stream.position ? sameRect(screen, stream) : sameSize(screen, stream);
            if (placed[i] || !matches) continue;
            placed[i] = true;
            displays.push_back({{screen.x, screen.y, stream.width, stream.height}, stream.node});
            break;
        }
    }
    std::vector<const PortalStream*> positioned;
    std::vector<const PortalStream*> unplaced;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (placed[i]) continue;
        (streams[i].position ? positioned : unplaced).push_back(&streams[i]);
    }
    std::sort(positioned.begin(), positioned.end(), [](const PortalStream* a, const PortalStream* b) {
        return std::pair(a->position->y, a->position->x) < std::pair(b->position->y, b->position->x);
    });
    for (const PortalStream* stream : positioned) {
        displays.push_back({{stream->position->x, stream->position->y, stream->width, stream->height}, stream->node});
    }
    for (const PortalStream* stream : unplaced) {
        double right = 0;
        for (const PortalDisplay& display : displays) right = std::max(right, display.bounds.x + display.bounds.width);
        displays.push_back({{right, 0, stream->width, stream->height}, stream->node});
    }
    return displays;
}

std::optional<PortalDisplay> displayShowing(const std::vector<PortalDisplay>& displays, Point point) {
    std::optional<PortalDisplay> nearest;
    double best = std::numeric_limits<double>::infinity();
    for (const PortalDisplay& display : displays) {
        if (display.node == 0) continue;
        if (display.bounds.contains(point.x, point.y)) return display;
        const double distance = distanceSquared(display.bounds, point);
        if (distance < best) {
            best = distance;
            nearest = display;
        }
    }
    return nearest;
}

}  // namespace ravu::platform
