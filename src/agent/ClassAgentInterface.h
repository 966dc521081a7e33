#pragma once

// The contract between the program and libagent.so: the fixed identifiers of the class
// ClassAgent and of its interface, the interface itself and the one exported factory.
// Each side allocates and frees its own memory: texts go in as zero-terminated UTF-8 that the
// library only reads (it copies what it keeps), and the object is given back with Release().

#include <cstdint>

namespace mailwick::agent {

struct Identifier {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];

    friend constexpr bool operator==(const Identifier &a, const Identifier &b)
    {
        if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
            return false;
        for (int i = 0; i < 8; ++i) {
            if (a.data4[i] != b.data4[i])
                return false;
        }
        return true;
    }
};

// ClassAgent {7794F74B-5E07-4637-B339-07B51DB0C67A}
inline constexpr Identifier kClassAgentClassId = {
    0x7794F74B, 0x5E07, 0x4637, {0xB3, 0x39, 0x07, 0xB5, 0x1D, 0xB0, 0xC6, 0x7A}};
// _ClassAgent, its default interface {5F9EFCC7-9894-4BE9-8574-7D66910E457A}
inline constexpr Identifier kClassAgentInterfaceId = {
    0x5F9EFCC7, 0x9894, 0x4BE9, {0x85, 0x74, 0x7D, 0x66, 0x91, 0x0E, 0x45, 0x7A}};

// The default interface of ClassAgent.
class ClassAgentInterface {
public:
    // Starts the character: it appears at (intLevo, intVrh) in screen pixels, points at the
    // dialog (intDirekcija 1: to its right, 2: to its left, else it waves) and says the
    // message. Returns at once, always 1; the character plays on afterwards.
    virtual std::int32_t PokreniAnimacijuDLL(const char *DatMSCharacter, const char *strOd,
                                             const char *strZa, const char *strPredmet,
                                             const char *strDatum, std::int16_t &intLevo,
                                             std::int16_t &intVrh, std::int16_t &intDirekcija) = 0;
    // Gives the object back to the library, which frees it.
    virtual void Release() = 0;

protected:
    ~ClassAgentInterface() = default;
};

// Results of the factory.
inline constexpr std::int32_t kAgentCreated = 0;
inline constexpr std::int32_t kAgentNoSuchClass = std::int32_t(0x80040111);
inline constexpr std::int32_t kAgentNoSuchInterface = std::int32_t(0x80004002);
inline constexpr std::int32_t kAgentBadPointer = std::int32_t(0x80004003);

// The factory's exported name and type: creates a ClassAgent asked for by class and
// interface identifier, and refuses every other pair (*object is then null).
inline constexpr const char kAgentFactoryName[] = "AgentCreateObject";
using AgentFactory = std::int32_t (*)(const Identifier *classId, const Identifier *interfaceId,
                                      void **object);

} // namespace mailwick::agent
