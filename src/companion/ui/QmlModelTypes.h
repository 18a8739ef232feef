#pragma once

#include <QtQml/qqmlregistration.h>

#include "companion/permissions/PermissionMonitor.h"
#include "companion/server/ConnectedClientInfo.h"
#include "companion/server/PendingPairRequestInfo.h"
#include "companion/server/RavuServer.h"
#include "companion/voice/engine/DictationEngine.h"

// The model objects the views bind to, known to the "Ravu.Ui" module by their types, so the
// views' properties are typed and qmllint checks what the bindings read. Made by the application.
namespace ravu::ui {

struct RavuServerType {
    Q_GADGET
    QML_FOREIGN(ravu::RavuServer)
    QML_NAMED_ELEMENT(RavuServer)
    QML_UNCREATABLE("Provided by the application")
};

struct PermissionMonitorType {
    Q_GADGET
    QML_FOREIGN(ravu::PermissionMonitor)
    QML_NAMED_ELEMENT(PermissionMonitor)
    QML_UNCREATABLE("Provided by the application")
};

struct DictationEngineType {
    Q_GADGET
    QML_FOREIGN(ravu::DictationEngine)
    QML_NAMED_ELEMENT(DictationEngine)
    QML_UNCREATABLE("Provided by the application")
};

struct ConnectedClientInfoType {
    Q_GADGET
    QML_FOREIGN(ravu::ConnectedClientInfo)
    QML_VALUE_TYPE(connectedClientInfo)
};

struct PendingPairRequestInfoType {
    Q_GADGET
    QML_FOREIGN(ravu::PendingPairRequestInfo)
    QML_VALUE_TYPE(pendingPairRequestInfo)
};

}  // namespace ravu::ui
