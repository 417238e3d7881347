// Usage: bench speed|file-memory|xml-memory
// Times the control beside the least work that could do the same job, in one process; or measures the peak
// memory of one job, for which the process must be fresh.

#include <windows.h>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <openssl/evp.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>

#include "bare_card.h"
#include "control/methods/filing.h"
#include "rig/browser/page.h"
#include "rig/browser/workstation.h"
#include "support/bytes.h"

namespace vela::bench {
namespace {

constexpr std::size_t kMegabyte = 1'000'000;
constexpr double kMebibyte = 1 << 20;
constexpr std::size_t kFileSize = 100 * kMegabyte;
constexpr int kSha256 = 4;
constexpr int kDetachedFile = 0x4020;

using Job = std::function<void()>;

// The limits of VELA_SignData. Beside the Cryptoki calls that it makes, the control's own work may cost 5 %.
constexpr double kOwnWork = 1.05;
// The default list of modules asks the host besides for one look at each of the nine folders that the list
// and the search name. Under Wine that costs about a tenth of the floor, with room here for a busy machine,
// and the time is the host's, not ours. Loads of the 17 modules that the machine lacks, in place of the
// looks, came to 1.23 to 1.27 times the floor.
constexpr double kWithFolderLooks = kOwnWork + 0.15;
// The older floor makes 12 of the 26 calls, and a replay of all 26 costs up to 1.35 times as much.
constexpr double kBesideTheOlderFloor = kWithFolderLooks * 1.35;

void hash(const void* data, std::size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    EVP_Digest(data, size, digest, nullptr, EVP_sha256(), nullptr);
}

void readAndHash(const std::string& path) {
    const Owned<std::FILE, std::fclose> file{std::fopen(path.c_str(), "rb")};
    const Owned<void, std::free> content{std::malloc(kFileSize)};
    hash(content.get(), std::fread(content.get(), 1, kFileSize, file.get()));
}

void parseHashAndSerialise(const std::string& xml) {
    const Owned<xmlDoc, xmlFreeDoc> tree{xmlReadMemory(xml.data(), lengthOf(xml), nullptr, nullptr, 0)};
    xmlChar* text = nullptr;
    int length = xmlC14NDocDumpMemory(tree.get(), nullptr, XML_C14N_1_0, nullptr, 0, &text);
    if (length < 0) throw std::runtime_error("the document has no canonical form");
    hash(text, length);
    xmlFree(text);
    xmlDocDumpMemory(tree.get(), &text, &length);
    xmlFree(text);
}

std::string filingOf(std::size_t size) {
    test::Template filing;
    for (int row = 0; filing.furtherParts.size() < size; ++row) {
        filing.furtherParts += "<row n='" + std::to_string(row) +
                               "'><payer>王小明 &amp; Co.</payer><sum currency='TWD'>12345.67</sum></row>\n";
    }
    return filing.text();
}

double millisecondsOf(const Job& job) {
    const auto start = std::chrono::steady_clock::now();
    job();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double peakMebibytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / kMebibyte;
}

void printLimit(double figure, double limit) {
    std::printf(" (at most %.3g)%s\n", limit, figure <= limit ? "" : "  OVER");
}

/// The medians of runs that take turns, so that a busy machine slows both alike.
void compare(const std::string& name, double limit, int runs, const Job& work, const Job& floor) {
    std::vector<double> ours, bare;
    for (int run = 0; run < runs; ++run) {
        ours.push_back(millisecondsOf(work));
        bare.push_back(millisecondsOf(floor));
    }
    std::ranges::sort(ours);
    std::ranges::sort(bare);
    const double ratio = ours[runs / 2] / bare[runs / 2];
    std::printf("%-26s %8.2f ms, floor %8.2f ms: %.2f times", name.c_str(), ours[runs / 2], bare[runs / 2],
                ratio);
    printLimit(ratio, limit);
}

class Bench {
public:
    void speed() {
        const rig::Value data{std::string(1000, 'x')};
        const Job signData = [&] {
            check(page_->VELA_SignData(pin_.bstrVal, data.bstrVal, nullptr, 0, kSha256, outPtr(result_)));
        };
        pc_.faults.startRecording();
        signData();
        const std::vector<rig::RecordedCall> calls = pc_.faults.stopRecording();
        std::printf("VELA_SignData makes %zu calls into the card's module:", calls.size());
        for (const rig::RecordedCall& call : calls)
            std::printf(" %s", rig::kFaultFunctions.at(call.function).data());
        std::printf("\n");
        compare("VELA_SignData, 1 KB", kWithFolderLooks, 31, signData, [&] { replay(calls); });
        compare("  beside the older floor", kBesideTheOlderFloor, 31, signData, [] {
            BareCard card;
            card.sign(card.findKey());
        });
        // The default list tries 17 modules that this machine lacks before the card's; a named one, one.
        LONG named = 0;
        page_->VELA_SetPKCS11Driver(rig::Value{"VELACardPKCS11.dll"}.bstrVal, &named);
        if (named) throw std::runtime_error("the card's module cannot be named: " + std::to_string(named));
        compare("  with the module named", kOwnWork, 31, signData, [&] { replay(calls); });

        // The kept session shares this one's module and login.
        BareCard card;
        keepSession();
        compare(
            "VELA_SignDataUpdate, 1 KB", 1.5, 201, [&] { signKept(data, 0); },
            [&] {
                const CK_OBJECT_HANDLE key = card.findKey();
                card.readKey(key);
                card.sign(key);
            });

        const std::string path = makeFile();
        compare(
            "detached, 100 MB file", 1.5, 7, [&] { signKept(path, kDetachedFile); },
            [&] { readAndHash(path); });

        for (const int megabytes : {1, 10}) {
            const std::string xml = filingOf(megabytes * kMegabyte);
            const rig::Value text{xml};
            compare(
                "XML, " + std::to_string(megabytes) + " MB", 2.0, 7, [&] { signXml(text); },
                [&] { parseHashAndSerialise(xml); });
        }
    }

    void fileMemory() {
        keepSession();
        const std::string path = makeFile();
        const double before = peakMebibytes();
        signKept(path, kDetachedFile);
        const double ratio = (peakMebibytes() - before) * kMebibyte / kFileSize;
        std::printf("detached, 100 MB file: the peak rises from %.0f to %.0f MiB, by %.2f times the file",
                    before, peakMebibytes(), ratio);
        printLimit(ratio, 1.3);
    }

    void xmlMemory() {
        keepSession();
        const rig::Value text{filingOf(10 * kMegabyte)};
        signXml(text);
        std::printf("XML, 10 MB: the %zu-bit process peaks at %.0f MiB", 8 * sizeof(void*), peakMebibytes());
        printLimit(peakMebibytes(), 300);
    }

private:
    void check(HRESULT) {
        if (const int code = page_.lastError())
            throw std::runtime_error("result code " + std::to_string(code));
    }

    void keepSession() { check(page_->VELA_SignInit(pin_.bstrVal, 0, nullptr)); }

    void signKept(const rig::Value& data, int flags) {
        check(page_->VELA_SignDataUpdate(data.bstrVal, nullptr, flags, kSha256, outPtr(result_)));
    }

    void signXml(const rig::Value& text) {
        check(page_->VELA_XMLSignTemplateUpdate(text.bstrVal, rig::Value{"sig"}.bstrVal, 0, outPtr(result_)));
    }

    std::string makeFile() {
        std::ofstream file{dir_ / "large", std::ios::binary};
        const std::string piece(kMegabyte, 'x');
        for (std::size_t size = 0; size < kFileSize; size += piece.size()) file << piece;
        return dir_ / "large";
    }

    rig::TempDir dir_;
    rig::Workstation pc_;
    rig::Page page_;
    const rig::Value pin_{rig::Card::kPin};
    Owned<OLECHAR, SysFreeString> result_;
};

}  // namespace
}  // namespace vela::bench

int main(int argc, char** argv) {
    using vela::bench::Bench;
    const std::pair<std::string_view, void (Bench::*)()> jobs[] = {
        {"speed", &Bench::speed}, {"file-memory", &Bench::fileMemory}, {"xml-memory", &Bench::xmlMemory}};
    for (const auto& [name, job] : jobs) {
        if (argc != 2 || name != argv[1]) continue;
        Bench bench;
        (bench.*job)();
        return 0;
    }
    std::fputs("usage: bench speed|file-memory|xml-memory\n", stderr);
    return 2;
}
