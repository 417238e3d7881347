/*
 * Tests how a data source is fetched over HTTP, against a tiny server inside the test process.
 * OneAnswer listens on a loopback port and answers a single connection from its own thread; fetch
 * points a data source at it and returns either the data or the error code. A server must outlive
 * the fetch, and its request may be read only through finish(), which joins the thread first.
 */
#include <winsock2.h>

#include <thread>

#include "xmldsig/helpers.h"
#include "xmldsig/sign/resolver.h"

namespace vela::xmltest {
namespace {

/// Answers one request on a port of the loopback interface.
class OneAnswer {
public:
    OneAnswer(const std::string& status, const std::string& body) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        // The port stays zero, so the system picks a free one; getsockname below reads it back for
        // the URL.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof address;
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), size), 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        // Listening begins before the thread starts, so a client that connects ahead of accept()
        // is queued and not refused.
        listen(listener_, 1);
        url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/a.xml";
        // Started last, once the listener is ready. std::thread keeps its own copy of the answer,
        // so the reference in serve() stays valid after the constructor returns.
        thread_ = std::thread{&OneAnswer::serve, this,
                              "HTTP/1.1 " + status +
                                  "\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body};
    }

    ~OneAnswer() {
        finish();
        WSACleanup();
    }

    /// Stops listening, and gives the request that came.
    std::string finish() {
        // A second call, such as the destructor's, skips this and just returns the request.
        // Closing the listener releases an accept() that is still waiting; without that, join()
        // would hang when no client ever came.
        if (thread_.joinable()) {
            closesocket(listener_);
            thread_.join();
        }
        return request_;
    }

    std::string url;

private:
    void serve(const std::string& answer) {
        // When finish() has closed the listener this is INVALID_SOCKET; recv then fails at once
        // and the request stays empty.
        const SOCKET client = accept(listener_, nullptr, nullptr);
        char c = 0;
        while (!request_.ends_with("\r\n\r\n") && recv(client, &c, 1, 0) == 1) request_ += c;
        send(client, answer.data(), lengthOf(answer), 0);
        closesocket(client);
    }

    SOCKET listener_;
    std::string request_;
    std::thread thread_;
};

class Http : public testing::Test {
protected:
    Http() { EXPECT_EQ(XmlDsig_Initialize(), kOk); }
    ~Http() override { XmlDsig_Uninitialize(); }

    /// The data, or the result code as text.
    static std::string fetch(const OneAnswer& server, const std::string& fragment = "") {
        // "<old/>" is a marker: if the engine used the text it was given instead of fetching, the
        // tests would see it.
        const DsigPtr source =
            make(XmlDsig_NewDataSource, kDsigSourceHttp, server.url.c_str(), "<old/>", 0, nullptr);
        std::string_view data;
        const int code =
            dsigResolveReferenceData(*handleAs<DsigDataSource>(source.get()), server.url + fragment, data);
        return code == kOk ? std::string{data} : std::to_string(code);
    }
};

// Without a fragment the bytes come back untouched, Big5 included. With "#b" the element is
// written anew, which shows in its quotes: 'b' becomes "b".
TEST_F(Http, FetchesTheDocumentAsItIs) {
    const std::string body = declaration("Big5") + "<a>\n <b Id='b'> </b>\xB3\\</a>";
    EXPECT_EQ(fetch({"200 OK", body}), body);

    // A named server this time, because its request is read afterwards. That request must not
    // carry the fragment.
    OneAnswer server{"200 OK", body};
    EXPECT_EQ(fetch(server, "#b"), "<b Id=\"b\"> </b>");
    EXPECT_THAT(server.finish(), testing::StartsWith("GET /a.xml HTTP/"));
}

TEST_F(Http, TakesNothingButASuccessfulAnswerInXml) {
    EXPECT_EQ(fetch({"200 OK", "not XML"}), "5050");
    EXPECT_EQ(fetch({"200 OK", ""}), "5050");
    // The body is well-formed XML, so only the status can be the reason for the refusal.
    EXPECT_EQ(fetch({"404 Not Found", "<error/>"}), "5050");

    // The server is shut before the fetch, so nothing listens on the port. That gives a different
    // code from an answer that came but could not be used.
    OneAnswer closed{"200 OK", "<a/>"};
    closed.finish();
    EXPECT_EQ(fetch(closed), "5080");
}

}  // namespace
}  // namespace vela::xmltest
