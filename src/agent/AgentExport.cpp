// The library's one exported entry.
#include "ClassAgent.h"

// Forwards the three pointers to createObject and hands its result code back to the caller
// unchanged.
extern "C" __attribute__((visibility("default"))) std::int32_t
AgentCreateObject(const mailwick::agent::Identifier *classId,
                  const mailwick::agent::Identifier *interfaceId, void **object)
{
    return mailwick::agent::createObject(classId, interfaceId, object);
}
