/*
 * Binds a stream node through the core's registry, counts the formats it lists, and reports when
 * all of them carry a modifier or when the node is removed. The constructor registers the
 * listeners, requests the formats and then sends a sync; the replies arrive later on the loop's
 * thread and update the shared Proxies. If the registry or the node cannot be had, construction
 * ends early and the reports that depend on it never come.
 */
#include "platform/capture/PipeWireNodeWatch.h"

#include <pipewire/pipewire.h>
#include <spa/param/param.h>

#include "platform/capture/PipeWireParams.h"

namespace ravu::platform {

// Its address is the data pointer of the listeners, and PipeWire links the hooks into its own
// lists, so it must not move while they are registered.
struct PipeWireNodeWatch::Proxies {
    std::uint32_t nodeID = 0;
    Callbacks callbacks;
    pw_registry* registry = nullptr;
    pw_proxy* node = nullptr;
    spa_hook registryHook{};
    spa_hook coreHook{};
    spa_hook nodeHook{};
    pw_registry_events registryEvents{};
    pw_core_events coreEvents{};
    pw_node_events nodeEvents{};
    int doneSequence = -1;
    int formats = 0;
    int gpuFormats = 0;
};

PipeWireNodeWatch::PipeWireNodeWatch(pw_core* core, std::uint32_t node, Callbacks callbacks)
    : m_proxies(std::make_unique<Proxies>()) {
    Proxies& proxies = *m_proxies;
    proxies.nodeID = node;
    proxies.callbacks = std::move(callbacks);
    proxies.registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
    if (!proxies.registry) return;
    proxies.registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
    proxies.registryEvents.global_remove = [](void* data, std::uint32_t id) {
        auto* self = static_cast<Proxies*>(data);
        if (id == self->nodeID && self->callbacks.removed) self->callbacks.removed();
    };
    pw_registry_add_listener(proxies.registry, &proxies.registryHook, &proxies.registryEvents, &proxies);
    proxies.node =
        static_cast<pw_proxy*>(pw_registry_bind(proxies.registry, node, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
    if (!proxies.node) return;
    proxies.nodeEvents.version = PW_VERSION_NODE_EVENTS;
    proxies.nodeEvents.param = [](void* data, int, std::uint32_t id, std::uint32_t, std::uint32_t,
                                  const spa_pod* param) {
        auto* self = static_cast<Proxies*>(data);
        if (id != SPA_PARAM_EnumFormat || !param) return;
        ++self->formats;
        if (PipeWireParams::offersGpuBuffersOnly(param)) ++self->gpuFormats;
    };
    pw_proxy_add_object_listener(proxies.node, &proxies.nodeHook, &proxies.nodeEvents, &proxies);
    proxies.coreEvents.version = PW_VERSION_CORE_EVENTS;
    // The core answers the sync after every format the node sent.
    proxies.coreEvents.done = [](void* data, std::uint32_t id, int sequence) {
        auto* self = static_cast<Proxies*>(data);
        if (id != PW_ID_CORE || sequence != self->doneSequence) return;
        // Back to the idle value, so a later done event cannot repeat the report.
        self->doneSequence = -1;
        // Three formats with three modifiers count as GPU only; three with two do not. A node that
        // listed none would pass the comparison as 0 == 0, hence the first test.
        const bool gpuOnly = self->formats > 0 && self->formats == self->gpuFormats;
        if (gpuOnly && self->callbacks.gpuBuffersOnly) self->callbacks.gpuBuffersOnly();
    };
    pw_core_add_listener(core, &proxies.coreHook, &proxies.coreEvents, &proxies);
    pw_node_enum_params(reinterpret_cast<pw_node*>(proxies.node), 0, SPA_PARAM_EnumFormat, 0, UINT32_MAX, nullptr);
    // The caller holds the loop's lock, so the done callback cannot run before the number is
    // stored.
    proxies.doneSequence = pw_core_sync(core, PW_ID_CORE, 0);
}

PipeWireNodeWatch::~PipeWireNodeWatch() {
    // A bound node means the constructor ran to its end, so this one test also covers coreHook and
    // nodeHook. Hooks are unlinked before their proxy is destroyed.
    if (m_proxies->node) {
        spa_hook_remove(&m_proxies->coreHook);
        spa_hook_remove(&m_proxies->nodeHook);
        pw_proxy_destroy(m_proxies->node);
    }
    if (m_proxies->registry) {
        spa_hook_remove(&m_proxies->registryHook);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_proxies->registry));
    }
}

}  // namespace ravu::platform
