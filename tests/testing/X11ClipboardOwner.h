#pragma once

// Include after gtest and Qt: the X11 headers' macros (None, Bool, Status) break theirs.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace ravu::testing {

// Another X client that owns the clipboard, as a program that copied something does: it offers
// `targets` (atom names) and answers requests for them on a thread of its own, so that a client
// on the test's thread can read the offer while the test waits. Text targets are answered with
// `text`; other targets, and the owner going away, end the offer. A hung owner (`answers` false)
// takes the clipboard and then ignores every request.
class X11ClipboardOwner {
public:
    X11ClipboardOwner(std::string displayName, std::vector<std::string> targets, std::string text, bool answers = true)
        : m_targets(std::move(targets)), m_text(std::move(text)), m_answers(answers) {
        std::promise<bool> owning;
        m_owning = owning.get_future();
        m_thread = std::thread([this, displayName = std::move(displayName), owning = std::move(owning)]() mutable {
            serve(displayName, owning);
        });
        m_owns = m_owning.get();
    }
    ~X11ClipboardOwner() {
        m_stop = true;
        m_thread.join();
    }
    X11ClipboardOwner(const X11ClipboardOwner&) = delete;
    X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

    bool owns() const { return m_owns; }
    // Requests for the content itself (anything but the list of targets), answered or not.
    int contentRequests() const { return m_contentRequests; }

private:
    void serve(const std::string& displayName, std::promise<bool>& owning) {
        Display* display = XOpenDisplay(displayName.c_str());
        if (display == nullptr) {
            owning.set_value(false);
            return;
        }
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        XSync(display, False);
        owning.set_value(XGetSelectionOwner(display, clipboard) == window);
        while (!m_stop) {
            pollfd readable{ConnectionNumber(display), POLLIN, 0};
            if (XPending(display) == 0 && ::poll(&readable, 1, 20) <= 0) continue;
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionRequest) continue;
            if (atomName(display, event.xselectionrequest.target) != "TARGETS") ++m_contentRequests;
            if (m_answers) answer(display, event.xselectionrequest);
        }
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    void answer(Display* display, const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = request.property == None ? request.target : request.property;
        const std::string target = atomName(display, request.target);
        if (target == "TARGETS") {
            std::vector<Atom> atoms;
            for (const auto& name : m_targets) atoms.push_back(XInternAtom(display, name.c_str(), False));
            XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        } else if (isOffered(target) && (target == "UTF8_STRING" || target == "STRING" || target == "TEXT" ||
                                         target == "text/plain;charset=utf-8" || target == "text/plain")) {
            XChangeProperty(display, request.requestor, reply.property, XInternAtom(display, "UTF8_STRING", False), 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(m_text.data()),
                            static_cast<int>(m_text.size()));
        } else {
            reply.property = None;
        }
        XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }

    bool isOffered(const std::string& target) const {
        for (const auto& offered : m_targets) {
            if (offered == target) return true;
        }
        return false;
    }

    static std::string atomName(Display* display, Atom atom) {
        char* name = XGetAtomName(display, atom);
        std::string text = name != nullptr ? name : "";
        if (name != nullptr) XFree(name);
        return text;
    }

    std::vector<std::string> m_targets;
    std::string m_text;
    const bool m_answers;
    std::atomic<int> m_contentRequests{0};
    std::atomic<bool> m_stop{false};
    std::future<bool> m_owning;
    bool m_owns = false;
    std::thread m_thread;
};

}  // namespace ravu::testing
