#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QProcess;

namespace ravu {

// Picks Qt Quick's renderer before the first window exists: its software renderer when the GL
// on offer is a software one (llvmpipe and the like), GL where there is a real GPU. A child run of
// this program (kSwitch) names the GL renderer, so the software GL's code and threads never load
// into this process. A renderer named in the environment (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is
// kept; without an answer in time the software renderer, which draws everywhere, is taken.
// Main thread.
class QuickRendererChoice final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kSwitch = "--print-gl-renderer";
    static constexpr std::chrono::milliseconds kTimeout{3000};

    explicit QuickRendererChoice(QObject* parent = nullptr);
    ~QuickRendererChoice() override;

    // Decides, then runs `decided` on the main thread; the child is asked without waiting for it.
    void decide(std::function<void()> decided);

    // The child run: prints the renderer's name and returns 0, or returns 1 without a GL.
    static int printRenderer();

private:
    void finish(bool software, const QString& why);

    std::unique_ptr<QProcess> m_child;
    std::function<void()> m_decided;
};

}  // namespace ravu
