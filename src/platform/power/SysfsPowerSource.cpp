#include "platform/power/SysfsPowerSource.h"

#include <string>
#include <system_error>

#include "core/support/AtomicFile.h"

namespace ravu::platform {
namespace {

// One attribute of a supply, without its trailing newline; empty when absent.
std::string attribute(const std::filesystem::path& supply, const char* name) {
    std::string value = readWholeFile(supply / name).value_or(std::string());
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    return value;
}

bool isLinePower(const std::string& type) {
    // "Mains" for an adapter; USB ports (USB, USB_C, USB_PD...) and wireless chargers also feed
    // the machine.
    return type == "Mains" || type.starts_with("USB") || type == "Wireless";
}

}  // namespace

SysfsPowerSource::SysfsPowerSource(std::filesystem::path root) : m_root(std::move(root)) {}

bool SysfsPowerSource::isOnBatteryPower() const {
    bool listsLinePower = false;
    bool linePowerOnline = false;
    bool hasBattery = false;
    bool batteryDischarging = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_root, error)) {
        const std::filesystem::path& supply = entry.path();
        const std::string type = attribute(supply, "type");
        if (isLinePower(type)) {
            listsLinePower = true;
            linePowerOnline = linePowerOnline || attribute(supply, "online") == "1";
        } else if (type == "Battery" && attribute(supply, "scope") != "Device") {
            // A "Device" battery powers a mouse or a headset, not this machine.
            hasBattery = true;
            batteryDischarging = batteryDischarging || attribute(supply, "status") == "Discharging";
        }
    }
    if (!hasBattery) return false;
    return listsLinePower ? !linePowerOnline : batteryDischarging;
}

std::unique_ptr<PowerSource> makePowerSource() { return std::make_unique<SysfsPowerSource>(); }

}  // namespace ravu::platform
