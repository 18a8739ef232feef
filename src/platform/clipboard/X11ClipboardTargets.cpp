/*
 * Finds out what kind of content the X clipboard's owner offers, on a thread of its own so that
 * the asker never waits. ask() queues a callback and wakes run(), which does one round on a
 * private connection and gives its result to all callbacks queued by then. A round gets a server
 * timestamp, asks the owner to write its target list into a property of a hidden window, waits for
 * the notice and sorts the list into a kind. No result means that the deadline passed or the
 * connection broke. Callbacks run on the asking thread.
 */
#include "platform/clipboard/X11ClipboardTargets.h"

#include <poll.h>
#include <pthread.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <span>

#include "platform/clipboard/ClipboardTargets.h"

namespace ravu::platform {
namespace {

using Clock = std::chrono::steady_clock;

struct FreeWithC {
    void operator()(void* pointer) const { std::free(pointer); }
};
using Event = std::unique_ptr<xcb_generic_event_t, FreeWithC>;

// More targets than any owner offers; the rest of a longer list is not read.
constexpr std::uint32_t kMostTargets = 4096;

}  // namespace

// One connection of our own with an invisible window to receive the answers. Thread: the one
// that asks.
class X11ClipboardTargets::Connection {
public:
    static std::unique_ptr<Connection> open(const std::string& displayName) {
        int screenNumber = 0;
        xcb_connection_t* connection = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
        // xcb_connect does not return null on failure; a connection in error must still be
        // released with xcb_disconnect.
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return nullptr;
        }
        return std::unique_ptr<Connection>(new Connection(connection, screenNumber));
    }
    ~Connection() { xcb_disconnect(m_connection); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Both waits share one deadline: of 500 ms, a timestamp that takes 120 leaves the owner 380.
    // Reading the property afterwards is not timed, as it needs the server alone and not the
    // owner.
    std::optional<ClipboardContentKind> askTargets(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        const auto time = serverTime(deadline);
        if (!time) return std::nullopt;
        xcb_delete_property(m_connection, m_window, m_answerProperty);  // what a late answer left there
        xcb_convert_selection(m_connection, m_window, m_clipboard, m_targets, m_answerProperty, *time);
        xcb_flush(m_connection);
        // The owner echoes the ask's time, which tells this answer from a late one to an earlier ask.
        const Event answer = waitFor(deadline, [&](const xcb_generic_event_t& event) {
            // The top bit marks an event sent by another client, as an owner's answer is: 0x9F
            // masked gives 0x1F, the code of a selection notify.
            if ((event.response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            return notify.requestor == m_window && notify.selection == m_clipboard &&
                   (notify.time == *time || notify.time == XCB_CURRENT_TIME);
        });
        if (!answer) return std::nullopt;
        // No owner, or one that offers no list: nothing to tell of.
        if (reinterpret_cast<const xcb_selection_notify_event_t&>(*answer).property == XCB_NONE) {
            return ClipboardContentKind::empty;
        }
        return kindOfAnswer();
    }

private:
    Connection(xcb_connection_t* connection, int screenNumber) : m_connection(connection) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // Stops at the last screen even if the number is higher, so that screens.data still points
        // to a screen.
        for (int i = 0; i < screenNumber && screens.rem > 1; ++i) xcb_screen_next(&screens);
        const xcb_screen_t* screen = screens.data;
        m_window = xcb_generate_id(connection);
        // serverTime() waits for these events and would run into its deadline without them.
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        m_clipboard = intern("CLIPBOARD");
        m_targets = intern("TARGETS");
        m_answerProperty = intern("RAVU_CLIPBOARD_TARGETS");
        m_stamp = intern("RAVU_TIMESTAMP");
        m_incr = intern("INCR");
        for (const auto name : kImageTargets) m_images.push_back(intern(name));
        for (const auto name : kOfferTargets) m_offer.push_back(intern(name));
    }

    // Creates the atom if the server does not know it yet. Each call waits for a reply.
    xcb_atom_t intern(std::string_view name) {
        const auto cookie = xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
        const std::unique_ptr<xcb_intern_atom_reply_t, FreeWithC> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // A timestamp of the server's own, from a change to our window's property.
    std::optional<xcb_timestamp_t> serverTime(Clock::time_point deadline) {
        // Appending nothing leaves the property's content alone, yet the server still sends a
        // notify carrying its time.
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_stamp, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(m_connection);
        const Event changed = waitFor(deadline, [&](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            // The answer property on the same window causes such events too, so the atom must
            // match.
            return notify.window == m_window && notify.atom == m_stamp;
        });
        if (!changed) return std::nullopt;
        return reinterpret_cast<const xcb_property_notify_event_t&>(*changed).time;
    }

    // The list as the owner wrote it; an owner that sends it in pieces (INCR) or in another form
    // offers something at least.
    ClipboardContentKind kindOfAnswer() {
        // Deletes the property once it is read to the end. The length counts 32-bit units, so up
        // to 4096 atoms come back.
        const auto cookie =
            xcb_get_property(m_connection, 1, m_window, m_answerProperty, XCB_GET_PROPERTY_TYPE_ANY, 0, kMostTargets);
        const std::unique_ptr<xcb_get_property_reply_t, FreeWithC> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr));
        if (!reply) return ClipboardContentKind::empty;
        // An INCR marker is itself 32-bit data, so its type is tested before the value can be
        // taken for atoms. A missing property has format 0 and no length, and ends up as empty.
        if (reply->type == m_incr || (reply->format != 32 && reply->value_len > 0)) return ClipboardContentKind::text;
        const std::span atoms(static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get())),
                              reply->format == 32 ? reply->value_len : 0);
        return contentKindOfTargets(atoms, m_images, m_offer);
    }

    template <class Wanted>
    Event waitFor(Clock::time_point deadline, Wanted wanted) {
        for (;;) {
            // The queue is emptied before each poll: XCB may have read events from the socket
            // already, and poll would sleep in spite of them. Events not wanted are dropped.
            while (Event event{xcb_poll_for_event(m_connection)}) {
                if (wanted(*event)) return event;
            }
            if (xcb_connection_has_error(m_connection)) return nullptr;
            // Rounded up, so that 0.3 ms left becomes a wait of 1 ms; rounded down it would be 0
            // and end the wait early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return nullptr;
            // The result of poll is not needed, since the loop looks at events, connection and
            // clock again either way.
            pollfd readable{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(left.count()));
        }
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_answerProperty = XCB_ATOM_NONE;
    xcb_atom_t m_stamp = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    std::vector<xcb_atom_t> m_images;
    std::vector<xcb_atom_t> m_offer;
};

std::unique_ptr<X11ClipboardTargets> X11ClipboardTargets::connect(const std::string& displayName) {
    auto connection = Connection::open(displayName);
    if (!connection) return nullptr;
    return std::unique_ptr<X11ClipboardTargets>(new X11ClipboardTargets(std::move(connection)));
}

X11ClipboardTargets::X11ClipboardTargets(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection)), m_thread([this] { run(); }) {}

// A round under way still finishes and calls its answers before the join returns, so what they use
// must live until then. Asks still queued when the thread sees the flag are dropped without a
// call.
X11ClipboardTargets::~X11ClipboardTargets() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_asked.notify_all();
    m_thread.join();
}

void X11ClipboardTargets::ask(Answer answer) {
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back(std::move(answer));
    }
    m_asked.notify_one();
}

void X11ClipboardTargets::run() {
    ::pthread_setname_np(::pthread_self(), "x11.clipboard");
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_asked.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping) return;
        }
        const auto kind = m_connection->askTargets(kAnswerTimeout);
        std::vector<Answer> answers;
        {
            const std::lock_guard lock(m_mutex);
            // Taken after the round, so that asks made while it ran share its result instead of
            // starting another.
            answers.swap(m_waiting);
        }
        // Called without the lock, so an answer may call ask() again.
        for (const Answer& answer : answers) answer(kind);
    }
}

}  // namespace ravu::platform
