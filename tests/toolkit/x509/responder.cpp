/*
 * Sets up and steers an OCSP responder through the files of one temporary folder. The constructor
 * writes the CA, an empty index and the signing options before it starts the Python front, which
 * is handed that folder and prints its ports. Later calls to enrol, signAs and serveAs start no
 * process: they rewrite their files in the same folder.
 */
#include "toolkit/x509/responder.h"

#include <openssl/pem.h>

#include <sstream>
#include <stdexcept>

#include "rig/host.h"
#include "support/hex.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/memory_stream.h"

namespace vela::test {

Responder::Responder() {
    write("ca", ca);
    rig::writeFile(folder / "index", "");
    rig::writeFile(folder / "index.attr", "unique_subject = no\n");
    signAs(ca);
    const rig::CommandResult started =
        rig::run("python3 '" VELA_OCSP_FRONT "' '" + folder.path() + "' $PPID");
    std::istringstream ports{started.output};
    // Four numbers must come in this order, so a front that exits with 0 but prints fewer still
    // counts as not started.
    if (started.status != 0 || !(ports >> httpPort >> httpsPort >> mutePort >> refusingPort))
        throw std::runtime_error("the responder did not start\n" + started.output);
}

Party Responder::enrol(const std::string& revocation) {
    Party holder = issue({.issuer = &ca});
    const std::string serial = hexEncode(stringBytes(X509_get0_serialNumber(holder.cert.get())));
    // Fields are parted by tabs, and an unrevoked entry keeps its revocation field empty: "V", the
    // expiry, nothing, the serial in hex, "unknown", the subject.
    index_ += (revocation.empty() ? "V" : "R") + ("\t20991231235959Z\t" + revocation) + '\t' + serial +
              "\tunknown\t/CN=Test\n";
    rig::writeFile(folder / "index", index_);
    return holder;
}

void Responder::signAs(const Party& signer, const std::string& options, const std::vector<Party>& carried) {
    write("signer", signer);
    std::string others;
    for (const Party& party : carried) others += party.pem();
    rig::writeFile(folder / "others.pem", others);
    rig::writeFile(folder / "options", "-index index -CA ca.pem -rsigner signer.pem -rkey signer.key " +
                                           options + (others.empty() ? "" : " -rother others.pem"));
}

void Responder::serveAs(const Party& server) {
    write("server", server);
}

std::string Responder::url(const std::string& path) const {
    return "http://127.0.0.1:" + httpPort + path;
}

void Responder::write(const std::string& name, const Party& party) {
    const BioPtr key = memoryWriter();
    // Without a cipher the key is written unencrypted, so reading it takes no passphrase.
    PEM_write_bio_PrivateKey(key.get(), party.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    rig::writeFile(folder / (name + ".key"), textOf(contentOf(key.get())));
    rig::writeFile(folder / (name + ".pem"), party.pem());
}

}  // namespace vela::test
