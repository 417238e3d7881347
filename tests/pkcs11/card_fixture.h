// What the tests of the PKCS#11 layer share. A failure throws, which fails the test.
#pragma once

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkcs11/attributes.h"
#include "pkcs11/object.h"
#include "rig/card.h"
#include "rig/fault_module/faults.h"
#include "toolkit/helpers.h"

namespace vela::test {

// The codes of the Cryptoki values that only tests name.
inline constexpr int kP11ArgumentsBad = 9006;
inline constexpr int kP11DeviceError = 9016;
inline constexpr int kP11DeviceRemoved = 9018;
inline constexpr int kP11NotSupported = 9023;
inline constexpr int kP11BufferTooSmall = 9075;
inline constexpr int kP11NotInitialised = 9079;

/// A load of the fault module with one session, for the length of the scope.
struct Connection {
    Connection();
    Connection(const Connection&) = delete;
    ~Connection();

    QXXP11_Module module;
    QXXP11_Session session;
};

/// A card behind the fault module, with a session that is open but not logged in.
class CardFixture : public testing::Test {
protected:
    explicit CardFixture(std::string_view name = "citizen") : card_(name) {}

    void logIn();

    /// A record that names an object, and one that has been read. Only private keys are private.
    static QXXP11_Object named(QXXP11_ObjectKind kind, const std::string& label);
    QXXP11_Object read(QXXP11_ObjectKind kind, const std::string& label);

    /// Each of these puts a public object on the card.
    void create(CK_OBJECT_CLASS objectClass, std::string_view label, std::vector<CK_ATTRIBUTE> attributes);
    void createData(std::string_view label, std::string_view value);
    void createCertificate(std::string_view label, std::string_view value);
    void createSecretKey(std::string_view label, CK_KEY_TYPE type, std::string_view value,
                         bool sensitive = false);

    rig::Card card_;
    rig::Faults faults_;
    Connection connection_;
    QXXP11_Session* session_ = &connection_.session;
};

}  // namespace vela::test
