/*
 * Defines the log categories that the header declares, once for the whole program. The quoted
 * string is the name by which Qt's filter rules switch a category on or off.
 */
#include "platform/Logging.h"

namespace ravu {
Q_LOGGING_CATEGORY(lcInput, "com.ravu.companion.Input")
Q_LOGGING_CATEGORY(lcScreenStream, "com.ravu.companion.ScreenStream")
Q_LOGGING_CATEGORY(lcNetwork, "com.ravu.companion.Network")
Q_LOGGING_CATEGORY(lcUsb, "com.ravu.companion.USB")
Q_LOGGING_CATEGORY(lcDictation, "com.ravu.companion.Dictation")
Q_LOGGING_CATEGORY(lcLocalLlm, "com.ravu.companion.LocalLLM")
Q_LOGGING_CATEGORY(lcPermissions, "com.ravu.companion.Permissions")
Q_LOGGING_CATEGORY(lcApp, "com.ravu.companion.App")
Q_LOGGING_CATEGORY(lcPower, "com.ravu.companion.Power")
}  // namespace ravu
