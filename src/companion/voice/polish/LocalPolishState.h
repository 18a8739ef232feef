#pragma once

#include <QMetaType>
#include <string>

namespace ravu {

// Where the local polish model stands. `downloading` carries the fraction done (0 to 0.99),
// `ready` the loaded model's display name, `failed` a message for the user.
struct LocalPolishState {
    enum class Kind { downloading, ready, failed, notDownloaded, loading };

    Kind kind = Kind::notDownloaded;
    double fraction = 0;
    std::string text;

    static LocalPolishState downloading(double fraction) { return {Kind::downloading, fraction, {}}; }
    static LocalPolishState ready(std::string displayName) { return {Kind::ready, 0, std::move(displayName)}; }
    static LocalPolishState failed(std::string message) { return {Kind::failed, 0, std::move(message)}; }
    static LocalPolishState notDownloaded() { return {}; }
    static LocalPolishState loading() { return {Kind::loading, 0, {}}; }

    bool isReady() const { return kind == Kind::ready; }

    // What the interface shows.
    std::string label() const;

    friend bool operator==(const LocalPolishState&, const LocalPolishState&) = default;
};

}  // namespace ravu

Q_DECLARE_METATYPE(ravu::LocalPolishState)
