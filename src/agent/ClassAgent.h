/*
 * Declares ClassAgent, the library's implementation of the interface, and the factory that creates
 * it. Release() deletes the object, so the caller must not use it afterwards.
 */
#pragma once

#include "ClassAgentInterface.h"

namespace mailwick::agent {

class ClassAgent final : public ClassAgentInterface {
public:
    std::int32_t PokreniAnimacijuDLL(const char *DatMSCharacter, const char *strOd,
                                     const char *strZa, const char *strPredmet,
                                     const char *strDatum, std::int16_t &intLevo,
                                     std::int16_t &intVrh, std::int16_t &intDirekcija) override;
    void Release() override;
};

// The factory behind the library's exported entry.
std::int32_t createObject(const Identifier *classId, const Identifier *interfaceId, void **object);

} // namespace mailwick::agent
