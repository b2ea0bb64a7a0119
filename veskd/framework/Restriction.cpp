// The allow-everything restriction given to kinds without one of their own.
#include "framework/Restriction.h"

#include "framework/FrameworkLog.h"

Restriction::~Restriction() = default;

DefaultRestriction::DefaultRestriction() { m_name = "DefaultRestriction"; }

bool DefaultRestriction::isDispatchAllowed(std::shared_ptr<Message>) {
    FW_LOGD("[%s]: dispatch allowed", m_name.c_str());
    return true;
}

void DefaultRestriction::onMessageCallbackCompletion(std::shared_ptr<Message>) {}

std::string DefaultRestriction::to_string() { return m_name; }
