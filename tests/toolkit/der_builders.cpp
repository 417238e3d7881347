/*
 * Builds DER as nested strings, from the inside out: a builder takes content that is already
 * encoded and puts an identifier and a length in front. The others end up in element, which alone
 * works out lengths; sequence and typed give the shapes that the PKCS#12 and container builders
 * combine.
 */
#include "toolkit/der_builders.h"

#include "toolkit/helpers.h"
#include "toolkit/keys/key_properties.h"

namespace vela::test {

std::string element(int identifier, const std::string& content) {
    const std::size_t size = content.size();
    std::string der{static_cast<char>(identifier)};
    if (size >= 0x100)
        der += {'\x82', static_cast<char>(size >> 8)};
    else if (size >= 0x80)
        der += '\x81';
    // The cast keeps the low eight bits, which end each form of the length: 5 gives 05, 200 gives
    // 81 C8 and 300 gives 82 01 2C.
    return der + static_cast<char>(size) + content;
}

std::string sequence(const std::string& content) {
    return element(0x30, content);
}

std::string typed(const std::string& oidHex, const std::string& value) {
    return sequence(element(0x06, fromHex(oidHex)) + element(0xA0, value));
}

std::string dataInfo(const std::string& bytes) {
    return typed("2A864886F70D010701", element(0x04, bytes));
}

std::string bag(BagType type, const std::string& value) {
    // The digit of the type completes the last byte of the OID, so kCertBag ends it in 03. A type
    // of two digits would leave half a byte over.
    return typed("2A864886F70D010C0A010" + std::to_string(type), value);
}

std::string safeOf(const std::string& bags) {
    return sequence(dataInfo(sequence(bags)));
}

std::string pkcs12Around(const std::string& authenticatedSafe) {
    return sequence(element(0x02, "\x03") + dataInfo(authenticatedSafe));
}

std::string keyBlockOf(const HandlePtr& key) {
    std::string integers = element(0x02, "1") + element(0x02, "2");
    for (const auto reader : {qxxCrypt_KeyGetPrime1, qxxCrypt_KeyGetPrime2}) {
        OwnedBlob prime;
        require(reader(key.get(), &prime));
        // The leading zero byte keeps the INTEGER positive when the top bit of the prime is set.
        integers += element(0x02, '\0' + std::string{prime.text()});
    }
    return sequence(integers);
}

std::string keyContainer(const std::string& encryptedKeyBlock, bool extra) {
    const std::string wrappedKey =
        element(0xA2, sequence(sequence("algorithm") + element(0x04, encryptedKeyBlock)));
    const std::string entry = element(0xB3, element(0x18, "20200101000000Z") + element(0x0A, "1") +
                                                element(0x03, "bits") + element(0x0A, "2") + wrappedKey);
    const std::string head = element(0x13, "name") + element(0x02, "1") + sequence("a") + sequence("b") +
                             sequence() + element(0x0A, "1") + element(0x13, "id") + sequence("c") +
                             element(0x04, "octets");
    // With `extra`, one more SEQUENCE comes first, so the entry is the second child of its list
    // and not the first.
    return sequence(sequence(head + sequence((extra ? sequence("extra") : "") + sequence(entry))));
}

std::string elementContainer(const std::string& wanted, bool extra) {
    const std::string entry = sequence(sequence("a") + element(0x03, "bits") + sequence("b") + wanted);
    return sequence(element(0x13, "name") + element(0x0A, "1") + sequence("c") + sequence("d") +
                    sequence((extra ? sequence("extra") : "") + entry));
}

}  // namespace vela::test
